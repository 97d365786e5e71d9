#include <QtTest>

#include <algorithm>
#include <atomic>
#include <limits>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include <QNetworkInterface>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>

#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "network/clienthandler.h"
#include "network/connectionlimits.h"
#include "network/icommandhandler.h"
#include "network/tcpmessagecreator.h"
#include "network/tcpserver.h"
#include "tests/network/linkfixture.h"
#include "tests/support/logcapture.h"
#include "tests/support/network/framedclient.h"
#include "tests/support/network/pacedpeer.h"
#include "tests/support/network/scriptedhandlerfactory.h"
#include "tests/support/simulatedclock.h"
#include "tests/support/testsysroot.h"

using namespace KT7Connectivity;
using KT7Test::FramedClient;
using KT7Test::LinkFixture;
using KT7Test::ScriptedHandlerFactory;
using KT7Test::studioFrame;
using KT7Test::studioHeader;

namespace {

// Bounds for states that must come; the machine may be busy.
constexpr int kWait = 60000;
// A quiet time short enough for a test, long beside one exchange on loopback.
constexpr int kQuietMs = 1000;

quint16 startWith(LinkFixture& link, const ConnectionLimits& limits)
{
    link.server.setConnectionLimits(limits);
    return link.start();
}

ConnectionLimits timeOuts(int idleMs, int stalledMs)
{
    ConnectionLimits limits;
    limits.idleTimeoutMs = idleMs;
    limits.stalledFrameTimeoutMs = stalledMs;
    return limits;
}

// A started link and its log from then on.
struct LoggedLink : LinkFixture
{
    explicit LoggedLink(const ConnectionLimits& limits)
        : port(startWith(*this, limits))
    {
    }

    const quint16 port;
    KT7Test::LogCapture log;
};

// Requests named "hold" (at work, as the record names them) and "mute" get
// no answer, every other one is echoed.
KT7Test::HandlerScript holdOrEcho()
{
    return [](ICommandHandler& handler, MessageType kind, const QByteArray& command) {
        if (command != "hold" && command != "mute")
            KT7Test::HandlerScripts::echo()(handler, kind, command);
    };
}

// "long" is answered with the largest reply a frame carries, "long close"
// too and then closes its connection; every other request as the script says.
KT7Test::HandlerScript longReplyOr(const KT7Test::HandlerScript& script)
{
    const QByteArray longReply(MaxFramePayloadSize, 'r');
    return [longReply, script](ICommandHandler& handler, MessageType kind, const QByteArray& command) {
        if (command == "long" || command == "long close")
            KT7Test::HandlerScripts::reply(kind, longReply)(handler, kind, command);
        else
            script(handler, kind, command);
        if (command == "long close")
            emit handler.close();
    };
}

// The command is answered with the payload, every other one as the script says.
KT7Test::HandlerScript replyTo(const QByteArray& command, const QByteArray& payload,
                               const KT7Test::HandlerScript& script)
{
    return [command, payload, script](ICommandHandler& handler, MessageType kind, const QByteArray& asked) {
        if (asked == command)
            KT7Test::HandlerScripts::reply(kind, payload)(handler, kind, asked);
        else
            script(handler, kind, asked);
    };
}

// What the kernel holds of a socket's stream: written and not yet taken by
// its peer (SIOCOUTQ), or received and not yet read (SIOCINQ).
qint64 kernelQueue(const QTcpSocket& socket, unsigned long which)
{
    int queued = 0;
    const int fd = static_cast<int>(socket.socketDescriptor());
    return fd >= 0 && ::ioctl(fd, which, &queued) == 0 ? queued : -1;
}

// All the client wrote has reached the server's end and was read there.
bool readByTheServer(FramedClient& client, const QTcpSocket& serverEnd)
{
    return client.socket().bytesToWrite() == 0 && kernelQueue(client.socket(), SIOCOUTQ) == 0
           && kernelQueue(serverEnd, SIOCINQ) == 0 && serverEnd.bytesAvailable() == 0;
}

// A request whose checksum does not match.
QByteArray damagedFrame()
{
    QByteArray damaged = studioFrame(ScpiMessage, "SYS:VER?");
    damaged[damaged.size() - 1] = char(damaged.at(damaged.size() - 1) ^ 1);
    return damaged;
}

// Sends from a thread of its own while the server in this one reads.
bool sendServed(KT7Test::PacedPeer& peer, const QByteArray& bytes)
{
    std::atomic<int> sent{-1};
    std::thread sender([&] { sent = peer.send(bytes) ? 1 : 0; });
    // The peer's send gives up within a minute.
    KT7Test::waitUntil([&] { return sent >= 0; }, 2 * kWait);
    sender.join();
    return sent == 1;
}

// A connection to loopback that is reset before the server, which runs in
// this thread, looks at it: it comes without a peer address.
bool resetBeforeAccept(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const linger reset{1, 0};
    const bool made = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0
                      && ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset) == 0;
    ::close(fd);
    return made;
}

// Takes every descriptor the process may still open, under a lowered
// limit; gives them and the limit back at its end.
class DescriptorsTaken
{
public:
    DescriptorsTaken()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        const int lowest = ::eventfd(0, EFD_CLOEXEC);
        ::close(lowest);
        rlimit lowered = m_saved;
        lowered.rlim_cur = rlim_t(lowest + 64);
        m_lowered = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
        for (int fd = ::eventfd(0, EFD_CLOEXEC); fd >= 0; fd = ::eventfd(0, EFD_CLOEXEC))
            m_taken.push_back(fd);
        m_full = errno == EMFILE;
    }
    ~DescriptorsTaken() { giveBack(); }
    DescriptorsTaken(const DescriptorsTaken&) = delete;
    DescriptorsTaken& operator=(const DescriptorsTaken&) = delete;

    bool wasFull() const { return m_lowered && m_full; }
    void giveBack()
    {
        for (int fd : m_taken)
            ::close(fd);
        m_taken.clear();
        ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }

private:
    rlimit m_saved{};
    bool m_lowered = false;
    bool m_full = false;
    std::vector<int> m_taken;
};

} // namespace

class TestStudioLinkLimits : public QObject
{
    Q_OBJECT
private slots:
    void newConnectionAtTheCap_data();
    void newConnectionAtTheCap();
    void oneAddressHoldsAShare_data();
    void oneAddressHoldsAShare();
    void placesGoRoundThePeers_data();
    void placesGoRoundThePeers();
    void tieSettledByWhatAPeerCanGive_data();
    void tieSettledByWhatAPeerCanGive();
    void crowdGivesWayWhateverItClaims_data();
    void crowdGivesWayWhateverItClaims();
    void closingConnectionEnds_data();
    void closingConnectionEnds();
    void closingReplyOutlastsWhatItsPeerSends_data();
    void closingReplyOutlastsWhatItsPeerSends();
    void closingReplyTakenPastTheLinger_data();
    void closingReplyTakenPastTheLinger();
    void peerOfAnAddress_data();
    void peerOfAnAddress();
    void neighboursOnThisMachinesLinks();
    void routesOntoALink_data();
    void routesOntoALink();
    void loopbackIsOnePeer();
    void connectionWithoutAPeerAddress_data();
    void connectionWithoutAPeerAddress();
    void unfinishedFramesShareOneBound();
    void boundGoesInTurn_data();
    void boundGoesInTurn();
    void frameWaitingForTheBoundIsNotIdle();
    void boundHeldBehindUnreadReplies_data();
    void boundHeldBehindUnreadReplies();
    void unfinishedFrameHasADeadline_data();
    void unfinishedFrameHasADeadline();
    void outOfDescriptorsPausesAccepting_data();
    void outOfDescriptorsPausesAccepting();
    void workingConnectionOutlivesTheTimeOuts_data();
    void workingConnectionOutlivesTheTimeOuts();
    void pipelinedRequestsLetOthersIn();
    void nothingHandledAfterThePeerLeft();
    void replyLongerThanAFrame_data();
    void replyLongerThanAFrame();
    void quietConnectionClosed_data();
    void quietConnectionClosed();
    void requestsWaitForUnreadReplies();
    void connectFloodHasFewNotices();
};

void TestStudioLinkLimits::newConnectionAtTheCap_data()
{
    // Sixteen peers: the first four from addresses of their own, the other
    // twelve (a share) from one address, which gives a place to the
    // studio's new connection. All are quiet for the quiet time unless the
    // row says otherwise; then the row's peers act.
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("leaving"); // -1: the new one is refused
    QTest::newRow("all quiet: of the address with the most, the one without a request longest goes")
        << "nothing" << 4;
    QTest::newRow("type-255 frames are no requests") << "oldest pings" << 4;
    QTest::newRow("a frame under way stays") << "oldest half frame" << 5;
    QTest::newRow("a long frame holding the shared bound stays") << "oldest long frame" << 5;
    QTest::newRow("a frame waiting for the shared bound stays") << "oldest waits for the bound" << 5;
    QTest::newRow("the oldest asked last") << "oldest asks" << 5;
    QTest::newRow("a reply being written stays") << "oldest takes a long reply" << 5;
    QTest::newRow("unsaved work stays") << "oldest keeps work" << 5;
    QTest::newRow("a message at work stays, none being quiet") << "oldest holds" << 5;
    QTest::newRow("none quiet long enough") << "not quiet" << 4;
    QTest::newRow("every one has a message at work") << "all hold" << -1;
}

void TestStudioLinkLimits::newConnectionAtTheCap()
{
    QFETCH(QString, before);
    QFETCH(int, leaving);
    ScriptedHandlerFactory factory(longReplyOr(holdOrEcho()));
    factory.record().busyWith = "hold";
    factory.record().keepsWith = "keep";
    factory.install();
    ConnectionLimits limits;
    limits.quietMs = before == "not quiet" || before == "oldest holds" ? kWait * 10 : kQuietMs;
    limits.noticeBurst = 2 * limits.maxClients;
    LoggedLink link(limits);
    link.eachAddressAPeer();
    QSignalSpy counts(&link.server, &TcpServer::remoteControlChanged);

    std::vector<std::unique_ptr<FramedClient>> peers;
    const int others = limits.maxClients - limits.placesPerPeer();
    for (int i = 0; i < limits.maxClients; ++i) {
        const QHostAddress from(i >= others ? QStringLiteral("127.0.0.2") : QStringLiteral("127.0.1.%1").arg(i + 1));
        peers.push_back(std::make_unique<FramedClient>(link.port, from));
        QVERIFY(KT7Test::waitUntil([&] { return link.server.clientCount() == i + 1; }, kWait));
    }
    FramedClient& oldest = *peers[others];
    // The oldest's request comes first, the others' after it: without its
    // reply or its work it would be the one to go.
    QTimer slowReader;
    const QByteArray firstRequest = before == "oldest takes a long reply" ? "long"
                                    : before == "oldest keeps work"        ? "keep"
                                    : before == "oldest holds"             ? "hold"
                                                                           : QByteArray();
    if (!firstRequest.isEmpty()) {
        QTcpSocket& socket = oldest.socket();
        socket.setReadBufferSize(4096);
        QObject::disconnect(&socket, &QIODevice::readyRead, &oldest, nullptr);
        connect(&slowReader, &QTimer::timeout, &socket, [&socket] { socket.read(4096); });
        slowReader.start(10);
        // More than the kernel's buffers on both ends take: some stays unsent.
        for (int i = 0; i < 5; ++i)
            oldest.send(studioFrame(ScpiMessage, firstRequest));
        QVERIFY(KT7Test::waitUntil([&] { return factory.record().calls("scpi") >= 1; }, kWait));
        for (int i = others + 1; i < limits.maxClients; ++i) {
            peers[i]->send(studioFrame(ScpiMessage, "later"));
            QVERIFY(peers[i]->waitForAnswers(1, kWait));
        }
    } else if (before == "oldest asks") {
        oldest.send(studioFrame(ScpiMessage, "early"));
        QVERIFY(oldest.waitForAnswers(1, kWait));
    } else if (before == "all hold") {
        for (auto& peer : peers)
            peer->send(studioFrame(ScpiMessage, "hold"));
        QVERIFY(KT7Test::waitUntil([&] { return factory.record().calls("scpi") == limits.maxClients; }, kWait));
    }
    QElapsedTimer quiet;
    quiet.start();
    QVERIFY(KT7Test::waitUntil([&] { return quiet.elapsed() > kQuietMs; }, kWait));
    if (before == "oldest pings") {
        // In two parts, so that the whole ping is seen to arrive.
        const QByteArray ping = studioFrame(IgnoredMessage, "ping");
        oldest.send(ping.chopped(1));
        QVERIFY(KT7Test::waitUntil([&] { return link.server.bufferedFrameBytes() == ping.size() - 1; }, kWait));
        oldest.send(ping.right(1));
        QVERIFY(KT7Test::waitUntil([&] { return link.server.bufferedFrameBytes() == 0; }, kWait));
    } else if (before == "oldest half frame") {
        oldest.send(studioFrame(ScpiMessage, QByteArray(100, 'h')).left(50));
        QVERIFY(KT7Test::waitUntil([&] { return link.server.bufferedFrameBytes() == 50; }, kWait));
    } else if (before == "oldest long frame") {
        // Longer than a connection buffers on its own: it is read into the
        // shared bound.
        const qint64 sent = 2 * limits.smallFrameBytes;
        oldest.send(studioFrame(ScpiMessage, QByteArray(int(2 * sent), 'l')).left(int(sent)));
        QVERIFY(KT7Test::waitUntil([&] { return link.server.bufferedFrameBytes() == sent; }, kWait));
    } else if (before == "oldest waits for the bound") {
        // Another address's largest frame holds all of the bound.
        const qint64 sent = 2 * limits.smallFrameBytes;
        peers[0]->send(studioFrame(ScpiMessage, QByteArray(MaxFramePayloadSize, 'b')).left(int(sent)));
        QVERIFY(KT7Test::waitUntil([&] { return link.server.bufferedFrameBytes() == sent; }, kWait));
        oldest.send(studioFrame(ScpiMessage, QByteArray(int(2 * sent), 'w')).left(int(sent)));
        QVERIFY(KT7Test::waitUntil(
            [&] { return link.server.bufferedFrameBytes() == sent + limits.smallFrameBytes; }, kWait));
    }

    FramedClient studio(link.port);
    if (leaving < 0) {
        QVERIFY(studio.waitForClose(kWait));
        QCOMPARE(link.log.count(QtCriticalMsg, QStringLiteral("Studio connection refused: 16 connections open")),
                 1);
        for (auto& peer : peers)
            QVERIFY(!peer->closed());
        QCOMPARE(link.server.clientCount(), limits.maxClients);
        return;
    }
    QVERIFY2(peers[leaving]->waitForClose(kWait),
             qPrintable(link.log.messages(QtCriticalMsg).filter(QStringLiteral("Studio")).join(QLatin1Char('|'))));
    studio.send(studioFrame(ScpiMessage, "studio"));
    QVERIFY(studio.waitForAnswers(1, kWait));
    QCOMPARE(studio.answers().first().payload, QByteArray("studio"));
    for (int i = 0; i < limits.maxClients; ++i)
        QVERIFY2(peers[i]->closed() == (i == leaving), qPrintable(QString::number(i)));
    QCOMPARE(link.log.count(QtCriticalMsg, QStringLiteral("its place is given to a new connection")), 1);
    QCOMPARE(link.log.count(QtCriticalMsg, QStringLiteral("Studio connection refused")), 0);
    QCOMPARE(link.server.clientCount(), limits.maxClients);
    // One in place of another is no change of the count.
    QCOMPARE(counts.count(), limits.maxClients);
}

