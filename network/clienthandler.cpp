#include "network/clienthandler.h"

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>

#include <QDebug>
#include <QEvent>
#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QSocketNotifier>
#include <QTcpSocket>

#include "common/systempath.h"
#include "network/commandhandlerfactory.h"
#include "network/framebudget.h"
#include "network/icommandhandler.h"
#include "network/tcpmessagecreator.h"
#include "network/tcpprotocolparser.h"

namespace KT7Connectivity {

namespace {
// What the socket takes from the kernel ahead of the reader.
constexpr qint64 kSocketReadBuffer = 64 * 1024;
// What a closing connection reads and drops at a time, and how much of it
// before the event loop serves the rest.
constexpr int kDroppedChunk = 16 * 1024;
constexpr int kDroppedChunksPerTurn = 16;
// How often a closing connection whose peer ended its side looks whether
// the peer took the last of the replies: only the kernel's count shows it.
constexpr int kClosingLookMs = 100;

// The prefix of a line of the kernel's IPv6 routes (destination, length,
// source, length, next hop, metric, uses, references, flags, device) when
// the route leads onto one of the links without a gateway.
std::optional<ClientHandler::Prefix> onLinkRoute(const QByteArray& line, const QStringList& links)
{
    constexpr quint32 routeUp = 0x0001;
    constexpr quint32 viaGateway = 0x0002;
    constexpr quint32 rejecting = 0x0200;
    constexpr quint32 ownAddress = 0x80000000;
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 10 || fields[0].size() != 32 || fields[4].size() != 32)
        return std::nullopt;
    bool lengthRead = false;
    bool flagsRead = false;
    const int length = fields[1].toInt(&lengthRead, 16);
    const quint32 flags = fields[8].toUInt(&flagsRead, 16);
    const QByteArray destination = QByteArray::fromHex(fields[0]);
    // A length of 0 (the default route) would make every host a neighbour.
    if (!lengthRead || !flagsRead || length <= 0 || length > 128 || destination.size() != 16
        || (flags & (routeUp | viaGateway | rejecting | ownAddress)) != routeUp
        || fields[4] != QByteArray(32, '0'))
        return std::nullopt;
    if (!links.contains(QString::fromLatin1(fields[9])))
        return std::nullopt;
    return ClientHandler::Prefix(QHostAddress(reinterpret_cast<const quint8*>(destination.constData())), length);
}
} // namespace

ClientHandler::ClientHandler(QTcpSocket* socket, const ConnectionLimits& limits, FrameBudget* sharedFrames,
                             const QString& peer)
    : QObject(socket)
    , m_socket(socket)
    , m_limits(limits)
    , m_sharedFrames(sharedFrames)
    , m_sinceActivity(limits.clock)
    , m_sinceRequest(limits.clock)
    , m_frameSince(limits.clock)
    , m_sinceClose(limits.clock)
    , m_sinceReplyMoved(limits.clock)
    , m_sinceSeenTaking(limits.clock)
{
    m_socket->setReadBufferSize(kSocketReadBuffer);
    connect(m_socket, &QAbstractSocket::disconnected, m_socket, &QObject::deleteLater);
    connect(m_socket, &QIODevice::readyRead, this, &ClientHandler::onNewMessage);
    connect(m_socket, &QIODevice::bytesWritten, this, &ClientHandler::onBytesWritten);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &ClientHandler::onSocketError);
    if (m_sharedFrames)
        connect(m_sharedFrames, &FrameBudget::freed, this, &ClientHandler::onFramesFreed, Qt::QueuedConnection);
    m_inactivity.setSingleShot(true);
    connect(&m_inactivity, &QTimer::timeout, this, &ClientHandler::onInactive);
    m_sinceActivity.start();
    m_sinceRequest.start();
    m_frameSince.start();
    m_sinceReplyMoved.start();
    m_sinceSeenTaking.start();
    // A clock that moves only when told says so: the time left is taken
    // from it again, not from the real time the timer was set for.
    if (m_limits.clock && m_limits.clock->isSimulated())
        connect(m_limits.clock, &MeasurementClock::advanced, this, &ClientHandler::armInactivity);
    m_peer = peer.isEmpty() ? peerOf(m_socket->peerAddress(), onLinkPrefixes()) : peer;
    armInactivity();
}

