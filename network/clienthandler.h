#ifndef KT7CONNECTIVITY_CLIENTHANDLER_H
#define KT7CONNECTIVITY_CLIENTHANDLER_H

#include <cstdint>

#include <QAbstractSocket>
#include <QObject>
#include <QTimer>

#include "network/connectionlimits.h"
#include "network/messagetype.h"
#include "network/tcperrorcode.h"
#include "network/tcpframereader.h"

class QTcpSocket;

namespace KT7Connectivity {

class ICommandHandler;

// Serves one studio connection: cuts the stream into frames, answers the
// link's own frames and hands commands to the connection's handlers. It is
// a child of its socket, and its handlers are its children, so the
// socket's deletion after the disconnect ends all of them. Requests are
// read only while the peer takes its replies, and a connection that goes
// quiet is closed (ConnectionLimits).
class ClientHandler : public QObject
{
    Q_OBJECT
public:
    explicit ClientHandler(QTcpSocket* socket, const ConnectionLimits& limits = ConnectionLimits());

    void registerCommandHandler(ICommandHandler* commandHandler);
    // The connection's handler of that kind, made on first use; null when
    // the factory has none or the type has no handler.
    ICommandHandler* getCommandHandler(MessageType messageType);
    // Answers with the code, then closes.
    void sendErrorCode(TcpErrorCode errorCode);

signals:
    void disconnectedFromHost(KT7Connectivity::ClientHandler* thisObj);

private slots:
    void onNewMessage();
    void onSendTcpMessage(KT7Connectivity::MessageType messageType, const char* message, int32_t messageSize);
    void onSocketError(QAbstractSocket::SocketError socketError);
    void closeConnection();
    void onBytesWritten();
    void onInactive();

private:
    void handleFrames();
    void handleFrame(const QByteArray& frame);
    // Replies wait to be sent, or a whole frame waits to be handled: the
    // rest stays in the socket, which then stops taking from the peer.
    bool readingPaused() const;
    void readLater();
    void restartInactivity();

    QTcpSocket* m_socket;
    ConnectionLimits m_limits;
    QTimer m_inactivity;
    ICommandHandler* m_jsonCommandHandler = nullptr;
    ICommandHandler* m_scpiHandler = nullptr;
    TcpFrameReader m_reader;
    // Set by the first close: whatever arrives or is replied later is dropped.
    bool m_closing = false;
    // A handler that runs the event loop may bring the next read in while
    // its frame is handled; that read only fills the buffer.
    bool m_handlingFrames = false;
};

} // namespace KT7Connectivity

Q_DECLARE_METATYPE(KT7Connectivity::ClientHandler*)

#endif // KT7CONNECTIVITY_CLIENTHANDLER_H