void TestStudioLinkLimits::oneAddressHoldsAShare_data()
{
    // One address tries to take every place, and none of its connections is
    // ever quiet. The studio works on a connection of its own, then needs
    // another one, as each of its JSON messages does; or the crowding
    // address itself connects once more, as a program restarted there does.
    QTest::addColumn<QString>("crowd");
    QTest::addColumn<int>("maxClients");
    QTest::addColumn<int>("share"); // places one address may hold
    QTest::addColumn<int>("quietMs");
    QTest::addColumn<QString>("newcomerFrom");
    QTest::addColumn<QString>("closed"); // why a crowding one gives its place; empty: the new one is refused
    const QString studio = QStringLiteral("127.0.0.1");
    const QString crowding = QStringLiteral("127.0.0.2");
    const QString holds = QStringLiteral("127.0.0.2 holds");
    const QString quiet = QStringLiteral("no request for");
    QTest::newRow("asking more often than the quiet time") << "asks" << 16 << 12 << kWait * 10 << studio << holds;
    QTest::newRow("replies never read, past the quiet time")
        << "reads nothing" << 4 << 3 << kQuietMs << studio << holds;
    QTest::newRow("replies never read, asking again past the quiet time")
        << "reads nothing, asks" << 4 << 3 << kQuietMs << studio << holds;
    QTest::newRow("replies never read, past the quiet time: a newcomer of the same address")
        << "reads nothing" << 4 << 3 << kQuietMs << crowding << quiet;
    QTest::newRow("replies read slowly: a newcomer of the same address is refused")
        << "reads slowly" << 4 << 3 << kQuietMs << crowding << QString();
}

void TestStudioLinkLimits::oneAddressHoldsAShare()
{
    QFETCH(QString, crowd);
    QFETCH(int, maxClients);
    QFETCH(int, share);
    QFETCH(int, quietMs);
    QFETCH(QString, newcomerFrom);
    QFETCH(QString, closed);
    ScriptedHandlerFactory factory(longReplyOr(KT7Test::HandlerScripts::echo()));
    factory.record().keepsWith = "keep";
    factory.install();
    ConnectionLimits limits;
    limits.maxClients = maxClients;
    limits.quietMs = quietMs;
    limits.noticeBurst = 4 * maxClients;
    LoggedLink link(limits);
    link.eachAddressAPeer();

    FramedClient studio(link.port);
    QVERIFY(studio.waitForConnected(kWait));
    studio.send(studioFrame(ScpiMessage, "keep"));
    QVERIFY(studio.waitForAnswers(1, kWait));
    // As many tries as there are places; those past the share are refused.
    std::vector<std::unique_ptr<FramedClient>> crowding;
    for (int i = 0; i < maxClients; ++i) {
        auto peer = std::make_unique<FramedClient>(link.port, QHostAddress(QStringLiteral("127.0.0.2")));
        const int held = link.server.clientCount();
        QVERIFY(KT7Test::waitUntil([&] { return peer->closed() || link.server.clientCount() > held; }, kWait));
        if (peer->closed())
            continue;
        QVERIFY(peer->waitForConnected(kWait));
        crowding.push_back(std::move(peer));
    }
    QCOMPARE(int(crowding.size()), share);
    QCOMPARE(link.log.count(QtCriticalMsg, QStringLiteral("Studio connection refused")), maxClients - share);
    QTimer slowReader;
    connect(&slowReader, &QTimer::timeout, this, [&crowding] {
        for (auto& peer : crowding)
            peer->socket().read(4096);
    });
    for (auto& peer : crowding) {
        if (crowd == "asks") {
            peer->send(studioFrame(ScpiMessage, "SYS:VER?"));
            QVERIFY(peer->waitForAnswers(1, kWait));
            continue;
        }
        peer->stopReading();
        // More than the kernel's buffers on both ends take: some stays unsent.
        // One long reply leaves room for the next request to be handled.
        const int asked = factory.record().calls("scpi");
        const int longReplies = crowd == "reads nothing, asks" ? 1 : 3;
        for (int i = 0; i < longReplies; ++i)
            peer->send(studioFrame(ScpiMessage, "long"));
        QVERIFY(KT7Test::waitUntil([&] { return factory.record().calls("scpi") >= asked + qMin(2, longReplies); },
                                   kWait));
        // The peer's socket takes its few KiB, and then nothing more moves.
        QVERIFY(KT7Test::waitUntil([&] { return peer->socket().bytesAvailable() >= 4096; }, kWait));
        if (crowd == "reads nothing, asks") {
            // Asked again, the instrument sees how far the peer took the reply.
            peer->send(studioFrame(ScpiMessage, "SYS:VER?"));
            QVERIFY(KT7Test::waitUntil([&] { return factory.record().calls("scpi") == asked + 2; }, kWait));
        }
    }
    if (crowd == "reads slowly")
        slowReader.start(10);
    // Past the short quiet time (the long one is never reached).
    QElapsedTimer quiet;
    quiet.start();
    QVERIFY(KT7Test::waitUntil([&] { return quiet.elapsed() > kQuietMs; }, kWait));
    if (crowd == "reads nothing, asks") {
        // Each reply queues behind the unread ones.
        const int asked = factory.record().calls("scpi");
        for (auto& peer : crowding)
            peer->send(studioFrame(ScpiMessage, "SYS:VER?"));
        QVERIFY(KT7Test::waitUntil(
            [&] { return factory.record().calls("scpi") == asked + int(crowding.size()); }, kWait));
    }
    // Other addresses' working connections take the places left.
    std::vector<std::unique_ptr<FramedClient>> others;
    for (int i = 1 + share; i < maxClients; ++i) {
        others.push_back(std::make_unique<FramedClient>(link.port, QHostAddress(QStringLiteral("127.0.1.%1").arg(i))));
        QVERIFY(others.back()->waitForConnected(kWait));
        others.back()->send(studioFrame(ScpiMessage, "SYS:VER?"));
        QVERIFY(others.back()->waitForAnswers(1, kWait));
    }
    QCOMPARE(link.server.clientCount(), maxClients);

    const auto studioLog = [&link] {
        return link.log.messages(QtCriticalMsg).filter(QStringLiteral("Studio")).join(QLatin1Char('|'));
    };
    const int refused = link.log.count(QtCriticalMsg, QStringLiteral("Studio connection refused"));
    std::unique_ptr<FramedClient> newcomer;
    // The instrument may see the peers' last take of a reply only when it
    // looks, one quiet time late: a refused newcomer tries once more after it.
    for (int tries = 0; tries < 2; ++tries) {
        if (tries > 0) {
            quiet.restart();
            QVERIFY(KT7Test::waitUntil([&] { return quiet.elapsed() > quietMs; }, kWait));
        }
        newcomer = std::make_unique<FramedClient>(link.port, QHostAddress(newcomerFrom));
        QVERIFY(newcomer->waitUntil([&] { return newcomer->isConnected() || newcomer->closed(); }, kWait));
        newcomer->send(studioFrame(ScpiMessage, "studio"));
        QVERIFY2(newcomer->waitUntil([&] { return newcomer->closed() || !newcomer->answers().isEmpty(); }, kWait),
                 qPrintable(studioLog()));
        if (!newcomer->closed() || closed.isEmpty())
            break;
    }
    if (closed.isEmpty()) {
        QVERIFY(newcomer->closed());
        QCOMPARE(link.log.count(QtCriticalMsg, QStringLiteral("Studio connection refused: 127.0.0.2 holds 3 places")),
                 refused + 1);
        QCOMPARE(link.log.count(QtCriticalMsg, QStringLiteral("its place is given to a new connection")), 0);
        for (auto& peer : crowding)
            QVERIFY(!peer->closed());
    } else {
        QVERIFY2(!newcomer->answers().isEmpty(), qPrintable(studioLog()));
        QCOMPARE(newcomer->answers().first().payload, QByteArray("studio"));
        QCOMPARE(link.log.count(QtCriticalMsg, QStringLiteral("its place is given to a new connection")), 1);
        QCOMPARE(link.log.count(QtCriticalMsg, QStringLiteral("Studio connection closed: ") + closed), 1);
    }
    studio.send(studioFrame(ScpiMessage, "still here"));
    QVERIFY(studio.waitForAnswers(2, kWait));
    QVERIFY(!studio.closed());
    for (auto& other : others)
        QVERIFY(!other->closed());
    QCOMPARE(link.server.clientCount(), maxClients);
}

void TestStudioLinkLimits::placesGoRoundThePeers_data()
{
    // The studio (127.0.0.1) holds its connections, the first one with a
    // method under edit unless the row says otherwise, or its last one
    // closing with the largest reply, which it takes only once the newcomer
    // is in or refused. Other addresses' connections fill the cap, all
    // asking often or all with a message at work; or the first of each
    // address closes with the largest reply, which its peer leaves unread,
    // and the others ask. A studio that is not quiet asks last. Then a new
    // connection comes.
    QTest::addColumn<QList<int>>("crowd"); // connections of 127.0.0.2, 127.0.0.3, ...
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("studioHolds");
    QTest::addColumn<bool>("studioReplyUnderWay");
    QTest::addColumn<QString>("newcomerFrom");
    QTest::addColumn<QString>("givesOne"); // the address that gives a place; empty: the new one is refused
    QTest::newRow("two addresses below the share: a third address comes in")
        << QList<int>{8, 7} << "asks" << 1 << false << "127.0.0.4" << "127.0.0.2";
    QTest::newRow("two addresses below the share: the studio comes in")
        << QList<int>{8, 7} << "asks" << 1 << false << "127.0.0.1" << "127.0.0.2";
    QTest::newRow("11 beside the newcomer's own 5")
        << QList<int>{11} << "asks" << 5 << false << "127.0.0.1" << "127.0.0.2";
    QTest::newRow("one place more is no reason") << QList<int>{8, 7} << "asks" << 1 << false << "127.0.0.3" << "";
    QTest::newRow("another address's quiet connection stays")
        << QList<int>{8, 7} << "hold" << 1 << false << "127.0.0.3" << "";
    QTest::newRow("messages at work stay") << QList<int>{8, 7} << "hold" << 1 << false << "127.0.0.4" << "";
    QTest::newRow("the studio's reply as it closes: a third address takes another's place")
        << QList<int>{8, 7} << "asks" << 1 << true << "127.0.0.4" << "127.0.0.2";
    QTest::newRow("the studio's reply as it closes: one place more is no reason")
        << QList<int>{8, 7} << "asks" << 1 << true << "127.0.0.3" << "";
    QTest::newRow("the studio's reply as it closes: two places more are")
        << QList<int>{9, 6} << "asks" << 1 << true << "127.0.0.3" << "127.0.0.2";
    QTest::newRow("the studio's reply as it closes: as many places as the most elsewhere, that address gives one")
        << QList<int>{3, 2, 2, 2, 2, 1, 1} << "asks" << 3 << true << "127.0.0.7" << "127.0.0.2";
    QTest::newRow("the studio's reply as it closes: holding two more itself, a held connection gives one")
        << QList<int>{4, 4} << "asks" << 8 << true << "127.0.0.4" << "127.0.0.1";
    QTest::newRow("the studio's reply as it closes: its own newcomer is refused")
        << QList<int>{3, 3, 3, 3, 2} << "asks" << 2 << true << "127.0.0.1" << "";
    // Its peer took part of it within the quiet time: it still takes it.
    QTest::newRow("a reply left unread as it closes: the newcomer's own address at its share is refused")
        << QList<int>{12} << "asks, the first closes" << 4 << false << "127.0.0.2" << "";
    QTest::newRow("a reply left unread as it closes: the newcomer's own address below the share is refused")
        << QList<int>{8, 7} << "asks, the first closes" << 1 << false << "127.0.0.3" << "";
}

