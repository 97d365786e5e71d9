#ifndef KT7CONNECTIVITY_TCPPROTOCOLPARSER_H
#define KT7CONNECTIVITY_TCPPROTOCOLPARSER_H

#include <QByteArray>
#include <QtGlobal>

namespace KT7Connectivity {

// Reads one complete studio frame. It judges only the length field and the
// checksum; the caller checks the version first, then validity, then the type.
class TcpProtocolParser
{
public:
    // The bytes are read, not kept.
    explicit TcpProtocolParser(const QByteArray& frame);

    quint8 getProtocolVersion() const { return m_protocolVersion; }
    quint8 getMessageType() const { return m_messageType; }
    const QByteArray& getMessage() const { return m_message; }
    bool messageIsValid() const { return m_valid; }

private:
    void calcChecksum(const QByteArray& frame);

    quint8 m_protocolVersion = 0;
    qint32 m_messageLength = 0;
    quint8 m_messageType = 0;
    QByteArray m_message;
    QByteArray m_checksum;
    bool m_valid = false;
};

} // namespace KT7Connectivity

#endif // KT7CONNECTIVITY_TCPPROTOCOLPARSER_H