QString ClientHandler::peerOf(const QHostAddress& address, const QList<Prefix>& onLink)
{
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    if (address.isLoopback() || (isIPv4 && QHostAddress(ipv4).isLoopback()))
        return QStringLiteral("loopback");
    if (isIPv4)
        return QHostAddress(ipv4).toString();
    // On a link every host shares its prefix, and a neighbour gets no more
    // of it than an IPv4 neighbour gets of its subnet.
    const bool neighbour = address.isLinkLocal()
                           || std::any_of(onLink.begin(), onLink.end(),
                                          [&address](const Prefix& prefix) { return address.isInSubnet(prefix); });
    if (neighbour)
        return address.toString();
    Q_IPV6ADDR bytes = address.toIPv6Address();
    std::fill(std::begin(bytes.c) + 8, std::end(bytes.c), quint8(0));
    return QHostAddress(bytes).toString() + QStringLiteral("/64");
}

QList<ClientHandler::Prefix> ClientHandler::onLinkPrefixes()
{
    QList<Prefix> prefixes;
    QStringList up;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (!interface.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        up << interface.name();
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            // A length of 0 (or none known) would make every host a neighbour.
            if (entry.ip().protocol() == QAbstractSocket::IPv6Protocol && entry.prefixLength() > 0)
                prefixes.append(Prefix(entry.ip(), entry.prefixLength()));
        }
    }
    // An address may come alone (a /128 from DHCPv6) while the router
    // announces its link's prefix as on-link: a route without a gateway.
    QFile routes(Kt7Util::SystemPath::resolve(QStringLiteral("/proc/net/ipv6_route")));
    if (!routes.open(QIODevice::ReadOnly))
        return prefixes;
    for (const QByteArray& line : routes.readAll().split('\n')) {
        if (const auto prefix = onLinkRoute(line, up))
            prefixes.append(*prefix);
    }
    return prefixes;
}

ClientHandler::~ClientHandler()
{
    releaseReserved();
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
    const qint64 room = readRoom();
    if (room > 0 && m_socket->bytesAvailable() > 0) {
        const QByteArray bytes = m_socket->read(qMin(room, m_socket->bytesAvailable()));
        qDebug() << "ClientHandler: read" << bytes.size() << "bytes";
        if (m_reader.bufferedBytes() == 0)
            m_frameSince.restart();
        m_reader.append(bytes);
        m_sinceActivity.restart();
    }
    handleFrames();
    readLater();
    armInactivity();
}

void ClientHandler::handleFrames()
{
    if (m_handlingFrames || m_nextTurnPosted)
        return;
    m_handlingFrames = true;
    int handled = 0;
    while (!m_closing && m_socket->bytesToWrite() <= m_limits.maxUnsentReplyBytes && m_reader.hasCompleteFrame()) {
        if (peerGone()) {
            qCritical().noquote() << QStringLiteral("Studio connection closed: the peer left, its unhandled requests dropped");
            closeConnection();
            break;
        }
        if (handled >= qMax(1, m_limits.framesPerTurn)) {
            m_nextTurnPosted = true;
            QMetaObject::invokeMethod(this, &ClientHandler::onNextTurn, Qt::QueuedConnection);
            break;
        }
        const TcpFrameReader::Next next = m_reader.next();
        if (next.status == TcpFrameReader::Status::Refused) {
            sendErrorCode(next.error);
            break;
        }
        // A reservation is made for the next frame only, which this is.
        releaseReserved();
        // The rest of the buffer waited for this frame, not for its peer.
        m_frameSince.restart();
        ++handled;
        handleFrame(next.frame);
    }
    m_handlingFrames = false;
}