void TestStudioLinkLimits::placesGoRoundThePeers()
{
    QFETCH(QList<int>, crowd);
    QFETCH(QString, kind);
    QFETCH(int, studioHolds);
    QFETCH(bool, studioReplyUnderWay);
    QFETCH(QString, newcomerFrom);
    QFETCH(QString, givesOne);
    ScriptedHandlerFactory factory(longReplyOr(holdOrEcho()));
    factory.record().busyWith = "hold";
    factory.record().keepsWith = "keep";
    factory.install();
    // A crowd that asks is never quiet; beside one at work the studio is.
    const bool studioQuiet = kind == "hold";
    ConnectionLimits limits;
    limits.quietMs = studioQuiet ? kQuietMs : kWait * 10;
    limits.noticeBurst = 4 * limits.maxClients;
    LoggedLink link(limits);
    link.eachAddressAPeer();
    const auto studioLog = [&link] {
        return link.log.messages(QtCriticalMsg).filter(QStringLiteral("Studio")).join(QLatin1Char('|'));
    };
    // A request that answers with more than the kernel's buffers on both
    // ends take, then closes; the peer reads none of it for now.
    const auto closeWithALongReply = [&factory](FramedClient& peer) {
        peer.stopReading();
        const int replied = factory.record().events.count(QStringLiteral("return json"));
        peer.send(studioFrame(JsonCommandMessage, "long close"));
        return KT7Test::waitUntil(
            [&] { return factory.record().events.count(QStringLiteral("return json")) > replied; }, kWait);
    };

    std::vector<std::unique_ptr<FramedClient>> studio;
    for (int i = 0; i < studioHolds; ++i) {
        const bool closing = studioReplyUnderWay && i == studioHolds - 1;
        studio.push_back(std::make_unique<FramedClient>(link.port, QHostAddress(), closing ? 4096 : 0));
        QVERIFY(studio.back()->waitForConnected(kWait));
        if (closing) {
            QVERIFY(closeWithALongReply(*studio.back()));
            continue;
        }
        studio.back()->send(studioFrame(ScpiMessage, i == 0 && !studioQuiet ? "keep" : "SYS:VER?"));
        QVERIFY(studio.back()->waitForAnswers(1, kWait));
    }
    std::vector<std::unique_ptr<FramedClient>> others;
    QStringList othersFrom;
    std::vector<FramedClient*> othersClosing;
    for (int address = 0; address < crowd.size(); ++address) {
        for (int i = 0; i < crowd[address]; ++i) {
            const bool closing = i == 0 && kind == "asks, the first closes";
            othersFrom << QStringLiteral("127.0.0.%1").arg(2 + address);
            others.push_back(
                std::make_unique<FramedClient>(link.port, QHostAddress(othersFrom.last()), closing ? 4096 : 0));
            QVERIFY(others.back()->waitForConnected(kWait));
            if (closing)
                othersClosing.push_back(others.back().get());
        }
    }
    QVERIFY(KT7Test::waitUntil([&] { return link.server.clientCount() == limits.maxClients; }, kWait));
    if (studioQuiet) {
        QElapsedTimer quiet;
        quiet.start();
        QVERIFY(KT7Test::waitUntil([&] { return quiet.elapsed() > kQuietMs; }, kWait));
    }
    const int asked = factory.record().calls("scpi");
    for (FramedClient* other : othersClosing)
        QVERIFY(closeWithALongReply(*other));
    for (auto& other : others) {
        if (std::find(othersClosing.begin(), othersClosing.end(), other.get()) == othersClosing.end())
            other->send(studioFrame(ScpiMessage, kind == "hold" ? "hold" : "SYS:VER?"));
    }
    const int asking = int(others.size() - othersClosing.size());
    QVERIFY(KT7Test::waitUntil([&] { return factory.record().calls("scpi") == asked + asking; }, kWait));
    if (!studioQuiet) {
        for (auto& other : others) {
            if (std::find(othersClosing.begin(), othersClosing.end(), other.get()) == othersClosing.end())
                QVERIFY(other->waitForAnswers(1, kWait));
        }
        // Its held connections moved after every other address's.
        for (std::size_t i = 0; i < studio.size() - (studioReplyUnderWay ? 1 : 0); ++i) {
            studio[i]->send(studioFrame(ScpiMessage, "SYS:VER?"));
            QVERIFY(studio[i]->waitForAnswers(2, kWait));
        }
    }

    FramedClient newcomer(link.port, QHostAddress(newcomerFrom));
    if (givesOne.isEmpty()) {
        QVERIFY2(newcomer.waitForClose(kWait), qPrintable(studioLog()));
        QCOMPARE(link.log.count(QtCriticalMsg, QStringLiteral("Studio connection refused")), 1);
    } else {
        QVERIFY(newcomer.waitForConnected(kWait));
        newcomer.send(studioFrame(ScpiMessage, "new"));
        QVERIFY2(newcomer.waitForAnswers(1, kWait), qPrintable(studioLog()));
        QCOMPARE(newcomer.answers().first().payload, QByteArray("new"));
    }
    QCOMPARE(link.server.clientCount(), limits.maxClients);

    if (studioReplyUnderWay) {
        const std::unique_ptr<FramedClient> closing = std::move(studio.back());
        studio.pop_back();
        QVERIFY(!closing->closed());
        closing->resumeReading();
        QVERIFY2(closing->waitForClose(kWait), qPrintable(studioLog()));
        QVERIFY2(closing->answers().size() == 1,
                 qPrintable(QStringLiteral("%1 bytes taken: ").arg(closing->bytesReceived()) + studioLog()));
        QVERIFY(closing->answers().first().checksumOk);
        QCOMPARE(closing->answers().first().payload, QByteArray(MaxFramePayloadSize, 'r'));
    }

    // A closing one whose reply comes whole kept its place.
    for (FramedClient* other : othersClosing)
        other->resumeReading();
    QVERIFY(KT7Test::waitUntil(
        [&] {
            return std::all_of(othersClosing.begin(), othersClosing.end(), [](auto* other) { return other->closed(); });
        },
        kWait));
    int closed = 0;
    for (std::size_t i = 0; i < others.size(); ++i) {
        const bool wasClosing =
            std::find(othersClosing.begin(), othersClosing.end(), others[i].get()) != othersClosing.end();
        if (others[i]->closed() && (!wasClosing || others[i]->answers().isEmpty())) {
            ++closed;
            QCOMPARE(othersFrom[int(i)], givesOne);
        }
    }
    const bool studioGives = givesOne == QLatin1String("127.0.0.1");
    QCOMPARE(closed, givesOne.isEmpty() || studioGives ? 0 : 1);
    QCOMPARE(link.log.count(QtCriticalMsg, QStringLiteral("its place is given to a new connection")),
             givesOne.isEmpty() ? 0 : 1);
    if (!givesOne.isEmpty()) {
        const QStringList gave =
            link.log.messages(QtCriticalMsg).filter(QStringLiteral("Studio connection closed: %1 ").arg(givesOne));
        QVERIFY2(gave.size() == 1, qPrintable(studioLog()));
    }
    // A place the studio gives is one of its held connections'.
    const auto studioClosed = [&studio] {
        return std::count_if(studio.begin(), studio.end(), [](auto& held) { return held->closed(); });
    };
    QVERIFY2(KT7Test::waitUntil([&] { return studioClosed() == (studioGives ? 1 : 0); }, kWait),
             qPrintable(studioLog()));
    for (auto& held : studio) {
        if (held->closed())
            continue;
        const int answered = held->answers().size();
        held->send(studioFrame(ScpiMessage, "still here"));
        QVERIFY(held->waitForAnswers(answered + 1, kWait));
    }
}

void TestStudioLinkLimits::tieSettledByWhatAPeerCanGive_data()
{
    // Addresses 127.0.0.N hold two connections each and fill the cap. The
    // steps run in turn, each "N/connection action", and each ends once the
    // server has seen it: "ask" is answered, "keep" too and leaves unsaved
    // work, "ping" (a type-255 frame) and "half" (half a request) are read,
    // "reads" asks for a reply larger than its peer's buffers that Qt
    // writes into the kernel whole while the peer reads none of it, "takes"
    // reads a little of that reply, until the server's kernel counts it
    // taken. Then a newcomer of a fresh address comes. The highest address
    // never gives one: a tie broken by the key alone fails every row.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("givesOne");
    QTest::newRow("type-255 frames ask nothing: the address that asked least recently gives one")
        << QStringList{"2/0 ask", "2/1 ask", "3/0 ask", "3/1 ask", "2/0 ping", "2/1 ping"} << "127.0.0.2";
    QTest::newRow("a frame under way stays while another address has a connection with nothing at hand")
        << QStringList{"3/0 keep", "3/1 half", "2/0 ask", "2/1 ask"} << "127.0.0.2";
    QTest::newRow("a reply being taken stays while the others only ping since they asked")
        << QStringList{"3/0 ask", "3/1 ask", "2/0 ask", "2/1 ask", "4/0 ask", "4/1 ask", "5/0 keep", "5/1 reads",
                       "5/1 takes", "2/0 ping", "2/1 ping", "3/0 ping", "3/1 ping", "4/0 ping", "4/1 ping"}
        << "127.0.0.3";
    QTest::newRow("a reply taken after the other address asked, though Qt wrote it before")
        << QStringList{"3/0 keep", "3/1 reads", "2/0 keep", "2/1 half", "3/1 takes"} << "127.0.0.2";
}

void TestStudioLinkLimits::tieSettledByWhatAPeerCanGive()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, givesOne);
    const QByteArray longReply(1 << 20, 'r');
    ScriptedHandlerFactory factory(replyTo("reply", longReply, holdOrEcho()));
    factory.record().keepsWith = "keep";
    factory.install();
    std::map<QString, std::vector<std::unique_ptr<FramedClient>>> peers;
    QSet<FramedClient*> readers;
    const auto addressOf = [](const QString& step) {
        return QStringLiteral("127.0.0.%1").arg(step.section(QLatin1Char('/'), 0, 0));
    };
    for (const QString& step : steps)
        peers[addressOf(step)];
    ConnectionLimits limits;
    limits.maxClients = 2 * int(peers.size());
    limits.quietMs = kWait * 10;
    limits.noticeBurst = 4 * limits.maxClients;
    LoggedLink link(limits);
    link.eachAddressAPeer();
    const auto studioLog = [&link] {
        return link.log.messages(QtCriticalMsg).filter(QStringLiteral("Studio")).join(QLatin1Char('|'));
    };
    for (auto& [address, held] : peers) {
        for (int i = 0; i < 2; ++i) {
            // A reader's kernel takes little ahead of it.
            const bool reads = steps.contains(QStringLiteral("%1/%2 reads").arg(address.section('.', 3)).arg(i));
            held.push_back(std::make_unique<FramedClient>(link.port, QHostAddress(address), reads ? 4096 : 0));
            QVERIFY(held.back()->waitForConnected(kWait));
            if (reads)
                readers.insert(held.back().get());
        }
    }
    QVERIFY(KT7Test::waitUntil([&] { return link.server.clientCount() == limits.maxClients; }, kWait));

    for (const QString& step : steps) {
        FramedClient& client = *peers[addressOf(step)].at(step.section(QLatin1Char('/'), 1).section(' ', 0, 0).toInt());
        const QString action = step.section(QLatin1Char(' '), 1);
        QTcpSocket* end = link.serverEndOf(client.socket());
        QVERIFY2(end, qPrintable(step));
        if (action == "ask" || action == "keep") {
            const int answered = client.answers().size();
            client.send(studioFrame(ScpiMessage, action == "keep" ? "keep" : "SYS:VER?"));
            QVERIFY2(client.waitForAnswers(answered + 1, kWait), qPrintable(step));
        } else if (action == "ping" || action == "half") {
            client.send(action == "ping" ? studioFrame(IgnoredMessage, QByteArray())
                                         : studioFrame(ScpiMessage, QByteArray(100, 'h')).left(50));
            QVERIFY2(client.waitUntil([&] { return readByTheServer(client, *end); }, kWait), qPrintable(step));
        } else if (action == "reads") {
            client.stopReading();
            client.send(studioFrame(ScpiMessage, "reply"));
            QVERIFY2(client.waitUntil([&] { return end->bytesToWrite() == 0 && kernelQueue(*end, SIOCOUTQ) > 0; },
                                      kWait),
                     qPrintable(step));
        } else if (action == "takes") {
            const qint64 unsent = kernelQueue(*end, SIOCOUTQ);
            client.resumeReading();
            client.stopReading();
            QVERIFY2(client.waitUntil([&] { return kernelQueue(*end, SIOCOUTQ) < unsent; }, kWait),
                     qPrintable(step));
            // Still under way, and none of it since in Qt's hands.
            QVERIFY2(end->bytesToWrite() == 0 && kernelQueue(*end, SIOCOUTQ) > 0, qPrintable(step));
        } else {
            QFAIL(qPrintable(step));
        }
    }

    FramedClient newcomer(link.port, QHostAddress(QStringLiteral("127.0.0.9")));
    QVERIFY(newcomer.waitForConnected(kWait));
    newcomer.send(studioFrame(ScpiMessage, "new"));
    QVERIFY2(newcomer.waitForAnswers(1, kWait), qPrintable(studioLog()));
    QVERIFY2(link.log.messages(QtCriticalMsg)
                     .filter(QStringLiteral("Studio connection closed: %1 holds").arg(givesOne))
                     .size() == 1,
             qPrintable(studioLog()));
    for (FramedClient* reader : readers) {
        reader->resumeReading();
        QVERIFY2(reader->waitUntil([&] { return reader->closed() || !reader->answers().isEmpty(); }, kWait),
                 qPrintable(studioLog()));
        QVERIFY2(reader->answers().size() == 1,
                 qPrintable(QStringLiteral("%1 bytes taken: ").arg(reader->bytesReceived()) + studioLog()));
        QVERIFY(reader->answers().first().checksumOk);
        QCOMPARE(reader->answers().first().payload, longReply);
    }
    // The place given is one without kept work, of that address.
    QStringList closed;
    QVERIFY(KT7Test::waitUntil(
        [&] {
            closed.clear();
            for (const auto& [address, held] : peers) {
                for (std::size_t i = 0; i < held.size(); ++i) {
                    if (held[i]->closed())
                        closed << QStringLiteral("%1/%2").arg(address.section('.', 3)).arg(i);
                }
            }
            return !closed.isEmpty();
        },
        kWait));
    QCOMPARE(closed.size(), 1);
    QCOMPARE(addressOf(closed.first()), givesOne);
    QVERIFY2(!steps.contains(closed.first() + QStringLiteral(" keep")), qPrintable(closed.first()));
    QCOMPARE(link.server.clientCount(), limits.maxClients);
}

