/*
 * Builds a frame in one reserved array: version 1, the type byte, the big-endian length, the
 * payload, then their MD5.
 */
#include "network/tcpmessagecreator.h"

#include <QCryptographicHash>
#include <QtEndian>

namespace KT7Connectivity {

QByteArray TcpMessageCreator::createTcpMessageVersion1(MessageType messageType, const char* message, int messageSize)
{
    // QByteArray::append would read a negative size as "up to the NUL".
    const int size = (message && messageSize > 0) ? messageSize : 0;
    QByteArray frame;
    frame.reserve(FrameOverhead + size);
    frame.append(char(1));
    frame.append(static_cast<char>(messageType));
    // Example: a 3-byte payload gives length bytes 00 00 00 03 and a 25-byte frame.
    const qint32 length = qToBigEndian<qint32>(size);
    frame.append(reinterpret_cast<const char*>(&length), sizeof length);
    if (size > 0)
        frame.append(message, size);
    // The digest covers header and payload only, the span TcpProtocolParser hashes again.
    frame.append(QCryptographicHash::hash(frame, QCryptographicHash::Md5));
    return frame;
}

QByteArray TcpMessageCreator::createTcpMessageVersion1(MessageType messageType, const QByteArray& message)
{
    return createTcpMessageVersion1(messageType, message.constData(), message.size());
}

} // namespace KT7Connectivity
