/*
 * Load tests for the TCP server: fifty clients pipelining frames at once, and one client trickling
 * a frame byte by byte while another keeps talking. Each test installs a ScriptedHandlerFactory,
 * starts the server through LinkFixture and drives it with FramedClient peers. The checks are that
 * every answer comes back in order to the right peer and that, in the first test, handlers and
 * clients are released afterwards.
 */
#include <QtTest>

#include <memory>
#include <vector>

#include "network/messagetype.h"
#include "tests/network/linkfixture.h"
#include "tests/support/logcapture.h"
#include "tests/support/network/framedclient.h"
#include "tests/support/network/scriptedhandlerfactory.h"

using namespace KT7Connectivity;
using KT7Test::FramedClient;
using KT7Test::studioFrame;

namespace {
// Payload unique per client and frame, such as "client 3 frame 7", so a misrouted or reordered
// answer fails the comparison.
QByteArray command(int client, int frame)
{
    return QByteArray("client ") + QByteArray::number(client) + " frame " + QByteArray::number(frame);
}
} // namespace

class TestTcpServerLoad : public QObject
{
    Q_OBJECT
private slots:
    void manyPipeliningClients();
    void slowClientHoldsUpNoOther();
};

void TestTcpServerLoad::manyPipeliningClients()
{
    constexpr int clients = 50;
    constexpr int framesEach = 20;
    KT7Test::ScriptedHandlerFactory factory;
    factory.install();
    KT7Test::LinkFixture link;
    ConnectionLimits limits;
    // Exactly as many places as clients, so one refused connection would stall the clientCount
    // wait below.
    limits.maxClients = clients;
    link.server.setConnectionLimits(limits);
    link.eachAddressAPeer();
    const quint16 port = link.start();
    KT7Test::LogCapture log;

    // From two addresses: one alone holds no more than its share of the places.
    std::vector<std::unique_ptr<FramedClient>> peers;
    for (int i = 0; i < clients; ++i) {
        const QHostAddress from(QStringLiteral("127.0.0.%1").arg(1 + i % 2));
        peers.push_back(std::make_unique<FramedClient>(port, from));
    }
    QVERIFY(KT7Test::waitUntil([&] { return link.server.clientCount() == clients; }, 60000));
    for (int i = 0; i < clients; ++i) {
        // Each client's 20 frames go out in one write, so the server sees them pipelined and must
        // answer them one after another.
        QByteArray burst;
        for (int j = 0; j < framesEach; ++j)
            burst += studioFrame(ScpiMessage, command(i, j));
        peers[i]->send(burst);
    }
    QVERIFY(KT7Test::waitUntil(
        [&] {
            for (const auto& peer : peers) {
                if (peer->answers().size() < framesEach)
                    return false;
            }
            return true;
        },
        120000));
    for (int i = 0; i < clients; ++i) {
        QCOMPARE(peers[i]->answers().size(), framesEach);
        // Answers must arrive in the order sent.
        for (int j = 0; j < framesEach; ++j)
            QCOMPARE(peers[i]->answers().at(j).payload, command(i, j));
        QVERIFY(!peers[i]->closed());
    }
    // One scpi handler is made per connection, not per frame.
    QCOMPARE(factory.record().events.count("make scpi"), clients);

    for (const auto& peer : peers)
        peer->disconnectFromServer();
    QVERIFY(KT7Test::waitUntil([&] { return link.server.clientCount() == 0; }, 60000));
    QCOMPARE(factory.record().live, 0);
    // The log must hold this critical message once for the whole run, not once per client.
    QCOMPARE(log.count(QtCriticalMsg, "remote control finished"), 1);
}

void TestTcpServerLoad::slowClientHoldsUpNoOther()
{
    // The slow client's frame grows by one byte between every exchange of
    // the other, which is answered each time while that frame is unfinished.
    KT7Test::ScriptedHandlerFactory factory;
    factory.install();
    KT7Test::LinkFixture link;
    const quint16 port = link.start();
    FramedClient slow(port);
    FramedClient quick(port);
    QVERIFY(slow.waitForConnected());
    QVERIFY(quick.waitForConnected());

    // The loop below sends this frame one byte at a time, all but its last byte.
    const QByteArray slowFrame = studioFrame(ScpiMessage, QByteArray(40, 's'));
    for (int i = 0; i < slowFrame.size() - 1; ++i) {
        slow.send(slowFrame.mid(i, 1));
        quick.send(studioFrame(ScpiMessage, QByteArray::number(i)));
        // The quick client's answer must arrive while the slow frame is still incomplete, so one
        // unfinished frame holds up no other connection.
        QVERIFY(quick.waitForAnswers(i + 1));
        QCOMPARE(quick.answers().last().payload, QByteArray::number(i));
        QVERIFY(slow.answers().isEmpty());
    }
    // The final byte completes the frame, and only then is it answered.
    slow.send(slowFrame.right(1));
    QVERIFY(slow.waitForAnswers(1));
    QCOMPARE(slow.answers().first().payload, QByteArray(40, 's'));
}

QTEST_GUILESS_MAIN(TestTcpServerLoad)
#include "tst_tcpserver_load.moc"