void TestStudioLinkLimits::crowdGivesWayWhateverItClaims_data()
{
    // Two addresses fill a cap of eight, 127.0.0.2 with five connections and
    // 127.0.0.3 with three, every one claiming what the row says; then
    // newcomers of 127.0.0.4 come one after another.
    QTest::addColumn<QStringList>("claims"); // in turn, connection by connection
    QTest::addColumn<QStringList>("firstTwo"); // of 127.0.0.2, sent before the claims; the oldest
    QTest::addColumn<int>("newcomers");
    QTest::addColumn<int>("answered"); // the first ones; the rest are refused
    const QStringList none;
    QTest::newRow("every one trickles a frame in") << QStringList{"trickles"} << none << 1 << 1;
    QTest::newRow("every one's frame holds or waits for the shared bound") << QStringList{"long frame"} << none << 1
                                                                             << 1;
    QTest::newRow("every one takes its replies in drips") << QStringList{"drips"} << none << 1 << 1;
    QTest::newRow("every one has whole frames waiting for their turn") << QStringList{"in turn"} << none << 1 << 1;
    QTest::newRow("a mix of them") << QStringList{"trickles", "long frame", "drips", "in turn"} << none << 1 << 1;
    QTest::newRow("a message at work and an unsaved edit are not the ones to go")
        << QStringList{"trickles"} << QStringList{"hold", "keep"} << 1 << 1;
    QTest::newRow("places go until the newcomers' address is within one of the most")
        << QStringList{"trickles"} << none << 3 << 2;
}

void TestStudioLinkLimits::crowdGivesWayWhateverItClaims()
{
    QFETCH(QStringList, claims);
    QFETCH(QStringList, firstTwo);
    QFETCH(int, newcomers);
    QFETCH(int, answered);
    ScriptedHandlerFactory factory(replyTo("drip", QByteArray(1 << 20, 'd'), holdOrEcho()));
    factory.record().busyWith = "hold";
    factory.record().keepsWith = "keep";
    factory.install();
    ConnectionLimits limits;
    limits.maxClients = 8;
    // Short only where replies must be seen to move; else the newcomers'
    // own connections are never quiet within the test.
    limits.quietMs = claims.contains("drips") ? kQuietMs : kWait * 10;
    limits.stalledFrameTimeoutMs = kWait * 10;
    limits.framesPerTurn = 1;
    limits.smallFrameBytes = 1024;
    constexpr int payload = 16 * 1024;
    limits.sharedFrameBytes = payload + TcpMessageCreator::FrameOverhead;
    limits.noticeBurst = 4 * limits.maxClients;
    LoggedLink link(limits);
    link.eachAddressAPeer();
    const auto studioLog = [&link] {
        return link.log.messages(QtCriticalMsg).filter(QStringLiteral("Studio")).join(QLatin1Char('|'));
    };

    const QList<int> held{5, 3};
    std::vector<std::unique_ptr<FramedClient>> crowd;
    QStringList crowdFrom;
    QStringList claimOf;
    for (int address = 0; address < held.size(); ++address) {
        for (int i = 0; i < held[address]; ++i) {
            const bool kept = address == 0 && i < firstTwo.size();
            claimOf << (kept ? firstTwo[i] : claims[crowd.size() % claims.size()]);
            crowdFrom << QStringLiteral("127.0.0.%1").arg(2 + address);
            crowd.push_back(std::make_unique<FramedClient>(link.port, QHostAddress(crowdFrom.last()),
                                                           claimOf.last() == "drips" ? 4096 : 0));
            QVERIFY(crowd.back()->waitForConnected(kWait));
            if (kept) {
                crowd.back()->send(studioFrame(ScpiMessage, claimOf.last().toLatin1()));
                QVERIFY(KT7Test::waitUntil([&] { return factory.record().calls("scpi") == i + 1; }, kWait));
            }
        }
    }
    QVERIFY(KT7Test::waitUntil([&] { return link.server.clientCount() == limits.maxClients; }, kWait));

    // Frames one part short: each one's own, or long ones of which the first
    // holds the shared bound and the others wait for it.
    qint64 buffered = 0;
    bool boundTaken = false;
    for (std::size_t i = 0; i < crowd.size(); ++i) {
        if (claimOf[int(i)] == "trickles") {
            crowd[i]->send(studioFrame(ScpiMessage, QByteArray(100, 't')).left(50));
            buffered += 50;
        } else if (claimOf[int(i)] == "long frame") {
            crowd[i]->send(studioFrame(ScpiMessage, QByteArray(payload, 'l')).left(2 * int(limits.smallFrameBytes)));
            buffered += boundTaken ? limits.smallFrameBytes : 2 * limits.smallFrameBytes;
            boundTaken = true;
        } else {
            continue;
        }
        QVERIFY2(KT7Test::waitUntil([&] { return link.server.bufferedFrameBytes() == buffered; }, kWait),
                 qPrintable(QStringLiteral("%1 of %2 bytes").arg(link.server.bufferedFrameBytes()).arg(buffered)));
    }
    // Replies the peer takes a little of now and then, past the quiet time.
    QTimer drips;
    std::vector<FramedClient*> dripping;
    bool readAll = false;
    for (std::size_t i = 0; i < crowd.size(); ++i) {
        if (claimOf[int(i)] != "drips")
            continue;
        dripping.push_back(crowd[i].get());
        crowd[i]->stopReading();
        const int asked = factory.record().calls("scpi");
        crowd[i]->send(studioFrame(ScpiMessage, "drip"));
        QVERIFY(KT7Test::waitUntil([&] { return factory.record().calls("scpi") > asked; }, kWait));
    }
    if (!dripping.empty()) {
        connect(&drips, &QTimer::timeout, this, [&dripping, &readAll] {
            for (FramedClient* peer : dripping)
                peer->socket().read(readAll ? peer->socket().bytesAvailable() : 4096);
        });
        drips.start(100);
        QElapsedTimer quiet;
        quiet.start();
        QVERIFY(KT7Test::waitUntil([&] { return quiet.elapsed() > kQuietMs; }, kWait));
    }
    // Bursts of whole frames, handled one a turn.
    QByteArray burst;
    for (int i = 0; i < 1000; ++i)
        burst += studioFrame(ScpiMessage, "SYS:VER?");
    for (std::size_t i = 0; i < crowd.size(); ++i) {
        if (claimOf[int(i)] != "in turn")
            continue;
        crowd[i]->send(burst);
        QVERIFY(crowd[i]->waitForAnswers(1, kWait));
    }

    std::vector<std::unique_ptr<FramedClient>> newcomer;
    for (int i = 0; i < newcomers; ++i) {
        newcomer.push_back(std::make_unique<FramedClient>(link.port, QHostAddress(QStringLiteral("127.0.0.4"))));
        if (i >= answered) {
            QVERIFY2(newcomer.back()->waitForClose(kWait), qPrintable(studioLog()));
            continue;
        }
        FramedClient& answers = *newcomer.back();
        QVERIFY(answers.waitUntil([&] { return answers.isConnected() || answers.closed(); }, kWait));
        answers.send(studioFrame(ScpiMessage, "new"));
        QVERIFY(answers.waitUntil([&] { return answers.closed() || !answers.answers().isEmpty(); }, kWait));
        QVERIFY2(!answers.answers().isEmpty(), qPrintable(studioLog()));
        QCOMPARE(answers.answers().first().payload, QByteArray("new"));
    }
    QCOMPARE(link.log.count(QtCriticalMsg, QStringLiteral("its place is given to a new connection")), answered);
    QCOMPARE(link.log.count(QtCriticalMsg, QStringLiteral("Studio connection closed: 127.0.0.2 holds")), answered);
    QCOMPARE(link.log.count(QtCriticalMsg, QStringLiteral("Studio connection refused")), newcomers - answered);
    // The one that went was reset behind what its peer had received:
    // taken at once, that shows which one it was.
    readAll = true;
    for (FramedClient* peer : dripping)
        peer->socket().setReadBufferSize(0);
    QVERIFY(KT7Test::waitUntil(
        [&] { return std::count_if(crowd.begin(), crowd.end(), [](auto& peer) { return peer->closed(); }) == answered; },
        kWait));
    for (std::size_t i = 0; i < crowd.size(); ++i) {
        if (crowd[i]->closed()) {
            QCOMPARE(crowdFrom[int(i)], QStringLiteral("127.0.0.2"));
            QVERIFY2(!firstTwo.contains(claimOf[int(i)]), qPrintable(claimOf[int(i)]));
        }
    }
    QCOMPARE(link.server.clientCount(), limits.maxClients);
}

void TestStudioLinkLimits::closingConnectionEnds_data()
{
    // Two addresses' connections fill a cap of four; each closes with the
    // largest reply unread, its peer taking nothing of it. Then a third
    // address comes.
    QTest::addColumn<QByteArray>("closing"); // after the request; none: the handler closes
    QTest::addColumn<int>("quietMs");
    QTest::addColumn<int>("lingerMs");
    QTest::addColumn<QString>("ended"); // why the closing ones end; empty: one gives its place
    const QByteArray damaged = damagedFrame();
    QTest::newRow("closed by its handler: it makes room at the cap")
        << QByteArray() << kWait * 10 << kWait * 10 << "";
    const QString tookNone = QStringLiteral("the peer took none of its replies");
    QTest::newRow("close request: ended once nothing moved for the quiet time")
        << studioFrame(CloseRequestMessage, "bye") << kQuietMs << kWait * 10 << tookNone;
    QTest::newRow("damaged frame: ended once nothing moved for the quiet time")
        << damaged << kQuietMs << kWait * 10 << tookNone;
}

void TestStudioLinkLimits::closingConnectionEnds()
{
    QFETCH(QByteArray, closing);
    QFETCH(int, quietMs);
    QFETCH(int, lingerMs);
    QFETCH(QString, ended);
    ScriptedHandlerFactory factory(longReplyOr(KT7Test::HandlerScripts::echo()));
    factory.install();
    ConnectionLimits limits;
    limits.maxClients = 4;
    limits.quietMs = quietMs;
    limits.closingLingerMs = lingerMs;
    limits.noticeBurst = 4 * limits.maxClients;
    LoggedLink link(limits);
    link.eachAddressAPeer();

    std::vector<std::unique_ptr<FramedClient>> peers;
    for (int i = 0; i < limits.maxClients; ++i) {
        const QHostAddress from(QStringLiteral("127.0.0.%1").arg(2 + i % 2));
        peers.push_back(std::make_unique<FramedClient>(link.port, from, 4096));
        FramedClient& peer = *peers.back();
        peer.stopReading();
        QVERIFY(peer.waitForConnected(kWait));
        if (closing.isEmpty()) {
            peer.send(studioFrame(JsonCommandMessage, "long close"));
            QVERIFY(KT7Test::waitUntil(
                [&] { return factory.record().events.count(QStringLiteral("return json")) == i + 1; }, kWait));
        } else {
            peer.send(studioFrame(ScpiMessage, "long") + closing);
            QVERIFY(KT7Test::waitUntil([&] { return factory.record().calls("scpi") == i + 1; }, kWait));
        }
    }
    const auto studioLog = [&link] {
        return link.log.messages(QtCriticalMsg).filter(QStringLiteral("Studio")).join(QLatin1Char('|'));
    };

    if (ended.isEmpty()) {
        QCOMPARE(link.server.clientCount(), limits.maxClients);
    } else {
        QVERIFY2(KT7Test::waitUntil([&] { return link.server.clientCount() == 0; }, kWait), qPrintable(studioLog()));
        QVERIFY2(link.log.count(QtCriticalMsg, QStringLiteral("Studio connection closed: ") + ended)
                     == limits.maxClients,
                 qPrintable(studioLog()));
    }
    FramedClient newcomer(link.port, QHostAddress(QStringLiteral("127.0.0.4")));
    QVERIFY(newcomer.waitForConnected(kWait));
    newcomer.send(studioFrame(ScpiMessage, "new"));
    QVERIFY2(newcomer.waitForAnswers(1, kWait), qPrintable(studioLog()));
    QCOMPARE(newcomer.answers().first().payload, QByteArray("new"));
    QCOMPARE(link.log.count(QtCriticalMsg, QStringLiteral("its place is given to a new connection")),
             ended.isEmpty() ? 1 : 0);
    QCOMPARE(link.server.clientCount(), ended.isEmpty() ? limits.maxClients : 1);
    if (!ended.isEmpty())
        return;

    // What the line counts as unsent is what the peer that gave its place
    // never gets; the others get their replies whole.
    const QStringList gave = link.log.messages(QtCriticalMsg).filter(QStringLiteral("its place is given"));
    const QRegularExpressionMatch unsent =
        QRegularExpression(QStringLiteral("it was closing, (\\d+) bytes unsent")).match(gave.first());
    QVERIFY2(unsent.hasMatch() && unsent.captured(1).toLongLong() > 0, qPrintable(gave.first()));
    // The others' replies go on; the one that was cut is the one that ends
    // without its reply.
    for (auto& peer : peers)
        peer->resumeReading();
    const auto cut = [&peers] {
        return std::find_if(peers.begin(), peers.end(),
                            [](auto& peer) { return peer->closed() && peer->answers().isEmpty(); });
    };
    const auto peersState = [&peers] {
        QStringList state;
        for (auto& peer : peers)
            state << QStringLiteral("%1 bytes, %2 answers%3")
                         .arg(peer->bytesReceived())
                         .arg(peer->answers().size())
                         .arg(peer->closed() ? QStringLiteral(", closed") : QString());
        return state.join(QLatin1String("; "));
    };
    QVERIFY2(KT7Test::waitUntil([&] { return cut() != peers.end(); }, kWait), qPrintable(peersState()));
    QCOMPARE((*cut())->bytesReceived(),
             qint64(MaxFramePayloadSize) + TcpMessageCreator::FrameOverhead - unsent.captured(1).toLongLong());
}

