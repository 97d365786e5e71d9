#ifndef CAMERA_MEDIATEXT_H
#define CAMERA_MEDIATEXT_H

#include <QByteArray>
#include <QVector>

namespace Camera {

// One link of a link description: 'source':pad->'sink':pad[flags].
struct LinkText {
    QByteArray source;
    unsigned sourcePad;
    QByteArray sink;
    unsigned sinkPad;
    unsigned flags;
};

// One pad of a format description: 'entity':pad [fmt:NAME/WxH (L,T)/WxH],
// the crop part being optional.
struct PadFormatText {
    QByteArray entity;
    unsigned pad;
    QByteArray formatName;
    unsigned width;
    unsigned height;
    bool hasCrop;
    unsigned cropLeft;
    unsigned cropTop;
    unsigned cropWidth;
    unsigned cropHeight;
};

// The link and pad-format descriptions the camera writes for the media
// pipeline, comma separated. Entity names are quoted; nothing else of the
// media-ctl grammar is accepted.
class MediaText
{
public:
    static bool parseLinks(const QByteArray& text, QVector<LinkText>* links);
    static bool parsePadFormats(const QByteArray& text, QVector<PadFormatText>* formats);
};

} // namespace Camera

#endif // CAMERA_MEDIATEXT_H