void ClientHandler::onNextTurn()
{
    m_nextTurnPosted = false;
    if (m_closing)
        return;
    handleFrames();
    readLater();
    armInactivity();
}

qint64 ClientHandler::readRoom()
{
    if (m_socket->bytesToWrite() > m_limits.maxUnsentReplyBytes) {
        // Its frame waits for its peer now: it is in no other frame's way.
        stopWaitingForRoom();
        return 0;
    }
    const int next = m_reader.nextFrameSize();
    qint64 allowed = m_limits.smallFrameBytes;
    if (next > allowed) {
        if (m_reserved < next) {
            if (m_sharedFrames && !m_sharedFrames->reserve(next - m_reserved, this, m_peer)) {
                m_waitingForRoom = true;
                return 0;
            }
            m_reserved = next;
            m_reader.expect(next);
            // The frame's time runs from when it may be read.
            m_frameSince.restart();
        }
        m_waitingForRoom = false;
        allowed = next;
    }
    return allowed - m_reader.bufferedBytes();
}

void ClientHandler::stopWaitingForRoom()
{
    m_waitingForRoom = false;
    if (m_sharedFrames)
        m_sharedFrames->withdraw(this);
}

void ClientHandler::releaseReserved()
{
    stopWaitingForRoom();
    if (m_reserved == 0)
        return;
    const qint64 reserved = m_reserved;
    m_reserved = 0;
    if (m_sharedFrames)
        m_sharedFrames->release(reserved);
}

void ClientHandler::onFramesFreed()
{
    if (m_waitingForRoom && !m_closing)
        onNewMessage();
}

void ClientHandler::readLater()
{
    // The socket announces no bytes it already holds.
    if (!m_closing && !m_handlingFrames && m_socket->bytesAvailable() > 0 && readRoom() > 0)
        QMetaObject::invokeMethod(this, &ClientHandler::onNewMessage, Qt::QueuedConnection);
}

bool ClientHandler::peerGone() const
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return true;
    pollfd watched{};
    watched.fd = static_cast<int>(m_socket->socketDescriptor());
    watched.events = POLLRDHUP;
    return watched.fd >= 0 && ::poll(&watched, 1, 0) > 0
           && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

bool ClientHandler::isBusy() const
{
    return m_nextTurnPosted || hasMessageAtWork();
}

bool ClientHandler::hasMessageAtWork() const
{
    // A handler that runs the event loop within its frame is at work too.
    if (m_handlingFrames)
        return true;
    for (const ICommandHandler* handler : {m_jsonCommandHandler, m_scpiHandler}) {
        if (handler && handler->isBusy())
            return true;
    }
    return false;
}

void ClientHandler::onBytesWritten()
{
    if (m_closing) {
        closeWhenDone();
        return;
    }
    m_sinceActivity.restart();
    noteReplyProgress();
    handleFrames();
    readLater();
    armInactivity();
}

bool ClientHandler::frameWaitsForPeer() const
{
    // Bytes the socket holds unread wait for room here, not for the peer.
    return m_reader.hasPartialFrame() && !m_waitingForRoom && m_socket->bytesAvailable() == 0;
}

qint64 ClientHandler::frameDeadlineMs() const
{
    // Before its header is in, a frame has the base time alone.
    const qint64 size = qMax(0, m_reader.nextFrameSize());
    return m_limits.stalledFrameTimeoutMs + size * 1000 / qMax<qint64>(1, m_limits.minFrameBytesPerSecond);
}

qint64 ClientHandler::unsentBytes(bool onItsWay) const
{
    int queued = 0;
    const int fd = static_cast<int>(m_socket->socketDescriptor());
    if (fd < 0 || ::ioctl(fd, onItsWay ? SIOCOUTQ : SIOCOUTQNSD, &queued) != 0)
        queued = 0;
    // The end of the sending side counts there until the peer acknowledged it.
    if (m_endSent && queued > 0)
        --queued;
    return m_socket->bytesToWrite() + qMax(0, queued);
}

