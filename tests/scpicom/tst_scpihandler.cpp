/*
 * Serves SCPI frames through handlers on a loopback LinkFixture, all sharing one ScpiCom
 * dispatcher whose operations are replaced by small lambdas, and checks framing, answers and the
 * connection's survival from a FramedClient. init registers the operations, gives the dispatcher
 * to ScpiHandlerFactory, clears ScpiHandler's own pointer and registers the factory before
 * starting the link; cleanup tears these down in reverse order. m_runs records which operations
 * ran, so a test can tell what was dispatched from what was answered. The tests cover a NUL inside
 * the payload, an empty payload, two connections sharing state, UTF-8 byte lengths, answers too
 * long for one frame, a missing dispatcher and a long series of mutated command lines.
 */
#include <memory>
#include <random>

#include <QtTest>

#include "network/commandhandlerfactory.h"
#include "scpicom/scpicom.h"
#include "scpicom/scpihandler.h"
#include "scpicom/scpihandlerfactory.h"
#include "tests/network/linkfixture.h"
#include "tests/scpicom/scpilines.h"
#include "tests/support/logcapture.h"
#include "tests/support/network/framedclient.h"
#include "tests/support/stubcontext.h"
#include "tests/support/stubservicecollection.h"

using KT7Connectivity::ScpiMessage;
using KT7Test::studioFrame;
using Form = ScpiCom::AnswerForm;

namespace {

// Operation indices into ScpiCom's table; the comments name the commands they serve.
constexpr unsigned kVersion = 0;     // SYStem:VERsion?
constexpr unsigned kNameQuery = 9;   // SYStem:NAMe?
constexpr unsigned kInfoQuery = 46;  // METHod:INFO?
constexpr unsigned kInfoSet = 47;    // METHod:INFO "text"

QString payloadText(const KT7Test::StudioFrame& frame)
{
    return QString::fromUtf8(frame.payload);
}

// Sends the line as the first frame of the connection and waits for its
// whole, intact answer.
bool askFirst(KT7Test::FramedClient& client, const QByteArray& line)
{
    if (!client.waitForConnected())
        return false;
    client.send(studioFrame(ScpiMessage, line));
    // Only the first answer counts, and it must also pass its checksum.
    return client.waitForAnswers(1) && client.answers().first().checksumOk;
}

} // namespace

// The SCPI handlers of studio connections on a loopback server, all reaching
// one dispatcher.
class TestScpiHandler : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void onlyTheLineBeforeNul();
    void emptyPayload();
    void connectionsShareTheDispatcher();
    void answerLengthInBytes();
    void answerLongerThanAFrame_data();
    void answerLongerThanAFrame();
    void withoutDispatcher();
    void randomizedFrames();

private:
    std::unique_ptr<KT7Test::StubServiceCollection> m_services;
    std::unique_ptr<KT7Test::StubContext> m_context;
    std::unique_ptr<ScpiCom> m_scpi;
    ScpiHandlerFactory m_factory;
    std::unique_ptr<KT7Test::LinkFixture> m_link;
    quint16 m_port = 0;
    QStringList m_runs;
};

void TestScpiHandler::init()
{
    m_services = std::make_unique<KT7Test::StubServiceCollection>();
    m_context = std::make_unique<KT7Test::StubContext>(m_services.get());
    m_scpi = std::make_unique<ScpiCom>();
    m_scpi->initialize(m_context.get());
    m_runs.clear();
    // Prefixed answers "Ok:" followed by the text, giving "Ok:1.4.0".
    m_scpi->setOperation(kVersion, Form::Prefixed, [this](const ScpiCommand&, QString& text) {
        m_runs << "version";
        text = "1.4.0";
        return true;
    });
    m_scpi->setOperation(kNameQuery, Form::TextOrErr, [this](const ScpiCommand&, QString& text) {
        m_runs << "name";
        // The é takes two bytes in UTF-8, so "Ok:Café" is 7 characters but 8 bytes.
        text = QString::fromUtf8("Caf\u00e9");
        return true;
    });
    // Status answers only "Ok:"; the first parameter becomes the active method's name, which INFO?
    // below reads back.
    m_scpi->setOperation(kInfoSet, Form::Status, [this](const ScpiCommand& command, QString&) {
        m_scpi->activeMethod()->methodInfo().setMethodName(command.parameters.value(0));
        return true;
    });
    m_scpi->setOperation(kInfoQuery, Form::Prefixed, [this](const ScpiCommand&, QString& text) {
        text = m_scpi->activeMethod()->methodInfo().methodName();
        return true;
    });

    ScpiHandlerFactory::setScpiParser(m_scpi.get());
    // Cleared so that connectionsShareTheDispatcher can see it set to m_scpi only after a
    // connection is served.
    ScpiHandler::setScpiParser(nullptr);
    KT7Connectivity::CommandHandlerFactory::instance().setScpiHandlerFactory(&m_factory);
    m_link = std::make_unique<KT7Test::LinkFixture>();
    // start() returns the listening port, 0 when the link failed to start.
    m_port = m_link->start();
    QVERIFY(m_port != 0);
}

