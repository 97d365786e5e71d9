/*
 * Configures a Linux media controller pipeline through a VideoDevice. open takes the media node,
 * and enumerate lists its entities with their pads and links. setupLinks and setupFormats then
 * apply text descriptions parsed by MediaText. Links are changed on the media node, while formats
 * and crops go to sub-device nodes; their descriptors are opened on first use, cached by entity id
 * and closed with the object. Results are 0 or a negative errno, and no entity is found before
 * enumerate has run.
 */
#include "camera/mediadevice.h"

#include <fcntl.h>

#include <cerrno>

#include <QFileInfo>

#include "camera/mediatext.h"
#include "camera/v4l2ioctl.h"
#include "camera/v4l2tables.h"
#include "camera/videodevice.h"
#include "common/systempath.h"

using Kt7Util::SystemPath;

namespace Camera {

namespace {

int failure()
{
    // The negative errno of the failed call; when errno holds no positive code it returns -EIO, so
    // a failure never reads as 0.
    return errno > 0 ? -errno : -EIO;
}

bool isSubdev(const media_entity_desc& info)
{
    return (info.type & MEDIA_ENT_TYPE_MASK) == MEDIA_ENT_T_V4L2_SUBDEV;
}

} // namespace

MediaDevice::MediaDevice(VideoDevice& calls)
    : m_calls(calls)
{
}

MediaDevice::~MediaDevice()
{
    for (int descriptor : qAsConst(m_subdevDescriptors))
        m_calls.close(descriptor);
    if (m_descriptor != -1)
        m_calls.close(m_descriptor);
}

int MediaDevice::open(const QString& path)
{
    // A second open is refused, and the first descriptor is kept.
    if (m_descriptor != -1)
        return -EBUSY;
    m_descriptor = m_calls.open(QFile::encodeName(SystemPath::resolve(path)), O_RDWR);
    return m_descriptor == -1 ? failure() : 0;
}

int MediaDevice::enumerate()
{
    if (m_descriptor == -1)
        return -EBADF;
    QVector<Entity> entities;
    media_entity_desc info{};
    // MEDIA_ENT_ID_FLAG_NEXT asks for the entity with the smallest id above the one given.
    // Starting from the bare flag yields the first entity, and each later request passes the last
    // id found.
    info.id = MEDIA_ENT_ID_FLAG_NEXT;
    while (xioctl(m_calls, m_descriptor, MEDIA_IOC_ENUM_ENTITIES, &info) == 0) {
        Entity entity{info, {}, {}, {}};
        // Entity names from the kernel may fill all 32 bytes.
        entity.info.name[sizeof(entity.info.name) - 1] = '\0';
        entity.node = nodeOf(info.dev.major, info.dev.minor);
        entities.append(entity);
        // Cleared so that no field of the previous entity goes into the next request.
        info = media_entity_desc{};
        info.id = entities.last().info.id | MEDIA_ENT_ID_FLAG_NEXT;
    }
    // The kernel ends the listing with EINVAL. Any other error returns before m_entities is
    // replaced, so the old list stays.
    if (errno != EINVAL)
        return failure();
    m_entities = entities;
    for (Entity& entity : m_entities) {
        const int result = enumerateLinks(entity);
        if (result < 0)
            return result;
    }
    return 0;
}

int MediaDevice::enumerateLinks(Entity& entity)
{
    // The kernel writes into the buffers the request points to, so they are sized to the pad and
    // link counts the entity reported.
    entity.pads.resize(entity.info.pads);
    entity.links.resize(entity.info.links);
    media_links_enum request{};
    request.entity = entity.info.id;
    request.pads = entity.pads.data();
    request.links = entity.links.data();
    return xioctl(m_calls, m_descriptor, MEDIA_IOC_ENUM_LINKS, &request) == -1 ? failure() : 0;
}

QByteArray MediaDevice::nodeOf(quint32 major, quint32 minor) const
{
    // Without a device number no node is searched for; the empty node later makes subdevDescriptor
    // return -ENODEV.
    if (major == 0 && minor == 0)
        return QByteArray();
    // /sys/dev/char/M:m links to the device's folder, named like its node.
    const QString link = SystemPath::resolve(QStringLiteral("/sys/dev/char/%1:%2").arg(major).arg(minor));
    const QString target = QFileInfo(link).symLinkTarget();
    if (target.isEmpty())
        return QByteArray();
    // Example: 81:3 linking to a folder named v4l-subdev0 gives /dev/v4l-subdev0, passed through
    // resolve.
    return QFile::encodeName(SystemPath::resolve(QStringLiteral("/dev/") + QFileInfo(target).fileName()));
}

const MediaDevice::Entity* MediaDevice::entityByName(const QByteArray& name) const
{
    for (const Entity& entity : m_entities) {
        if (name == entity.info.name)
            return &entity;
    }
    return nullptr;
}

MediaDevice::Entity* MediaDevice::entityById(quint32 id)
{
    for (Entity& entity : m_entities) {
        if (entity.info.id == id)
            return &entity;
    }
    return nullptr;
}

QByteArray MediaDevice::deviceNode(const Entity& entity) const
{
    return entity.node;
}

int MediaDevice::resetLinks()
{
    for (const Entity& entity : qAsConst(m_entities)) {
        for (const media_link_desc& link : entity.links) {
            // Only links whose source is this entity are reset, since setupLink looks links up
            // under their source. Immutable links are skipped.
            if (link.source.entity != entity.info.id || (link.flags & MEDIA_LNK_FL_IMMUTABLE))
                continue;
            // The same flags with the enable bit cleared, so the link is disabled.
            const int result = setupLink(link.source, link.sink, link.flags & ~MEDIA_LNK_FL_ENABLED);
            if (result < 0)
                return result;
        }
    }
    return 0;
}

int MediaDevice::setupLinks(const QByteArray& text)
{
    QVector<LinkText> links;
    if (!MediaText::parseLinks(text, &links))
        return -EINVAL;
    for (const LinkText& link : qAsConst(links)) {
        const Entity* source = entityByName(link.source);
        const Entity* sink = entityByName(link.sink);
        // Only the enable bit may be given. Pad indexes are checked against the counts before
        // pads.at can throw.
        if (!source || !sink || link.sourcePad >= source->info.pads || link.sinkPad >= sink->info.pads
            || (link.flags & ~MEDIA_LNK_FL_ENABLED))
            return -EINVAL;
        const int result = setupLink(source->pads.at(link.sourcePad), sink->pads.at(link.sinkPad), link.flags);
        if (result < 0)
            return result;
    }
    return 0;
}

int MediaDevice::setupLink(const media_pad_desc& source, const media_pad_desc& sink, unsigned flags)
{
    // The link is searched for among its source entity's links; two pads with no link between them
    // give -EINVAL.
    Entity* owner = entityById(source.entity);
    if (!owner)
        return -EINVAL;
    for (media_link_desc& link : owner->links) {
        if (link.source.entity != source.entity || link.source.index != source.index
            || link.sink.entity != sink.entity || link.sink.index != sink.index)
            continue;
        media_link_desc request{};
        request.source = link.source;
        request.sink = link.sink;
        // Keeps the link's own immutable bit and takes only the enable bit of the request.
        // Example: flags 0x3 on a mutable link sends 0x1.
        request.flags = (link.flags & MEDIA_LNK_FL_IMMUTABLE) | (flags & MEDIA_LNK_FL_ENABLED);
        if (xioctl(m_calls, m_descriptor, MEDIA_IOC_SETUP_LINK, &request) == -1)
            return failure();
        // The cached flags follow the kernel, so a later resetLinks sees the new state.
        link.flags = request.flags;
        return 0;
    }
    return -EINVAL;
}

int MediaDevice::setupFormats(const QByteArray& text)
{
    QVector<PadFormatText> formats;
    if (!MediaText::parsePadFormats(text, &formats))
        return -EINVAL;
    for (const PadFormatText& format : qAsConst(formats)) {
        const int result = setupFormat(format);
        if (result < 0)
            return result;
    }
    return 0;
}

int MediaDevice::setupFormat(const PadFormatText& text)
{
    const Entity* found = entityByName(text.entity);
    uint32_t code = 0;
    if (!found || text.pad >= found->info.pads || !mediaBusCodeOf(text.formatName.constData(), &code))
        return -EINVAL;
    Entity& entity = *entityById(found->info.id);
    const bool source = entity.pads.at(text.pad).flags & MEDIA_PAD_FL_SOURCE;

    v4l2_mbus_framefmt format{};
    format.width = text.width;
    format.height = text.height;
    format.code = code;
    v4l2_rect crop{static_cast<__s32>(text.cropLeft), static_cast<__s32>(text.cropTop), text.cropWidth,
                   text.cropHeight};
    // A source pad crops what it then formats, a sink pad crops what it received.
    int result = 0;
    if (text.hasCrop && source)
        result = setCrop(entity, text.pad, &crop);
    if (result == 0)
        result = setFormat(entity, text.pad, &format);
    if (result == 0 && text.hasCrop && !source)
        result = setCrop(entity, text.pad, &crop);
    // A sink pad or any failure ends here. A source pad's format, as adjusted by the driver, goes
    // on to its linked sinks.
    if (result < 0 || !source)
        return result;

    // The sink pads at the other end of the enabled links receive the same format.
    for (const media_link_desc& link : qAsConst(entity.links)) {
        if (link.source.entity != entity.info.id || link.source.index != text.pad
            || !(link.flags & MEDIA_LNK_FL_ENABLED))
            continue;
        Entity* remote = entityById(link.sink.entity);
        // Only sub-devices have pad formats; links to other entity types are skipped.
        if (!remote || !isSubdev(remote->info))
            continue;
        // A copy for each link, because setFormat overwrites it with what that driver accepted.
        v4l2_mbus_framefmt remoteFormat = format;
        result = setFormat(*remote, link.sink.index, &remoteFormat);
        if (result < 0)
            return result;
    }
    return 0;
}

int MediaDevice::setFormat(Entity& entity, unsigned pad, v4l2_mbus_framefmt* format)
{
    const int descriptor = subdevDescriptor(entity);
    if (descriptor < 0)
        return descriptor;
    // Start from the pad's current format so the driver's other fields stay.
    v4l2_subdev_format request{};
    request.which = V4L2_SUBDEV_FORMAT_ACTIVE;
    request.pad = pad;
    if (xioctl(m_calls, descriptor, VIDIOC_SUBDEV_G_FMT, &request) == -1)
        return failure();
    request.format.width = format->width;
    request.format.height = format->height;
    request.format.code = format->code;
    if (xioctl(m_calls, descriptor, VIDIOC_SUBDEV_S_FMT, &request) == -1)
        return failure();
    *format = request.format;
    return 0;
}

int MediaDevice::setCrop(Entity& entity, unsigned pad, v4l2_rect* crop)
{
    const int descriptor = subdevDescriptor(entity);
    if (descriptor < 0)
        return descriptor;
    v4l2_subdev_selection request{};
    request.which = V4L2_SUBDEV_FORMAT_ACTIVE;
    request.pad = pad;
    request.target = V4L2_SEL_TGT_CROP;
    request.r = *crop;
    if (xioctl(m_calls, descriptor, VIDIOC_SUBDEV_S_SELECTION, &request) == -1)
        return failure();
    *crop = request.r;
    return 0;
}

int MediaDevice::subdevDescriptor(Entity& entity)
{
    // Opened once per entity id and kept until destruction; -1 means the id has not been opened
    // yet.
    const int known = m_subdevDescriptors.value(entity.info.id, -1);
    if (known != -1)
        return known;
    // Entities that are not sub-devices, or that have no node, cannot take sub-device calls.
    if (!isSubdev(entity.info) || entity.node.isEmpty())
        return -ENODEV;
    const int descriptor = m_calls.open(entity.node, O_RDWR);
    if (descriptor == -1)
        return failure();
    m_subdevDescriptors.insert(entity.info.id, descriptor);
    return descriptor;
}

} // namespace Camera