bool ClientHandler::mayGiveWay()
{
    // Replies its peer stopped taking are no work: a studio program that
    // hung with them unread and restarted there gets its places back.
    return !m_closing && !isBusy() && !isReceivingFrame() && m_sinceRequest.elapsed() >= m_limits.quietMs
           && !isWritingReply() && !keepsUnsavedWork();
}

bool ClientHandler::holdsBoundBehindUnreadReplies() const
{
    return !m_closing && m_sharedFrames && m_reserved > 0
           && m_socket->bytesToWrite() > m_limits.maxUnsentReplyBytes;
}

bool ClientHandler::isReceivingFrame() const
{
    return !m_closing && (m_waitingForRoom || m_reader.hasPartialFrame())
           && m_socket->bytesToWrite() <= m_limits.maxUnsentReplyBytes;
}

bool ClientHandler::hasWorkUnderWay()
{
    return m_nextTurnPosted || isReceivingFrame() || isWritingReply();
}

qint64 ClientHandler::sinceMovedMs()
{
    noteReplyProgress();
    return qMin(m_sinceActivity.elapsed(), m_sinceReplyMoved.elapsed());
}

qint64 ClientHandler::sinceMovedNs()
{
    const qint64 before = m_lastUnsent;
    const qint64 unsent = noteReplyProgress();
    if (unsent > 0 && unsent < before)
        return 0;
    return qMin(m_sinceRequest.nsecsElapsed(), m_sinceSeenTaking.nsecsElapsed());
}

qint64 ClientHandler::noteReplyProgress()
{
    // Writing into the kernel moves bytes within the count; only what the
    // peer acknowledged leaves it.
    const qint64 unsent = unsentBytes();
    if (unsent < m_lastUnsent) {
        m_sinceReplyMoved.restart();
        if (unsent > 0)
            m_sinceSeenTaking.restart();
    }
    m_lastUnsent = unsent;
    return unsent;
}

bool ClientHandler::isWritingReply()
{
    return noteReplyProgress() > 0 && m_sinceReplyMoved.elapsed() < m_limits.quietMs;
}

bool ClientHandler::keepsUnsavedWork() const
{
    for (const ICommandHandler* handler : {m_jsonCommandHandler, m_scpiHandler}) {
        if (handler && handler->keepsUnsavedWork())
            return true;
    }
    return false;
}

void ClientHandler::armInactivity()
{
    if (m_closing) {
        // Until the socket has sent the rest, or the peer stopped taking it.
        if (m_socket->state() == QAbstractSocket::UnconnectedState) {
            m_inactivity.stop();
            return;
        }
        // A reply its peer takes is not cut by any time: only the quiet
        // time ends it. The linger bounds the wait for the peer's end once
        // it took all.
        qint64 left = m_limits.quietMs - m_sinceReplyMoved.elapsed();
        if (m_lastUnsent == 0)
            left = qMin(left, m_limits.closingLingerMs - sinceTakenAllMs());
        if (m_peerEnded)
            left = qMin<qint64>(left, kClosingLookMs);
        m_inactivity.start(int(qBound<qint64>(1, left, std::numeric_limits<int>::max())));
        return;
    }
    qint64 left = frameWaitsForPeer() ? frameDeadlineMs() - m_frameSince.elapsed()
                                      : m_limits.idleTimeoutMs - m_sinceActivity.elapsed();
    if (holdsBoundBehindUnreadReplies())
        left = qMin(left, m_limits.quietMs - m_sinceReplyMoved.elapsed());
    m_inactivity.start(int(qBound<qint64>(1, left, std::numeric_limits<int>::max())));
}

