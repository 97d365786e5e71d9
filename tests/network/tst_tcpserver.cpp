/*
 * Exercises TcpServer through LinkFixture, which pairs the server with an online state the tests
 * switch by hand. FramedClient peers speak the framed protocol over real local sockets.
 * ScriptedHandlerFactory, once installed as the command handler factory, scripts handler replies
 * and records each handler's "make", "call", "return" and "delete" events. The tests cover
 * connection counting through remoteControlChanged, answers and error frames, frames cut at any
 * point, handler lifetimes and factory swaps, keep-alive options on accepted sockets, and how
 * starting, closing and failing interact with the network state.
 */
#include <QtTest>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include "network/commandhandlerfactory.h"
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
namespace Scripts = KT7Test::HandlerScripts;

namespace {

// Works on a copy, so the frame passed in stays unchanged.
QByteArray withByte(QByteArray bytes, int index, char value)
{
    bytes[index] = value;
    return bytes;
}

// Renders each answer as "type payload". An error frame's payload is read as one hex number, so a
// single byte 0x03 becomes "3".
QStringList answerTexts(const FramedClient& client)
{
    QStringList texts;
    for (const KT7Test::StudioFrame& frame : client.answers()) {
        // A frame that is not version 1 or fails its checksum gets " (bad frame)" appended, so it
        // can never match an expected text.
        texts << QStringLiteral("%1 %2%3")
                     .arg(frame.type)
                     .arg(frame.type == ErrorCodeMessage ? QString::number(frame.payload.toHex().toInt(nullptr, 16))
                                                         : QString::fromLatin1(frame.payload))
                     .arg(frame.version == 1 && frame.checksumOk ? "" : " (bad frame)");
    }
    return texts;
}

int getOption(int fd, int level, int name)
{
    int value = -1;
    socklen_t size = sizeof value;
    // Returns -1 when getsockopt fails, a value the tests never expect, so a failure cannot pass
    // for a real setting.
    return ::getsockopt(fd, level, name, &value, &size) == 0 ? value : -1;
}

} // namespace

class TestTcpServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void clientCount();
    void frames_data();
    void frames();
    void splitFrame_data();
    void splitFrame();
    void frameByteByByte();
    void replyAndCloseInsideTheCall();
    void replyAfterThePeerLeft();
    void withoutFactory();
    void factoryReachesNewHandlersOnly();
    void emptyReply();
    void keepAlive();
    void offlineAtStart();
    void disabled();
    void closed_data();
    void closed();
    void sessionRequired();
    void listenFailureIsFinal();
    void singleFactoryInstance();
};

// Registers MessageType with Qt's meta-type system before any test sets up connections or spies.
void TestTcpServer::initTestCase()
{
    qRegisterMetaType<MessageType>();
}

void TestTcpServer::clientCount()
{
    ScriptedHandlerFactory factory;
    factory.install();
    LinkFixture link;
    const quint16 port = link.start();
    QVERIFY(port != 0);
    // Each emission carries the current client count as its first argument.
    QSignalSpy counts(&link.server, &TcpServer::remoteControlChanged);
    KT7Test::LogCapture log;

    auto first = std::make_unique<FramedClient>(port);
    QVERIFY(first->waitForConnected());
    QVERIFY(first->waitUntil([&] { return counts.size() == 1; }));
    FramedClient second(port);
    QVERIFY(second.waitUntil([&] { return counts.size() == 2; }));
    first->disconnectFromServer();
    QVERIFY(second.waitUntil([&] { return counts.size() == 3; }));
    // The count only dropped to one, so no "finished" line may appear yet.
    QCOMPARE(log.count(QtCriticalMsg, "remote control finished"), 0);
    second.disconnectFromServer();
    QVERIFY(second.waitUntil([&] { return counts.size() == 4; }));

    QList<int> values;
    for (const QList<QVariant>& emission : counts)
        values << emission.first().toInt();
    // Two connects and two disconnects give the counts 1, 2, 1, 0. "finished" is logged once, when
    // the last client leaves.
    QCOMPARE(values, (QList<int>{1, 2, 1, 0}));
    QCOMPARE(log.count(QtCriticalMsg, "remote control finished"), 1);
    QCOMPARE(log.count(QtCriticalMsg, "remote control starts"), 2);
    QCOMPARE(link.server.clientCount(), 0);
}

