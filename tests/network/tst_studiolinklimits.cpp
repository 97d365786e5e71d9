#include <QtTest>

#include <memory>
#include <vector>

#include <QTcpSocket>

#include "network/connectionlimits.h"
#include "network/icommandhandler.h"
#include "network/tcpmessagecreator.h"
#include "network/tcpserver.h"
#include "tests/network/linkfixture.h"
#include "tests/support/logcapture.h"
#include "tests/support/network/framedclient.h"
#include "tests/support/network/scriptedhandlerfactory.h"

using namespace KT7Connectivity;
using KT7Test::FramedClient;
using KT7Test::LinkFixture;
using KT7Test::ScriptedHandlerFactory;
using KT7Test::studioFrame;
using KT7Test::studioHeader;

namespace {

// Bounds for states that must come; the machine may be busy.
constexpr int kWait = 60000;

quint16 startWith(LinkFixture& link, const ConnectionLimits& limits)
{
    link.server.setConnectionLimits(limits);
    return link.start();
}

} // namespace

class TestStudioLinkLimits : public QObject
{
    Q_OBJECT
private slots:
    void connectionsPastTheCapAreClosed();
    void quietConnectionClosed_data();
    void quietConnectionClosed();
    void requestsWaitForUnreadReplies();
    void connectFloodHasFewNotices();
};

void TestStudioLinkLimits::connectionsPastTheCapAreClosed()
{
    ScriptedHandlerFactory factory;
    factory.install();
    LinkFixture link;
    ConnectionLimits limits;
    limits.maxClients = 3;
    const quint16 port = startWith(link, limits);
    KT7Test::LogCapture log;
    QSignalSpy counts(&link.server, &TcpServer::remoteControlChanged);

    std::vector<std::unique_ptr<FramedClient>> peers;
    for (int i = 0; i < limits.maxClients; ++i)
        peers.push_back(std::make_unique<FramedClient>(port));
    QVERIFY(KT7Test::waitUntil([&] { return link.server.clientCount() == limits.maxClients; }, kWait));

    FramedClient refused(port);
    QVERIFY(refused.waitForClose(kWait));
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("Studio connection refused: 3 connections open")), 1);
    QCOMPARE(link.server.clientCount(), limits.maxClients);
    QCOMPARE(counts.count(), limits.maxClients);

    // The served connections go on; a place that comes free is taken again.
    peers[0]->send(studioFrame(ScpiMessage, "*IDN?"));
    QVERIFY(peers[0]->waitForAnswers(1, kWait));
    peers[1]->disconnectFromServer();
    QVERIFY(KT7Test::waitUntil([&] { return link.server.clientCount() == limits.maxClients - 1; }, kWait));
    FramedClient next(port);
    QVERIFY(KT7Test::waitUntil([&] { return link.server.clientCount() == limits.maxClients; }, kWait));
    next.send(studioFrame(ScpiMessage, "next"));
    QVERIFY(next.waitForAnswers(1, kWait));
    QCOMPARE(next.answers().first().payload, QByteArray("next"));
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
    LinkFixture link;
    ConnectionLimits limits;
    limits.idleTimeoutMs = idleMs;
    limits.stalledFrameTimeoutMs = stalledMs;
    const quint16 port = startWith(link, limits);
    KT7Test::LogCapture log;

    FramedClient client(port);
    QVERIFY(client.waitForConnected(kWait));
    if (!sent.isEmpty())
        client.send(sent);
    QVERIFY(client.waitForClose(kWait));
    QVERIFY(KT7Test::waitUntil([&] { return link.server.clientCount() == 0; }, kWait));
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("Studio connection closed: ") + logged), 1);
}

void TestStudioLinkLimits::requestsWaitForUnreadReplies()
{
    // Every request is answered with 4 MiB, and the peer reads nothing: the
    // link handles only as many as the unsent bound and the sockets' own
    // buffers hold, not all hundred.
    const QByteArray large(4 << 20, 'r');
    ScriptedHandlerFactory factory(KT7Test::HandlerScripts::reply(ScpiMessage, large));
    factory.install();
    LinkFixture link;
    ConnectionLimits limits;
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
            received += peer.readAll().size();
            return received >= requests * (large.size() + TcpMessageCreator::FrameOverhead);
        },
        kWait * 2));
    QCOMPARE(factory.record().calls(QStringLiteral("scpi")), requests);
}

void TestStudioLinkLimits::connectFloodHasFewNotices()
{
    ScriptedHandlerFactory factory;
    factory.install();
    LinkFixture link;
    ConnectionLimits limits;
    limits.noticeRefillMs = 400;
    const quint16 port = startWith(link, limits);
    KT7Test::LogCapture log;
    QSignalSpy counts(&link.server, &TcpServer::remoteControlChanged);
    QElapsedTimer flood;
    flood.start();

    // A quick connect and close, over and over, each one counted by the server.
    constexpr int cycles = 40;
    for (int i = 0; i < cycles; ++i) {
        auto client = std::make_unique<FramedClient>(port);
        QVERIFY(client->waitForConnected(kWait));
        QVERIFY(KT7Test::waitUntil([&] { return link.server.clientCount() == 1; }, kWait));
        client.reset();
        QVERIFY(KT7Test::waitUntil([&] { return link.server.clientCount() == 0; }, kWait));
    }
    const qint64 floodMs = flood.elapsed();
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("remote control starts")), cycles);

    // The first few at once, then at most one a refill time; the last
    // announced count is the true one.
    QVERIFY(KT7Test::waitUntil([&] { return !counts.isEmpty() && counts.last().first().toInt() == 0; }, kWait));
    const qint64 allowed = limits.noticeBurst + floodMs / limits.noticeRefillMs + 1;
    QVERIFY2(counts.count() <= allowed,
             qPrintable(QStringLiteral("%1 notices, %2 allowed").arg(counts.count()).arg(allowed)));
    QVERIFY(counts.count() < 2 * cycles);
    QVERIFY(KT7Test::waitUntil(
        [&] { return log.count(QtCriticalMsg, QStringLiteral("changes of the connection count held")) > 0; }, kWait));
    QCOMPARE(counts.first().first().toInt(), 1);
}

QTEST_GUILESS_MAIN(TestStudioLinkLimits)
#include "tst_studiolinklimits.moc"