void ClientHandler::onInactive()
{
    if (m_closing) {
        onClosingTimer();
        return;
    }
    // A frame past its deadline goes even beside a message at work: it
    // holds memory, perhaps the bound every connection shares.
    if (frameWaitsForPeer() && m_frameSince.elapsed() >= frameDeadlineMs()) {
        qCritical().noquote() << QStringLiteral("Studio connection closed: unfinished frame stalled, %1 of %2 bytes "
                                                "in %3 s")
                                     .arg(m_reader.bufferedBytes())
                                     .arg(m_reader.nextFrameSize())
                                     .arg(m_frameSince.elapsed() / 1000);
        closeConnection();
        return;
    }
    if (holdsBoundBehindUnreadReplies()) {
        // Its frame moves no more than its peer takes replies; whether
        // whole or not, the bound it holds is everyone's.
        const qint64 unsent = noteReplyProgress();
        if (m_sinceReplyMoved.elapsed() >= m_limits.quietMs) {
            qCritical().noquote() << QStringLiteral("Studio connection closed: the peer took none of its replies for "
                                                    "%1 s, %2 bytes unsent, while its frame held %3 bytes of the "
                                                    "shared bound")
                                         .arg(m_sinceReplyMoved.elapsed() / 1000)
                                         .arg(unsent)
                                         .arg(m_reserved);
            // Nothing is sent to a peer that takes nothing.
            endConnection();
            resetConnection();
            return;
        }
    }
    if (isBusy() || (m_sharedFrames && m_sharedFrames->isWaiting(this))) {
        // A message at work, or a frame waiting for its turn at the shared
        // bound, keeps its connection; it is looked at again later.
        m_inactivity.start(qMax(1, qMin(m_limits.stalledFrameTimeoutMs, m_limits.idleTimeoutMs)));
        return;
    }
    if (m_sinceActivity.elapsed() < m_limits.idleTimeoutMs) {
        armInactivity();
        return;
    }
    qCritical().noquote() << QStringLiteral("Studio connection closed: no request");
    closeConnection();
}

void ClientHandler::onClosingTimer()
{
    const qint64 unsent = noteReplyProgress();
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        return;
    const bool quiet = m_sinceReplyMoved.elapsed() >= m_limits.quietMs;
    if (unsent == 0) {
        // All taken: a peer keeps its end open no longer than it may keep
        // a reply untaken, nor longer than the linger.
        if (quiet || sinceTakenAllMs() >= m_limits.closingLingerMs) {
            qDebug() << "ClientHandler: closed, its peer took the replies but kept its end open";
            closeTaken();
        } else {
            closeWhenDone();
        }
        return;
    }
    // The peer's kernel answers keep-alive probes even while its program
    // reads nothing: the unsent count alone shows that it is gone. However
    // long a reply takes, a peer that goes on taking it gets it whole.
    if (!quiet) {
        armInactivity();
        return;
    }
    qCritical().noquote() << QStringLiteral("Studio connection closed: the peer took none of its replies for %1 s, "
                                            "%2 bytes unsent")
                                 .arg(m_sinceReplyMoved.elapsed() / 1000)
                                 .arg(unsent);
    resetConnection();
}

qint64 ClientHandler::sinceTakenAllMs() const
{
    // A peer that took the last of a long reply after the linger still
    // reads what its kernel holds: it gets the same time for its end.
    return qMin(m_sinceClose.elapsed(), m_sinceReplyMoved.elapsed());
}

void ClientHandler::giveWay(const QString& why)
{
    qCritical().noquote() << QStringLiteral("Studio connection closed: %1, %2 bytes unsent, dropped with a reset; its "
                                            "place is given to a new connection")
                                 .arg(why)
                                 .arg(unsentBytes(false));
    if (!m_closing)
        endConnection();
    resetConnection();
}

