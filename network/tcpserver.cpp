#include "network/tcpserver.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <tuple>

#include <QDebug>
#include <QHash>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>

#include "network/bearernetworkonlinestate.h"
#include "network/clienthandler.h"

namespace KT7Connectivity {

namespace {

// A silent or vanished peer is dropped after about 10 + 3 * 2 seconds.
void setKeepAlive(qintptr descriptor)
{
    const int on = 1;
    const int idleSeconds = 10;
    const int probes = 3;
    const int intervalSeconds = 2;
    const int fd = static_cast<int>(descriptor);
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idleSeconds, sizeof idleSeconds);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &intervalSeconds, sizeof intervalSeconds);
}

// Why the listener's descriptor cannot be copied now (out of descriptors);
// 0 when it can.
int descriptorShortage(qintptr listener)
{
    const int copy = ::fcntl(static_cast<int>(listener), F_DUPFD_CLOEXEC, 0);
    if (copy >= 0) {
        ::close(copy);
        return 0;
    }
    return errno == EMFILE || errno == ENFILE ? errno : 0;
}

// A closing connection whose peer took all of its replies or stopped taking
// them: going, it costs nothing its peer would still get.
bool closingForNothing(ClientHandler& handler)
{
    return handler.isClosing() && !handler.isWritingReply();
}

// What giving a connection up costs its peer, least first: a closing one
// that costs nothing, one with nothing at hand, one with something under
// way (a reply still taken as it closes included).
enum class Holds { Closing, Nothing, UnderWay };

Holds holdsOf(ClientHandler& handler)
{
    if (closingForNothing(handler))
        return Holds::Closing;
    if (!handler.isClosing() && !handler.hasWorkUnderWay())
        return Holds::Nothing;
    return Holds::UnderWay;
}

// A peer that holds more gives any connection but one with kept work.
bool mayGoForAPeerHoldingLess(const ClientHandler& handler)
{
    // A closing connection answers nothing more: it keeps no work.
    return handler.isClosing() || !handler.keepsWork();
}

} // namespace

TcpServer::TcpServer(QObject* parent, quint16 port, NetworkOnlineState* onlineState)
    : QObject(parent)
    , m_onlineState(onlineState ? onlineState : new BearerNetworkOnlineState)
    , m_port(port)
    , m_peerKey([](const QHostAddress& address) {
        // Links and their prefixes come and go while the program runs.
        return ClientHandler::peerOf(address, ClientHandler::onLinkPrefixes());
    })
    , m_sharedFrames(m_limits.sharedFrameBytes)
{
    m_onlineState->setParent(this);
    m_heldNotice.setSingleShot(true);
    connect(&m_heldNotice, &QTimer::timeout, this, &TcpServer::announceHeld);
    m_acceptPause.setSingleShot(true);
    connect(&m_acceptPause, &QTimer::timeout, this, &TcpServer::resumeAccepting);
    m_noticeTokens = m_limits.noticeBurst;
    m_sinceRefill.start();
    qRegisterMetaType<KT7Connectivity::ClientHandler*>();
    qRegisterMetaType<QAbstractSocket::SocketError>();
}

TcpServer::~TcpServer()
{
    close();
}

void TcpServer::setConnectionLimits(const ConnectionLimits& limits)
{
    m_limits = limits;
    m_sharedFrames.setCapacity(limits.sharedFrameBytes);
    m_noticeTokens = limits.noticeBurst;
}

void TcpServer::initialize(bool studioLinkDisabled)
{
    if (studioLinkDisabled)
        return;
    connect(m_onlineState, &NetworkOnlineState::onlineStateChanged, this, &TcpServer::onIsOnline,
            Qt::UniqueConnection);
    connect(m_onlineState, &NetworkOnlineState::sessionOpened, this, &TcpServer::onSessionOpened,
            Qt::UniqueConnection);
    if (m_onlineState->isOnline())
        checkConnection();
    else
        qCritical().noquote() << QStringLiteral("Network not yet available. Delaying start of server...");
}

void TcpServer::close()
{
    // A later online notice must not start it again.
    m_started = true;
    m_onlineState->disconnect(this);
    m_heldNotice.stop();
    m_acceptPause.stop();
    // The connections are the listener's children; their ends are not counted.
    QTcpServer* server = m_server;
    m_server = nullptr;
    m_handlers.clear();
    delete server;
    m_clientCount = 0;
}

quint16 TcpServer::serverPort() const
{
    return m_server && m_server->isListening() ? m_server->serverPort() : 0;
}

