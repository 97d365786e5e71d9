#ifndef KT7TEST_FAKEVIDEODEVICE_H
#define KT7TEST_FAKEVIDEODEVICE_H

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <linux/media.h>
#include <linux/v4l2-subdev.h>
#include <linux/videodev2.h>

#include "camera/videodevice.h"
#include "tests/support/videodevice/registermap.h"

namespace KT7Test {

// A recording stand-in for the kernel's media controller, V4L2 sub-devices
// and capture node, for Camera::V4l2Dev. It holds a media graph (by default
// the instrument's: sensor "mt9p031 2-0048" pad 0 -> "ipu1_csi0_mux" 4,
// 5 -> "ipu1_csi0" 0, 2 -> "ipu1_csi0 capture"), an active format and crop
// per pad, controls, a register map and a streaming capture node whose
// frames come from a frame source. Every call is recorded with its decoded
// argument; a chosen call can be made to fail. Waits never block: without a
// queued buffer while streaming they time out at once.
//
// One thread at a time, like the layer it stands under.
class FakeVideoDevice : public Camera::VideoDevice
{
public:
    struct Call {
        // "open", "close", "mmap", "munmap", "wait" or the ioctl's request name.
        QString name;
        // The node's file name ("video0"), or the descriptor for an unknown one.
        QString node;
        QString argument;
        // 0, or the errno the call failed with.
        int error;
    };

    // The bytes of the frame with this sequence number in this capture format.
    using FrameSource = std::function<QByteArray(const v4l2_pix_format& format, unsigned sequence)>;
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

    // The instrument's graph, capture format 2592 x 1944 GREY, two buffers.
    FakeVideoDevice();
    ~FakeVideoDevice() override;

    // The graph. Nodes are file names under /dev; the sub-devices are
    // v4l-subdev0.., the capture node video0, the media device media0.
    void addEntity(const QString& name, uint32_t type, const QVector<uint32_t>& padFlags, const QString& node);
    void addLink(const QString& source, unsigned sourcePad, const QString& sink, unsigned sinkPad, uint32_t flags);
    void renameEntity(const QString& name, const QString& newName);
    void removeLink(const QString& source, unsigned sourcePad, const QString& sink, unsigned sinkPad);
    // The sysfs links from device numbers to node names, under KT7_SYSROOT
    // (refused without one, so a test never writes the real /sys).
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
    void setFrameSource(FrameSource source);
    // The frame the fake makes when no source is set: a gradient that moves
    // with the sequence number.
    static QByteArray generatedFrame(const v4l2_pix_format& format, unsigned sequence);
    bool isStreaming() const;
    unsigned bufferCount() const;
    int mappedBuffers() const;
    int openDescriptors() const;

    // The calls named `name` from the `occurrence`th one on (1-based, every
    // call of that name since the last clearCalls counted) fail `times` times
    // with `error`.
    void failAt(const QString& name, int occurrence, int error, int times = 1);
    // Those waits pass their limit at once.
    void timeOutWaitAt(int occurrence, int times = 1);
    // That DQBUF answers with this buffer index.
    void dequeueIndexAt(int occurrence, unsigned index);

    QVector<Call> calls() const;
    // The names of the calls, in order.
    QStringList names() const;
    // "name argument" of the calls, of one name or all.
    QStringList lines(const QString& name = QString()) const;
    // Forgets the record and restarts the occurrence counts.
    void clearCalls();

    int open(const QByteArray& path, int flags) override;
    int close(int descriptor) override;
    int ioctl(int descriptor, unsigned long request, void* argument) override;
    void* mmap(size_t length, off_t offset, int descriptor) override;
    int munmap(void* address, size_t length) override;
    int waitReadable(int descriptor, int timeoutSeconds) override;

private:
    struct Entity;
    struct Link;
    struct Buffer;
    struct Rule;

    Entity* entity(const QString& name);
    const Entity* entity(const QString& name) const;
    Entity* entityById(uint32_t id);
    Entity* entityOfNode(const QString& node);
    QString nodeOf(int descriptor) const;
    int injected(const QString& name, bool* timeOut);
    int record(const QString& name, const QString& node, const QString& argument, int error);

    int mediaIoctl(unsigned long request, void* argument, QString* text);
    int subdevIoctl(Entity& entity, unsigned long request, void* argument, QString* text);
    int captureIoctl(unsigned long request, void* argument, QString* text);
    int requestBuffers(v4l2_requestbuffers* request, QString* text);
    int dequeue(v4l2_buffer* buffer, QString* text);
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
    FrameSource m_frameSource;
    std::vector<std::unique_ptr<Buffer>> m_buffers;
    QVector<unsigned> m_queued;
    bool m_streaming = false;
    unsigned m_sequence = 0;

    QVector<Rule> m_rules;
    QMap<int, unsigned> m_dequeueIndices;
    QHash<QString, int> m_counts;
    QVector<Call> m_calls;
};

} // namespace KT7Test

#endif // KT7TEST_FAKEVIDEODEVICE_H