void TestStudioLinkLimits::closingReplyOutlastsWhatItsPeerSends_data()
{
    // A connection closes with the largest reply unsent, more than the
    // kernel's buffers hold; its peer takes it in a thread of its own and
    // sends at the close, halfway and near the end of the reply.
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("closedWith"); // the frame behind the reply; -1: none
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("endsSending"); // halfway, instead of sending more
    const QByteArray handlerCloses = studioFrame(JsonCommandMessage, "long close");
    const QByteArray asksLong = studioFrame(ScpiMessage, "long");
    const QByteArray damaged = damagedFrame();
    const QByteArray anything = studioFrame(IgnoredMessage, "") + studioFrame(CloseRequestMessage, "bye")
                                + handlerCloses + QByteArray(1024 * 1024, '\xff');
    const QByteArray pingAndClose = studioFrame(IgnoredMessage, "") + studioFrame(CloseRequestMessage, "bye");
    QTest::newRow("closed by its handler: a type-255 frame, a close request, a request and a megabyte that is no "
                  "frame")
        << handlerCloses << -1 << anything << false;
    QTest::newRow("closed by its handler: a type-255 frame, then its peer ends its sending side")
        << handlerCloses << -1 << studioFrame(IgnoredMessage, "") << true;
    QTest::newRow("answering a close request: a type-255 frame and a close request")
        << asksLong + studioFrame(CloseRequestMessage, "bye") << int(CloseAnswerMessage) << pingAndClose << false;
    QTest::newRow("after an error code: a type-255 frame and a close request")
        << asksLong + damaged << int(ErrorCodeMessage) << pingAndClose << false;
}

void TestStudioLinkLimits::closingReplyOutlastsWhatItsPeerSends()
{
    QFETCH(QByteArray, request);
    QFETCH(int, closedWith);
    QFETCH(QByteArray, sent);
    QFETCH(bool, endsSending);
    ScriptedHandlerFactory factory(longReplyOr(KT7Test::HandlerScripts::echo()));
    factory.install();
    // Neither the quiet time nor the linger ends it within the test.
    ConnectionLimits limits;
    limits.quietMs = kWait * 10;
    limits.closingLingerMs = kWait * 10;
    LoggedLink link(limits);
    const auto studioLog = [&link] {
        return link.log.messages(QtCriticalMsg).filter(QStringLiteral("Studio")).join(QLatin1Char('|'));
    };

    auto peer = std::make_unique<KT7Test::PacedPeer>(link.port, 64 * 1024);
    QVERIFY(peer->isConnected());
    peer->keepTaken();
    QVERIFY(peer->send(request));
    // Closed in the same turn as the request's reply.
    QVERIFY(KT7Test::waitUntil([&] { return factory.record().calls(closedWith < 0 ? "json" : "scpi") == 1; }, kWait));
    const QStringList handled = factory.record().events.filter(QStringLiteral("call "));
    const qint64 replyBytes = qint64(MaxFramePayloadSize) + TcpMessageCreator::FrameOverhead;
    const auto state = [&] {
        return QStringLiteral("%1 of %2 bytes taken%3: ")
                   .arg(peer->taken())
                   .arg(replyBytes)
                   .arg(peer->wasReset() ? QStringLiteral(", then reset") : QString())
               + studioLog();
    };
    for (const qint64 at : {qint64(0), replyBytes / 2, replyBytes - 256 * 1024}) {
        peer->holdAt(at);
        if (at == 0)
            peer->startTaking(64 * 1024 * 1024);
        QVERIFY2(KT7Test::waitUntil([&] { return peer->taken() == at || peer->ended(); }, kWait), qPrintable(state()));
        QVERIFY2(!peer->ended(), qPrintable(state()));
        if (endsSending && at > 0) {
            if (at == replyBytes / 2)
                QVERIFY(peer->endSending());
            continue;
        }
        QVERIFY2(sendServed(*peer, sent), qPrintable(state()));
    }
    peer->resume();
    QVERIFY2(KT7Test::waitUntil([&] { return peer->ended(); }, kWait), qPrintable(state()));
    QVERIFY2(!peer->wasReset(), qPrintable(state()));

    QByteArray taken = peer->takenBytes();
    const QList<KT7Test::StudioFrame> frames = KT7Test::takeStudioFrames(taken);
    QCOMPARE(frames.size(), closedWith < 0 ? 1 : 2);
    QVERIFY(frames.first().checksumOk);
    QCOMPARE(frames.first().payload.size(), MaxFramePayloadSize);
    if (closedWith >= 0)
        QCOMPARE(frames.last().type, closedWith);
    QCOMPARE(taken, QByteArray());
    // Nothing sent after the close was handled, and nothing was dropped.
    QCOMPARE(factory.record().events.filter(QStringLiteral("call ")), handled);
    QCOMPARE(link.log.count(QtCriticalMsg, QStringLiteral("Studio connection closed")), 0);
    // It ends once the peer ended its side too.
    if (!endsSending)
        peer.reset();
    QVERIFY2(KT7Test::waitUntil([&] { return link.server.clientCount() == 0; }, kWait), qPrintable(studioLog()));
}

void TestStudioLinkLimits::closingReplyTakenPastTheLinger_data()
{
    // A connection closes with the largest reply unsent, more than the
    // kernel's buffers hold; its peer takes it at a steady pace for many
    // times the linger, or stops once the linger has passed.
    QTest::addColumn<bool>("stops");
    QTest::newRow("taken steadily: whole, then closed as its peer keeps its end open") << false;
    QTest::newRow("its peer stops taking after the linger: reset after the quiet time") << true;
}

void TestStudioLinkLimits::closingReplyTakenPastTheLinger()
{
    QFETCH(bool, stops);
    ScriptedHandlerFactory factory(longReplyOr(KT7Test::HandlerScripts::echo()));
    factory.install();
    // Time passes only as the test moves the clock, half a quiet time once
    // the server's count showed the peer taking more: a steady pace however
    // late any thread runs.
    KT7Test::SimulatedClock clock(KT7Test::SimulatedClock::Held);
    ConnectionLimits limits = timeOuts(kWait * 10, kWait * 10);
    limits.clock = &clock;
    limits.quietMs = kQuietMs / 10;
    limits.closingLingerMs = 4 * limits.quietMs;
    LoggedLink link(limits);
    const auto studioLog = [&link] {
        return link.log.messages(QtCriticalMsg).filter(QStringLiteral("Studio")).join(QLatin1Char('|'));
    };

    constexpr int receiveBuffer = 64 * 1024;
    KT7Test::PacedPeer peer(link.port, receiveBuffer);
    QVERIFY(peer.isConnected());
    peer.keepTaken();
    QVERIFY(peer.send(studioFrame(JsonCommandMessage, "long close")));
    QVERIFY(KT7Test::waitUntil([&] { return factory.record().calls("json") == 1; }, kWait));
    const QPointer<QTcpSocket> serverEnd = link.serverEndOf(QHostAddress(QHostAddress::LocalHost), peer.localPort());
    QVERIFY(serverEnd);
    // Not yet taken by the peer's kernel, as the server counts it.
    const auto unsent = [&serverEnd] {
        return serverEnd ? serverEnd->bytesToWrite() + kernelQueue(*serverEnd, SIOCOUTQ) : -1;
    };
    const qint64 replyBytes = qint64(MaxFramePayloadSize) + TcpMessageCreator::FrameOverhead;
    qint64 closedFor = 0;
    const auto state = [&] {
        return QStringLiteral("%1 of %2 bytes taken, %3 ms after the close%4: ")
                   .arg(peer.taken())
                   .arg(replyBytes)
                   .arg(closedFor)
                   .arg(peer.wasReset() ? QStringLiteral(", then reset") : QString())
               + studioLog();
    };

    // More than the peer's kernel holds for it unread each time, so that
    // the server's count moves.
    const qint64 step = 4 * receiveBuffer;
    const qint64 stopsAt = 12 * step;
    peer.holdAt(0);
    peer.startTaking(64 * 1024 * 1024);
    for (qint64 next = step; peer.taken() < (stops ? stopsAt : replyBytes); next = qMin(replyBytes, next + step)) {
        const qint64 before = unsent();
        peer.holdAt(next);
        QVERIFY2(KT7Test::waitUntil([&] { return peer.taken() == next || peer.ended(); }, kWait), qPrintable(state()));
        QVERIFY2(!peer.ended(), qPrintable(state()));
        // Or all of it is in the peer's kernel (the end of sending may count
        // as one byte until taken).
        QVERIFY2(KT7Test::waitUntil([&] { return unsent() < before || unsent() <= 1; }, kWait),
                 qPrintable(state()));
        clock.advance(limits.quietMs / 2);
        closedFor += limits.quietMs / 2;
    }
    QVERIFY(closedFor > limits.closingLingerMs);

    if (stops) {
        // Its kernel fills up, then nothing moves.
        const qint64 stoppedAt = closedFor;
        QVERIFY2(KT7Test::waitUntil(
                     [&] {
                         clock.advance(limits.quietMs / 4);
                         closedFor += limits.quietMs / 4;
                         return link.server.clientCount() == 0;
                     },
                     kWait),
                 qPrintable(state()));
        QVERIFY2(closedFor - stoppedAt >= limits.quietMs / 2, qPrintable(state()));
        QCOMPARE(link.log.count(QtCriticalMsg, QStringLiteral("Studio connection closed: the peer took none of its "
                                                              "replies")),
                 1);
        QCOMPARE(link.log.count(QtCriticalMsg, QStringLiteral("Studio connection closed")), 1);
        QCOMPARE(peer.taken(), stopsAt);
        peer.resume();
        QVERIFY2(KT7Test::waitUntil([&] { return peer.ended(); }, kWait), qPrintable(state()));
        QVERIFY2(peer.wasReset(), qPrintable(state()));
        return;
    }
    peer.resume();
    QVERIFY2(KT7Test::waitUntil([&] { return peer.ended(); }, kWait), qPrintable(state()));
    QVERIFY2(!peer.wasReset(), qPrintable(state()));
    QByteArray taken = peer.takenBytes();
    const QList<KT7Test::StudioFrame> frames = KT7Test::takeStudioFrames(taken);
    QCOMPARE(frames.size(), 1);
    QVERIFY(frames.first().checksumOk);
    QCOMPARE(frames.first().payload.size(), MaxFramePayloadSize);
    QCOMPARE(taken, QByteArray());
    // All taken, its end kept open: closed, not reset.
    QVERIFY2(KT7Test::waitUntil(
                 [&] {
                     clock.advance(limits.quietMs / 4);
                     return link.server.clientCount() == 0;
                 },
                 kWait),
             qPrintable(state()));
    QCOMPARE(link.log.count(QtCriticalMsg, QStringLiteral("Studio connection closed")), 0);
}

void TestStudioLinkLimits::peerOfAnAddress_data()
{
    // The instrument's own links unless the row says otherwise: an IPv4
    // subnet and a unique-local IPv6 /64.
    const QStringList instrument{"192.0.2.2/24", "fd00::2/64"};
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QStringList>("onLink");
    QTest::addColumn<bool>("samePeer");
    QTest::newRow("loopback addresses") << "127.0.0.1" << "127.45.6.7" << instrument << true;
    QTest::newRow("loopback over IPv4 and IPv6") << "127.0.0.1" << "::1" << instrument << true;
    QTest::newRow("IPv4-mapped loopback") << "::ffff:127.0.0.2" << "::1" << instrument << true;
    QTest::newRow("IPv4-mapped") << "::ffff:192.0.2.7" << "192.0.2.7" << instrument << true;
    QTest::newRow("two IPv4 hosts") << "192.0.2.7" << "192.0.2.8" << instrument << false;
    QTest::newRow("IPv4 beside loopback") << "192.0.2.7" << "127.0.0.1" << instrument << false;
    QTest::newRow("one routed IPv6 /64")
        << "2001:db8:1:2::1" << "2001:db8:1:2:aaaa:bbbb:cccc:dddd" << instrument << true;
    QTest::newRow("one routed /64 beside the own one") << "fd00:0:0:1::3" << "fd00:0:0:1::4" << instrument << true;
    QTest::newRow("neighbouring routed IPv6 /64s") << "2001:db8:1:2::1" << "2001:db8:1:3::1" << instrument << false;
    QTest::newRow("IPv6 beside loopback") << "2001:db8::1" << "::1" << instrument << false;
    QTest::newRow("two neighbours in the own /64") << "fd00::3" << "fd00::4" << instrument << false;
    QTest::newRow("two neighbours on the second of two links")
        << "2001:db8:5:6::7" << "2001:db8:5:6::8" << (QStringList(instrument) << "2001:db8:5:6::1/64") << false;
    QTest::newRow("two neighbours in an own prefix wider than a /64")
        << "2001:db8:1:7::3" << "2001:db8:1:7::4" << QStringList{"2001:db8:1::2/48"} << false;
    QTest::newRow("two neighbours in an own /112") << "2001:db8:1:2::3" << "2001:db8:1:2::4"
                                                    << QStringList{"2001:db8:1:2::1/112"} << false;
    QTest::newRow("one routed /64 around an own /112") << "2001:db8:1:2::1:3" << "2001:db8:1:2::2:3"
                                                        << QStringList{"2001:db8:1:2::1/112"} << true;
    QTest::newRow("two link-local neighbours") << "fe80::3%2" << "fe80::4%2" << instrument << false;
    QTest::newRow("one link-local address on two links") << "fe80::3%2" << "fe80::3%3" << instrument << false;
}

void TestStudioLinkLimits::peerOfAnAddress()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QStringList, onLink);
    QFETCH(bool, samePeer);
    QList<ClientHandler::Prefix> prefixes;
    for (const QString& prefix : onLink)
        prefixes << QHostAddress::parseSubnet(prefix);
    const QString firstPeer = ClientHandler::peerOf(QHostAddress(first), prefixes);
    const QString secondPeer = ClientHandler::peerOf(QHostAddress(second), prefixes);
    QVERIFY(!firstPeer.isEmpty());
    QVERIFY2((firstPeer == secondPeer) == samePeer, qPrintable(firstPeer + QLatin1Char(' ') + secondPeer));
}

