/*
 * Collects base64 text until whole four-character groups are in and decodes them as blocks. It
 * remembers a failure, and a block that ended in padding, so that any later text is refused.
 */
#include "network/base64streamdecoder.h"

#include <utility>

namespace KT7Connectivity {

bool Base64StreamDecoder::add(const QByteArray& text, QByteArray* decoded)
{
    m_pending += text;
    // Whole groups of four only: a group never straddles two decodings.
    const int whole = m_pending.size() - m_pending.size() % 4;
    // Fewer than four characters are pending: nothing is decoded, and the result only repeats an
    // earlier failure.
    if (whole == 0)
        return !m_failed;
    const QByteArray block = m_pending.left(whole);
    m_pending.remove(0, whole);
    return decode(block, decoded);
}

bool Base64StreamDecoder::finish(QByteArray* decoded)
{
    const QByteArray rest = std::exchange(m_pending, QByteArray());
    return rest.isEmpty() ? !m_failed : decode(rest, decoded);
}

bool Base64StreamDecoder::decode(const QByteArray& block, QByteArray* decoded)
{
    if (m_failed || m_padded) {
        m_failed = true;
        return false;
    }
    const QByteArray::FromBase64Result result =
        QByteArray::fromBase64Encoding(block, QByteArray::AbortOnBase64DecodingErrors);
    if (!result) {
        m_failed = true;
        return false;
    }
    // Padding may only close the text, so after a padded block every later block makes decode
    // fail, at once or at finish.
    m_padded = block.endsWith('=');
    decoded->append(result.decoded);
    return true;
}

} // namespace KT7Connectivity