void TestTcpServer::frames_data()
{
    // What the peer writes at once, what comes back ("type payload"; the
    // code for type 20), whether the instrument closes, and how many commands
    // reached the echoing handlers.
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("handled");

    const QByteArray scpi = studioFrame(ScpiMessage, "*IDN?");
    QTest::newRow("close request") << studioFrame(CloseRequestMessage, "abc") << QStringList{"6 abc"} << true << 0;
    // The ignored frame gets no answer at all; the SCPI frame after it is still served.
    QTest::newRow("ignored, then served") << studioFrame(IgnoredMessage, "x") + scpi << QStringList{"2 *IDN?"} << false
                                          << 1;
    QTest::newRow("unsupported type") << studioFrame(7, "x") << QStringList{"20 3"} << true << 0;
    // Index 7 is the first checksum byte after the 1-byte payload. The version-2 frame is still
    // refused with code 1, not 2.
    QTest::newRow("version 2, bad checksum") << withByte(studioFrame(ScpiMessage, "x", 2), 7, 0) << QStringList{"20 1"}
                                             << true << 0;
    QTest::newRow("bad checksum") << withByte(scpi, scpi.size() - 1, 0) << QStringList{"20 2"} << true << 0;
    // The header alone is enough for a refusal; the server does not wait for payload bytes.
    QTest::newRow("length above the maximum, header alone")
        << studioHeader(1, ScpiMessage, MaxFramePayloadSize + 1) << QStringList{"20 2"} << true << 0;
    QTest::newRow("negative length, header alone")
        << studioHeader(1, ScpiMessage, -1) << QStringList{"20 2"} << true << 0;
    QTest::newRow("three SCPI frames in one write")
        << studioFrame(ScpiMessage, "one") + studioFrame(ScpiMessage, "two") + studioFrame(ScpiMessage, "three")
        << QStringList{"2 one", "2 two", "2 three"} << false << 3;
    QTest::newRow("JSON and SCPI") << studioFrame(JsonCommandMessage, "{}") + scpi
                                   << QStringList{"0 {}", "2 *IDN?"} << false << 2;
    // After the error frame the connection closes, so the third SCPI frame in the same write never
    // reaches a handler.
    QTest::newRow("nothing handled after an error frame")
        << scpi + studioFrame(9, "x") + scpi << QStringList{"2 *IDN?", "20 3"} << true << 1;
    QTest::newRow("nothing handled after a close request")
        << studioFrame(CloseRequestMessage, QByteArray()) + scpi << QStringList{"6 "} << true << 0;
}

// Each row needs a fresh factory, server and client, so handler counts and recorded events start
// from zero.
void TestTcpServer::frames()
{
    QFETCH(QByteArray, sent);
    QFETCH(QStringList, answers);
    QFETCH(bool, closes);
    QFETCH(int, handled);

    ScriptedHandlerFactory factory;
    factory.install();
    LinkFixture link;
    FramedClient client(link.start());
    QVERIFY(client.waitForConnected());
    KT7Test::LogCapture log;
    client.send(sent);

    QVERIFY2(client.waitForAnswers(answers.size()), qPrintable(answerTexts(client).join(", ")));
    // Rows that keep the connection open idle 50 ms to show that nothing more arrives.
    if (closes)
        QVERIFY(client.waitForClose());
    else
        client.idle(50);
    QCOMPARE(answerTexts(client), answers);
    QCOMPARE(client.closed(), closes);
    // No partial frame may remain unread at the client.
    QVERIFY(client.pending().isEmpty());
    QCOMPARE(factory.record().calls("scpi") + factory.record().calls("json"), handled);
    // Only the unsupported-type row logs this critical line.
    const bool unsupported = QTest::currentDataTag() == QByteArray("unsupported type");
    QCOMPARE(log.count(QtCriticalMsg, "Unsupported message type 7 received!"), unsupported ? 1 : 0);

    client.disconnectFromServer();
    // After the disconnect, every handler the factory made must have been deleted.
    QVERIFY(client.waitUntil([&] { return link.server.clientCount() == 0; }));
    QCOMPARE(factory.record().live, 0);
}

void TestTcpServer::splitFrame_data()
{
    QTest::addColumn<int>("cut");
    const int size = studioFrame(ScpiMessage, "*IDN?").size();
    // The SCPI frame is 27 bytes, so the cuts run from 1 to 26.
    for (int cut = 1; cut < size; ++cut)
        QTest::addRow("after byte %d", cut) << cut;
}

