#ifndef CAMERA_MEDIADEVICE_H
#define CAMERA_MEDIADEVICE_H

#include <QByteArray>
#include <QMap>
#include <QVector>

#include <linux/media.h>
#include <linux/v4l2-subdev.h>

namespace Camera {

class VideoDevice;
struct PadFormatText;

// The media controller graph of one media device, enumerated once, with the
// link and pad-format set-up the camera pipeline needs. Sub-device nodes are
// opened when a format is set and closed with the object. Every operation
// returns 0 or a negative errno.
class MediaDevice
{
public:
    struct Entity {
        media_entity_desc info;
        QVector<media_pad_desc> pads;
        QVector<media_link_desc> links;
        // The device node from sysfs; empty when the entity has none.
        QByteArray node;
    };

    explicit MediaDevice(VideoDevice& calls);
    ~MediaDevice();
    MediaDevice(const MediaDevice&) = delete;
    MediaDevice& operator=(const MediaDevice&) = delete;

    // An instrument path ("/dev/media0"), resolved under the system root.
    int open(const QString& path);
    int enumerate();

    const Entity* entityByName(const QByteArray& name) const;
    // "/dev/<name>" of the entity's character device, resolved under the
    // system root, or empty.
    QByteArray deviceNode(const Entity& entity) const;

    // Disables every link that is not immutable.
    int resetLinks();
    // 'source':pad->'sink':pad[flags], comma separated; -EINVAL for a text
    // that does not parse or names a link the graph does not have.
    int setupLinks(const QByteArray& text);
    // 'entity':pad [fmt:NAME/WxH (L,T)/WxH]: the active format, and the crop
    // when given, of a sub-device pad. A source pad's format is copied to the
    // sub-device pads its enabled links lead to.
    int setupFormats(const QByteArray& text);

private:
    int enumerateLinks(Entity& entity);
    int setupLink(const media_pad_desc& source, const media_pad_desc& sink, unsigned flags);
    int setupFormat(const PadFormatText& text);
    int setFormat(Entity& entity, unsigned pad, v4l2_mbus_framefmt* format);
    int setCrop(Entity& entity, unsigned pad, v4l2_rect* crop);
    int subdevDescriptor(Entity& entity);
    Entity* entityById(quint32 id);
    QByteArray nodeOf(quint32 major, quint32 minor) const;

    VideoDevice& m_calls;
    int m_descriptor = -1;
    QVector<Entity> m_entities;
    QMap<quint32, int> m_subdevDescriptors;
};

} // namespace Camera

#endif // CAMERA_MEDIADEVICE_H