qint64 TcpServer::bufferedFrameBytes() const
{
    qint64 bytes = 0;
    for (const ClientHandler* handler : m_handlers)
        bytes += handler->bufferedBytes();
    return bytes;
}

void TcpServer::onIsOnline(bool isOnline)
{
    if (!isOnline)
        return;
    qCritical().noquote() << QStringLiteral("Network available.");
    checkConnection();
}

void TcpServer::checkConnection()
{
    // Later online notices find the server started (or its start failed for good).
    if (m_started)
        return;
    if (m_onlineState->sessionRequired())
        m_onlineState->openSession();
    else
        onSessionOpened();
}

void TcpServer::onSessionOpened()
{
    if (m_started)
        return;
    m_started = true;
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &TcpServer::onNewConnection);
    connect(m_server, &QTcpServer::acceptError, this, &TcpServer::onAcceptError);
    if (m_server->listen(QHostAddress::Any, m_port)) {
        watchListener();
        qCritical().noquote() << QStringLiteral("TCP server is running...");
    } else {
        qCritical().noquote() << QStringLiteral("Unable to start the server:") << m_server->errorString();
    }
}

void TcpServer::onNewConnection()
{
    if (!m_server)
        return;
    QTcpSocket* socket = m_server->nextPendingConnection();
    if (!socket)
        return;
    // Reset before it was accepted: no peer to count it for, none to serve.
    const QHostAddress address = socket->peerAddress();
    if (address.isNull()) {
        qCritical().noquote() << QStringLiteral("Studio connection refused: no peer address");
        socket->abort();
        socket->deleteLater();
        return;
    }
    const QString peer = m_peerKey(address);
    const QHash<QString, int> perPeer = connectionsPerPeer();
    const int peerCount = perPeer.value(peer);
    const bool atShare = peerCount >= m_limits.placesPerPeer();
    bool tookPlace = false;
    if (atShare || m_clientCount >= m_limits.maxClients) {
        QString why;
        ClientHandler* leaving = connectionToGiveWay(perPeer, peer, &why);
        if (!leaving) {
            qCritical().noquote() << (atShare ? QStringLiteral("Studio connection refused: %1 holds %2 places")
                                                    .arg(peer)
                                                    .arg(peerCount)
                                              : QStringLiteral("Studio connection refused: %1 connections open")
                                                    .arg(m_clientCount));
            socket->abort();
            socket->deleteLater();
            return;
        }
        // Its place is free at once; its deletion comes later.
        m_handlers.removeOne(leaving);
        --m_clientCount;
        leaving->giveWay(why);
        tookPlace = true;
    }
    setKeepAlive(socket->socketDescriptor());
    // Answers to pipelined commands go out one write each; without this the
    // second waits for the peer's delayed acknowledgement of the first.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    auto* clientHandler = new ClientHandler(socket, m_limits, &m_sharedFrames, peer);
    m_handlers.append(clientHandler);
    connect(clientHandler, &QObject::destroyed, this, [this, clientHandler] { onCloseConnection(clientHandler); });
    ++m_clientCount;
    // One in place of another leaves the count as announced.
    if (!tookPlace)
        countChanged();
    qCritical() << "remote control starts" << m_clientCount << clientHandler
                << (m_server->hasPendingConnections() ? "true" : "false");
}

QHash<QString, int> TcpServer::connectionsPerPeer() const
{
    QHash<QString, int> perPeer;
    for (const ClientHandler* handler : m_handlers)
        ++perPeer[handler->peer()];
    return perPeer;
}

ClientHandler* TcpServer::connectionToGiveWay(const QHash<QString, int>& perPeer, const QString& peer,
                                              QString* why) const
{
    const int own = perPeer.value(peer);
    if (own < m_limits.placesPerPeer()) {
        if (ClientHandler* chosen = fromAPeerHoldingMore(perPeer, own, why))
            return chosen;
    }
    // Else only the newcomer's own peer makes room: another peer's
    // connection stays, so that a studio that paused keeps it, and one that
    // is closing delivers its reply (the quiet time ends it once its peer
    // stops taking). Of its own, a closing one whose peer no longer takes
    // its reply loses nothing and goes first; then the quiet
    // one without a request longest. A closing one whose reply still moves
    // stays: a refused newcomer costs the peer a retry, a cut reply all of
    // it.
    const auto leastRecentlyActive = [this, &peer](const std::function<bool(ClientHandler&)>& mayGo) {
        ClientHandler* chosen = nullptr;
        for (ClientHandler* handler : m_handlers) {
            if (handler->peer() == peer && mayGo(*handler)
                && (!chosen || handler->sinceRequestMs() > chosen->sinceRequestMs()))
                chosen = handler;
        }
        return chosen;
    };
    ClientHandler* chosen = leastRecentlyActive(closingForNothing);
    if (chosen) {
        *why = QStringLiteral("%1 connects again, it was closing").arg(peer);
        return chosen;
    }
    chosen = leastRecentlyActive([](ClientHandler& handler) { return handler.mayGiveWay(); });
    if (chosen)
        *why = QStringLiteral("no request for %1 s, %2 connects again").arg(chosen->sinceRequestMs() / 1000).arg(peer);
    return chosen;
}

