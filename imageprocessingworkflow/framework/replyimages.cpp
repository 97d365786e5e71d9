/*
 * Collects PNG images while a reply is built and splices them into the reply text as Base64. add
 * stores an image and returns a mark made of a per-instance random prefix and the image's index;
 * splice later replaces the first occurrence of each mark. Instances nest through a thread-local
 * pointer that the constructor pushes and the destructor restores, so they must end in reverse
 * order on the thread that made them.
 */
#include "imageprocessingworkflow/framework/replyimages.h"

#include <algorithm>

#include <QRandomGenerator>

namespace KT7ImgProcWorkflow {

namespace {

thread_local ReplyImages* t_current = nullptr;

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

size_t base64Size(size_t bytes)
{
    // Four characters per started group of three bytes: 4 bytes give 8, and none give 0.
    return (bytes + 2) / 3 * 4;
}

// Standard Base64 with padding; out has base64Size(size) bytes.
void writeBase64(const unsigned char* in, size_t size, char* out)
{
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const unsigned int triple = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        *out++ = kAlphabet[(triple >> 18) & 63];
        *out++ = kAlphabet[(triple >> 12) & 63];
        *out++ = kAlphabet[(triple >> 6) & 63];
        *out++ = kAlphabet[triple & 63];
    }
    // A tail of one byte gives two characters and "==", and a tail of two bytes gives three
    // characters and "=".
    if (i < size) {
        const bool two = i + 1 < size;
        const unsigned int triple = (in[i] << 16) | (two ? in[i + 1] << 8 : 0);
        *out++ = kAlphabet[(triple >> 18) & 63];
        *out++ = kAlphabet[(triple >> 12) & 63];
        *out++ = two ? kAlphabet[(triple >> 6) & 63] : '=';
        *out++ = '=';
    }
}

} // namespace

ReplyImages::ReplyImages()
    : m_prefix("png:" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ':')
    , m_outer(t_current)
{
    t_current = this;
}

ReplyImages::~ReplyImages()
{
    t_current = m_outer;
}

ReplyImages* ReplyImages::current()
{
    return t_current;
}

QByteArray ReplyImages::standIn(size_t index) const
{
    return m_prefix + QByteArray::number(static_cast<qulonglong>(index)) + ':';
}

QString ReplyImages::add(std::vector<unsigned char> png)
{
    // An empty image is not stored and yields a null string, so the indices count stored images
    // only.
    if (png.empty())
        return QString();
    m_pngs.push_back(std::move(png));
    return QString::fromLatin1(standIn(m_pngs.size() - 1));
}

QByteArray ReplyImages::splice(const QByteArray& text) const
{
    if (m_pngs.empty())
        return text;
    // Stand-ins and Base64 need no escaping, so each stands in the text once,
    // verbatim; the document's key order decides where.
    struct Place
    {
        int position;
        int length;
        const std::vector<unsigned char>* png;
    };
    std::vector<Place> places;
    qint64 size = text.size();
    for (size_t i = 0; i < m_pngs.size(); ++i) {
        const QByteArray mark = standIn(i);
        const int position = text.indexOf(mark);
        // A mark that is absent from the text is skipped and changes nothing in the size.
        if (position < 0)
            continue;
        places.push_back({position, mark.size(), &m_pngs[i]});
        size += static_cast<qint64>(base64Size(m_pngs[i].size())) - mark.size();
    }
    // Sorted by position so that the copy below walks the text forward once.
    std::sort(places.begin(), places.end(),
              [](const Place& a, const Place& b) { return a.position < b.position; });
    // Example: 100 bytes of text with one 30-byte mark and a 10-byte image give 100 - 30 + 16 =
    // 86.
    QByteArray spliced(static_cast<int>(size), Qt::Uninitialized);
    char* out = spliced.data();
    int from = 0;
    for (const Place& place : places) {
        out = std::copy(text.constData() + from, text.constData() + place.position, out);
        writeBase64(place.png->data(), place.png->size(), out);
        out += base64Size(place.png->size());
        from = place.position + place.length;
    }
    std::copy(text.constData() + from, text.constData() + text.size(), out);
    return spliced;
}

} // namespace KT7ImgProcWorkflow