void TestTcpServer::splitFrame()
{
    QFETCH(int, cut);
    ScriptedHandlerFactory factory;
    factory.install();
    LinkFixture link;
    FramedClient client(link.start());
    QVERIFY(client.waitForConnected());

    const QByteArray frame = studioFrame(ScpiMessage, "*IDN?");
    // Cutting at cut and at frame.size() + cut splits both frames at the same offset. The tail of
    // the first frame then arrives together with the head of the second.
    client.sendSplit(frame + frame, {cut, frame.size() + cut}, 5);
    QVERIFY(client.waitForAnswers(2));
    QCOMPARE(answerTexts(client), (QStringList{"2 *IDN?", "2 *IDN?"}));
    QVERIFY(!client.closed());
    // One SCPI handler serves both frames on the connection.
    QCOMPARE(factory.record().events.count("make scpi"), 1);
}

void TestTcpServer::frameByteByByte()
{
    ScriptedHandlerFactory factory;
    factory.install();
    LinkFixture link;
    FramedClient client(link.start());
    QVERIFY(client.waitForConnected());

    // The two frames use different message types, so each type must reach its own handler while
    // arriving one byte at a time.
    client.sendByteByByte(studioFrame(ScpiMessage, "MEAS:STAR 1") + studioFrame(JsonCommandMessage, "{}"), 2);
    QVERIFY(client.waitForAnswers(2));
    QCOMPARE(answerTexts(client), (QStringList{"2 MEAS:STAR 1", "0 {}"}));
    QVERIFY(!client.closed());
}

// The handler replies and closes during its own call. The client must see the reply frame before
// the close, and the handler is deleted only after it returns.
void TestTcpServer::replyAndCloseInsideTheCall()
{
    ScriptedHandlerFactory factory(Scripts::replyAndClose(ScpiMessage, "Ok:bye"));
    factory.install();
    LinkFixture link;
    FramedClient client(link.start());
    QVERIFY(client.waitForConnected());

    client.send(studioFrame(ScpiMessage, "*RST"));
    QVERIFY(client.waitForClose());
    QCOMPARE(client.events(), (QStringList{"frame", "close"}));
    QCOMPARE(answerTexts(client), QStringList{"2 Ok:bye"});
    QVERIFY(client.waitUntil([&] { return link.server.clientCount() == 0; }));
    QCOMPARE(factory.record().events, (QStringList{"make scpi", "call scpi *RST", "return scpi", "delete scpi"}));
}

void TestTcpServer::replyAfterThePeerLeft()
{
    // A handler that answers later, as a finished job would, after its peer
    // has gone and before the connection is deleted: the answer is dropped.
    ScriptedHandlerFactory factory(Scripts::silent());
    factory.install();
    LinkFixture link;
    FramedClient client(link.start());
    QVERIFY(client.waitForConnected());
    client.send(studioFrame(ScpiMessage, "later"));
    QVERIFY(client.waitUntil([&] { return factory.record().calls("scpi") == 1; }));
    // The only accepted socket and handler are children of the server.
    auto* accepted = link.server.findChild<QTcpSocket*>();
    auto* handler = link.server.findChild<ICommandHandler*>();
    QVERIFY(accepted && handler);
    int replies = 0;
    // The handler is the receiver context, so the lambda runs only while the handler still exists.
    connect(accepted, &QAbstractSocket::disconnected, handler, [handler, &replies] {
        ++replies;
        emit handler->reply(ScpiMessage, "late", 4);
        emit handler->close();
    });
    KT7Test::LogCapture log;

    client.disconnectFromServer();
    QVERIFY(client.waitUntil([&] { return link.server.clientCount() == 0; }));
    QCOMPARE(replies, 1);
    // The late reply is dropped with a single debug line and no warning; the emitted close adds no
    // warning either.
    QCOMPARE(log.count(QtDebugMsg, "dropped"), 1);
    QCOMPARE(log.count(QtWarningMsg), 0);
    QCOMPARE(factory.record().events.last(), QStringLiteral("delete scpi"));
}

void TestTcpServer::withoutFactory()
{
    LinkFixture link;
    FramedClient client(link.start());
    QVERIFY(client.waitForConnected());
    KT7Test::LogCapture log;

    const QString noJson = QStringLiteral("CommandHandlerFactory: No JSON command handler factory instance set!");
    const QString noScpi = QStringLiteral("CommandHandlerFactory: No SCPI handler factory set!");
    // Two JSON frames log the missing JSON factory twice, once per frame, so a handler is not
    // remembered as missing.
    for (const QByteArray& frame : {studioFrame(JsonCommandMessage, "{}"), studioFrame(JsonCommandMessage, "{}"),
                                    studioFrame(ScpiMessage, "*IDN?")}) {
        client.send(frame);
        client.idle(5);
    }
    QVERIFY(client.waitUntil([&] { return log.count(QtCriticalMsg, noScpi) == 1; }));
    client.idle(30);
    // Without any factory nothing is answered, and the connection stays open.
    QCOMPARE(log.count(QtCriticalMsg, noJson), 2);
    QCOMPARE(log.count(QtCriticalMsg, noScpi), 1);
    QVERIFY(client.answers().isEmpty());
    QVERIFY(!client.closed());

    // The next frame asks the factory again.
    ScriptedHandlerFactory factory;
    factory.install();
    client.send(studioFrame(ScpiMessage, "again"));
    QVERIFY(client.waitForAnswers(1));
    QCOMPARE(answerTexts(client), QStringList{"2 again"});
}