void TestStudioLinkLimits::neighboursOnThisMachinesLinks()
{
    // Two other hosts in each IPv6 prefix of this machine's own links are
    // two peers.
    const QList<ClientHandler::Prefix> onLink = ClientHandler::onLinkPrefixes();
    int looked = 0;
    for (const ClientHandler::Prefix& prefix : onLink) {
        if (prefix.first.isLoopback() || prefix.first.isLinkLocal() || prefix.second > 126)
            continue;
        Q_IPV6ADDR first = prefix.first.toIPv6Address();
        Q_IPV6ADDR second = first;
        first.c[15] = quint8((first.c[15] & ~3) | 1);
        second.c[15] = quint8((second.c[15] & ~3) | 2);
        const QString firstPeer = ClientHandler::peerOf(QHostAddress(first), onLink);
        const QString secondPeer = ClientHandler::peerOf(QHostAddress(second), onLink);
        QVERIFY2(firstPeer != secondPeer, qPrintable(firstPeer));
        ++looked;
    }
    if (looked == 0)
        QSKIP("This machine has no IPv6 prefix of its own beside loopback and link-local ones.");
}

void TestStudioLinkLimits::routesOntoALink_data()
{
    // The kernel's IPv6 routes as it lists them, on a link of this machine
    // that is up: an address given alone (a /128) beside its link's prefix
    // announced as on-link, as a router advertisement does.
    QTest::addColumn<QStringList>("routes"); // prefix, next hop or "", flags in hex; or "gone" and a prefix
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("samePeer");
    const QString own = QStringLiteral("2001:db8:77::1/128,,80200001");
    QTest::newRow("an on-link /64 beside the own /128: two neighbours")
        << QStringList{own, "2001:db8:77::/64,,00000001"} << "2001:db8:77::3" << "2001:db8:77::4" << false;
    QTest::newRow("an on-link /48: two neighbours in one /64 of it")
        << QStringList{"2001:db8:7c::/48,,00000001"} << "2001:db8:7c:5::3" << "2001:db8:7c:5::4" << false;
    QTest::newRow("the own /128 alone: one routed /64")
        << QStringList{own} << "2001:db8:77::3" << "2001:db8:77::4" << true;
    QTest::newRow("a prefix through a gateway: one routed /64")
        << QStringList{own, "2001:db8:78::/64,fe80::1,00000003"} << "2001:db8:78::3" << "2001:db8:78::4" << true;
    QTest::newRow("a prefix on a link that is gone: one routed /64")
        << QStringList{"gone", "2001:db8:79::/64,,00000001"} << "2001:db8:79::3" << "2001:db8:79::4" << true;
    QTest::newRow("a rejecting route: one routed /64")
        << QStringList{"2001:db8:7a::/64,,00000201"} << "2001:db8:7a::3" << "2001:db8:7a::4" << true;
    QTest::newRow("a default route without a gateway: one routed /64")
        << QStringList{"::/0,,00000001"} << "2001:db8:7b::3" << "2001:db8:7b::4" << true;
}

void TestStudioLinkLimits::routesOntoALink()
{
    QFETCH(QStringList, routes);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, samePeer);
    QString link;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (interface.flags().testFlag(QNetworkInterface::IsUp)) {
            link = interface.name();
            break;
        }
    }
    if (link.isEmpty())
        QSKIP("This machine has no link that is up.");
    const auto hex = [](const QHostAddress& address) {
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        return QByteArray(reinterpret_cast<const char*>(bytes.c), 16).toHex();
    };
    QByteArray table;
    QString device = link;
    for (const QString& route : routes) {
        if (route == "gone") {
            device = QStringLiteral("kt7gone0");
            continue;
        }
        const QStringList fields = route.split(QLatin1Char(','));
        const QPair<QHostAddress, int> prefix = QHostAddress::parseSubnet(fields[0]);
        const QHostAddress nextHop = fields[1].isEmpty() ? QHostAddress(QHostAddress::AnyIPv6) : QHostAddress(fields[1]);
        table += hex(prefix.first) + ' ' + QByteArray::number(prefix.second, 16).rightJustified(2, '0') + ' '
                 + QByteArray(32, '0') + " 00 " + hex(nextHop) + " 00000100 00000001 00000000 "
                 + fields[2].toLatin1() + ' ' + device.toLatin1().rightJustified(8) + '\n';
    }
    KT7Test::TestSysroot sysroot;
    QVERIFY(sysroot.writeFile(QStringLiteral("/proc/net/ipv6_route"), table));
    const QList<ClientHandler::Prefix> onLink = ClientHandler::onLinkPrefixes();
    const QString firstPeer = ClientHandler::peerOf(QHostAddress(first), onLink);
    const QString secondPeer = ClientHandler::peerOf(QHostAddress(second), onLink);
    QVERIFY2((firstPeer == secondPeer) == samePeer,
             qPrintable(firstPeer + QLatin1Char(' ') + secondPeer + QLatin1String("\n") + QString::fromLatin1(table)));
}

void TestStudioLinkLimits::loopbackIsOnePeer()
{
    // Connections of this machine, over IPv4 from several addresses and
    // over IPv6, hold one share of the places between them.
    ScriptedHandlerFactory factory;
    factory.install();
    LoggedLink link{ConnectionLimits()};
    const ConnectionLimits limits;
    const QList<QHostAddress> from{QHostAddress(QStringLiteral("127.0.0.2")), QHostAddress::LocalHostIPv6,
                                   QHostAddress(QStringLiteral("127.0.0.3"))};
    std::vector<std::unique_ptr<FramedClient>> peers;
    for (int i = 0; i < limits.placesPerPeer(); ++i) {
        peers.push_back(std::make_unique<FramedClient>(link.port, from[i % from.size()]));
        QVERIFY2(peers.back()->waitForConnected(kWait), qPrintable(from[i % from.size()].toString()));
    }
    QVERIFY(KT7Test::waitUntil([&] { return link.server.clientCount() == limits.placesPerPeer(); }, kWait));
    FramedClient past(link.port);
    QVERIFY(past.waitForClose(kWait));
    QCOMPARE(link.log.count(QtCriticalMsg, QStringLiteral("Studio connection refused: loopback holds 12 places")), 1);
    QCOMPARE(link.server.clientCount(), limits.placesPerPeer());
}

void TestStudioLinkLimits::connectionWithoutAPeerAddress_data()
{
    // Other addresses' connections hold places. Some connections are reset
    // before the server looks at them; then the studio connects.
    QTest::addColumn<QList<int>>("crowd"); // connections of 127.0.0.2, 127.0.0.3, ...
    QTest::addColumn<int>("givesOne"); // crowd connections the studio's one takes the place of
    QTest::newRow("below the cap") << QList<int>{1} << 0;
    QTest::newRow("at the cap, two addresses below the share") << QList<int>{8, 8} << 1;
}

void TestStudioLinkLimits::connectionWithoutAPeerAddress()
{
    QFETCH(QList<int>, crowd);
    QFETCH(int, givesOne);
    ScriptedHandlerFactory factory;
    factory.install();
    ConnectionLimits limits;
    limits.noticeBurst = 4 * limits.maxClients;
    LoggedLink link(limits);
    link.eachAddressAPeer();
    QSignalSpy counts(&link.server, &TcpServer::remoteControlChanged);

    std::vector<std::unique_ptr<FramedClient>> others;
    for (int address = 0; address < crowd.size(); ++address) {
        for (int i = 0; i < crowd[address]; ++i) {
            others.push_back(
                std::make_unique<FramedClient>(link.port, QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + address))));
            QVERIFY(others.back()->waitForConnected(kWait));
        }
    }
    const int held = int(others.size());
    QVERIFY(KT7Test::waitUntil([&] { return link.server.clientCount() == held; }, kWait));
    QVERIFY(KT7Test::waitUntil([&] { return counts.count() == held; }, kWait));

    constexpr int resets = 3;
    for (int i = 0; i < resets; ++i)
        QVERIFY(resetBeforeAccept(link.port));
    // Accepted after the reset ones: once it is answered, they were looked at.
    FramedClient studio(link.port);
    QVERIFY(studio.waitForConnected(kWait));
    studio.send(studioFrame(ScpiMessage, "studio"));
    QVERIFY(studio.waitForAnswers(1, kWait));

    const QString log = link.log.messages(QtCriticalMsg).filter(QStringLiteral("Studio")).join(QLatin1Char('|'));
    QVERIFY2(link.log.count(QtCriticalMsg, QStringLiteral("its place is given to a new connection")) == givesOne,
             qPrintable(log));
    QCOMPARE(link.log.count(QtCriticalMsg, QStringLiteral("Studio connection refused: no peer address")), resets);
    QVERIFY(KT7Test::waitUntil(
        [&] { return std::count_if(others.begin(), others.end(), [](auto& other) { return other->closed(); }) == givesOne; },
        kWait));
    QCOMPARE(link.server.clientCount(), held + 1 - givesOne);
    // Only the studio's connection changed the count, if it did.
    QCOMPARE(counts.count(), held + 1 - givesOne);
    studio.send(studioFrame(ScpiMessage, "still here"));
    QVERIFY(studio.waitForAnswers(2, kWait));
}

void TestStudioLinkLimits::unfinishedFramesShareOneBound()
{
    // Each peer holds a long frame one byte short; a small bound shows what
    // the real one (one largest frame) does with frames of MiB.
    ScriptedHandlerFactory factory;
    factory.install();
    LinkFixture link;
    ConnectionLimits limits;
    limits.smallFrameBytes = 1024;
    limits.stalledFrameTimeoutMs = kWait * 10;
    constexpr int payload = 16 * 1024;
    limits.sharedFrameBytes = payload + TcpMessageCreator::FrameOverhead;
    const quint16 port = startWith(link, limits);

    constexpr int holders = 8;
    std::vector<std::unique_ptr<FramedClient>> peers;
    QList<QByteArray> frames;
    for (int i = 0; i < holders; ++i) {
        peers.push_back(std::make_unique<FramedClient>(port));
        QVERIFY(peers.back()->waitForConnected(kWait));
        frames << studioFrame(ScpiMessage, QByteArray(payload, char('a' + i)));
        peers.back()->send(frames.last().chopped(1));
    }
    // One frame is read as far as it came, of each other frame no more than
    // a connection buffers on its own.
    const qint64 bound = limits.sharedFrameBytes + holders * limits.smallFrameBytes;
    const qint64 expected = frames.first().size() - 1 + (holders - 1) * limits.smallFrameBytes;
    QVERIFY(KT7Test::waitUntil([&] { return link.server.bufferedFrameBytes() >= expected; }, kWait));
    FramedClient studio(port);
    QVERIFY(studio.waitForConnected(kWait));
    studio.send(studioFrame(ScpiMessage, "*IDN?"));
    QVERIFY(studio.waitForAnswers(1, kWait));
    QVERIFY2(link.server.bufferedFrameBytes() <= bound,
             qPrintable(QStringLiteral("%1 bytes buffered, bound %2").arg(link.server.bufferedFrameBytes()).arg(bound)));

    // Each waiting frame is read in its turn once its last byte comes.
    for (int i = 0; i < holders; ++i)
        peers[i]->send(frames[i].right(1));
    for (int i = 0; i < holders; ++i) {
        QVERIFY(peers[i]->waitForAnswers(1, kWait));
        QCOMPARE(peers[i]->answers().first().payload, QByteArray(payload, char('a' + i)));
    }
    QCOMPARE(link.server.bufferedFrameBytes(), qint64(0));
}

void TestStudioLinkLimits::boundGoesInTurn_data()
{
    // Connections relay long frames back to back, each slowly, so that the
    // others' next frames always wait for the bound when it comes free. A
    // newcomer's shorter frame (from 127.0.0.1) begins to wait while the
    // first relayed frame is under way and the others wait.
    QTest::addColumn<QStringList>("relaysFrom"); // an address per relaying connection
    QTest::addColumn<int>("before"); // relayed frames handled before it, at most
    QTest::newRow("one address: in the order the frames began to wait") << QStringList{"127.0.0.1", "127.0.0.1"}
                                                                         << 2;
    QTest::newRow("relays of another address: never twice in a row to it")
        << QStringList{"127.0.0.2", "127.0.0.2"} << 1;
    QStringList twoAddresses;
    for (int i = 0; i < 7; ++i)
        twoAddresses << QStringLiteral("127.0.0.2") << QStringLiteral("127.0.0.3");
    QTest::newRow("7 + 7 relays of two addresses: round the addresses") << twoAddresses << 2;
}

void TestStudioLinkLimits::boundGoesInTurn()
{
    QFETCH(QStringList, relaysFrom);
    QFETCH(int, before);
    ScriptedHandlerFactory factory;
    factory.install();
    ConnectionLimits limits;
    limits.smallFrameBytes = 1024;
    limits.stalledFrameTimeoutMs = kWait * 10;
    constexpr int payload = 16 * 1024;
    limits.sharedFrameBytes = payload + TcpMessageCreator::FrameOverhead;
    LoggedLink link(limits);
    link.eachAddressAPeer();
    constexpr int relayed = 4;
    std::vector<std::unique_ptr<FramedClient>> relaying;
    QList<QByteArray> relays;
    for (int relay = 0; relay < relaysFrom.size(); ++relay) {
        relays << QByteArray();
        for (int i = 0; i < relayed; ++i)
            relays[relay] += studioFrame(ScpiMessage, "relay" + QByteArray::number(relay * 10 + i)
                                                          .leftJustified(payload - 5, '.'));
        relaying.push_back(std::make_unique<FramedClient>(link.port, QHostAddress(relaysFrom[relay])));
        QVERIFY(relaying.back()->waitForConnected(kWait));
    }
    FramedClient newcomer(link.port);
    QVERIFY(newcomer.waitForConnected(kWait));
    // The first relayed frame lacks its last byte; the others wait.
    const int held = payload + TcpMessageCreator::FrameOverhead - 1;
    relaying[0]->send(relays[0].left(held));
    QVERIFY(KT7Test::waitUntil([&] { return link.server.bufferedFrameBytes() == held; }, kWait));
    for (int relay = 1; relay < relaysFrom.size(); ++relay) {
        relaying[relay]->send(relays[relay].left(2 * limits.smallFrameBytes));
        QVERIFY(KT7Test::waitUntil(
            [&] { return link.server.bufferedFrameBytes() == held + relay * limits.smallFrameBytes; }, kWait));
    }
    newcomer.send(studioFrame(ScpiMessage, QByteArray("new").leftJustified(4 * 1024, '.')));
    QVERIFY(KT7Test::waitUntil(
        [&] { return link.server.bufferedFrameBytes() == held + relaysFrom.size() * limits.smallFrameBytes; },
        kWait));
    relaying[0]->startDribble(relays[0].mid(held), 5, 1024);
    for (int relay = 1; relay < relaysFrom.size(); ++relay)
        relaying[relay]->startDribble(relays[relay].mid(2 * limits.smallFrameBytes), 5, 1024);

    QVERIFY(newcomer.waitForAnswers(1, kWait));
    for (auto& relay : relaying)
        QVERIFY(relay->waitForAnswers(relayed, kWait));
    const QStringList calls = factory.record().events.filter(QStringLiteral("call scpi "));
    int relayedBefore = 0;
    while (relayedBefore < calls.size() && !calls[relayedBefore].startsWith(QStringLiteral("call scpi new")))
        ++relayedBefore;
    QVERIFY2(relayedBefore <= before, qPrintable(QStringLiteral("%1 relayed frames first").arg(relayedBefore)));
}

