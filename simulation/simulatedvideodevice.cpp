/*
 * Simulates a Linux media-controller graph with a V4L2 capture node, answering open, close, ioctl,
 * mmap, munmap and readiness waits from in-memory state. The constructor builds a sensor, mux, CSI
 * and capture entity linked in a chain, each with a /dev node name. open() maps a path to a node
 * and hands out a descriptor, and ioctl() dispatches by node to mediaIoctl, captureIoctl or
 * subdevIoctl. Hooks set from outside (format, crop and capture adjusters, a control sink, a
 * register map, a frame drawer or source) let a sensor model check and shape what the ioctls
 * store. Capture follows the mmap flow: S_FMT, REQBUFS, QUERYBUF and mmap, QBUF, STREAMON, then
 * DQBUF draws into the oldest queued buffer.
 */
#include "simulation/simulatedvideodevice.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>

#include <linux/media-bus-format.h>

#include "common/systempath.h"

using Kt7Util::SystemPath;

namespace Simulation {

// A media entity. Its id is its position in m_entities plus one and also serves as its minor
// number. formats and crops hold one entry per pad, and controls holds the last accepted value for
// each control id.
struct SimulatedVideoDevice::Entity {
    uint32_t id;
    QString name;
    uint32_t type;
    QVector<uint32_t> padFlags;
    QString node;
    uint32_t minor;
    QVector<v4l2_mbus_framefmt> formats;
    QVector<v4l2_rect> crops;
    QHash<uint32_t, int64_t> controls;
};

// A directed link from a source pad to a sink pad, with entities named by id. flags carries the
// ENABLED and IMMUTABLE bits that SETUP_LINK honours.
struct SimulatedVideoDevice::Link {
    uint32_t source;
    unsigned sourcePad;
    uint32_t sink;
    unsigned sinkPad;
    uint32_t flags;
};

// A capture buffer. offset is the mmap offset that QUERYBUF reports and mmap() matches. mappings
// counts live mappings, so REQBUFS can refuse while any remain.
struct SimulatedVideoDevice::Buffer {
    std::vector<unsigned char> data;
    uint32_t offset;
    int mappings;
};

// SimulatedMt9p031::attach compares control targets with sensorEntity, so renaming the sensor
// entity stops its controls reaching that model.
const char SimulatedVideoDevice::sensorEntity[] = "mt9p031 2-0048";
const char SimulatedVideoDevice::muxEntity[] = "ipu1_csi0_mux";
const char SimulatedVideoDevice::csiEntity[] = "ipu1_csi0";
const char SimulatedVideoDevice::captureEntity[] = "ipu1_csi0 capture";
const char SimulatedVideoDevice::mediaNode[] = "media0";

namespace {

// Used both in the /sys/dev/char link names and in the dev.major of enumerated entities, so the
// two agree.
const uint32_t charMajor = 81;

// One byte per pixel for the 8-bit formats, two for the rest.
unsigned bytesPerPixel(uint32_t pixelFormat)
{
    switch (pixelFormat) {
    case V4L2_PIX_FMT_GREY:
    case V4L2_PIX_FMT_SGRBG8:
    case V4L2_PIX_FMT_SBGGR8:
    case V4L2_PIX_FMT_SGBRG8:
    case V4L2_PIX_FMT_SRGGB8:
        return 1;
    default:
        return 2;
    }
}

} // namespace

// Register ioctls go to the built-in plain map until a model calls setRegisterMap().
SimulatedVideoDevice::SimulatedVideoDevice()
    : m_registers(&m_plainRegisters)
    , m_capabilities(V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_DEVICE_CAPS)
{
    // Sub-devices of newer functions are enumerated with the generic sub-device type.
    addEntity(QString::fromLatin1(sensorEntity), MEDIA_ENT_F_CAM_SENSOR, {MEDIA_PAD_FL_SOURCE},
              QStringLiteral("v4l-subdev0"));
    // The mux has five sink pads and one source pad, pad 5. The sensor feeds sink pad 4.
    addEntity(QString::fromLatin1(muxEntity), MEDIA_ENT_T_V4L2_SUBDEV,
              {MEDIA_PAD_FL_SINK, MEDIA_PAD_FL_SINK, MEDIA_PAD_FL_SINK, MEDIA_PAD_FL_SINK, MEDIA_PAD_FL_SINK,
               MEDIA_PAD_FL_SOURCE},
              QStringLiteral("v4l-subdev1"));
    addEntity(QString::fromLatin1(csiEntity), MEDIA_ENT_T_V4L2_SUBDEV,
              {MEDIA_PAD_FL_SINK, MEDIA_PAD_FL_SOURCE, MEDIA_PAD_FL_SOURCE}, QStringLiteral("v4l-subdev2"));
    addEntity(QString::fromLatin1(captureEntity), MEDIA_ENT_F_IO_V4L, {MEDIA_PAD_FL_SINK},
              QStringLiteral("video0"));
    // Only the sensor-to-mux link starts enabled. The other two must be enabled through
    // MEDIA_IOC_SETUP_LINK.
    addLink(QString::fromLatin1(sensorEntity), 0, QString::fromLatin1(muxEntity), 4, MEDIA_LNK_FL_ENABLED);
    addLink(QString::fromLatin1(muxEntity), 5, QString::fromLatin1(csiEntity), 0, 0);
    addLink(QString::fromLatin1(csiEntity), 2, QString::fromLatin1(captureEntity), 0, 0);
    // The default capture format is 2592×1944 GREY at one byte per pixel, so sizeimage is
    // 5,038,848.
    setCaptureFormat(2592, 1944, V4L2_PIX_FMT_GREY);
    m_captureCrop = v4l2_rect{0, 0, 2592, 1944};
}

SimulatedVideoDevice::~SimulatedVideoDevice() = default;

// The graph

void SimulatedVideoDevice::addEntity(const QString& name, uint32_t type, const QVector<uint32_t>& padFlags,
                                const QString& node)
{
    auto added = std::make_unique<Entity>();
    // entityById and entityName index m_entities by id − 1, so ids must stay equal to position
    // plus one.
    added->id = static_cast<uint32_t>(m_entities.size()) + 1;
    added->name = name;
    added->type = type;
    added->padFlags = padFlags;
    added->node = node;
    added->minor = added->id;
    v4l2_mbus_framefmt format{};
    format.width = 640;
    format.height = 480;
    format.code = MEDIA_BUS_FMT_Y8_1X8;
    // Every pad starts with a 640×480 Y8 format and a full 640×480 crop, until S_FMT or S_CROP
    // replaces them.
    added->formats = QVector<v4l2_mbus_framefmt>(padFlags.size(), format);
    added->crops = QVector<v4l2_rect>(padFlags.size(), v4l2_rect{0, 0, 640, 480});
    m_entities.push_back(std::move(added));
}

void SimulatedVideoDevice::addLink(const QString& source, unsigned sourcePad, const QString& sink, unsigned sinkPad,
                              uint32_t flags)
{
    const Entity* from = entity(source);
    const Entity* to = entity(sink);
    // If either name is unknown, no link is added and nothing reports it.
    if (from && to)
        m_links.append(Link{from->id, sourcePad, to->id, sinkPad, flags});
}

void SimulatedVideoDevice::renameEntity(const QString& name, const QString& newName)
{
    if (Entity* found = entity(name))
        found->name = newName;
}

void SimulatedVideoDevice::removeLink(const QString& source, unsigned sourcePad, const QString& sink, unsigned sinkPad)
{
    const Entity* from = entity(source);
    const Entity* to = entity(sink);
    // Removes every link matching both ends and pads. If either name is unknown, nothing is
    // removed.
    m_links.erase(std::remove_if(m_links.begin(), m_links.end(),
                                 [&](const Link& link) {
                                     return from && to && link.source == from->id && link.sourcePad == sourcePad
                                         && link.sink == to->id && link.sinkPad == sinkPad;
                                 }),
                  m_links.end());
}

bool SimulatedVideoDevice::publishNodes() const
{
    // Without a sysroot, publishing returns false before touching the file system.
    if (SystemPath::sysroot().isEmpty())
        return false;
    const QString folder = SystemPath::resolve(QStringLiteral("/sys/dev/char"));
    const QString devices = SystemPath::resolve(QStringLiteral("/sys/devices/platform/ipu/"));
    if (!QDir().mkpath(folder))
        return false;
    for (const auto& e : m_entities) {
        // For example, folder/81:1 links to the platform device folder plus v4l-subdev0 for the
        // first entity.
        const QString link = QStringLiteral("%1/%2:%3").arg(folder).arg(charMajor).arg(e->minor);
        // Any existing link is removed first, because QFile::link does not overwrite an existing
        // file.
        QFile::remove(link);
        if (!QFile::link(devices + e->node, link))
            return false;
    }
    return true;
}

QString SimulatedVideoDevice::nodePath(const QString& name) const
{
    const Entity* found = entity(name);
    // Returns the unresolved /dev path, or an empty string for an unknown name.
    return found ? QStringLiteral("/dev/") + found->node : QString();
}

SimulatedVideoDevice::Entity* SimulatedVideoDevice::entity(const QString& name)
{
    for (const auto& e : m_entities) {
        if (e->name == name)
            return e.get();
    }
    return nullptr;
}

const SimulatedVideoDevice::Entity* SimulatedVideoDevice::entity(const QString& name) const
{
    // The const overload reuses the non-const search rather than duplicating it.
    return const_cast<SimulatedVideoDevice*>(this)->entity(name);
}

SimulatedVideoDevice::Entity* SimulatedVideoDevice::entityById(uint32_t id)
{
    // Ids are 1-based: 0 or any id past the count gives null.
    return id >= 1 && id <= m_entities.size() ? m_entities[id - 1].get() : nullptr;
}

SimulatedVideoDevice::Entity* SimulatedVideoDevice::entityOfNode(const QString& node)
{
    for (const auto& e : m_entities) {
        if (e->node == node)
            return e.get();
    }
    return nullptr;
}

// Returns 0 both for a disabled link and for one that does not exist.
uint32_t SimulatedVideoDevice::linkFlags(const QString& source, unsigned sourcePad, const QString& sink,
                                    unsigned sinkPad) const
{
    const Entity* from = entity(source);
    const Entity* to = entity(sink);
    for (const Link& link : m_links) {
        if (from && to && link.source == from->id && link.sourcePad == sourcePad && link.sink == to->id
            && link.sinkPad == sinkPad)
            return link.flags;
    }
    return 0;
}

v4l2_mbus_framefmt SimulatedVideoDevice::padFormat(const QString& name, unsigned pad) const
{
    const Entity* found = entity(name);
    // QVector::value returns a zeroed format for a pad out of range, as it does for an unknown
    // entity.
    return found ? found->formats.value(static_cast<int>(pad)) : v4l2_mbus_framefmt{};
}

v4l2_rect SimulatedVideoDevice::padCrop(const QString& name, unsigned pad) const
{
    const Entity* found = entity(name);
    return found ? found->crops.value(static_cast<int>(pad)) : v4l2_rect{};
}

void SimulatedVideoDevice::setFormatAdjust(FormatAdjust adjust)
{
    m_formatAdjust = std::move(adjust);
}

void SimulatedVideoDevice::setCropAdjust(CropAdjust adjust)
{
    m_cropAdjust = std::move(adjust);
}

int64_t SimulatedVideoDevice::control(const QString& name, uint32_t id) const
{
    const Entity* found = entity(name);
    // An unset control reads as 0; hasControl() tells it apart from a stored 0.
    return found ? found->controls.value(id) : 0;
}

bool SimulatedVideoDevice::hasControl(const QString& name, uint32_t id) const
{
    const Entity* found = entity(name);
    return found && found->controls.contains(id);
}

void SimulatedVideoDevice::setControlSink(ControlSink sink)
{
    m_controlSink = std::move(sink);
}

RegisterMap& SimulatedVideoDevice::registers()
{
    return *m_registers;
}

void SimulatedVideoDevice::setRegisterMap(RegisterMap* map)
{
    // Passing null restores the built-in plain register map.
    m_registers = map ? map : &m_plainRegisters;
}

// The capture node

void SimulatedVideoDevice::setCapabilities(uint32_t capabilities)
{
    m_capabilities = capabilities;
}

void SimulatedVideoDevice::setCaptureFormat(unsigned width, unsigned height, uint32_t pixelFormat)
{
    m_captureFormat = v4l2_pix_format{};
    m_captureFormat.width = width;
    m_captureFormat.height = height;
    m_captureFormat.pixelformat = pixelFormat;
    m_captureFormat.field = V4L2_FIELD_NONE;
    updateSizeImage(&m_captureFormat);
}

void SimulatedVideoDevice::updateSizeImage(v4l2_pix_format* format) const
{
    // For example, width 640 in SGRBG8 gives 640 bytes per line, while any two-byte format gives
    // 1280. sizeimage is that times the height.
    format->bytesperline = format->width * bytesPerPixel(format->pixelformat);
    format->sizeimage = format->bytesperline * format->height;
}

v4l2_pix_format SimulatedVideoDevice::captureFormat() const
{
    return m_captureFormat;
}

void SimulatedVideoDevice::setCaptureAdjust(CaptureAdjust adjust)
{
    m_captureAdjust = std::move(adjust);
}

v4l2_rect SimulatedVideoDevice::captureCrop() const
{
    return m_captureCrop;
}

void SimulatedVideoDevice::setBufferLimit(unsigned buffers)
{
    m_bufferLimit = buffers;
}

void SimulatedVideoDevice::setInputStandards(v4l2_std_id standards)
{
    m_inputStandards = standards;
}

v4l2_std_id SimulatedVideoDevice::standard() const
{
    return m_standard;
}

void SimulatedVideoDevice::setFrameSource(FrameSource source)
{
    // An empty source clears the drawer, so dequeue() falls back to the generated ramp.
    if (!source) {
        m_frameDrawer = nullptr;
        return;
    }
    // Adapts a whole-frame source to the drawer signature, copying at most the buffer's size.
    m_frameDrawer = [source](const v4l2_pix_format& format, unsigned sequence, unsigned char* into, size_t size) {
        const QByteArray frame = source(format, sequence);
        const size_t length = std::min(static_cast<size_t>(frame.size()), size);
        if (length > 0)
            std::memcpy(into, frame.constData(), length);
        return length;
    };
}

void SimulatedVideoDevice::setFrameDrawer(FrameDrawer drawer)
{
    m_frameDrawer = std::move(drawer);
}

QByteArray SimulatedVideoDevice::generatedFrame(const v4l2_pix_format& format, unsigned sequence)
{
    // Uninitialized is enough, because drawGeneratedFrame writes all min(sizeimage, size) bytes
    // and size here equals sizeimage.
    QByteArray frame(static_cast<int>(format.sizeimage), Qt::Uninitialized);
    drawGeneratedFrame(format, sequence, reinterpret_cast<unsigned char*>(frame.data()), frame.size());
    return frame;
}

size_t SimulatedVideoDevice::drawGeneratedFrame(const v4l2_pix_format& format, unsigned sequence,
                                                unsigned char* into, size_t size)
{
    // Byte x of row y is x + 3y + 7·sequence (mod 256): each row is a stretch
    // of one ramp, copied rather than worked out byte by byte.
    static const auto ramp = [] {
        // The ramp is 512 bytes, so a 256-byte copy starting at any offset from 0 to 255 stays
        // inside it.
        std::array<unsigned char, 512> bytes{};
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<unsigned char>(i);
        return bytes;
    }();
    const size_t length = std::min(static_cast<size_t>(format.sizeimage), size);
    // A zero bytesperline is treated as 1, so the row loop still advances.
    const size_t line = format.bytesperline > 0 ? format.bytesperline : 1;
    for (size_t start = 0, y = 0; start < length; start += line, ++y) {
        // Example: row 2 of frame 1 starts at 6 + 7 = 13, so its bytes run 13, 14, and so on,
        // wrapping after 255.
        const size_t first = (3 * y + 7 * static_cast<size_t>(sequence)) & 0xFF;
        const size_t end = std::min(start + line, length);
        // x advances by 256, so (first + x) & 0xFF stays at first and each chunk continues the
        // ramp modulo 256.
        for (size_t x = 0; start + x < end; x += 256)
            std::memcpy(into + start + x, ramp.data() + ((first + x) & 0xFF), std::min<size_t>(256, end - start - x));
    }
    return length;
}

bool SimulatedVideoDevice::isStreaming() const
{
    return m_streaming;
}

unsigned SimulatedVideoDevice::bufferCount() const
{
    return static_cast<unsigned>(m_buffers.size());
}

int SimulatedVideoDevice::mappedBuffers() const
{
    int mapped = 0;
    for (const auto& buffer : m_buffers)
        mapped += buffer->mappings;
    return mapped;
}

int SimulatedVideoDevice::openDescriptors() const
{
    return m_descriptors.size();
}

// Device calls

namespace {

int errnoResult(int error)
{
    // Mimics a system call: zero passes through, and any other value is put in errno with −1
    // returned.
    if (error == 0)
        return 0;
    errno = error;
    return -1;
}

} // namespace

QString SimulatedVideoDevice::nodeAt(const QByteArray& path) const
{
    const QString wanted = QFile::decodeName(path);
    // Paths are compared after resolution through SystemPath. The media node is checked before the
    // entity nodes.
    if (SystemPath::resolve(QStringLiteral("/dev/") + QLatin1String(mediaNode)) == wanted)
        return QLatin1String(mediaNode);
    for (const auto& e : m_entities) {
        if (SystemPath::resolve(QStringLiteral("/dev/") + e->node) == wanted)
            return e->node;
    }
    return QString();
}

QString SimulatedVideoDevice::nodeOf(int descriptor) const
{
    return m_descriptors.value(descriptor);
}

QString SimulatedVideoDevice::entityName(uint32_t id) const
{
    return id >= 1 && id <= m_entities.size() ? m_entities[id - 1]->name : QString();
}

int SimulatedVideoDevice::mappedBufferAt(const void* address) const
{
    for (size_t i = 0; i < m_buffers.size(); ++i) {
        // Only a buffer's start address with at least one live mapping matches.
        if (m_buffers[i]->data.data() == address && m_buffers[i]->mappings > 0)
            return static_cast<int>(i);
    }
    return -1;
}

int SimulatedVideoDevice::open(const QByteArray& path, int)
{
    const QString node = nodeAt(path);
    if (node.isEmpty())
        return errnoResult(ENOENT);
    // Descriptors come from a counter that grows by one per open, and this code never reuses them.
    const int descriptor = m_nextDescriptor++;
    m_descriptors.insert(descriptor, node);
    return descriptor;
}

int SimulatedVideoDevice::close(int descriptor)
{
    // Closing an unknown or already-closed descriptor gives EBADF.
    return errnoResult(m_descriptors.remove(descriptor) > 0 ? 0 : EBADF);
}

int SimulatedVideoDevice::ioctl(int descriptor, unsigned long request, void* argument)
{
    const QString node = nodeOf(descriptor);
    if (node.isEmpty())
        return errnoResult(EBADF);
    if (node == QLatin1String(mediaNode))
        return errnoResult(mediaIoctl(request, argument));
    if (node == QLatin1String("video0"))
        return errnoResult(captureIoctl(request, argument));
    // Any other node came from nodeAt's scan of entity nodes, so entityOfNode finds it.
    return errnoResult(subdevIoctl(*entityOfNode(node), request, argument));
}

int SimulatedVideoDevice::mediaIoctl(unsigned long request, void* argument)
{
    switch (request) {
    case MEDIA_IOC_ENUM_ENTITIES: {
        auto* desc = static_cast<media_entity_desc*>(argument);
        // With MEDIA_ENT_ID_FLAG_NEXT the caller asks for the entity after id. So 0|NEXT yields
        // entity 1, and asking past the last entity gives EINVAL, which ends the enumeration.
        const bool next = desc->id & MEDIA_ENT_ID_FLAG_NEXT;
        const uint32_t id = desc->id & ~MEDIA_ENT_ID_FLAG_NEXT;
        Entity* found = entityById(next ? id + 1 : id);
        if (!found)
            return EINVAL;
        *desc = media_entity_desc{};
        desc->id = found->id;
        // The struct was zeroed and at most size − 1 bytes are copied, so the name stays
        // terminated.
        std::strncpy(desc->name, found->name.toUtf8().constData(), sizeof(desc->name) - 1);
        desc->type = found->type;
        desc->pads = static_cast<__u16>(found->padFlags.size());
        // Only links that leave this entity are counted, matching what ENUM_LINKS writes.
        desc->links = static_cast<__u16>(std::count_if(m_links.begin(), m_links.end(),
                                                       [&](const Link& l) { return l.source == found->id; }));
        desc->dev.major = charMajor;
        desc->dev.minor = found->minor;
        return 0;
    }
    case MEDIA_IOC_ENUM_LINKS: {
        auto* links = static_cast<media_links_enum*>(argument);
        const Entity* found = entityById(links->entity);
        if (!found)
            return EINVAL;
        // Pads are written only when the caller supplies an array, which must hold the pad count
        // from ENUM_ENTITIES.
        for (int pad = 0; links->pads && pad < found->padFlags.size(); ++pad)
            links->pads[pad] = media_pad_desc{found->id, static_cast<__u16>(pad), found->padFlags.at(pad), {}};
        int index = 0;
        // Only outgoing links are written, one per slot, so the array must hold the links count
        // from ENUM_ENTITIES.
        for (const Link& link : qAsConst(m_links)) {
            if (link.source != found->id || !links->links)
                continue;
            media_link_desc& out = links->links[index++];
            out = media_link_desc{};
            out.source = media_pad_desc{link.source, static_cast<__u16>(link.sourcePad), MEDIA_PAD_FL_SOURCE, {}};
            out.sink = media_pad_desc{link.sink, static_cast<__u16>(link.sinkPad), MEDIA_PAD_FL_SINK, {}};
            out.flags = link.flags;
        }
        return 0;
    }
    case MEDIA_IOC_SETUP_LINK: {
        auto* desc = static_cast<media_link_desc*>(argument);
        for (Link& link : m_links) {
            if (link.source != desc->source.entity || link.sourcePad != desc->source.index
                || link.sink != desc->sink.entity || link.sinkPad != desc->sink.index)
                continue;
            // An immutable link cannot be disabled. Only the ENABLED bit changes; the other flags
            // are kept.
            if ((link.flags & MEDIA_LNK_FL_IMMUTABLE) && (desc->flags & MEDIA_LNK_FL_ENABLED) == 0)
                return EINVAL;
            link.flags = (link.flags & ~MEDIA_LNK_FL_ENABLED) | (desc->flags & MEDIA_LNK_FL_ENABLED);
            return 0;
        }
        // A request naming no existing link is refused.
        return EINVAL;
    }
    default:
        return ENOTTY;
    }
}

int SimulatedVideoDevice::subdevIoctl(Entity& e, unsigned long request, void* argument)
{
    switch (request) {
    case VIDIOC_SUBDEV_G_FMT:
    case VIDIOC_SUBDEV_S_FMT: {
        auto* format = static_cast<v4l2_subdev_format*>(argument);
        // A pad index beyond the entity's pads is refused for both get and set.
        if (format->pad >= static_cast<unsigned>(e.padFlags.size()))
            return EINVAL;
        if (request == VIDIOC_SUBDEV_G_FMT) {
            format->format = e.formats.at(static_cast<int>(format->pad));
            return 0;
        }
        // The adjuster edits the requested format in place, so the caller sees the adjusted result
        // too.
        if (m_formatAdjust)
            m_formatAdjust(e.name, format->pad, &format->format);
        // A TRY format is adjusted and returned but not stored.
        if (format->which == V4L2_SUBDEV_FORMAT_ACTIVE)
            e.formats[static_cast<int>(format->pad)] = format->format;
        return 0;
    }
    case VIDIOC_SUBDEV_S_SELECTION:
    case VIDIOC_SUBDEV_S_CROP: {
        // S_SELECTION and S_CROP share one path by choosing each field per request. Of the
        // selection targets, only the crop target is accepted.
        const bool selection = request == VIDIOC_SUBDEV_S_SELECTION;
        auto* s = static_cast<v4l2_subdev_selection*>(argument);
        auto* c = static_cast<v4l2_subdev_crop*>(argument);
        const unsigned pad = selection ? s->pad : c->pad;
        v4l2_rect& r = selection ? s->r : c->rect;
        if (pad >= static_cast<unsigned>(e.padFlags.size()) || (selection && s->target != V4L2_SEL_TGT_CROP))
            return EINVAL;
        if (m_cropAdjust)
            m_cropAdjust(e.name, pad, &r);
        if ((selection ? s->which : c->which) == V4L2_SUBDEV_FORMAT_ACTIVE)
            e.crops[static_cast<int>(pad)] = r;
        return 0;
    }
    case VIDIOC_S_CTRL: {
        auto* control = static_cast<v4l2_control*>(argument);
        // A nonzero errno from the sink refuses the control, and nothing is stored.
        if (const int refused = m_controlSink ? m_controlSink(e.name, control->id, control->value) : 0)
            return refused;
        e.controls.insert(control->id, control->value);
        return 0;
    }
    case VIDIOC_S_EXT_CTRLS: {
        auto* controls = static_cast<v4l2_ext_controls*>(argument);
        // A positive count with no array gives EFAULT.
        if (controls->count > 0 && !controls->controls)
            return EFAULT;
        for (unsigned i = 0; i < controls->count; ++i) {
            const v4l2_ext_control& control = controls->controls[i];
            // Controls are applied in order, and a refusal stops there: earlier controls in the
            // batch stay stored.
            if (const int refused = m_controlSink ? m_controlSink(e.name, control.id, control.value64) : 0)
                return refused;
            e.controls.insert(control.id, control.value64);
        }
        return 0;
    }
    case VIDIOC_DBG_G_REGISTER:
    case VIDIOC_DBG_S_REGISTER: {
        auto* reg = static_cast<v4l2_dbg_register*>(argument);
        // Only sub-device matching is accepted. match.addr selects the chip inside the register
        // map, which may refuse other addresses.
        if (reg->match.type != V4L2_CHIP_MATCH_SUBDEV)
            return EINVAL;
        if (request == VIDIOC_DBG_G_REGISTER) {
            uint64_t value = 0;
            const int error = m_registers->read(reg->match.addr, reg->reg, &value);
            // val is written even when the read fails, and the error is still returned.
            reg->val = value;
            return error;
        }
        return m_registers->write(reg->match.addr, reg->reg, reg->val);
    }
    default:
        return ENOTTY;
    }
}

int SimulatedVideoDevice::captureIoctl(unsigned long request, void* argument)
{
    switch (request) {
    case VIDIOC_QUERYCAP: {
        auto* capability = static_cast<v4l2_capability*>(argument);
        *capability = v4l2_capability{};
        std::strncpy(reinterpret_cast<char*>(capability->driver), "imx-media", sizeof(capability->driver) - 1);
        std::strncpy(reinterpret_cast<char*>(capability->card), captureEntity, sizeof(capability->card) - 1);
        capability->capabilities = m_capabilities;
        // device_caps is the capability set without the DEVICE_CAPS bit itself.
        capability->device_caps = m_capabilities & ~V4L2_CAP_DEVICE_CAPS;
        return 0;
    }
    case VIDIOC_CROPCAP: {
        auto* cropcap = static_cast<v4l2_cropcap*>(argument);
        if (cropcap->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
            return EINVAL;
        // The bounds and the default follow the current capture format, not the stored crop.
        cropcap->bounds = v4l2_rect{0, 0, m_captureFormat.width, m_captureFormat.height};
        cropcap->defrect = cropcap->bounds;
        cropcap->pixelaspect = v4l2_fract{1, 1};
        return 0;
    }
    case VIDIOC_S_CROP: {
        auto* crop = static_cast<v4l2_crop*>(argument);
        // The crop rectangle is stored as given.
        m_captureCrop = crop->c;
        return 0;
    }
    case VIDIOC_G_FMT:
    case VIDIOC_S_FMT: {
        auto* format = static_cast<v4l2_format*>(argument);
        if (format->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
            return EINVAL;
        if (request == VIDIOC_G_FMT) {
            format->fmt.pix = m_captureFormat;
            return 0;
        }
        // The format is locked while buffers exist. REQBUFS with count 0 frees them and unlocks
        // it.
        if (!m_buffers.empty())
            return EBUSY;
        if (m_captureAdjust)
            m_captureAdjust(&format->fmt.pix);
        // sizeimage and bytesperline are recomputed after the adjuster, replacing the caller's
        // values.
        updateSizeImage(&format->fmt.pix);
        m_captureFormat = format->fmt.pix;
        return 0;
    }
    case VIDIOC_REQBUFS:
        return requestBuffers(static_cast<v4l2_requestbuffers*>(argument));
    case VIDIOC_QUERYBUF:
    case VIDIOC_QBUF: {
        auto* buffer = static_cast<v4l2_buffer*>(argument);
        if (buffer->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || buffer->memory != V4L2_MEMORY_MMAP
            || buffer->index >= m_buffers.size())
            return EINVAL;
        if (request == VIDIOC_QUERYBUF) {
            buffer->length = static_cast<__u32>(m_buffers[buffer->index]->data.size());
            buffer->m.offset = m_buffers[buffer->index]->offset;
            return 0;
        }
        // Queueing a buffer twice is refused. m_queued keeps queue order for dequeue().
        if (m_queued.contains(buffer->index))
            return EINVAL;
        m_queued.append(buffer->index);
        return 0;
    }
    case VIDIOC_DQBUF:
        return dequeue(static_cast<v4l2_buffer*>(argument));
    case VIDIOC_STREAMON:
    case VIDIOC_STREAMOFF: {
        if (*static_cast<int*>(argument) != V4L2_BUF_TYPE_VIDEO_CAPTURE)
            return EINVAL;
        if (request == VIDIOC_STREAMON) {
            // STREAMON needs buffers from REQBUFS first.
            if (m_buffers.empty())
                return EINVAL;
            m_streaming = true;
        } else {
            // Stopping hands every buffer back to the caller.
            m_streaming = false;
            m_queued.clear();
        }
        return 0;
    }
    case VIDIOC_G_INPUT:
        *static_cast<int*>(argument) = 0;
        return 0;
    case VIDIOC_ENUMINPUT: {
        auto* input = static_cast<v4l2_input*>(argument);
        if (input->index != 0)
            return EINVAL;
        input->type = V4L2_INPUT_TYPE_CAMERA;
        input->std = m_inputStandards;
        return 0;
    }
    case VIDIOC_S_STD: {
        const v4l2_std_id standard = *static_cast<v4l2_std_id*>(argument);
        // The standard must share a bit with the input's supported standards.
        if ((standard & m_inputStandards) == 0)
            return EINVAL;
        m_standard = standard;
        return 0;
    }
    default:
        return ENOTTY;
    }
}

int SimulatedVideoDevice::requestBuffers(v4l2_requestbuffers* request)
{
    if (request->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || request->memory != V4L2_MEMORY_MMAP)
        return EINVAL;
    // Buffers cannot be reallocated while streaming or while any mapping is live.
    if (m_streaming || mappedBuffers() > 0)
        return EBUSY;
    // The old buffers' memory is used again: a fresh frame-sized block is
    // slow to fault in, and streams are set up again and again.
    for (auto& buffer : m_buffers)
        m_spareBuffers.push_back(std::move(buffer));
    m_buffers.clear();
    m_queued.clear();
    // The count is capped by the buffer limit and the granted count is reported back.
    const unsigned count = std::min(request->count, m_bufferLimit);
    // Offsets are page-aligned. For example, sizeimage 5,038,848 rounds up to 5,042,176, so buffer
    // i sits at i × 5,042,176.
    const uint32_t pageAligned = (m_captureFormat.sizeimage + 4095u) & ~4095u;
    for (unsigned i = 0; i < count; ++i) {
        std::unique_ptr<Buffer> buffer;
        if (m_spareBuffers.empty()) {
            buffer = std::make_unique<Buffer>();
        } else {
            buffer = std::move(m_spareBuffers.back());
            m_spareBuffers.pop_back();
        }
        // Refills with zeros at the current frame size, reusing the spare vector's capacity.
        buffer->data.assign(m_captureFormat.sizeimage, 0);
        buffer->offset = i * pageAligned;
        buffer->mappings = 0;
        m_buffers.push_back(std::move(buffer));
    }
    request->count = count;
    return 0;
}

int SimulatedVideoDevice::dequeue(v4l2_buffer* buffer)
{
    if (buffer->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || buffer->memory != V4L2_MEMORY_MMAP || !m_streaming)
        return EINVAL;
    if (m_queued.isEmpty())
        return EAGAIN;
    // The oldest queued buffer is filled first.
    const unsigned index = m_queued.takeFirst();
    Buffer& taken = *m_buffers[index];
    size_t length = 0;
    if (m_frameDrawer) {
        // The drawer's return value is clamped to the buffer size, so bytesused never exceeds
        // length.
        length = std::min(m_frameDrawer(m_captureFormat, m_sequence, taken.data.data(), taken.data.size()),
                          taken.data.size());
    } else {
        length = drawGeneratedFrame(m_captureFormat, m_sequence, taken.data.data(), taken.data.size());
    }
    buffer->index = index;
    buffer->bytesused = static_cast<__u32>(length);
    buffer->length = static_cast<__u32>(taken.data.size());
    // The sequence grows by one per dequeued frame and also seeds the next frame's content.
    buffer->sequence = m_sequence++;
    return 0;
}

void* SimulatedVideoDevice::mmap(size_t length, off_t offset, int descriptor)
{
    const QString node = nodeOf(descriptor);
    if (node != QLatin1String("video0")) {
        errno = node.isEmpty() ? EBADF : ENODEV;
        return MAP_FAILED;
    }
    for (const auto& buffer : m_buffers) {
        // The offset must match exactly and the length must not exceed the buffer. The caller gets
        // the buffer's own storage, so dequeued frames appear there directly.
        if (static_cast<off_t>(buffer->offset) == offset && length > 0 && length <= buffer->data.size()) {
            ++buffer->mappings;
            return buffer->data.data();
        }
    }
    errno = EINVAL;
    return MAP_FAILED;
}

int SimulatedVideoDevice::munmap(void* address, size_t)
{
    const int index = mappedBufferAt(address);
    if (index == -1)
        return errnoResult(EINVAL);
    // The length argument is ignored; the address alone selects the buffer.
    --m_buffers[static_cast<size_t>(index)]->mappings;
    return 0;
}

int SimulatedVideoDevice::waitReadable(int descriptor, int)
{
    if (!m_descriptors.contains(descriptor))
        return errnoResult(EBADF);
    // Returns 1 when a DQBUF would succeed (streaming with a buffer queued), otherwise 0. The
    // timeout is ignored.
    return m_streaming && !m_queued.isEmpty() ? 1 : 0;
}

} // namespace Simulation
