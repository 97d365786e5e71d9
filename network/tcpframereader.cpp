/*
 * Splits a connection's byte stream into frames. append() adds bytes, and next() checks the
 * six-byte header at m_offset and cuts out a frame once FrameOverhead plus length bytes are in.
 * refuse() latches a refusal that every later call reports. nextFrameSize() and hasCompleteFrame()
 * look ahead without consuming, and expect() grows the buffer before a long frame arrives.
 */
#include "network/tcpframereader.h"

#include <utility>

#include <QtEndian>

#include "network/messagetype.h"
#include "network/tcpmessagecreator.h"

namespace KT7Connectivity {

void TcpFrameReader::append(const QByteArray& bytes)
{
    // After a refusal the buffer stays empty, so later bytes are not kept.
    if (m_refused)
        return;
    if (m_offset > 0) {
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    m_buffer.append(bytes);
}

int TcpFrameReader::nextFrameSize() const
{
    if (m_refused || bufferedBytes() < TcpMessageCreator::HeaderSize)
        return -1;
    const auto* header = reinterpret_cast<const uchar*>(m_buffer.constData()) + m_offset;
    // The length sits in bytes 2 to 5, after the version and type bytes.
    const qint32 length = qFromBigEndian<qint32>(header + 2);
    if (header[0] != 1 || length < 0 || length > MaxFramePayloadSize)
        return -1;
    return TcpMessageCreator::FrameOverhead + length;
}

bool TcpFrameReader::hasCompleteFrame() const
{
    if (m_refused)
        return true;
    if (bufferedBytes() < TcpMessageCreator::HeaderSize)
        return false;
    const int size = nextFrameSize();
    // A refused header counts as complete too, since next() then has a refusal to give.
    return size < 0 || bufferedBytes() >= size;
}

void TcpFrameReader::expect(int bytes)
{
    if (m_offset > 0) {
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    if (bytes > m_buffer.capacity())
        m_buffer.reserve(bytes);
}

TcpFrameReader::Next TcpFrameReader::next()
{
    if (m_refused)
        return Next{Status::Refused, QByteArray(), m_refusal};
    const int available = m_buffer.size() - m_offset;
    if (available < TcpMessageCreator::HeaderSize)
        return Next();
    const auto* header = reinterpret_cast<const uchar*>(m_buffer.constData()) + m_offset;
    if (header[0] != 1)
        return refuse(ProtocolVersionError);
    const qint32 length = qFromBigEndian<qint32>(header + 2);
    if (length < 0 || length > MaxFramePayloadSize)
        return refuse(DamagedFrameError);
    // Example: a 10-byte payload makes a 32-byte frame, 6 header plus 10 plus 16 checksum.
    const int frameSize = TcpMessageCreator::FrameOverhead + length;
    if (available < frameSize)
        return Next();
    return Next{Status::Complete, takeFrame(frameSize), DamagedFrameError};
}

QByteArray TcpFrameReader::takeFrame(int frameSize)
{
    // Example: a 1000-byte buffer starting with a 900-byte frame copies only the 100 trailing
    // bytes into rest and moves the 900 out without copying.
    if (m_offset == 0 && m_buffer.size() - frameSize < frameSize) {
        // A large frame that spanned reads starts the buffer: hand the
        // buffer over and copy only the shorter rest.
        QByteArray rest = m_buffer.mid(frameSize);
        m_buffer.truncate(frameSize);
        QByteArray frame = std::move(m_buffer);
        m_buffer = std::move(rest);
        return frame;
    }
    QByteArray frame = m_buffer.mid(m_offset, frameSize);
    m_offset += frameSize;
    if (m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
    }
    return frame;
}

TcpFrameReader::Next TcpFrameReader::refuse(TcpErrorCode error)
{
    m_refused = true;
    m_refusal = error;
    m_buffer.clear();
    m_offset = 0;
    return Next{Status::Refused, QByteArray(), error};
}

} // namespace KT7Connectivity