// A connection creates a handler for a message type on first use, from whichever factory is
// installed at that moment, and keeps that handler afterwards.
void TestTcpServer::factoryReachesNewHandlersOnly()
{
    auto first = std::make_unique<ScriptedHandlerFactory>(Scripts::reply(ScpiMessage, "first"));
    first->install();
    LinkFixture link;
    const quint16 port = link.start();
    FramedClient early(port);
    QVERIFY(early.waitForConnected());
    early.send(studioFrame(ScpiMessage, "a"));
    QVERIFY(early.waitForAnswers(1));

    ScriptedHandlerFactory second(Scripts::reply(ScpiMessage, "second"));
    second.install();
    FramedClient late(port);
    QVERIFY(late.waitForConnected());
    late.send(studioFrame(ScpiMessage, "b"));
    // Frame "c" goes to the early connection's existing SCPI handler from the first factory. Its
    // JSON frame needs a new handler, which comes from the second factory and answers as scripted
    // there.
    early.send(studioFrame(ScpiMessage, "c") + studioFrame(JsonCommandMessage, "{}"));
    QVERIFY(early.waitForAnswers(3));
    QVERIFY(late.waitForAnswers(1));

    QCOMPARE(answerTexts(early), (QStringList{"2 first", "2 first", "2 second"}));
    QCOMPARE(answerTexts(late), QStringList{"2 second"});
    QCOMPARE(first->record().events.count("make scpi"), 1);
    // The two connections may be served in either order.
    QStringList events = second.record().events;
    // Sorting removes the interleaving of the two connections' events, which varies from run to
    // run.
    events.sort();
    QCOMPARE(events,
             (QStringList{"call json {}", "call scpi b", "make json", "make scpi", "return json", "return scpi"}));

    early.disconnectFromServer();
    late.disconnectFromServer();
    QVERIFY(early.waitUntil([&] { return link.server.clientCount() == 0; }));
    QCOMPARE(first->record().live, 0);
    QCOMPARE(second.record().live, 0);
}

void TestTcpServer::emptyReply()
{
    ScriptedHandlerFactory factory(Scripts::reply(ScpiMessage, QByteArray()));
    factory.install();
    LinkFixture link;
    FramedClient client(link.start());
    QVERIFY(client.waitForConnected());

    client.send(studioFrame(ScpiMessage, "*CLS"));
    QVERIFY(client.waitForAnswers(1));
    // 22 bytes is the whole frame with an empty payload: just the header and the checksum.
    QCOMPARE(client.bytesReceived(), 22);
    QCOMPARE(answerTexts(client), QStringList{"2 "});
}

