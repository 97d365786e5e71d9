#ifndef KT7CONNECTIVITY_CLIENTHANDLER_H
#define KT7CONNECTIVITY_CLIENTHANDLER_H

#include <cstdint>

#include <QAbstractSocket>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTimer>

#include "common/clockelapsedtimer.h"
#include "network/connectionlimits.h"
#include "network/messagetype.h"
#include "network/tcperrorcode.h"
#include "network/tcpframereader.h"

class QSocketNotifier;
class QTcpSocket;

namespace KT7Connectivity {

class FrameBudget;
class ICommandHandler;

// Serves one studio connection: cuts the stream into frames, answers the
// link's own frames and hands commands to the connection's handlers. It is
// a child of its socket, and its handlers are its children, so the
// socket's deletion after the disconnect ends all of them. Requests are
// read only while the peer takes its replies, a long frame only once the
// shared bound has room for all of it, and a connection that goes quiet is
// closed unless a message of it is at work (ConnectionLimits). A closing
// connection sends its unsent replies only while the peer takes them,
// drops whatever the peer still sends, and closes once the peer took them
// all and ended its side too.
class ClientHandler : public QObject
{
    Q_OBJECT
public:
    // Without a shared bound each connection may hold one largest frame;
    // without a peer key the socket's peer address gives it (peerOf).
    explicit ClientHandler(QTcpSocket* socket, const ConnectionLimits& limits = ConnectionLimits(),
                           FrameBudget* sharedFrames = nullptr, const QString& peer = QString());
    ~ClientHandler() override;

    void registerCommandHandler(ICommandHandler* commandHandler);
    // The connection's handler of that kind, made on first use; null when
    // the factory has none or the type has no handler.
    ICommandHandler* getCommandHandler(MessageType messageType);
    // Answers with the code, then closes.
    void sendErrorCode(TcpErrorCode errorCode);

    // What the server weighs when a new connection of the same peer needs a
    // place: one that made no request for the quiet time and leaves nothing
    // of its peer's half done, no frame under way nor reply being written
    // included (ConnectionLimits::quietMs).
    bool mayGiveWay();
    // A handler holds work of the peer not yet saved.
    bool keepsUnsavedWork() const;
    // A message is being executed, or unsaved work is held: what a peer can
    // hold only few of, and the one thing its connection never gives up.
    bool keepsWork() const { return hasMessageAtWork() || keepsUnsavedWork(); }
    // Something of the peer's is on its way: a frame arriving or waiting for
    // the shared bound, whole frames waiting for their turn, a reply being
    // written. None of these keeps a connection from a peer that holds many.
    bool hasWorkUnderWay();
    qint64 sinceRequestMs() const { return m_sinceRequest.elapsed(); }
    // Since bytes last moved either way: read, or taken by the peer.
    qint64 sinceMovedMs();
    // Since the peer last did something here: a request (type-255 frames
    // ask nothing) or some of a reply taken, as the kernel's unsent count
    // shows, not when Qt last wrote into the kernel; 0 while the count goes
    // down as looked at now. A reply all taken between two looks counts at
    // the earlier one: a small reply's taking is not a move of now.
    qint64 sinceMovedNs();
    // A prefix of one of this machine's links: an address in it and its
    // length, as QHostAddress::isInSubnet takes them.
    using Prefix = QPair<QHostAddress, int>;
    // The peer the connection counts for: one machine, as far as its
    // address tells. Every loopback address is this instrument; an
    // IPv4-mapped address is the IPv4 one. A neighbour on one of the
    // instrument's own links (in an onLink prefix, or link-local on the
    // link its scope names) is its full address, as an IPv4 host is; a
    // routed IPv6 host owns at least a /64 and may take any address in it.
    const QString& peer() const { return m_peer; }
    static QString peerOf(const QHostAddress& address, const QList<Prefix>& onLink);
    // The IPv6 prefixes of this machine's links that are up: of its
    // interfaces' addresses, and of its routes without a gateway.
    static QList<Prefix> onLinkPrefixes();
    int bufferedBytes() const { return m_reader.bufferedBytes(); }
    // A frame is being handled or waits for its turn, or a handler's message
    // is at work.
    bool isBusy() const;
    // A frame is being handled or a handler's message is at work.
    bool hasMessageAtWork() const;
    // A frame is arriving, holds room in the shared bound or waits for it;
    // not one held up by the peer's own unread replies.
    bool isReceivingFrame() const;
    bool isClosing() const { return m_closing; }
    // A reply is on its way to the peer and moved within the quiet time; a
    // peer that takes none of it holds its place no longer.
    bool isWritingReply();
    // Drops the connection at once with a reset, unsent replies included,
    // also one that is closing; the reason goes to the log.
    void giveWay(const QString& why);

signals:
    void disconnectedFromHost(KT7Connectivity::ClientHandler* thisObj);

protected:
    // Reads the socket itself while it closes (takeOverReading).
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void onNewMessage();
    void onSendTcpMessage(KT7Connectivity::MessageType messageType, const char* message, int32_t messageSize);
    void onSocketError(QAbstractSocket::SocketError socketError);
    void closeConnection();
    void onBytesWritten();
    void onInactive();
    void onNextTurn();
    void onFramesFreed();

private:
    void handleFrames();
    void handleFrame(const QByteArray& frame);
    // How many more bytes the reader may take now; reserves a long next
    // frame from the shared bound, or waits for it.
    qint64 readRoom();
    void releaseReserved();
    void stopWaitingForRoom();
    void readLater();
    // The peer closed or reset its end, even if the socket has not seen it
    // behind the bytes still unread.
    bool peerGone() const;
    // An unfinished frame that waits for its peer, not for room here.
    bool frameWaitsForPeer() const;
    // Its frame holds room in the shared bound but is not read while the
    // peer leaves its replies unread; once the peer took none of them for
    // the quiet time, the connection ends and gives the room back.
    bool holdsBoundBehindUnreadReplies() const;
    // From the first byte of the unfinished frame (or the moment it got its
    // room) to its deadline.
    qint64 frameDeadlineMs() const;
    // Bytes of replies not yet taken by the peer, the kernel's included: a
    // reply on its way keeps its connection. Without those on their way
    // (sent, not yet acknowledged): what a reset keeps from the peer.
    qint64 unsentBytes(bool onItsWay = true) const;
    // Restarts m_sinceReplyMoved when the peer took some since last looked at.
    qint64 noteReplyProgress();
    void armInactivity();
    // Ends a closing connection whose peer stopped taking its replies, or
    // that took them all and kept its end open.
    void onClosingTimer();
    // Once all is taken: since the peer took the last of the replies, or
    // since the close if it had taken all before.
    qint64 sinceTakenAllMs() const;
    void endConnection();
    // From the close on, what arrives is read here and dropped, never by
    // Qt: bytes left unread when the socket closes, or anything arriving
    // after, would make the kernel reset the connection and drop the
    // replies it still holds, and Qt closes at the peer's end of sending,
    // dropping the replies it holds.
    void takeOverReading();
    // Reads and drops what has arrived, a bounded amount at a time; notes
    // the peer's end of sending.
    void dropArrivals();
    // Ends the sending side once Qt handed the replies to the kernel, and
    // closes once the peer took them and ended its side too.
    void closeWhenDone();
    // Closes without a reset: everything was taken.
    void closeTaken();
    // Closes the socket with a reset: what the kernel still holds of the
    // replies is dropped with Qt's buffer, so that "unsent" in the log is
    // what the peer never gets.
    void resetConnection();

