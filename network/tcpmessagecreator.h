#ifndef KT7CONNECTIVITY_TCPMESSAGECREATOR_H
#define KT7CONNECTIVITY_TCPMESSAGECREATOR_H

#include <QByteArray>

#include "network/messagetype.h"

namespace KT7Connectivity {

// Builds a version-1 studio frame: version, type, big-endian signed length,
// payload, then the MD5 of all of that.
class TcpMessageCreator
{
public:
    static constexpr int HeaderSize = 6;
    static constexpr int ChecksumSize = 16;
    static constexpr int FrameOverhead = HeaderSize + ChecksumSize;

    // A negative size or a null pointer gives an empty payload.
    static QByteArray createTcpMessageVersion1(MessageType messageType, const char* message, int messageSize);
    static QByteArray createTcpMessageVersion1(MessageType messageType, const QByteArray& message);
};

} // namespace KT7Connectivity

#endif // KT7CONNECTIVITY_TCPMESSAGECREATOR_H
