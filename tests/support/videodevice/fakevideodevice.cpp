/*
 * Wraps SimulatedVideoDevice so that each device call is counted by name, may fail on demand, and
 * is otherwise answered by the simulation. Every call is then recorded with a text form of its
 * argument. injected() matches the per-name counts against the rules added by failAt and
 * timeOutWaitAt. record() appends the Call and turns an error into -1 with errno set. clearCalls
 * resets the record and the counts, so occurrence numbers restart, while the rules and dequeue
 * indices stay.
 */
#include "tests/support/videodevice/fakevideodevice.h"

#include <sys/mman.h>

#include <cerrno>

#include <QFile>

namespace KT7Test {

namespace {

// Lowercase hex with "0x", for example 255 gives "0xff".
QString hex(uint64_t value)
{
    return QStringLiteral("0x") + QString::number(value, 16);
}

// For example left 0, top 8 and 640 by 480 give "(0,8)/640x480".
QString rect(const v4l2_rect& r)
{
    return QStringLiteral("(%1,%2)/%3x%4").arg(r.left).arg(r.top).arg(r.width).arg(r.height);
}

// Lowest byte first, as V4L2 packs four-character codes, and each byte becomes one character.
QString fourcc(uint32_t code)
{
    QString text;
    for (int i = 0; i < 4; ++i)
        text += QChar(static_cast<char>((code >> (8 * i)) & 0xFF));
    return text;
}

// The name both labels the record and keys the counts and rules. An unlisted request is named
// "ioctl 0x…", and failAt has to use that same text to hit it.
QString requestName(unsigned long request)
{
    static const QHash<unsigned long, QString> names = {
        {MEDIA_IOC_DEVICE_INFO, QStringLiteral("MEDIA_IOC_DEVICE_INFO")},
        {MEDIA_IOC_ENUM_ENTITIES, QStringLiteral("MEDIA_IOC_ENUM_ENTITIES")},
        {MEDIA_IOC_ENUM_LINKS, QStringLiteral("MEDIA_IOC_ENUM_LINKS")},
        {MEDIA_IOC_SETUP_LINK, QStringLiteral("MEDIA_IOC_SETUP_LINK")},
        {VIDIOC_SUBDEV_G_FMT, QStringLiteral("VIDIOC_SUBDEV_G_FMT")},
        {VIDIOC_SUBDEV_S_FMT, QStringLiteral("VIDIOC_SUBDEV_S_FMT")},
        {VIDIOC_SUBDEV_S_SELECTION, QStringLiteral("VIDIOC_SUBDEV_S_SELECTION")},
        {VIDIOC_SUBDEV_S_CROP, QStringLiteral("VIDIOC_SUBDEV_S_CROP")},
        {VIDIOC_S_CTRL, QStringLiteral("VIDIOC_S_CTRL")},
        {VIDIOC_S_EXT_CTRLS, QStringLiteral("VIDIOC_S_EXT_CTRLS")},
        {VIDIOC_DBG_G_REGISTER, QStringLiteral("VIDIOC_DBG_G_REGISTER")},
        {VIDIOC_DBG_S_REGISTER, QStringLiteral("VIDIOC_DBG_S_REGISTER")},
        {VIDIOC_QUERYCAP, QStringLiteral("VIDIOC_QUERYCAP")},
        {VIDIOC_CROPCAP, QStringLiteral("VIDIOC_CROPCAP")},
        {VIDIOC_S_CROP, QStringLiteral("VIDIOC_S_CROP")},
        {VIDIOC_G_FMT, QStringLiteral("VIDIOC_G_FMT")},
        {VIDIOC_S_FMT, QStringLiteral("VIDIOC_S_FMT")},
        {VIDIOC_REQBUFS, QStringLiteral("VIDIOC_REQBUFS")},
        {VIDIOC_QUERYBUF, QStringLiteral("VIDIOC_QUERYBUF")},
        {VIDIOC_QBUF, QStringLiteral("VIDIOC_QBUF")},
        {VIDIOC_DQBUF, QStringLiteral("VIDIOC_DQBUF")},
        {VIDIOC_STREAMON, QStringLiteral("VIDIOC_STREAMON")},
        {VIDIOC_STREAMOFF, QStringLiteral("VIDIOC_STREAMOFF")},
        {VIDIOC_G_INPUT, QStringLiteral("VIDIOC_G_INPUT")},
        {VIDIOC_ENUMINPUT, QStringLiteral("VIDIOC_ENUMINPUT")},
        {VIDIOC_S_STD, QStringLiteral("VIDIOC_S_STD")},
    };
    return names.value(request, QStringLiteral("ioctl ") + hex(request));
}

} // namespace

// Called before the simulation runs, so it records what the caller asked rather than what came
// back. Requests not listed here get empty text, and lines() then shows the bare name.
QString FakeVideoDevice::describe(unsigned long request, const void* argument) const
{
    switch (request) {
    case MEDIA_IOC_ENUM_ENTITIES:
        return QStringLiteral("id ") + hex(static_cast<const media_entity_desc*>(argument)->id);
    case MEDIA_IOC_ENUM_LINKS:
        return QStringLiteral("entity %1").arg(static_cast<const media_links_enum*>(argument)->entity);
    case MEDIA_IOC_SETUP_LINK: {
        const auto* desc = static_cast<const media_link_desc*>(argument);
        // An entity the simulation cannot name is shown by its numeric id instead.
        const QString source = entityName(desc->source.entity);
        const QString sink = entityName(desc->sink.entity);
        return QStringLiteral("'%1':%2->'%3':%4[%5]")
            .arg(source.isEmpty() ? QString::number(desc->source.entity) : source)
            .arg(desc->source.index)
            .arg(sink.isEmpty() ? QString::number(desc->sink.entity) : sink)
            .arg(desc->sink.index)
            .arg(desc->flags & MEDIA_LNK_FL_ENABLED);
    }
    case VIDIOC_SUBDEV_G_FMT:
        return QStringLiteral("pad %1").arg(static_cast<const v4l2_subdev_format*>(argument)->pad);
    case VIDIOC_SUBDEV_S_FMT: {
        const auto* format = static_cast<const v4l2_subdev_format*>(argument);
        return QStringLiteral("pad %1 %2x%3 %4")
            .arg(format->pad)
            .arg(format->format.width)
            .arg(format->format.height)
            .arg(hex(format->format.code));
    }
    case VIDIOC_SUBDEV_S_SELECTION: {
        const auto* selection = static_cast<const v4l2_subdev_selection*>(argument);
        return QStringLiteral("pad %1 crop %2").arg(selection->pad).arg(rect(selection->r));
    }
    case VIDIOC_SUBDEV_S_CROP: {
        const auto* crop = static_cast<const v4l2_subdev_crop*>(argument);
        return QStringLiteral("pad %1 crop %2").arg(crop->pad).arg(rect(crop->rect));
    }
    case VIDIOC_S_CTRL: {
        const auto* control = static_cast<const v4l2_control*>(argument);
        return QStringLiteral("%1 = %2").arg(hex(control->id)).arg(control->value);
    }
    case VIDIOC_S_EXT_CTRLS: {
        const auto* controls = static_cast<const v4l2_ext_controls*>(argument);
        QString text = QStringLiteral("class %1").arg(hex(controls->ctrl_class));
        // With a null controls array only the class is printed, and each control's value64 is
        // shown.
        for (unsigned i = 0; controls->controls && i < controls->count; ++i)
            text += QStringLiteral(" %1 = %2").arg(hex(controls->controls[i].id)).arg(controls->controls[i].value64);
        return text;
    }
    case VIDIOC_DBG_G_REGISTER:
    case VIDIOC_DBG_S_REGISTER: {
        const auto* reg = static_cast<const v4l2_dbg_register*>(argument);
        QString text = QStringLiteral("%1 reg %2 size %3").arg(hex(reg->match.addr)).arg(hex(reg->reg)).arg(reg->size);
        // Only a register set carries a value; a get shows the address, register and size alone.
        if (request == VIDIOC_DBG_S_REGISTER)
            text += QStringLiteral(" = ") + hex(reg->val);
        return text;
    }
    case VIDIOC_S_CROP:
        return rect(static_cast<const v4l2_crop*>(argument)->c);
    case VIDIOC_S_FMT: {
        const v4l2_pix_format& asked = static_cast<const v4l2_format*>(argument)->fmt.pix;
        return QStringLiteral("%1x%2 %3").arg(asked.width).arg(asked.height).arg(fourcc(asked.pixelformat));
    }
    case VIDIOC_REQBUFS:
        return QStringLiteral("count %1").arg(static_cast<const v4l2_requestbuffers*>(argument)->count);
    case VIDIOC_QUERYBUF:
    case VIDIOC_QBUF:
        return QStringLiteral("index %1").arg(static_cast<const v4l2_buffer*>(argument)->index);
    case VIDIOC_ENUMINPUT:
        return QStringLiteral("index %1").arg(static_cast<const v4l2_input*>(argument)->index);
    case VIDIOC_S_STD:
        return hex(*static_cast<const v4l2_std_id*>(argument));
    default:
        return QString();
    }
}

// Failures and the record

void FakeVideoDevice::failAt(const QString& name, int occurrence, int error, int times)
{
    // A rule covers the occurrences from occurrence up to occurrence + times, exclusive. For
    // example failAt("VIDIOC_QBUF", 3, EIO, 2) fails the 3rd and 4th QBUF.
    m_rules.append(Rule{name, occurrence, occurrence + times, error, false});
}

void FakeVideoDevice::timeOutWaitAt(int occurrence, int times)
{
    // A timeout rule carries error 0, so it makes no call fail.
    m_rules.append(Rule{QStringLiteral("wait"), occurrence, occurrence + times, 0, true});
}

void FakeVideoDevice::dequeueIndexAt(int occurrence, unsigned index)
{
    // Keyed by DQBUF occurrence, and setting the same occurrence again replaces the earlier index.
    m_dequeueIndices.insert(occurrence, index);
}

// The call is counted before matching, so the first call of a name is occurrence 1. Rules are
// checked in the order they were added, the first match wins, and timeOut is reset to false every
// time.
int FakeVideoDevice::injected(const QString& name, bool* timeOut)
{
    const int count = ++m_counts[name];
    *timeOut = false;
    for (const Rule& rule : qAsConst(m_rules)) {
        if (rule.name == name && count >= rule.from && count < rule.until) {
            *timeOut = rule.timeOut;
            return rule.error;
        }
    }
    return 0;
}

// errno is touched only when the call failed.
int FakeVideoDevice::record(const QString& name, const QString& node, const QString& argument, int error)
{
    m_calls.append(Call{name, node, argument, error});
    if (error == 0)
        return 0;
    errno = error;
    return -1;
}

QVector<FakeVideoDevice::Call> FakeVideoDevice::calls() const
{
    return m_calls;
}

QStringList FakeVideoDevice::names() const
{
    QStringList list;
    for (const Call& call : m_calls)
        list.append(call.name);
    return list;
}

QStringList FakeVideoDevice::lines(const QString& name) const
{
    QStringList list;
    for (const Call& call : m_calls) {
        if (name.isEmpty() || call.name == name)
            list.append(call.argument.isEmpty() ? call.name : call.name + QLatin1Char(' ') + call.argument);
    }
    return list;
}

void FakeVideoDevice::clearCalls()
{
    m_calls.clear();
    m_counts.clear();
}

// A descriptor the simulation does not know is shown as, for example, "fd 7".
QString FakeVideoDevice::shownNode(int descriptor) const
{
    const QString node = nodeOf(descriptor);
    return node.isEmpty() ? QStringLiteral("fd %1").arg(descriptor) : node;
}

// Device calls: the simulation's answer unless a failure is injected.

int FakeVideoDevice::open(const QByteArray& path, int flags)
{
    const QString node = nodeAt(path);
    // A path that is a known node is shown as "/dev/" plus the node, and any other path as given.
    const QString shown = node.isEmpty() ? QFile::decodeName(path) : QStringLiteral("/dev/") + node;
    bool timeOut;
    const int error = injected(QStringLiteral("open"), &timeOut);
    // With an injected failure the simulation never opens, so no descriptor exists.
    if (error != 0)
        return record(QStringLiteral("open"), node, shown, error);
    const int descriptor = SimulatedVideoDevice::open(path, flags);
    record(QStringLiteral("open"), node, shown, descriptor < 0 ? errno : 0);
    return descriptor;
}

int FakeVideoDevice::close(int descriptor)
{
    bool timeOut;
    const int error = injected(QStringLiteral("close"), &timeOut);
    // The node is looked up before close, because once the descriptor is released it can no longer
    // be resolved.
    const QString node = shownNode(descriptor);
    const QString shown = nodeOf(descriptor).isEmpty() ? node : QStringLiteral("/dev/") + node;
    // A failed close still releases the descriptor, as the kernel does.
    const int result = SimulatedVideoDevice::close(descriptor);
    return record(QStringLiteral("close"), node, shown, error != 0 ? error : (result < 0 ? errno : 0));
}

int FakeVideoDevice::ioctl(int descriptor, unsigned long request, void* argument)
{
    const QString name = requestName(request);
    const QString node = shownNode(descriptor);
    QString text = describe(request, argument);
    bool timeOut;
    // An injected error skips the simulation entirely, and a timeout flag is ignored for ioctls.
    int error = injected(name, &timeOut);
    if (error == 0 && SimulatedVideoDevice::ioctl(descriptor, request, argument) < 0)
        error = errno;
    // m_counts already holds this DQBUF's occurrence, because injected counted it. Without an
    // entry the simulation's index stays, and the record shows the index that is returned.
    if (error == 0 && request == VIDIOC_DQBUF) {
        auto* buffer = static_cast<v4l2_buffer*>(argument);
        buffer->index = m_dequeueIndices.value(m_counts.value(name), buffer->index);
        text = QStringLiteral("index %1").arg(buffer->index);
    }
    return record(name, node, text, error);
}

void* FakeVideoDevice::mmap(size_t length, off_t offset, int descriptor)
{
    bool timeOut;
    int error = injected(QStringLiteral("mmap"), &timeOut);
    const QString text = QStringLiteral("length %1 offset %2").arg(length).arg(offset);
    // With an injected failure nothing is mapped, and MAP_FAILED comes back with errno set.
    void* start = MAP_FAILED;
    if (error == 0) {
        start = SimulatedVideoDevice::mmap(length, offset, descriptor);
        if (start == MAP_FAILED)
            error = errno;
    }
    return record(QStringLiteral("mmap"), shownNode(descriptor), text, error) == 0 ? start : MAP_FAILED;
}

int FakeVideoDevice::munmap(void* address, size_t length)
{
    bool timeOut;
    int error = injected(QStringLiteral("munmap"), &timeOut);
    // The buffer index is looked up before unmapping, since the mapping is gone afterwards.
    const int index = mappedBufferAt(address);
    if (error == 0 && SimulatedVideoDevice::munmap(address, length) < 0)
        error = errno;
    return record(QStringLiteral("munmap"), QString(), QStringLiteral("buffer %1 length %2").arg(index).arg(length),
                  error);
}

int FakeVideoDevice::waitReadable(int descriptor, int timeoutSeconds)
{
    bool timeOut;
    int error = injected(QStringLiteral("wait"), &timeOut);
    const QString text = QStringLiteral("limit %1").arg(timeoutSeconds);
    int result = 0;
    // A timeout rule returns 0 without asking the simulation and is recorded with error 0.
    if (error == 0 && !timeOut) {
        result = SimulatedVideoDevice::waitReadable(descriptor, timeoutSeconds);
        if (result < 0)
            error = errno;
    }
    if (record(QStringLiteral("wait"), shownNode(descriptor), text, error) == -1)
        return -1;
    return result;
}

} // namespace KT7Test