// Checks keep-alive settings on the accepted socket. Under Linux semantics, a dead peer is noticed
// after about 10 + 3 × 2 = 16 seconds.
void TestTcpServer::keepAlive()
{
    LinkFixture link;
    FramedClient client(link.start());
    QVERIFY(client.waitForConnected());
    QVERIFY(client.waitUntil([&] { return link.server.clientCount() == 1; }));
    auto* accepted = link.server.findChild<QTcpSocket*>();
    QVERIFY(accepted);
    const int fd = static_cast<int>(accepted->socketDescriptor());

    QCOMPARE(getOption(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
    QCOMPARE(getOption(fd, IPPROTO_TCP, TCP_KEEPIDLE), 10);
    QCOMPARE(getOption(fd, IPPROTO_TCP, TCP_KEEPCNT), 3);
    QCOMPARE(getOption(fd, IPPROTO_TCP, TCP_KEEPINTVL), 2);
}

void TestTcpServer::offlineAtStart()
{
    KT7Test::LogCapture log;
    LinkFixture link(false);
    QCOMPARE(link.start(), quint16(0));
    QCOMPARE(log.count(QtCriticalMsg, "Network not yet available. Delaying start of server..."), 1);
    // Going offline while never started does nothing; the server still is not listening.
    link.online->setOnline(false);
    QCOMPARE(link.server.serverPort(), quint16(0));

    link.online->setOnline(true);
    const quint16 port = link.server.serverPort();
    QVERIFY(port != 0);
    QCOMPARE(log.count(QtCriticalMsg, "Network available."), 1);
    // Switching off and on again must not restart the server: the port stays the same, "running"
    // is logged once, and only one QTcpServer child exists.
    link.online->setOnline(false);
    link.online->setOnline(true);
    QCOMPARE(link.server.serverPort(), port);
    QCOMPARE(log.count(QtCriticalMsg, "TCP server is running..."), 1);
    QCOMPARE(link.server.findChildren<QTcpServer*>().size(), 1);

    FramedClient client(port);
    QVERIFY(client.waitForConnected());
}

void TestTcpServer::disabled()
{
    LinkFixture link;
    QSignalSpy counts(&link.server, &TcpServer::remoteControlChanged);
    // initialize(true) keeps the server from ever listening, even once the network comes up.
    link.server.initialize(true);
    link.online->setOnline(true);
    QCOMPARE(link.server.serverPort(), quint16(0));
    QVERIFY(link.server.findChildren<QTcpServer*>().isEmpty());
    QCOMPARE(counts.size(), 0);
}

void TestTcpServer::closed_data()
{
    QTest::addColumn<bool>("online");
    QTest::newRow("listening, a client connected") << true;
    QTest::newRow("still waiting for the network") << false;
}

void TestTcpServer::closed()
{
    QFETCH(bool, online);

    ScriptedHandlerFactory factory;
    factory.install();
    LinkFixture link(online);
    const quint16 port = link.start();
    QCOMPARE(port != 0, online);
    std::unique_ptr<FramedClient> client;
    if (online) {
        client = std::make_unique<FramedClient>(port);
        QVERIFY(client->waitForConnected());
        QVERIFY(client->waitUntil([&] { return link.server.clientCount() == 1; }));
    }
    // The spy is set up after connecting, so it counts only what close() emits.
    QSignalSpy counts(&link.server, &TcpServer::remoteControlChanged);

    // The connections go at once and uncounted; the network coming never starts it again.
    link.server.close();
    QCOMPARE(link.server.serverPort(), quint16(0));
    QCOMPARE(link.server.clientCount(), 0);
    QVERIFY(link.server.findChildren<QTcpServer*>().isEmpty());
    if (client)
        QVERIFY(client->waitForClose());
    // Coming online after close() must not start the server again.
    link.online->setOnline(true);
    QCOMPARE(link.server.serverPort(), quint16(0));
    QCOMPARE(counts.size(), 0);
    if (online) {
        QTcpSocket again;
        again.connectToHost(QHostAddress::LocalHost, port);
        // With nothing listening on the old port, a fresh connection must fail within 2 s.
        QVERIFY(!again.waitForConnected(2000));
    }
}

void TestTcpServer::sessionRequired()
{
    LinkFixture link;
    link.online->setSessionRequired(true);
    QCOMPARE(link.start(), quint16(0));
    // Starting only requests a session; listening waits for it to complete.
    QCOMPARE(link.online->sessionRequests(), 1);
    link.online->completeSession();
    QVERIFY(link.server.serverPort() != 0);
    link.online->setOnline(true);
    // A later online change starts no second session request.
    QCOMPARE(link.online->sessionRequests(), 1);
}

// The occupier holds the port, so the server's listen fails.
void TestTcpServer::listenFailureIsFinal()
{
    QTcpServer occupier;
    QVERIFY(occupier.listen(QHostAddress::Any, 0));
    KT7Test::LogCapture log;
    KT7Test::SwitchedOnlineState* online = new KT7Test::SwitchedOnlineState(true);
    TcpServer server(nullptr, occupier.serverPort(), online);
    server.initialize(false);
    QCOMPARE(server.serverPort(), quint16(0));
    QCOMPARE(log.count(QtCriticalMsg, "Unable to start the server:"), 1);
    occupier.close();
    // Freeing the port and coming online brings no retry and no second log line.
    online->setOnline(true);
    QCOMPARE(server.serverPort(), quint16(0));
    QCOMPARE(log.count(QtCriticalMsg, "Unable to start the server:"), 1);
}

void TestTcpServer::singleFactoryInstance()
{
    // Both calls must return the same object.
    QCOMPARE(&CommandHandlerFactory::instance(), &CommandHandlerFactory::instance());
}

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestTcpServer)
#include "tst_tcpserver.moc"
