#ifndef BASE64STREAMDECODER_H
#define BASE64STREAMDECODER_H

#include <QByteArray>

namespace KT7Connectivity {

// Decodes standard base64 that arrives in pieces, as strictly as one
// decoding of the whole text would: any character outside the alphabet,
// or more text after the padding, spoils it.
class Base64StreamDecoder
{
public:
    // The bytes decoded from the piece (and what was left before it);
    // false once the text is no base64.
    bool add(const QByteArray& text, QByteArray* decoded);
    // The last bytes, at the end of the text.
    bool finish(QByteArray* decoded);

private:
    bool decode(const QByteArray& block, QByteArray* decoded);

    QByteArray m_pending;
    bool m_padded = false;
    bool m_failed = false;
};

} // namespace KT7Connectivity

#endif // BASE64STREAMDECODER_H