void TestStudioLinkLimits::frameWaitingForTheBoundIsNotIdle()
{
    // One connection holds the bound past the idle time-out with a frame
    // that is not yet whole; another's frame waits for it all that time.
    ScriptedHandlerFactory factory;
    factory.install();
    ConnectionLimits limits = timeOuts(kQuietMs, kWait * 10);
    limits.smallFrameBytes = 1024;
    constexpr int payload = 16 * 1024;
    limits.sharedFrameBytes = payload + TcpMessageCreator::FrameOverhead;
    LoggedLink link(limits);
    FramedClient holding(link.port);
    FramedClient waiting(link.port);
    QVERIFY(holding.waitForConnected(kWait));
    QVERIFY(waiting.waitForConnected(kWait));
    const QByteArray held = studioFrame(ScpiMessage, QByteArray(payload, 'h'));
    holding.send(held.chopped(1));
    QVERIFY(KT7Test::waitUntil([&] { return link.server.bufferedFrameBytes() == held.size() - 1; }, kWait));
    const QByteArray frame = studioFrame(ScpiMessage, QByteArray(payload, 'w'));
    waiting.send(frame);
    QVERIFY(KT7Test::waitUntil(
        [&] { return link.server.bufferedFrameBytes() == held.size() - 1 + limits.smallFrameBytes; }, kWait));
    QElapsedTimer idle;
    idle.start();
    QVERIFY(KT7Test::waitUntil([&] { return idle.elapsed() > 2 * limits.idleTimeoutMs; }, kWait));

    holding.send(held.right(1));
    QVERIFY(waiting.waitForAnswers(1, kWait));
    QCOMPARE(waiting.answers().first().payload, QByteArray(payload, 'w'));
}

void TestStudioLinkLimits::boundHeldBehindUnreadReplies_data()
{
    // A connection holds the bound with a long frame when its handler's late
    // answers pile up unread; the rest of its frame, if it comes, is not
    // read behind them. Another peer's long frame waits for the bound.
    QTest::addColumn<QString>("holder");
    QTest::addColumn<bool>("restSent"); // the rest of the held frame, after the answers
    QTest::newRow("its peer takes none of its replies: it ends, the bound goes on") << "reads nothing" << true;
    QTest::newRow("its peer takes none of its replies, nor sends the rest: it ends") << "reads nothing" << false;
    QTest::newRow("its peer takes its replies slowly: it keeps the bound") << "reads slowly" << true;
}

void TestStudioLinkLimits::boundHeldBehindUnreadReplies()
{
    QFETCH(QString, holder);
    QFETCH(bool, restSent);
    // "later" is answered when the test says so.
    QPointer<ICommandHandler> answersLater;
    ScriptedHandlerFactory factory(
        [&answersLater](ICommandHandler& handler, MessageType kind, const QByteArray& command) {
            if (command == "later")
                answersLater = &handler;
            else
                KT7Test::HandlerScripts::echo()(handler, kind, command);
        });
    factory.install();
    // Neither time-out ends a connection within the test. The quiet time
    // passes only as the test moves the clock: a peer is judged by what it
    // took, not by how soon its thread or this one was run.
    KT7Test::SimulatedClock clock(KT7Test::SimulatedClock::Held);
    ConnectionLimits limits = timeOuts(kWait * 10, kWait * 10);
    limits.clock = &clock;
    // On that clock any length does; the server looks at it this often.
    limits.quietMs = kQuietMs / 10;
    limits.smallFrameBytes = 1024;
    constexpr int payload = 16 * 1024;
    limits.sharedFrameBytes = payload + TcpMessageCreator::FrameOverhead;
    LoggedLink link(limits);
    const auto studioLog = [&link] {
        return link.log.messages(QtCriticalMsg).filter(QStringLiteral("Studio")).join(QLatin1Char('|'));
    };

    constexpr int receiveBuffer = 64 * 1024;
    KT7Test::PacedPeer holding(link.port, receiveBuffer);
    FramedClient waiting(link.port);
    QVERIFY(holding.isConnected());
    QVERIFY(waiting.waitForConnected(kWait));
    QVERIFY(holding.send(studioFrame(ScpiMessage, "later")));
    QVERIFY(KT7Test::waitUntil([&] { return !answersLater.isNull(); }, kWait));
    const QByteArray held = studioFrame(ScpiMessage, QByteArray(payload, 'h'));
    const int atFirst = 2 * int(limits.smallFrameBytes);
    QVERIFY(holding.send(held.left(atFirst)));
    QVERIFY(KT7Test::waitUntil([&] { return link.server.bufferedFrameBytes() == atFirst; }, kWait));
    // Half a quiet time at a time, each once the peer took more than its
    // kernel holds for it unread (so that the server's count moved): the
    // answers take a slow peer tens of quiet times. Early on, with the bound
    // still held, it stops for several quiet times of real time, as a
    // reader the scheduler leaves behind.
    const qint64 step = 4 * receiveBuffer;
    const qint64 stopsAt = 8 * step;
    if (holder == "reads slowly") {
        holding.holdAt(stopsAt);
        holding.startTaking(12 * 1024 * 1024);
    }
    // More than the kernel's buffers on both ends and the unsent bound take.
    const QByteArray longReply(MaxFramePayloadSize, 'r');
    for (int i = 0; i < 3; ++i)
        KT7Test::HandlerScripts::reply(ScpiMessage, longReply)(*answersLater, ScpiMessage, "later");
    if (restSent)
        QVERIFY(holding.send(held.mid(atFirst)));
    const QByteArray frame = studioFrame(ScpiMessage, QByteArray(payload, 'w'));
    waiting.send(frame);

    if (holder == "reads slowly") {
        const qint64 all = 3 * (longReply.size() + TcpMessageCreator::FrameOverhead) + held.size();
        bool stopped = false;
        for (qint64 seen = 0; seen < all;) {
            const qint64 next = qMin(all, seen + step);
            const auto atStop = [&] { return !stopped && holding.taken() == stopsAt; };
            KT7Test::waitUntil(
                [&] { return holding.taken() >= next || atStop() || link.server.clientCount() < 2; }, kWait);
            if (atStop()) {
                stopped = true;
                QElapsedTimer real;
                real.start();
                QVERIFY(KT7Test::waitUntil([&] { return real.elapsed() > 5 * limits.quietMs; }, kWait));
                // Still the holder of the bound.
                QVERIFY2(link.log.count(QtCriticalMsg, QStringLiteral("Studio connection closed")) == 0,
                         qPrintable(studioLog()));
                QCOMPARE(link.server.clientCount(), 2);
                QVERIFY(waiting.answers().isEmpty());
                QCOMPARE(holding.taken(), stopsAt);
                holding.resume();
                continue;
            }
            QVERIFY2(holding.taken() >= next,
                     qPrintable(QStringLiteral("%1 bytes taken: ").arg(holding.taken()) + studioLog()));
            seen = holding.taken();
            clock.advance(limits.quietMs / 2);
        }
        // Its frame went first; then its echo, behind the answers, reached the peer.
        QVERIFY2(waiting.waitForAnswers(1, kWait), qPrintable(studioLog()));
        QCOMPARE(waiting.answers().first().payload, QByteArray(payload, 'w'));
        QCOMPARE(holding.taken(), all);
        QCOMPARE(factory.record().calls("scpi"), 3);
        QCOMPARE(link.server.clientCount(), 2);
        QCOMPARE(link.log.count(QtCriticalMsg, QStringLiteral("Studio connection closed")), 0);
        return;
    }
    // Its peer takes nothing while the clock runs on; it may not see the close.
    QVERIFY(KT7Test::waitUntil(
        [&] {
            clock.advance(limits.quietMs / 2);
            return link.server.clientCount() == 1;
        },
        kWait));
    QCOMPARE(link.log.count(QtCriticalMsg, QStringLiteral("Studio connection closed: the peer took none of its "
                                                          "replies")),
             1);
    QCOMPARE(link.log.count(QtCriticalMsg, QStringLiteral("Studio connection closed")), 1);
    QVERIFY2(waiting.waitForAnswers(1, kWait), qPrintable(studioLog()));
    QCOMPARE(waiting.answers().first().payload, QByteArray(payload, 'w'));
    // The held frame went with its connection, unhandled.
    QCOMPARE(factory.record().calls("scpi"), 2);
    QVERIFY(KT7Test::waitUntil([&] { return link.server.bufferedFrameBytes() == 0; }, kWait));
    waiting.send(studioFrame(ScpiMessage, "still here"));
    QVERIFY(waiting.waitForAnswers(2, kWait));
}

void TestStudioLinkLimits::unfinishedFrameHasADeadline_data()
{
    // A frame of 16 KiB has 1.5 s from its first byte plus 1 s at the
    // lowest rate; a dripped byte every 50 ms is never a pause that long.
    QTest::addColumn<int>("payload");
    QTest::addColumn<int>("atOnce"); // bytes sent at once before the rest
    QTest::addColumn<int>("pauseMs"); // between the rest's bytes; else in 8 parts
    QTest::addColumn<bool>("taken");
    QTest::newRow("a long frame dripped gives up the shared bound") << 16 * 1024 << 2048 << 50 << false;
    QTest::newRow("a header dripped") << 16 * 1024 << 0 << 50 << false;
    QTest::newRow("a short frame dripped") << 100 << 10 << 50 << false;
    QTest::newRow("a long frame above the lowest rate is taken") << 16 * 1024 << 2048 << 0 << true;
}

void TestStudioLinkLimits::unfinishedFrameHasADeadline()
{
    QFETCH(int, payload);
    QFETCH(int, atOnce);
    QFETCH(int, pauseMs);
    QFETCH(bool, taken);
    ScriptedHandlerFactory factory;
    factory.install();
    ConnectionLimits limits;
    limits.smallFrameBytes = 1024;
    limits.sharedFrameBytes = 16 * 1024 + TcpMessageCreator::FrameOverhead;
    limits.stalledFrameTimeoutMs = 1500;
    limits.minFrameBytesPerSecond = 16 * 1024;
    LoggedLink link(limits);

    FramedClient sender(link.port);
    QVERIFY(sender.waitForConnected(kWait));
    const QByteArray frame = studioFrame(ScpiMessage, QByteArray(payload, 's'));
    sender.send(frame.left(atOnce));
    QVERIFY(KT7Test::waitUntil([&] { return link.server.bufferedFrameBytes() == atOnce; }, kWait));
    // Another peer's long frame waits for the bound the first one holds.
    FramedClient other(link.port);
    QVERIFY(other.waitForConnected(kWait));
    other.send(studioFrame(ScpiMessage, QByteArray(16 * 1024, 'o')));

    if (taken) {
        const int part = (frame.size() - atOnce + 7) / 8;
        QList<int> cuts;
        for (int cut = atOnce + part; cut < frame.size(); cut += part)
            cuts << cut - atOnce;
        sender.sendSplit(frame.mid(atOnce), cuts, 20);
        QVERIFY(sender.waitForAnswers(1, kWait));
        QCOMPARE(sender.answers().first().payload, QByteArray(payload, 's'));
        QVERIFY(other.waitForAnswers(1, kWait));
        QVERIFY(!sender.closed());
        QCOMPARE(link.log.count(QtCriticalMsg, QStringLiteral("unfinished frame stalled")), 0);
        return;
    }
    sender.startDribble(frame.mid(atOnce), pauseMs);
    QVERIFY(sender.waitForClose(kWait));
    QVERIFY(sender.dribbling());
    QVERIFY(sender.answers().isEmpty());
    QCOMPARE(link.log.count(QtCriticalMsg, QStringLiteral("Studio connection closed: unfinished frame stalled")), 1);
    QVERIFY(other.waitForAnswers(1, kWait));
    QCOMPARE(other.answers().first().payload, QByteArray(16 * 1024, 'o'));
    QCOMPARE(link.server.bufferedFrameBytes(), qint64(0));
}

void TestStudioLinkLimits::outOfDescriptorsPausesAccepting_data()
{
    // Qt keeps a listener's first accept error and takes later ones for
    // that; after an accepted connection that is a temporary one.
    QTest::addColumn<bool>("acceptedBefore");
    QTest::newRow("before the first accept") << false;
    QTest::newRow("after an accepted connection") << true;
}

