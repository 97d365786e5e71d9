#include "network/tcpframereader.h"

#include <utility>

#include <QtEndian>

#include "network/messagetype.h"
#include "network/tcpmessagecreator.h"

namespace KT7Connectivity {

void TcpFrameReader::append(const QByteArray& bytes)
{
    if (m_refused)
        return;
    if (m_offset > 0) {
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    m_buffer.append(bytes);
}

TcpFrameReader::Next TcpFrameReader::next()
{
    Next result;
    if (m_refused) {
        result.status = Status::Refused;
        result.error = m_refusal;
        return result;
    }
    const int available = m_buffer.size() - m_offset;
    if (available < TcpMessageCreator::HeaderSize)
        return result;
    const auto* header = reinterpret_cast<const uchar*>(m_buffer.constData()) + m_offset;
    if (header[0] != 1) {
        result.error = ProtocolVersionError;
    } else {
        const qint32 length = qFromBigEndian<qint32>(header + 2);
        if (length >= 0 && length <= MaxFramePayloadSize) {
            const int frameSize = TcpMessageCreator::FrameOverhead + length;
            if (available < frameSize)
                return result;
            result.status = Status::Complete;
            if (m_offset == 0 && m_buffer.size() - frameSize < frameSize) {
                // A large frame that spanned reads starts the buffer: hand
                // the buffer over and copy only the shorter rest.
                QByteArray rest = m_buffer.mid(frameSize);
                m_buffer.truncate(frameSize);
                result.frame = std::move(m_buffer);
                m_buffer = std::move(rest);
                return result;
            }
            result.frame = m_buffer.mid(m_offset, frameSize);
            m_offset += frameSize;
            if (m_offset == m_buffer.size()) {
                m_buffer.clear();
                m_offset = 0;
            }
            return result;
        }
        result.error = DamagedFrameError;
    }
    m_refused = true;
    m_refusal = result.error;
    m_buffer.clear();
    m_offset = 0;
    result.status = Status::Refused;
    return result;
}

} // namespace KT7Connectivity
