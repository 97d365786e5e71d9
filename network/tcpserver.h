#ifndef KT7CONNECTIVITY_TCPSERVER_H
#define KT7CONNECTIVITY_TCPSERVER_H

#include <functional>

#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>

#include "network/connectionlimits.h"
#include "network/framebudget.h"

class QHostAddress;
class QTcpServer;

namespace KT7Connectivity {

class ClientHandler;
class NetworkOnlineState;

// Accepts the studio software's connections once the network is online,
// makes a ClientHandler for each and reports how many are open.
class TcpServer : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 StudioPort = 55555;

    // Port 0 takes any free port. Without an online state the bearer
    // management is asked; a given one becomes a child of the server.
    explicit TcpServer(QObject* parent = nullptr, quint16 port = StudioPort,
                       NetworkOnlineState* onlineState = nullptr);
    // The connections go before the bound they share.
    ~TcpServer() override;

    // For connections accepted later.
    void setConnectionLimits(const ConnectionLimits& limits);
    // Tests only: which peer a connection counts for, instead of
    // ClientHandler::peerOf with this machine's own links; on loopback
    // every address is one peer.
    using PeerKey = std::function<QString(const QHostAddress&)>;
    void setPeerKeyForTests(const PeerKey& peerKey) { m_peerKey = peerKey; }

    // True keeps the studio link off for the whole run.
    void initialize(bool studioLinkDisabled);
    // Stops listening and drops every connection with its handlers at once,
    // for good; no remoteControlChanged follows.
    void close();

    // The port listened on; 0 while not listening.
    quint16 serverPort() const;
    int clientCount() const { return m_clientCount; }
    // What the connections have read of frames not yet handled, together.
    qint64 bufferedFrameBytes() const;

protected:
    // Looks at the listener before each of its accept rounds.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void remoteControlChanged(int _socketCount);

public slots:
    void onNewConnection();

private slots:
    void onSessionOpened();
    void onIsOnline(bool isOnline);
    void onAcceptError(QAbstractSocket::SocketError error);
    void resumeAccepting();

private:
    void checkConnection();
    void onCloseConnection(ClientHandler* handler);
    // The connection a new one of the peer takes the place of, at the cap
    // or at the peer's share of the places (ConnectionLimits); none when
    // none may go. The reason for the log comes with it.
    ClientHandler* connectionToGiveWay(const QHash<QString, int>& perPeer, const QString& peer, QString* why) const;
    // The peer that gives one of its places to a newcomer whose peer holds
    // own; empty when none holds two more or all their connections keep work.
    QString peerToGiveWay(const QHash<QString, int>& perPeer, int own) const;
    // One of that peer's connections; none when there is no such peer.
    ClientHandler* fromAPeerHoldingMore(const QHash<QString, int>& perPeer, int own, QString* why) const;
    QHash<QString, int> connectionsPerPeer() const;
    void pauseAcceptingFor(const QString& why);
    void watchListener();
    // remoteControlChanged, within the notice budget of the limits.
    void countChanged();
    void announce();
    void announceHeld();
    void refillNotices();

    NetworkOnlineState* m_onlineState;
    QTcpServer* m_server = nullptr;
    bool m_started = false;
    int m_clientCount = 0;
    quint16 m_port;
    ConnectionLimits m_limits;
    PeerKey m_peerKey;
    FrameBudget m_sharedFrames;
    QList<ClientHandler*> m_handlers;
    int m_noticeTokens = 0;
    QElapsedTimer m_sinceRefill;
    QTimer m_heldNotice;
    QTimer m_acceptPause;
    int m_heldChanges = 0;
    int m_announcedCount = 0;
};

} // namespace KT7Connectivity

#endif // KT7CONNECTIVITY_TCPSERVER_H