void TestStudioLinkLimits::outOfDescriptorsPausesAccepting()
{
    QFETCH(bool, acceptedBefore);
    ScriptedHandlerFactory factory;
    factory.install();
    ConnectionLimits limits;
    limits.acceptPauseMs = 200;
    LoggedLink link(limits);
    std::unique_ptr<FramedClient> earlier;
    if (acceptedBefore) {
        earlier = std::make_unique<FramedClient>(link.port);
        QVERIFY(earlier->waitForConnected(kWait));
        earlier->send(studioFrame(ScpiMessage, "earlier"));
        QVERIFY(earlier->waitForAnswers(1, kWait));
    }
    QElapsedTimer full;
    full.start();
    // The kernel takes the connection in before the server sees it; then
    // the instrument has no descriptor left for it. Little of our own code
    // runs until they are given back: the sanitizers' checks of it may need
    // a descriptor themselves.
    FramedClient studio(link.port);
    // Ends the wait should nothing else happen.
    QTimer wake;
    wake.start(kWait);
    QElapsedTimer waited;
    waited.start();
    DescriptorsTaken taken;

    // The server tries again after each pause, not at once.
    constexpr int tries = 3;
    const auto pauses = [&link] {
        return link.log.count(QtCriticalMsg, QStringLiteral("Studio link: accepting paused"))
               + link.log.count(QtDebugMsg, QStringLiteral("Studio link: accepting paused"));
    };
    // Each turn of the event loop handles what woke it; a listener that
    // fires over and over makes a turn each time.
    int turns = 0;
    while (pauses() < tries && waited.elapsed() < kWait) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ++turns;
    }
    const int paused = pauses();
    const qint64 fullMs = full.elapsed();
    // Descriptors free again: the waiting connection is served.
    taken.giveBack();
    QVERIFY(taken.wasFull());
    // The listener wakes the server once a pause (and the pause's end once),
    // not over and over.
    QVERIFY2(turns <= 4 * paused + 8, qPrintable(QStringLiteral("%1 turns, %2 pauses").arg(turns).arg(paused)));
    QVERIFY(paused >= tries);
    QVERIFY2(paused <= fullMs / limits.acceptPauseMs + 2,
             qPrintable(QStringLiteral("%1 pauses in %2 ms").arg(paused).arg(fullMs)));
    QVERIFY(studio.isConnected());
    studio.send(studioFrame(ScpiMessage, "*IDN?"));
    QVERIFY(studio.waitForAnswers(1, kWait));
    QCOMPARE(link.server.clientCount(), acceptedBefore ? 2 : 1);
    FramedClient next(link.port);
    QVERIFY(next.waitForConnected(kWait));
    next.send(studioFrame(ScpiMessage, "next"));
    QVERIFY(next.waitForAnswers(1, kWait));
}

void TestStudioLinkLimits::workingConnectionOutlivesTheTimeOuts_data()
{
    // The first connection's request came first: a deadline of its own would
    // end it before the second's. An idle time-out is long enough for that
    // request to arrive on a busy machine.
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<int>("idleMs");
    QTest::addColumn<int>("stalledMs");
    QTest::addColumn<QString>("secondClosed");
    QTest::newRow("a whole request is no unfinished frame")
        << QByteArray("mute") << studioFrame(ScpiMessage, QByteArray(100, 'h')).left(50) << kWait * 10 << 200
        << "unfinished frame stalled";
    QTest::newRow("a message at work, past the stalled time-out")
        << QByteArray("hold") << studioFrame(ScpiMessage, QByteArray(100, 'h')).left(50) << kWait * 10 << 200
        << "unfinished frame stalled";
    QTest::newRow("a message at work, past the idle time-out")
        << QByteArray("hold") << studioFrame(ScpiMessage, "quick") << 2000 << 200 << "no request";
}

void TestStudioLinkLimits::workingConnectionOutlivesTheTimeOuts()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, second);
    QFETCH(int, idleMs);
    QFETCH(int, stalledMs);
    QFETCH(QString, secondClosed);
    ScriptedHandlerFactory factory(holdOrEcho());
    factory.record().busyWith = "hold";
    factory.install();
    LoggedLink link(timeOuts(idleMs, stalledMs));

    FramedClient working(link.port);
    QVERIFY(working.waitForConnected(kWait));
    working.send(studioFrame(JsonCommandMessage, request));
    QVERIFY(working.waitUntil([&] { return factory.record().calls("json") == 1; }, kWait));
    FramedClient other(link.port);
    QVERIFY(other.waitForConnected(kWait));
    other.send(second);
    QVERIFY(other.waitForClose(kWait));
    QVERIFY(KT7Test::waitUntil([&] { return link.server.clientCount() < 2; }, kWait));
    QCOMPARE(link.server.clientCount(), 1);
    QCOMPARE(link.log.count(QtCriticalMsg, QStringLiteral("Studio connection closed: ") + secondClosed), 1);
    QCOMPARE(link.log.count(QtCriticalMsg, QStringLiteral("Studio connection closed")), 1);
    QVERIFY(!working.closed());

    if (idleMs < kWait) {
        // Its message done, the connection is quiet like any other.
        factory.record().busyWith.clear();
        QVERIFY(working.waitForClose(kWait));
        QCOMPARE(link.log.count(QtCriticalMsg, QStringLiteral("Studio connection closed: no request")),
                 secondClosed == "no request" ? 2 : 1);
    }
}

void TestStudioLinkLimits::pipelinedRequestsLetOthersIn()
{
    // The first of a long burst makes another peer send one request: it is
    // handled between the burst's, not after all of them.
    constexpr int burst = 400;
    std::unique_ptr<FramedClient> other;
    ScriptedHandlerFactory factory([&other](ICommandHandler& handler, MessageType kind, const QByteArray& command) {
        if (command == "A0")
            other->send(studioFrame(ScpiMessage, "B"));
        KT7Test::HandlerScripts::echo()(handler, kind, command);
    });
    factory.install();
    LinkFixture link;
    const quint16 port = startWith(link, ConnectionLimits());
    FramedClient pipelining(port);
    other = std::make_unique<FramedClient>(port);
    QVERIFY(pipelining.waitForConnected(kWait));
    QVERIFY(other->waitForConnected(kWait));

    QByteArray bytes;
    for (int i = 0; i < burst; ++i)
        bytes += studioFrame(ScpiMessage, "A" + QByteArray::number(i));
    pipelining.send(bytes);
    QVERIFY(other->waitForAnswers(1, kWait));
    QVERIFY(pipelining.waitForAnswers(burst, kWait));
    const QStringList& events = factory.record().events;
    const int otherCall = events.indexOf(QStringLiteral("call scpi B"));
    const int lastOfBurst = events.indexOf(QStringLiteral("call scpi A%1").arg(burst - 1));
    QVERIFY(otherCall >= 0 && lastOfBurst >= 0);
    QVERIFY2(otherCall < lastOfBurst, qPrintable(QStringLiteral("%1 of the burst before").arg(
                                          events.mid(0, otherCall).filter(QStringLiteral("call scpi A")).size())));
}

void TestStudioLinkLimits::nothingHandledAfterThePeerLeft()
{
    ScriptedHandlerFactory factory;
    factory.install();
    LoggedLink link{ConnectionLimits()};
    FramedClient client(link.port);
    QVERIFY(client.waitForConnected(kWait));
    QVERIFY(KT7Test::waitUntil([&] { return link.server.clientCount() == 1; }, kWait));

    // Requests and the close reach the instrument together.
    QByteArray bytes;
    for (int i = 0; i < 400; ++i)
        bytes += studioFrame(ScpiMessage, "*IDN?");
    client.send(bytes);
    client.disconnectFromServer();
    QVERIFY(KT7Test::waitUntil([&] { return link.server.clientCount() == 0; }, kWait));
    QCOMPARE(factory.record().calls(QStringLiteral("scpi")), 0);
    QCOMPARE(link.log.count(QtCriticalMsg, QStringLiteral("the peer left")), 1);
}

void TestStudioLinkLimits::replyLongerThanAFrame_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("sent");
    QTest::newRow("JSON, one byte over") << int(JsonCommandMessage) << MaxFramePayloadSize + 1 << false;
    QTest::newRow("SCPI, one byte over") << int(ScpiMessage) << MaxFramePayloadSize + 1 << false;
    QTest::newRow("SCPI, at the limit") << int(ScpiMessage) << MaxFramePayloadSize << true;
}

void TestStudioLinkLimits::replyLongerThanAFrame()
{
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(bool, sent);
    ScriptedHandlerFactory factory(
        KT7Test::HandlerScripts::reply(static_cast<MessageType>(type), QByteArray(size, 'r')));
    factory.install();
    LoggedLink link{ConnectionLimits()};
    FramedClient client(link.port);
    QVERIFY(client.waitForConnected(kWait));
    client.send(studioFrame(ScpiMessage, "LARGE?"));
    if (sent) {
        QVERIFY(client.waitForAnswers(1, kWait));
        QCOMPARE(client.answers().first().payload.size(), size);
        return;
    }
    QVERIFY(client.waitForClose(kWait));
    QVERIFY(client.answers().isEmpty());
    QVERIFY(client.pending().isEmpty());
    QCOMPARE(link.log.count(QtCriticalMsg, QStringLiteral("more than a frame may carry")), 1);
}

void TestStudioLinkLimits::quietConnectionClosed_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<int>("idleMs");
    QTest::addColumn<int>("stalledMs");
    QTest::addColumn<QString>("logged");
    QTest::newRow("nothing sent") << QByteArray() << 300 << kWait * 10 << "no request";
    QTest::newRow("a whole frame, then nothing") << studioFrame(ScpiMessage, "x") << 300 << kWait * 10
                                                 << "no request";
    QTest::newRow("a header alone") << studioHeader(1, ScpiMessage, 1000) << kWait * 10 << 300
                                    << "unfinished frame stalled";
    QTest::newRow("half a frame") << studioFrame(ScpiMessage, QByteArray(1000, 'h')).left(500) << kWait * 10 << 300
                                  << "unfinished frame stalled";
}

void TestStudioLinkLimits::quietConnectionClosed()
{
    QFETCH(QByteArray, sent);
    QFETCH(int, idleMs);
    QFETCH(int, stalledMs);
    QFETCH(QString, logged);
    ScriptedHandlerFactory factory;
    factory.install();
    LoggedLink link(timeOuts(idleMs, stalledMs));

    FramedClient client(link.port);
    QVERIFY(client.waitForConnected(kWait));
    if (!sent.isEmpty())
        client.send(sent);
    QVERIFY(client.waitForClose(kWait));
    QVERIFY(KT7Test::waitUntil([&] { return link.server.clientCount() == 0; }, kWait));
    QCOMPARE(link.log.count(QtCriticalMsg, QStringLiteral("Studio connection closed: ") + logged), 1);
}

void TestStudioLinkLimits::requestsWaitForUnreadReplies()
{
    // Every request is answered with a reply as long as the unsent bound, and
    // the peer reads nothing: the link handles only as many as the bound and
    // the sockets' own buffers hold, not all hundred. The bound is smaller
    // than the instrument's, so that the hundred replies pass quickly.
    const QByteArray large(1 << 20, 'r');
    ScriptedHandlerFactory factory(KT7Test::HandlerScripts::reply(ScpiMessage, large));
    factory.install();
    LinkFixture link;
    ConnectionLimits limits;
    limits.maxUnsentReplyBytes = large.size();
    const quint16 port = startWith(link, limits);

    QTcpSocket peer;
    peer.setReadBufferSize(1);
    peer.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(peer.waitForConnected(kWait));
    constexpr int requests = 100;
    QByteArray burst;
    for (int i = 0; i < requests; ++i)
        burst += studioFrame(ScpiMessage, "BIN?");
    peer.write(burst);
    QVERIFY(KT7Test::waitUntil([&] { return factory.record().calls(QStringLiteral("scpi")) >= 2; }, kWait));
    // Nothing more may come: a short look is enough to see it.
    QTest::qWait(1000); // short: nothing may come
    const int handled = factory.record().calls(QStringLiteral("scpi"));
    QVERIFY2(handled < 20, qPrintable(QString::number(handled)));

    // Once the peer reads, every request is answered.
    peer.setReadBufferSize(0);
    qint64 received = 0;
    QVERIFY(KT7Test::waitUntil(
        [&] {
            // Counted, not kept: a hundred megabytes copied into fresh arrays is slow under the sanitizers.
            received += peer.skip(peer.bytesAvailable());
            return received >= requests * (large.size() + TcpMessageCreator::FrameOverhead);
        },
        kWait * 2));
    QCOMPARE(factory.record().calls(QStringLiteral("scpi")), requests);
}

void TestStudioLinkLimits::connectFloodHasFewNotices()
{
    ScriptedHandlerFactory factory;
    factory.install();
    ConnectionLimits limits;
    limits.noticeRefillMs = 400;
    // The server earns its notices from when it is made, however long the
    // machine then takes to set up the flood.
    QElapsedTimer sinceServer;
    sinceServer.start();
    LoggedLink link(limits);
    QSignalSpy counts(&link.server, &TcpServer::remoteControlChanged);

    // A quick connect and close, over and over, each one counted by the server.
    constexpr int cycles = 40;
    for (int i = 0; i < cycles; ++i) {
        auto client = std::make_unique<FramedClient>(link.port);
        QVERIFY(client->waitForConnected(kWait));
        QVERIFY(KT7Test::waitUntil([&] { return link.server.clientCount() == 1; }, kWait));
        client.reset();
        QVERIFY(KT7Test::waitUntil([&] { return link.server.clientCount() == 0; }, kWait));
    }
    QCOMPARE(link.log.count(QtCriticalMsg, QStringLiteral("remote control starts")), cycles);

    // The first few at once, then at most one a refill time, up to the
    // last, which announces the true count.
    QVERIFY(KT7Test::waitUntil([&] { return !counts.isEmpty() && counts.last().first().toInt() == 0; }, kWait));
    const qint64 allowed = limits.noticeBurst + sinceServer.elapsed() / limits.noticeRefillMs;
    QVERIFY2(counts.count() <= allowed,
             qPrintable(QStringLiteral("%1 notices, %2 allowed").arg(counts.count()).arg(allowed)));
    QVERIFY(counts.count() < 2 * cycles);
    QVERIFY(KT7Test::waitUntil(
        [&] { return link.log.count(QtCriticalMsg, QStringLiteral("changes of the connection count held")) > 0; },
        kWait));
    QCOMPARE(counts.first().first().toInt(), 1);
}

QTEST_GUILESS_MAIN(TestStudioLinkLimits)
#include "tst_studiolinklimits.moc"