void ClientHandler::resetConnection()
{
    // Without it the kernel would go on sending its queue after the close,
    // and a peer that takes nothing would hold it until its retries end.
    const int fd = static_cast<int>(m_socket->socketDescriptor());
    const linger reset{1, 0};
    if (fd >= 0)
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    m_socket->abort();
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
    if (type != IgnoredMessage)
        m_sinceRequest.restart();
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
    if (messageSize > MaxFramePayloadSize) {
        // The handlers refuse longer answers themselves; the peer cannot take such a frame.
        qCritical().noquote() << QStringLiteral("Studio connection closed: a reply of type %1 has %2 bytes, more than "
                                                "a frame may carry (%3)")
                                     .arg(int(messageType))
                                     .arg(messageSize)
                                     .arg(MaxFramePayloadSize);
        closeConnection();
        return;
    }
    // A handler may answer after the close or after the peer left; the
    // socket is then only waiting for its deletion.
    if (m_closing || m_socket->state() != QAbstractSocket::ConnectedState) {
        qDebug() << "ClientHandler: reply of type" << int(messageType) << "dropped, the connection is closing";
        return;
    }
    // A reply written when none is on its way starts its own time; one
    // queued behind replies the peer leaves unread does not.
    if (noteReplyProgress() == 0)
        m_sinceReplyMoved.restart();
    m_socket->write(TcpMessageCreator::createTcpMessageVersion1(messageType, message, messageSize));
    m_socket->flush();
    m_lastUnsent = unsentBytes();
    // A reply may stop the reading of a frame that holds the shared bound.
    armInactivity();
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
    endConnection();
    m_sinceClose.start();
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        m_socket->disconnectFromHost();
        return;
    }
    takeOverReading();
    closeWhenDone();
}

void ClientHandler::takeOverReading()
{
    // What Qt read ahead of the reader goes first.
    m_socket->readAll();
    const qintptr fd = m_socket->socketDescriptor();
    for (QSocketNotifier* notifier : m_socket->findChildren<QSocketNotifier*>()) {
        if (notifier->socket() == fd && notifier->type() == QSocketNotifier::Read)
            m_arrivals = notifier;
    }
    if (!m_arrivals) {
        qDebug() << "ClientHandler: no notice of arrivals to watch as it closes; Qt reads on";
        return;
    }
    m_arrivals->installEventFilter(this);
    // Qt stops watching while its read buffer is full.
    m_arrivals->setEnabled(true);
    dropArrivals();
}

bool ClientHandler::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_arrivals || watched != m_arrivals || event->type() != QEvent::SockAct)
        return QObject::eventFilter(watched, event);
    dropArrivals();
    return true;
}

void ClientHandler::dropArrivals()
{
    if (m_peerEnded || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    const int fd = static_cast<int>(m_socket->socketDescriptor());
    // Whatever the peer sends costs this much memory and no more.
    char dropped[kDroppedChunk];
    for (int chunk = 0; chunk < kDroppedChunksPerTurn; ++chunk) {
        const ssize_t got = ::recv(fd, dropped, sizeof dropped, MSG_DONTWAIT);
        if (got > 0 || (got < 0 && errno == EINTR))
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // Nothing more comes: the peer ended its side, or reset the connection.
        m_peerEnded = true;
        if (m_arrivals)
            m_arrivals->setEnabled(false);
        if (got < 0) {
            qDebug() << "ClientHandler: its peer reset the closing connection:" << std::strerror(errno);
            m_socket->abort();
            return;
        }
        closeWhenDone();
        return;
    }
}

void ClientHandler::closeWhenDone()
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    noteReplyProgress();
    // Each hand-over of Qt's rest to the kernel comes back here.
    if (m_socket->bytesToWrite() == 0) {
        // Behind the last reply: the peer learns that nothing more comes.
        if (!m_endSent)
            m_endSent = ::shutdown(static_cast<int>(m_socket->socketDescriptor()), SHUT_WR) == 0;
        if (m_peerEnded && unsentBytes() == 0) {
            closeTaken();
            return;
        }
    }
    armInactivity();
}

void ClientHandler::closeTaken()
{
    // Bytes left unread at the close would reset the connection.
    dropArrivals();
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->disconnectFromHost();
}

void ClientHandler::endConnection()
{
    m_closing = true;
    m_inactivity.stop();
    // Nothing more is read: the frame under way and its share of the bound go.
    m_reader = TcpFrameReader();
    releaseReserved();
    emit disconnectedFromHost(this);
}

} // namespace KT7Connectivity