void TestScpiHandler::cleanup()
{
    // The link goes first, before the static pointers are cleared and the objects they point at
    // are destroyed.
    m_link.reset();
    KT7Connectivity::CommandHandlerFactory::instance().setScpiHandlerFactory(nullptr);
    ScpiHandlerFactory::setScpiParser(nullptr);
    ScpiHandler::setScpiParser(nullptr);
    m_scpi.reset();
    m_context.reset();
    m_services.reset();
}

void TestScpiHandler::onlyTheLineBeforeNul()
{
    KT7Test::FramedClient client(m_port);
    QVERIFY(client.waitForConnected());
    // 23 bytes: "SYS:VER?", NUL, "SYS:NAM?", a 0xff byte and " junk". Only the line before the NUL
    // runs, so m_runs holds only "version" and idle(50) shows no second answer follows.
    client.send(studioFrame(ScpiMessage, QByteArray("SYS:VER?\0SYS:NAM?\xff junk", 23)));
    QVERIFY(client.waitForAnswers(1));
    client.idle(50);
    QCOMPARE(client.answers().size(), 1);
    QCOMPARE(client.answers().first().type, int(ScpiMessage));
    QCOMPARE(payloadText(client.answers().first()), QString("Ok:1.4.0"));
    QCOMPARE(m_runs, QStringList{"version"});
}

void TestScpiHandler::emptyPayload()
{
    KT7Test::FramedClient client(m_port);
    QVERIFY(client.waitForConnected());
    client.send(studioFrame(ScpiMessage, QByteArray()));
    QVERIFY(client.waitForAnswers(1));
    QCOMPARE(client.answers().first().type, int(ScpiMessage));
    // An empty payload answers Err:10, and the connection stays open for the next line.
    QCOMPARE(payloadText(client.answers().first()), QString("Err:10"));

    // Still open and served.
    client.send(studioFrame(ScpiMessage, "SYS:VER?"));
    QVERIFY(client.waitForAnswers(2));
    QCOMPARE(payloadText(client.answers().at(1)), QString("Ok:1.4.0"));
    QVERIFY(!client.closed());
    QVERIFY(client.isConnected());
}

void TestScpiHandler::connectionsShareTheDispatcher()
{
    KT7Test::FramedClient first(m_port);
    KT7Test::FramedClient second(m_port);
    QVERIFY(first.waitForConnected());
    QVERIFY(second.waitForConnected());

    // A name set over the first connection is read back over the second, so both reach the same
    // dispatcher and its method under edit.
    first.send(studioFrame(ScpiMessage, "METH:INFO \"from the first\""));
    QVERIFY(first.waitForAnswers(1));
    QCOMPARE(payloadText(first.answers().first()), QString("Ok:"));
    second.send(studioFrame(ScpiMessage, "METH:INFO?"));
    QVERIFY(second.waitForAnswers(1));
    QCOMPARE(payloadText(second.answers().first()), QString("Ok:from the first"));
    QCOMPARE(m_scpi->methodUnderEdit().methodInfo().methodName(), QString("from the first"));
    QCOMPARE(ScpiHandler::scpiParser(), m_scpi.get());
}

void TestScpiHandler::answerLengthInBytes()
{
    KT7Test::FramedClient client(m_port);
    QVERIFY(askFirst(client, "SYS:NAM?"));
    const KT7Test::StudioFrame& answer = client.answers().first();
    QCOMPARE(answer.payload, QByteArray("Ok:Caf\xc3\xa9"));
    // The size counts UTF-8 bytes, and nothing is left pending after the answer.
    QCOMPARE(answer.payload.size(), 8);
    QVERIFY(client.pending().isEmpty());
}

void TestScpiHandler::answerLongerThanAFrame_data()
{
    // The answer is "Ok:" and the text; the frame limit counts UTF-8 bytes.
    constexpr int limit = KT7Connectivity::MaxFramePayloadSize;
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    // With "Ok:" in front, limit - 2 characters make limit + 1 bytes: one over.
    QTest::newRow("one byte over") << QString(limit - 2, QLatin1Char('x')) << true;
    // limit / 2 two-byte characters plus "Ok:" make limit + 3 bytes, although there are fewer
    // characters than the limit.
    QTest::newRow("fewer characters than the limit, more bytes") << QString(limit / 2, QChar(0xe9)) << true;
    // limit - 3 characters plus "Ok:" fill the frame exactly and are sent as they are.
    QTest::newRow("at the limit") << QString(limit - 3, QLatin1Char('x')) << false;
}

