#include "network/clienthandler.h"

#include <QDebug>
#include <QTcpSocket>

#include "network/commandhandlerfactory.h"
#include "network/icommandhandler.h"
#include "network/tcpmessagecreator.h"
#include "network/tcpprotocolparser.h"

namespace KT7Connectivity {

namespace {
// What the socket takes from the kernel ahead of the reader.
constexpr qint64 kSocketReadBuffer = 256 * 1024;
} // namespace

ClientHandler::ClientHandler(QTcpSocket* socket, const ConnectionLimits& limits)
    : QObject(socket)
    , m_socket(socket)
    , m_limits(limits)
{
    m_socket->setReadBufferSize(kSocketReadBuffer);
    connect(m_socket, &QAbstractSocket::disconnected, m_socket, &QObject::deleteLater);
    connect(m_socket, &QIODevice::readyRead, this, &ClientHandler::onNewMessage);
    connect(m_socket, &QIODevice::bytesWritten, this, &ClientHandler::onBytesWritten);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &ClientHandler::onSocketError);
    m_inactivity.setSingleShot(true);
    connect(&m_inactivity, &QTimer::timeout, this, &ClientHandler::onInactive);
    restartInactivity();
}

void ClientHandler::registerCommandHandler(ICommandHandler* commandHandler)
{
    connect(commandHandler, &ICommandHandler::reply, this, &ClientHandler::onSendTcpMessage, Qt::DirectConnection);
    connect(commandHandler, &ICommandHandler::close, this, &ClientHandler::closeConnection, Qt::DirectConnection);
    commandHandler->setParent(this);
}

ICommandHandler* ClientHandler::getCommandHandler(MessageType messageType)
{
    ICommandHandler** held = nullptr;
    if (messageType == JsonCommandMessage)
        held = &m_jsonCommandHandler;
    else if (messageType == ScpiMessage)
        held = &m_scpiHandler;
    else
        return nullptr;
    if (!*held) {
        const CommandHandlerFactory& factory = CommandHandlerFactory::instance();
        ICommandHandler* made = messageType == JsonCommandMessage
                                    ? static_cast<ICommandHandler*>(factory.createJsonCommandHandlerInstance())
                                    : factory.createScpiHandlerInstance();
        if (made) {
            *held = made;
            registerCommandHandler(made);
        }
    }
    return *held;
}

void ClientHandler::sendErrorCode(TcpErrorCode errorCode)
{
    const char code = static_cast<char>(errorCode);
    onSendTcpMessage(ErrorCodeMessage, &code, 1);
    closeConnection();
}

void ClientHandler::onNewMessage()
{
    if (m_closing) {
        m_socket->readAll();
        return;
    }
    if (readingPaused())
        return;
    const QByteArray bytes = m_socket->readAll();
    qDebug() << "ClientHandler: read" << bytes.size() << "bytes";
    m_reader.append(bytes);
    restartInactivity();
    handleFrames();
    readLater();
}

void ClientHandler::handleFrames()
{
    if (m_handlingFrames)
        return;
    m_handlingFrames = true;
    while (!m_closing && m_socket->bytesToWrite() <= m_limits.maxUnsentReplyBytes) {
        const TcpFrameReader::Next next = m_reader.next();
        if (next.status == TcpFrameReader::Status::Incomplete)
            break;
        if (next.status == TcpFrameReader::Status::Refused) {
            sendErrorCode(next.error);
            break;
        }
        handleFrame(next.frame);
    }
    m_handlingFrames = false;
}

bool ClientHandler::readingPaused() const
{
    return m_socket->bytesToWrite() > m_limits.maxUnsentReplyBytes
           || m_reader.bufferedBytes() > MaxFramePayloadSize + TcpMessageCreator::FrameOverhead;
}

void ClientHandler::readLater()
{
    // The socket announces no bytes it already holds.
    if (!m_closing && !m_handlingFrames && !readingPaused() && m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &ClientHandler::onNewMessage, Qt::QueuedConnection);
}

void ClientHandler::onBytesWritten()
{
    if (m_closing || readingPaused())
        return;
    restartInactivity();
    handleFrames();
    readLater();
}

void ClientHandler::restartInactivity()
{
    m_inactivity.start(m_reader.hasPartialFrame() ? m_limits.stalledFrameTimeoutMs : m_limits.idleTimeoutMs);
}

void ClientHandler::onInactive()
{
    if (m_closing)
        return;
    if (m_handlingFrames) {
        // A command that runs the event loop is still at work.
        restartInactivity();
        return;
    }
    qCritical().noquote() << QStringLiteral("Studio connection closed: %1")
                                 .arg(m_reader.hasPartialFrame() ? QStringLiteral("unfinished frame stalled")
                                                                 : QStringLiteral("no request"));
    closeConnection();
}

void ClientHandler::handleFrame(const QByteArray& frame)
{
    const TcpProtocolParser parser(frame);
    if (parser.getProtocolVersion() != 1) {
        sendErrorCode(ProtocolVersionError);
        return;
    }
    if (!parser.messageIsValid()) {
        sendErrorCode(DamagedFrameError);
        return;
    }
    const quint8 type = parser.getMessageType();
    switch (type) {
    case JsonCommandMessage:
    case ScpiMessage:
        if (ICommandHandler* commandHandler = getCommandHandler(static_cast<MessageType>(type)))
            commandHandler->onHandleCommand(parser.getMessage());
        return;
    case CloseRequestMessage:
        onSendTcpMessage(CloseAnswerMessage, parser.getMessage().constData(), parser.getMessage().size());
        closeConnection();
        return;
    case IgnoredMessage:
        return;
    default:
        qCritical().noquote() << QStringLiteral("Unsupported message type %1 received!").arg(type);
        sendErrorCode(UnsupportedMessageTypeError);
    }
}

void ClientHandler::onSendTcpMessage(MessageType messageType, const char* message, int32_t messageSize)
{
    // A handler may answer after the close or after the peer left; the
    // socket is then only waiting for its deletion.
    if (m_closing || m_socket->state() != QAbstractSocket::ConnectedState) {
        qDebug() << "ClientHandler: reply of type" << int(messageType) << "dropped, the connection is closing";
        return;
    }
    m_socket->write(TcpMessageCreator::createTcpMessageVersion1(messageType, message, messageSize));
    m_socket->flush();
}

void ClientHandler::onSocketError(QAbstractSocket::SocketError socketError)
{
    switch (socketError) {
    case QAbstractSocket::SocketTimeoutError:
        qCritical().noquote() << QStringLiteral("Socket Error: Timeout occured!");
        break;
    case QAbstractSocket::ConnectionRefusedError:
        qCritical().noquote() << QStringLiteral(
            "Socket Error: Either the remote peer refused the connection or a timeout occured!");
        break;
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::NetworkError:
        break;
    default:
        qCritical().noquote() << QStringLiteral("Socket Error %1 occured!").arg(int(socketError));
    }
}

void ClientHandler::closeConnection()
{
    if (m_closing)
        return;
    m_closing = true;
    emit disconnectedFromHost(this);
    m_socket->disconnectFromHost();
}

} // namespace KT7Connectivity