    QTcpSocket* m_socket;
    ConnectionLimits m_limits;
    FrameBudget* m_sharedFrames;
    qint64 m_reserved = 0;
    bool m_waitingForRoom = false;
    QTimer m_inactivity;
    // Since the last byte either way, the last request (a frame other than
    // type 255), and the start of the unfinished frame.
    Kt7Util::ClockElapsedTimer m_sinceActivity;
    Kt7Util::ClockElapsedTimer m_sinceRequest;
    Kt7Util::ClockElapsedTimer m_frameSince;
    // Since the close, while the unsent replies go out and then the peer's
    // end is awaited.
    Kt7Util::ClockElapsedTimer m_sinceClose;
    // Since the peer last took some of the replies (or one was written when
    // none was on its way), and what was unsent then.
    Kt7Util::ClockElapsedTimer m_sinceReplyMoved;
    qint64 m_lastUnsent = 0;
    // Since a look found the peer taking a reply still under way.
    Kt7Util::ClockElapsedTimer m_sinceSeenTaking;
    QString m_peer;
    ICommandHandler* m_jsonCommandHandler = nullptr;
    ICommandHandler* m_scpiHandler = nullptr;
    TcpFrameReader m_reader;
    // Set by the first close: whatever arrives or is replied later is dropped.
    bool m_closing = false;
    // Qt's notice of arrivals, watched here while closing.
    QPointer<QSocketNotifier> m_arrivals;
    // While closing: the peer ended its sending side (or reset), and ours
    // was ended behind the last reply.
    bool m_peerEnded = false;
    bool m_endSent = false;
    // A handler that runs the event loop may bring the next read in while
    // its frame is handled; that read only fills the buffer.
    bool m_handlingFrames = false;
    // The next batch of whole frames waits for its turn.
    bool m_nextTurnPosted = false;
};

} // namespace KT7Connectivity

Q_DECLARE_METATYPE(KT7Connectivity::ClientHandler*)

#endif // KT7CONNECTIVITY_CLIENTHANDLER_H