QString TcpServer::peerToGiveWay(const QHash<QString, int>& perPeer, int own) const
{
    // Of the peers that hold at least two more places than the newcomer's
    // and have a connection that may go, the one that holds the most. On a
    // tie, the one that gives with the least loss: one that can give a
    // connection with nothing at hand goes before one whose connections all
    // carry something under way, such as a reply its program is reading.
    // Then the one that moved least recently, as its requests and its
    // taking of replies show: type-255 frames ask nothing, and when Qt last
    // wrote into the kernel tells nothing of the peer. Last, its key.
    struct Standing
    {
        bool mayGive = false;
        Holds cheapest = Holds::UnderWay;
        qint64 sinceMovedNs = std::numeric_limits<qint64>::max();
    };
    QHash<QString, Standing> standing;
    for (ClientHandler* handler : m_handlers) {
        if (perPeer.value(handler->peer()) < own + 2)
            continue;
        Standing& peer = standing[handler->peer()];
        // Looked at before its state: a reply seen taken now is a move of now.
        peer.sinceMovedNs = qMin(peer.sinceMovedNs, handler->sinceMovedNs());
        if (mayGoForAPeerHoldingLess(*handler)) {
            peer.mayGive = true;
            peer.cheapest = qMin(peer.cheapest, holdsOf(*handler));
        }
    }
    const auto rank = [&](const QString& peer) {
        const Standing of = standing.value(peer);
        return std::make_tuple(perPeer.value(peer), -int(of.cheapest), of.sinceMovedNs, peer);
    };
    QString chosen;
    for (auto each = standing.cbegin(); each != standing.cend(); ++each) {
        if (each->mayGive && (chosen.isEmpty() || rank(each.key()) > rank(chosen)))
            chosen = each.key();
    }
    return chosen;
}

ClientHandler* TcpServer::fromAPeerHoldingMore(const QHash<QString, int>& perPeer, int own, QString* why) const
{
    // A peer that holds at least two more places than the newcomer's gives
    // one up, whatever its connections claim: each state but the kept work
    // is one the peer can put on all of them by its own traffic. With one
    // place more the two would trade it back and forth. Among its
    // connections a closing one whose peer no longer takes its reply goes
    // first, then one with nothing at hand (the one without a request
    // longest), else the one whose bytes moved least recently, a reply
    // still taken as it closes included.
    const QString peer = peerToGiveWay(perPeer, own);
    if (peer.isEmpty())
        return nullptr;
    struct Candidate
    {
        ClientHandler* handler = nullptr;
        Holds holds = Holds::Nothing;
        qint64 idleMs = 0;
    };
    const auto before = [](const Candidate& a, const Candidate& b) {
        if (a.holds != b.holds)
            return a.holds < b.holds;
        return a.idleMs > b.idleMs;
    };
    Candidate chosen;
    for (ClientHandler* handler : m_handlers) {
        if (handler->peer() != peer || !mayGoForAPeerHoldingLess(*handler))
            continue;
        Candidate candidate{handler, holdsOf(*handler), 0};
        candidate.idleMs = candidate.holds == Holds::Nothing ? handler->sinceRequestMs() : handler->sinceMovedMs();
        if (!chosen.handler || before(candidate, chosen))
            chosen = candidate;
    }
    if (chosen.handler) {
        *why = QStringLiteral("%1 holds %2 places").arg(peer).arg(perPeer.value(peer));
        if (chosen.handler->isClosing())
            *why += QStringLiteral(", it was closing");
        else if (chosen.holds == Holds::UnderWay)
            *why += QStringLiteral(", what it had under way is dropped");
    }
    return chosen.handler;
}

