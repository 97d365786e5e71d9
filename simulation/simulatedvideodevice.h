#ifndef SIMULATION_SIMULATEDVIDEODEVICE_H
#define SIMULATION_SIMULATEDVIDEODEVICE_H

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QHash>
#include <QString>
#include <QVector>

#include <linux/media.h>
#include <linux/v4l2-subdev.h>
#include <linux/videodev2.h>

#include "camera/videodevice.h"
#include "simulation/registermap.h"

namespace Simulation {

// The kernel's media controller, V4L2 sub-devices and capture node as the
// camera's device layer sees them, without a kernel: a media graph (by
// default the instrument's: sensor "mt9p031 2-0048" pad 0 -> "ipu1_csi0_mux"
// 4, 5 -> "ipu1_csi0" 0, 2 -> "ipu1_csi0 capture"), an active format and crop
// per pad, controls, a register map and a streaming capture node whose
// frames come from a frame source. Waits never block: without a queued
// buffer while streaming they time out at once.
//
// One thread at a time, like the layer it stands under.
class SimulatedVideoDevice : public Camera::VideoDevice
{
public:
    // The bytes of the frame with this sequence number in this capture format.
    using FrameSource = std::function<QByteArray(const v4l2_pix_format& format, unsigned sequence)>;
    // Draws that frame straight into a buffer of the given size; the bytes used.
    using FrameDrawer =
        std::function<size_t(const v4l2_pix_format& format, unsigned sequence, unsigned char* into, size_t size)>;
    // A driver's adjustment of a requested pad format or crop.
    using FormatAdjust = std::function<void(const QString& entity, unsigned pad, v4l2_mbus_framefmt* format)>;
    using CropAdjust = std::function<void(const QString& entity, unsigned pad, v4l2_rect* crop)>;
    using CaptureAdjust = std::function<void(v4l2_pix_format* format)>;
    // A sub-device's own handling of a control set on it: 0 takes the value,
    // an errno value refuses it (nothing stored).
    using ControlSink = std::function<int(const QString& entity, uint32_t id, int64_t value)>;

    static const char sensorEntity[];
    static const char muxEntity[];
    static const char csiEntity[];
    static const char captureEntity[];
    static const char mediaNode[];

    // The instrument's graph, capture format 2592 x 1944 GREY, two buffers.
    SimulatedVideoDevice();
    ~SimulatedVideoDevice() override;

    // The graph. Nodes are file names under /dev; the sub-devices are
    // v4l-subdev0.., the capture node video0, the media device media0.
    void addEntity(const QString& name, uint32_t type, const QVector<uint32_t>& padFlags, const QString& node);
    void addLink(const QString& source, unsigned sourcePad, const QString& sink, unsigned sinkPad, uint32_t flags);
    void renameEntity(const QString& name, const QString& newName);
    void removeLink(const QString& source, unsigned sourcePad, const QString& sink, unsigned sinkPad);
    // The sysfs links from device numbers to node names, under KT7_SYSROOT
    // (refused without one, so nothing is ever written into the real /sys).
    bool publishNodes() const;
    // The instrument path of an entity's node ("/dev/video0").
    QString nodePath(const QString& entity) const;

    uint32_t linkFlags(const QString& source, unsigned sourcePad, const QString& sink, unsigned sinkPad) const;
    v4l2_mbus_framefmt padFormat(const QString& entity, unsigned pad) const;
    v4l2_rect padCrop(const QString& entity, unsigned pad) const;
    void setFormatAdjust(FormatAdjust adjust);
    void setCropAdjust(CropAdjust adjust);

    // Controls set on a sub-device (S_CTRL or S_EXT_CTRLS); 0 when never set.
    int64_t control(const QString& entity, uint32_t id) const;
    bool hasControl(const QString& entity, uint32_t id) const;
    void setControlSink(ControlSink sink);
    RegisterMap& registers();
    // A register map of the caller's (a simulated sensor); null restores the plain one.
    void setRegisterMap(RegisterMap* map);

    // Capture node.
    void setCapabilities(uint32_t capabilities);
    void setCaptureFormat(unsigned width, unsigned height, uint32_t pixelFormat);
    v4l2_pix_format captureFormat() const;
    void setCaptureAdjust(CaptureAdjust adjust);
    v4l2_rect captureCrop() const;
    // REQBUFS grants at most this many buffers.
    void setBufferLimit(unsigned buffers);
    void setInputStandards(v4l2_std_id standards);
    v4l2_std_id standard() const;
    // Either replaces the other.
    void setFrameSource(FrameSource source);
    void setFrameDrawer(FrameDrawer drawer);
    // The frame made when no source is set: a gradient that moves with the
    // sequence number.
    static QByteArray generatedFrame(const v4l2_pix_format& format, unsigned sequence);
    // The same frame into a buffer; the length drawn.
    static size_t drawGeneratedFrame(const v4l2_pix_format& format, unsigned sequence, unsigned char* into,
                                     size_t size);
    bool isStreaming() const;
    unsigned bufferCount() const;
    int mappedBuffers() const;
    int openDescriptors() const;

    int open(const QByteArray& path, int flags) override;
    int close(int descriptor) override;
    int ioctl(int descriptor, unsigned long request, void* argument) override;
    void* mmap(size_t length, off_t offset, int descriptor) override;
    int munmap(void* address, size_t length) override;
    int waitReadable(int descriptor, int timeoutSeconds) override;

protected:
    // The node file name ("video0") a path opens, empty for none.
    QString nodeAt(const QByteArray& path) const;
    // The node file name of an open descriptor, empty when it is not open.
    QString nodeOf(int descriptor) const;
    // An entity's name, empty for an unknown id.
    QString entityName(uint32_t id) const;
    // The buffer a mapping starts at, -1 for none.
    int mappedBufferAt(const void* address) const;

private:
    struct Entity;
    struct Link;
    struct Buffer;

    Entity* entity(const QString& name);
    const Entity* entity(const QString& name) const;
    Entity* entityById(uint32_t id);
    Entity* entityOfNode(const QString& node);
    // Each returns 0 or an errno value.
    int mediaIoctl(unsigned long request, void* argument);
    int subdevIoctl(Entity& entity, unsigned long request, void* argument);
    int captureIoctl(unsigned long request, void* argument);
    int requestBuffers(v4l2_requestbuffers* request);
    int dequeue(v4l2_buffer* buffer);
    void updateSizeImage(v4l2_pix_format* format) const;

    std::vector<std::unique_ptr<Entity>> m_entities;
    QVector<Link> m_links;
    QHash<int, QString> m_descriptors;
    int m_nextDescriptor = 100;
    FormatAdjust m_formatAdjust;
    CropAdjust m_cropAdjust;
    CaptureAdjust m_captureAdjust;
    ControlSink m_controlSink;
    RegisterMap m_plainRegisters;
    RegisterMap* m_registers;

    uint32_t m_capabilities;
    v4l2_pix_format m_captureFormat{};
    v4l2_rect m_captureCrop{};
    unsigned m_bufferLimit = 32;
    v4l2_std_id m_inputStandards = V4L2_STD_ALL;
    v4l2_std_id m_standard = 0;
    FrameDrawer m_frameDrawer;
    std::vector<std::unique_ptr<Buffer>> m_buffers;
    // Those of an earlier request, for the next.
    std::vector<std::unique_ptr<Buffer>> m_spareBuffers;
    QVector<unsigned> m_queued;
    bool m_streaming = false;
    unsigned m_sequence = 0;
};

} // namespace Simulation

#endif // SIMULATION_SIMULATEDVIDEODEVICE_H
