#ifndef KT7IMGPROCWORKFLOW_REPLYIMAGES_H
#define KT7IMGPROCWORKFLOW_REPLYIMAGES_H

#include <vector>

#include <QByteArray>
#include <QString>

namespace KT7ImgProcWorkflow {

// The PNG images of the reply being built on this thread. While one exists,
// an image goes into the reply's JSON as a short stand-in text and its PNG
// bytes stay here; the finished reply text then gets the Base64 of each
// written straight into it, instead of the Base64 passing through every
// string and document on the way.
class ReplyImages
{
public:
    ReplyImages();
    ~ReplyImages();
    ReplyImages(const ReplyImages&) = delete;
    ReplyImages& operator=(const ReplyImages&) = delete;

    // The collector of this thread's reply, or none.
    static ReplyImages* current();

    // Keeps the PNG; the text that stands for it ("" for no bytes).
    QString add(std::vector<unsigned char> png);
    // The text with every stand-in replaced by its PNG in Base64.
    QByteArray splice(const QByteArray& text) const;

private:
    QByteArray standIn(size_t index) const;

    std::vector<std::vector<unsigned char>> m_pngs;
    // Random per reply, so that no text a peer sent can pass for a stand-in.
    QByteArray m_prefix;
    ReplyImages* m_outer;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_REPLYIMAGES_H
