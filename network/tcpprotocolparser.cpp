/*
 * Splits one frame into version, type, payload and checksum, then recomputes the MD5 of header and
 * payload to set validity. A frame shorter than the overhead, or one whose length field disagrees
 * with its size, returns before the checksum, so messageIsValid() stays false.
 */
#include "network/tcpprotocolparser.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QtEndian>

#include "network/messagetype.h"
#include "network/tcpmessagecreator.h"

namespace KT7Connectivity {

TcpProtocolParser::TcpProtocolParser(const QByteArray& frame)
{
    const int size = frame.size();
    if (size < TcpMessageCreator::FrameOverhead) {
        qCritical().noquote() << QStringLiteral("TcpProtocolParser: TCP message is shorter than %1 bytes!")
                                     .arg(TcpMessageCreator::FrameOverhead);
        return;
    }
    const auto* bytes = reinterpret_cast<const uchar*>(frame.constData());
    m_protocolVersion = bytes[0];
    m_messageType = bytes[1];
    m_messageLength = qFromBigEndian<qint32>(bytes + 2);
    // Compared before anything is read, so a huge length allocates nothing.
    if (qint64(m_messageLength) != qint64(size) - TcpMessageCreator::FrameOverhead) {
        qCritical().noquote() << QStringLiteral("TcpProtocolParser: Invalid message size!");
        return;
    }
    m_message = frame.mid(TcpMessageCreator::HeaderSize, m_messageLength);
    // An empty payload is logged unless the frame is a close request, and the frame still goes on
    // to the checksum check.
    if (m_messageLength == 0 && m_messageType != CloseRequestMessage)
        qCritical().noquote() << QStringLiteral("TcpProtocolParser: Could not read message segment in tcp message!");
    m_checksum = frame.right(TcpMessageCreator::ChecksumSize);
    calcChecksum(frame);
}

void TcpProtocolParser::calcChecksum(const QByteArray& frame)
{
    QCryptographicHash md5(QCryptographicHash::Md5);
    // Hashes the first 6 + length bytes, the same span the creator hashed: 28 bytes for a 22-byte
    // payload.
    md5.addData(frame.constData(), TcpMessageCreator::HeaderSize + m_messageLength);
    m_valid = md5.result() == m_checksum;
}

} // namespace KT7Connectivity
