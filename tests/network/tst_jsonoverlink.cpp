/*
 * Runs the workflow's JSON command handler behind the studio link and checks each exchange over a
 * real local connection: one framed document goes in, and one framed answer comes back with its
 * type, payload and tag before the connection is closed. initTestCase registers a scripted
 * CalculatePeakCurve command and hands the factory to the process-wide CommandHandlerFactory.
 * cleanupTestCase takes the factory back out, so that no later test reaches this test object's
 * factory.
 */
#include <QtTest>

#include "imageprocessingworkflow/framework/commandtypes.h"
#include "imageprocessingworkflow/framework/jsoncommandhandlerfactory.h"
#include "network/commandhandlerfactory.h"
#include "tests/network/linkfixture.h"
#include "tests/support/logcapture.h"
#include "tests/support/network/framedclient.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/workflow/commandregistration.h"
#include "tests/support/workflow/scriptedcommand.h"
#include "tests/support/workflow/envelope.h"
#include "tests/support/workflow/framedexchange.h"

using namespace KT7ImgProcWorkflow;

// The workflow's own handler behind the link: one message per connection,
// answered, then closed.
class TestJsonOverLink : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void answers_data();
    void answers();
    void messageAtWorkKeepsItsConnection();

private:
    // m_factory is handed to the singleton by address, so it must stay alive until cleanupTestCase
    // clears it.
    KT7Test::CommandRegistration m_registration;
    JsonCommandHandlerFactory m_factory;
};

void TestJsonOverLink::initTestCase()
{
    // Without the scripted command registered, no row could be answered, so a failed registration
    // stops the run.
    QVERIFY(m_registration.addScripted(CalculatePeakCurve));
    KT7Connectivity::CommandHandlerFactory::instance().setJsonCommandHandlerFactory(&m_factory);
}

void TestJsonOverLink::cleanupTestCase()
{
    KT7Connectivity::CommandHandlerFactory::instance().setJsonCommandHandlerFactory(nullptr);
}

// The rows expect the following. A scripted "ok" gives type 0 tagged with the command. Text that
// is not JSON gives type 20 with a one-byte payload and tag -1. A scripted "fail" gives 21 tagged
// JsonErrorReply.
void TestJsonOverLink::answers_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("payload"); // checked when not empty
    QTest::addColumn<int>("tag");

    // The rows built by this lambda differ only in their Do value; the other fields are the same
    // for each.
    const auto command = [](const QString& action) {
        const QJsonObject request{{"V", "1.0.0"}, {"Name", "curve"}, {"Do", action}, {"Code", 7}, {"Message", "no"}};
        return KT7Test::envelope({KT7Test::serializedCommand(CalculatePeakCurve, request)});
    };
    QTest::newRow("document answered") << command("ok") << 0 << QByteArray() << int(CalculatePeakCurve);
    QTest::newRow("document refused") << QByteArray("{not json") << 20 << QByteArray("\x1f") << -1;
    QTest::newRow("command failed") << command("fail") << 21 << QByteArray() << int(JsonErrorReply);
}

void TestJsonOverLink::answers()
{
    QFETCH(QByteArray, document);
    QFETCH(int, type);
    QFETCH(QByteArray, payload);
    QFETCH(int, tag);

    KT7Test::LogCapture log;
    KT7Test::ProgramLogCapture programLog;
    KT7Test::LinkFixture link;
    const quint16 port = link.start();
    const KT7Test::CommandAnswer answer = KT7Test::exchangeOverLink(port, document);
    QCOMPARE(answer.type, type);
    if (!payload.isEmpty())
        QCOMPARE(answer.payload, payload);
    QCOMPARE(answer.tag, tag);
    QVERIFY(answer.closed);
    // The server drops its side after the client has seen the close, so its count is polled rather
    // than read once.
    QVERIFY(KT7Test::waitUntil([&] { return link.server.clientCount() == 0; }));
}

// quiet connects and sends nothing, so after the 2000 ms idle time-out it alone is closed, with
// one log line, while working's message is held. Releasing the hold then gives working one JSON
// answer, followed by the close.
void TestJsonOverLink::messageAtWorkKeepsItsConnection()
{
    // Both time-outs far shorter than the message: a quiet connection
    // beside it is closed, the one whose message works is not. The idle
    // time-out is long enough for the message to arrive on a busy machine.
    KT7Test::LogCapture log;
    KT7Test::LinkFixture link;
    KT7Connectivity::ConnectionLimits limits;
    limits.idleTimeoutMs = 2000;
    limits.stalledFrameTimeoutMs = 200;
    link.server.setConnectionLimits(limits);
    const quint16 port = link.start();
    const QJsonObject request{{"V", "1.0.0"}, {"Name", "long"}, {"Do", "hold"}};
    const QByteArray document = KT7Test::envelope({KT7Test::serializedCommand(CalculatePeakCurve, request)});

    KT7Test::FramedClient working(port);
    QVERIFY(working.waitForConnected());
    working.send(KT7Test::studioFrame(KT7Connectivity::JsonCommandMessage, document));
    QVERIFY(working.waitUntil([] { return KT7Test::ScriptedCommand::holding(); }));
    KT7Test::FramedClient quiet(port);
    QVERIFY(quiet.waitForClose());
    QVERIFY(KT7Test::waitUntil([&] { return link.server.clientCount() < 2; }));
    QCOMPARE(link.server.clientCount(), 1);
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("Studio connection closed")), 1);
    QVERIFY(!working.closed());

    KT7Test::ScriptedCommand::releaseHeld();
    QVERIFY(working.waitForAnswers(1));
    QCOMPARE(working.answers().first().type, int(KT7Connectivity::JsonCommandMessage));
    QVERIFY(working.waitForClose());
}

QTEST_GUILESS_MAIN(TestJsonOverLink)
#include "tst_jsonoverlink.moc"