void TcpServer::onAcceptError(QAbstractSocket::SocketError error)
{
    // The listener has stopped taking connections (out of descriptors or
    // memory); the peers wait in the kernel's queue until it tries again.
    if (m_server)
        pauseAcceptingFor(QStringLiteral("%1 (%2)").arg(m_server->errorString()).arg(int(error)));
}

bool TcpServer::eventFilter(QObject* watched, QEvent* event)
{
    // Qt keeps its listener's first error and takes every later failed
    // accept for that one. After a first round of accepts, which ends in a
    // temporary error, an accept without a free descriptor would then count
    // as temporary too, and the listener would fire again at once, for ever.
    // So every notice of the listener's notifier (it has hardly others) is
    // looked at with a free descriptor in mind; Qt's own round that follows
    // fails once at most. The event itself is not looked at: without a free
    // descriptor even a sanitizer build's check of it would fail.
    Q_UNUSED(watched)
    Q_UNUSED(event)
    if (m_server && !m_acceptPause.isActive()) {
        if (const int shortage = descriptorShortage(m_server->socketDescriptor()))
            pauseAcceptingFor(QString::fromLocal8Bit(std::strerror(shortage)));
    }
    return false;
}

void TcpServer::pauseAcceptingFor(const QString& why)
{
    if (!m_server || m_acceptPause.isActive())
        return;
    qCritical().noquote()
        << QStringLiteral("Studio link: accepting paused for %1 ms: %2").arg(m_limits.acceptPauseMs).arg(why);
    m_server->pauseAccepting();
    m_acceptPause.start(qMax(1, m_limits.acceptPauseMs));
}

void TcpServer::watchListener()
{
    // The listener's own notifier, among those of the connections.
    const qintptr listener = m_server->socketDescriptor();
    for (QSocketNotifier* notifier : m_server->findChildren<QSocketNotifier*>()) {
        if (notifier->socket() == listener)
            notifier->installEventFilter(this);
    }
}

void TcpServer::resumeAccepting()
{
    if (!m_server)
        return;
    // Qt's listener keeps reporting its first error on every later accept;
    // a fresh one on a copy of the same socket keeps the queued peers.
    const int copy = ::fcntl(static_cast<int>(m_server->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        qDebug().noquote() << QStringLiteral("Studio link: accepting paused again: no descriptor free");
        m_acceptPause.start(qMax(1, m_limits.acceptPauseMs));
        return;
    }
    m_server->close();
    if (!m_server->setSocketDescriptor(copy)) {
        ::close(copy);
        qCritical().noquote() << QStringLiteral("Studio link: listening again failed:") << m_server->errorString();
        return;
    }
    watchListener();
}

void TcpServer::onCloseConnection(ClientHandler* handler)
{
    // A connection that gave its place was counted off then.
    if (!m_server || !m_handlers.removeOne(handler))
        return;
    --m_clientCount;
    qCritical() << "socket geschlossen" << m_clientCount;
    if (!m_server->hasPendingConnections() && m_clientCount <= 0) {
        m_clientCount = 0;
        qCritical().noquote() << QStringLiteral("remote control finished");
    }
    countChanged();
}

void TcpServer::refillNotices()
{
    const qint64 refill = qMax(1, m_limits.noticeRefillMs);
    const qint64 earned = m_sinceRefill.elapsed() / refill;
    if (earned == 0)
        return;
    m_noticeTokens = int(qMin<qint64>(m_limits.noticeBurst, m_noticeTokens + earned));
    m_sinceRefill.restart();
}

void TcpServer::countChanged()
{
    refillNotices();
    if (m_noticeTokens > 0 && !m_heldNotice.isActive()) {
        announce();
        return;
    }
    ++m_heldChanges;
    if (!m_heldNotice.isActive())
        m_heldNotice.start(int(qMax<qint64>(0, m_limits.noticeRefillMs - m_sinceRefill.elapsed())));
}

void TcpServer::announceHeld()
{
    refillNotices();
    qCritical().noquote() << QStringLiteral("Studio link: %1 changes of the connection count held, now %2")
                                 .arg(m_heldChanges)
                                 .arg(m_clientCount);
    m_heldChanges = 0;
    if (m_clientCount == m_announcedCount)
        return;
    if (m_noticeTokens == 0) {
        ++m_heldChanges;
        m_heldNotice.start(m_limits.noticeRefillMs);
        return;
    }
    announce();
}

void TcpServer::announce()
{
    --m_noticeTokens;
    m_announcedCount = m_clientCount;
    emit remoteControlChanged(m_clientCount);
}

} // namespace KT7Connectivity