void TestScpiHandler::answerLongerThanAFrame()
{
    QFETCH(QString, text);
    QFETCH(bool, refused);
    // text is captured by reference; it outlives the call because the answer is awaited before
    // this function returns.
    m_scpi->setOperation(kNameQuery, Form::TextOrErr, [&text](const ScpiCommand&, QString& answer) {
        answer = text;
        return true;
    });
    KT7Test::LogCapture log;
    KT7Test::FramedClient client(m_port);
    QVERIFY(askFirst(client, "SYS:NAM?"));
    const KT7Test::StudioFrame& answer = client.answers().first();
    if (!refused) {
        QCOMPARE(answer.payload.size(), KT7Connectivity::MaxFramePayloadSize);
        QVERIFY(answer.payload.startsWith("Ok:xxx"));
        return;
    }
    QVERIFY2(answer.payload.startsWith("Err: reply of ") && answer.payload.contains("longer than a frame may carry"),
             answer.payload.left(80).constData());
    // The refusal is also logged once at critical level, naming the command line.
    QCOMPARE(log.count(QtCriticalMsg, "SCPI command SYS:NAM?: Err: reply of"), 1);

    // The connection goes on.
    client.send(studioFrame(ScpiMessage, "SYS:VER?"));
    QVERIFY(client.waitForAnswers(2));
    QCOMPARE(payloadText(client.answers().at(1)), QString("Ok:1.4.0"));
}

void TestScpiHandler::withoutDispatcher()
{
    // Removes the dispatcher before the connection is made, so this connection's handler gets
    // none.
    ScpiHandlerFactory::setScpiParser(nullptr);
    KT7Test::LogCapture log;
    KT7Test::FramedClient client(m_port);
    QVERIFY(client.waitForConnected());
    const QByteArray payload("SYS:VER?\0junk\0", 14);
    client.send(studioFrame(ScpiMessage, payload));
    QVERIFY(client.waitForAnswers(1));
    QCOMPARE(client.answers().first().type, int(ScpiMessage));
    // Without a dispatcher the payload comes back byte for byte, NULs and trailing bytes included,
    // no operation runs and two critical messages are logged.
    QCOMPARE(client.answers().first().payload, payload);
    QVERIFY(m_runs.isEmpty());
    QCOMPARE(log.count(QtCriticalMsg, "scpiparser is not set"), 1);
    QCOMPARE(log.count(QtCriticalMsg, "SCPI parser is not available"), 1);

    // A handler made without a dispatcher: no parent, its own class name.
    std::unique_ptr<KT7Connectivity::IScpiHandler> handler(m_factory.createScpiHandlerInstance());
    QCOMPARE(handler->parent(), nullptr);
    QCOMPARE(handler->metaObject()->className(), "ScpiHandler");

    // A later handler with a dispatcher serves the earlier one too.
    ScpiHandlerFactory::setScpiParser(m_scpi.get());
    std::unique_ptr<KT7Connectivity::IScpiHandler> later(m_factory.createScpiHandlerInstance());
    client.send(studioFrame(ScpiMessage, payload));
    QVERIFY(client.waitForAnswers(2));
    QCOMPARE(payloadText(client.answers().at(1)), QString("Ok:1.4.0"));
}

void TestScpiHandler::randomizedFrames()
{
    // Indices 0 to 80 all answer "Ok:" with no text, so any line that parses is answered.
    for (unsigned index = 0; index < 81; ++index)
        m_scpi->setOperation(index, Form::Prefixed, [](const ScpiCommand&, QString&) { return true; });
    KT7Test::FramedClient client(m_port);
    QVERIFY(client.waitForConnected());
    // A fixed seed gives the same mutated lines on every run.
    std::mt19937 random(55555);
    int sent = 0;
    // 40 batches of 50 frames, 2000 in all, each batch sent as one write to split and join frames
    // on the way.
    for (int batch = 0; batch < 40; ++batch) {
        QByteArray frames;
        for (int i = 0; i < 50; ++i, ++sent)
            frames += studioFrame(ScpiMessage, ScpiLines::mutatedLine(random));
        client.send(frames);
        // Waits up to 60 s for all answers so far and prints how many had arrived when the wait
        // fails.
        QVERIFY2(client.waitForAnswers(sent, 60000), qPrintable(QString::number(client.answers().size())));
    }
    client.idle(50);
    QCOMPARE(client.answers().size(), sent);
    // Every answer is a SCPI frame with a valid checksum that starts with "Ok:" or "Err:", and the
    // connection stays open.
    for (const KT7Test::StudioFrame& answer : client.answers()) {
        QCOMPARE(answer.type, int(ScpiMessage));
        QVERIFY(answer.checksumOk);
        QVERIFY(answer.payload.startsWith("Ok:") || answer.payload.startsWith("Err:"));
    }
    QVERIFY(!client.closed());
    QVERIFY(client.isConnected());
}

QTEST_GUILESS_MAIN(TestScpiHandler)
#include "tst_scpihandler.moc"
