#include <QtTest>

#include <memory>
#include <stdexcept>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "camera/workflowcontrol.h"
#include "common/cameralock.h"
#include "imageprocessingworkflow/framework/jsoncommandhandler.h"
#include "imageprocessingworkflow/framework/jsoncommandhandlerfactory.h"
#include "network/messagetype.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/workflow/commandregistration.h"
#include "tests/support/workflow/envelope.h"
#include "tests/support/workflow/replyrecorder.h"
#include "tests/support/workflow/scriptedcommand.h"

namespace KT7ImgProcWorkflow {

// Stand-in for the capture command of the command library: the handler
// tells capture-class commands by this class name in their meta-object.
class CaptureImageCommand : public KT7Test::ScriptedCommand
{
    Q_OBJECT
public:
    explicit CaptureImageCommand(const QByteArray& version = "2.0.0")
        : ScriptedCommand(KT7ImgProcWorkflow::CaptureImage, version)
    {
    }
};

} // namespace KT7ImgProcWorkflow

namespace KT7Test {

// Like the fixed-integration-time capture: derived from the capture.
class FixedCaptureCommand : public KT7ImgProcWorkflow::CaptureImageCommand
{
    Q_OBJECT
public:
    FixedCaptureCommand()
        : CaptureImageCommand("1.0.0")
    {
    }
};

} // namespace KT7Test

using namespace KT7ImgProcWorkflow;
using KT7Test::ReplyRecorder;
using KT7Test::ScriptedCommand;

namespace {

QString step(qint64 tag, const QString& name, const QJsonObject& extra = QJsonObject())
{
    QJsonObject request = extra;
    request.insert("Name", name);
    if (!request.contains("V"))
        request.insert("V", tag == CaptureImage ? "2.0.0" : tag == FindCassette ? "3.0.0" : "1.0.0");
    return KT7Test::serializedCommand(tag, request);
}

QJsonObject does(const QString& action)
{
    return QJsonObject{{"Do", action}};
}

QByteArray replyOf(int tag, const QString& name)
{
    return AbstractCommand::serialize(static_cast<CommandTypes>(tag), QJsonObject{{"Ran", name}, {"V", 1}});
}

QStringList pipelineNames()
{
    Kt7Util::CameraLock lock;
    QStringList names;
    for (const AbstractCommand* command : JsonCommandHandler::lastCommands())
        names << static_cast<const ScriptedCommand*>(command)->name();
    return names;
}

const QByteArray kRefused("\x1f", 1);

} // namespace

class TestJsonCommandHandler : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void answers_data();
    void answers();
    void refusedCommandKeepsEarlierOnes();
    void failedCommandStaysInThePipeline();
    void failedMessageNeverReportsTheLastSuccess();
    void pipelineContinuesUntilACapture();
    void pipelineStaysBounded();
    void workflowControlReachesTheCommands();
    void throwingReceiverGetsOneClose();
    void fromFile();
    void factoryMakesUnownedHandlers();

private:
    KT7Test::CommandRegistration m_registration;
};

void TestJsonCommandHandler::initTestCase()
{
    qRegisterMetaType<KT7Connectivity::MessageType>();
    QVERIFY(m_registration.add(CaptureImage, [] { return new CaptureImageCommand(); }));
    QVERIFY(m_registration.add(FixedIntegrationTimeImageCapture, [] { return new KT7Test::FixedCaptureCommand(); }));
    QVERIFY(m_registration.addScripted(CalculatePeakCurve));
    QVERIFY(m_registration.addScripted(FindCassette, "3.0.0"));
    QVERIFY(m_registration.addScripted(FindAssayArea));
}

void TestJsonCommandHandler::init()
{
    // Every test starts from a pipeline holding one capture.
    JsonCommandHandler handler;
    handler.onHandleCommand(KT7Test::envelope({step(CaptureImage, "start")}));
    QCOMPARE(handler.status(), 1);
    ScriptedCommand::resetRecords();
}

void TestJsonCommandHandler::answers_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("replyType");   // -1: no reply
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("errorNumber");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<QStringList>("ran");

    const QString generic = QStringLiteral("Generic Command Execution Error");
    const QString unparsed = QStringLiteral("Command could not be parsed");
    const QByteArray valid = KT7Test::envelope({step(FindCassette, "cassette")});
    QJsonObject wrongTypes = KT7Test::envelopeObject({step(FindCassette, "cassette")}, "doc");
    wrongTypes.insert("C", QJsonObject());
    QByteArray wrongChecksum = valid;
    wrongChecksum.replace("\"ID\":\"doc\"", "\"ID\":\"dog\"");
    QByteArray oversized = valid;
    oversized.append(QByteArray(KT7Connectivity::MaxFramePayloadSize - oversized.size() + 1, ' '));

    QTest::newRow("not JSON") << QByteArray("SJC") << 20 << kRefused << 2 << 2 << generic << QStringList();
    QTest::newRow("top-level array") << QByteArray("[\"SJC\"]") << 20 << kRefused << 2 << 2 << generic << QStringList();
    QTest::newRow("truncated") << valid.left(valid.size() / 2) << 20 << kRefused << 2 << 2 << generic << QStringList();
    QTest::newRow("oversized") << oversized << 20 << kRefused << 2 << 2 << generic << QStringList();
    QTest::newRow("wrong checksum") << wrongChecksum << 20 << kRefused << 2 << 2 << generic << QStringList();
    QTest::newRow("wrong types") << QJsonDocument(wrongTypes).toJson() << 20 << kRefused << 2 << 2 << generic
                                 << QStringList();
    QTest::newRow("empty list") << QByteArray("{\"SJC\":[],\"ID\":\"\",\"C\":0}") << 20 << kRefused << 2 << 2
                                << generic << QStringList();
    QTest::newRow("unknown tag") << KT7Test::envelope({step(FindCassette, "a"), step(13, "b")}) << 20 << kRefused
                                 << 50 << 50 << unparsed << QStringList{"a"};
    QTest::newRow("wrong version") << KT7Test::envelope({step(FindCassette, "a", {{"V", "3.0"}})}) << 20 << kRefused
                                   << 50 << 50 << unparsed << QStringList();
    QTest::newRow("second fails")
        << KT7Test::envelope({step(FindCassette, "a"),
                              step(FindAssayArea, "b", {{"Do", "fail"}, {"Code", 7}, {"Message", "No area"}}),
                              step(CalculatePeakCurve, "c")})
        << 21 << QByteArray("{\"JI\":\"{\\\"ErrorCode\\\":7,\\\"ErrorMessage\\\":\\\"No area\\\",\\\"V\\\":1}\",\"Tag\":14}")
        << 2 << 7 << "No area" << QStringList{"a", "b"};
    QTest::newRow("throws std::exception") << KT7Test::envelope({step(FindCassette, "a", does("throw-exception"))})
                                           << -1 << QByteArray() << 2 << 2 << "std::exception: scripted failure"
                                           << QStringList{"a"};
    QTest::newRow("throws std::string") << KT7Test::envelope({step(FindCassette, "a", does("throw-string"))}) << -1
                                        << QByteArray() << 2 << 2 << "std::string: scripted string" << QStringList{"a"};
    QTest::newRow("throws char*") << KT7Test::envelope({step(FindCassette, "a", does("throw-char"))}) << -1
                                  << QByteArray() << 2 << 2 << "char* scripted text" << QStringList{"a"};
    QTest::newRow("throws something else") << KT7Test::envelope({step(FindCassette, "a", does("throw-other"))}) << -1
                                           << QByteArray() << 2 << 2 << "Unknown exception" << QStringList{"a"};
    QTest::newRow("all succeed")
        << KT7Test::envelope({step(CaptureImage, "capture"), step(FindCassette, "cassette"), step(FindAssayArea, "area")})
        << 0 << replyOf(FindAssayArea, "area") << 1 << 2 << generic << QStringList{"capture", "cassette", "area"};
}

void TestJsonCommandHandler::answers()
{
    QFETCH(QByteArray, document);
    QFETCH(int, replyType);
    QFETCH(QByteArray, payload);
    QFETCH(int, status);
    QFETCH(int, errorNumber);
    QFETCH(QString, errorText);
    QFETCH(QStringList, ran);

    JsonCommandHandler handler;
    ReplyRecorder recorder(&handler);
    QSignalSpy closes(&handler, &JsonCommandHandler::close);
    handler.onHandleCommand(document);

    QCOMPARE(closes.count(), 1);
    if (replyType < 0) {
        QCOMPARE(recorder.events, QStringList{"close"});
    } else {
        QCOMPARE(recorder.events, QStringList({"reply", "close"}));
        QCOMPARE(recorder.replies.first().type, replyType);
        QCOMPARE(recorder.replies.first().payload, payload);
    }
    QCOMPARE(handler.status(), status);
    QCOMPARE(handler.getErrorInfo().number(), errorNumber);
    QCOMPARE(handler.getErrorInfo().text(), errorText);
    QCOMPARE(ScriptedCommand::results(), ran);
}

void TestJsonCommandHandler::refusedCommandKeepsEarlierOnes()
{
    JsonCommandHandler handler;
    handler.onHandleCommand(KT7Test::envelope(
        {step(FindCassette, "first"), step(FindAssayArea, "second", {{"V", "2.0.0"}}), step(CalculatePeakCurve, "third")}));
    QCOMPARE(handler.status(), 50);
    QCOMPARE(pipelineNames(), QStringList({"start", "first"}));
    QCOMPARE(ScriptedCommand::results(), QStringList{"first"});
}

void TestJsonCommandHandler::failedCommandStaysInThePipeline()
{
    JsonCommandHandler handler;
    handler.onHandleCommand(KT7Test::envelope({step(FindCassette, "fails", does("fail")), step(FindAssayArea, "never")}));
    QCOMPARE(pipelineNames(), QStringList({"start", "fails"}));
    handler.onHandleCommand(KT7Test::envelope({step(FindAssayArea, "throws", does("throw-exception"))}));
    QCOMPARE(pipelineNames(), QStringList({"start", "throws"}));
}

void TestJsonCommandHandler::failedMessageNeverReportsTheLastSuccess()
{
    JsonCommandHandler handler;
    handler.onHandleCommand(KT7Test::envelope({step(FindCassette, "ok")}));
    QCOMPARE(handler.status(), 1);
    handler.onHandleCommand(KT7Test::envelope({step(FindCassette, "fails", does("fail"))}));
    QCOMPARE(handler.status(), 2);
    handler.onHandleCommand(KT7Test::envelope({step(FindCassette, "ok")}));
    handler.onHandleCommand("not json");
    QCOMPARE(handler.status(), 2);
}

void TestJsonCommandHandler::pipelineContinuesUntilACapture()
{
    // A studio may capture in one connection and search in the next.
    {
        JsonCommandHandler first;
        first.onHandleCommand(KT7Test::envelope({step(FindCassette, "cassette")}));
    }
    JsonCommandHandler second;
    second.onHandleCommand(KT7Test::envelope({step(FindAssayArea, "area")}));
    QCOMPARE(ScriptedCommand::results(), QStringList({"cassette", "area"}));
    QCOMPARE(ScriptedCommand::clearDataCount(), 0);

    // The derived capture clears like the capture itself: every command's
    // results once, then only the new pipeline is left.
    second.onHandleCommand(KT7Test::envelope({step(FindCassette, "late")}));
    const int before = pipelineNames().size();
    second.onHandleCommand(KT7Test::envelope({step(FixedIntegrationTimeImageCapture, "fixed")}));
    QCOMPARE(second.status(), 1);
    QCOMPARE(ScriptedCommand::clearDataCount(), before);
    QCOMPARE(pipelineNames(), QStringList{"fixed"});
    QCOMPARE(ScriptedCommand::results(), QStringList{"fixed"});
}

void TestJsonCommandHandler::pipelineStaysBounded()
{
    JsonCommandHandler handler;
    // Two of a class in one message both stay; the next message's command of
    // that class replaces the answered ones, without clearing results.
    handler.onHandleCommand(KT7Test::envelope({step(FindCassette, "one"), step(FindCassette, "two")}));
    QCOMPARE(pipelineNames(), QStringList({"start", "one", "two"}));
    const int live = ScriptedCommand::liveCount();
    for (int i = 0; i < 100; ++i)
        handler.onHandleCommand(KT7Test::envelope({step(FindCassette, QString::number(i))}));
    QCOMPARE(pipelineNames(), QStringList({"start", "99"}));
    QCOMPARE(ScriptedCommand::liveCount(), live - 1);
    QCOMPARE(ScriptedCommand::clearDataCount(), 0);
    QCOMPARE(ScriptedCommand::results().size(), 102);
}

void TestJsonCommandHandler::workflowControlReachesTheCommands()
{
    WorkflowControl control;
    JsonCommandHandler handler;
    handler.setWorkflowControl(&control);
    handler.onHandleCommand(KT7Test::envelope({step(FindCassette, "a"), step(FindAssayArea, "b")}));
    Kt7Util::CameraLock lock;
    const std::vector<AbstractCommand*>& commands = JsonCommandHandler::lastCommands();
    QCOMPARE(commands.size(), std::size_t(3));
    QCOMPARE(commands[1]->workflowControl(), &control);
    QCOMPARE(commands[2]->workflowControl(), &control);
}

void TestJsonCommandHandler::throwingReceiverGetsOneClose()
{
    JsonCommandHandler handler;
    QSignalSpy closes(&handler, &JsonCommandHandler::close);
    connect(&handler, &JsonCommandHandler::reply, this,
            [](KT7Connectivity::MessageType, const char*, int32_t) { throw std::runtime_error("link gone"); });
    handler.onHandleCommand(KT7Test::envelope({step(FindCassette, "a")}));
    QCOMPARE(closes.count(), 1);
    QCOMPARE(handler.status(), 2);
    QCOMPARE(handler.getErrorInfo().text(), QStringLiteral("std::exception: link gone"));
}

void TestJsonCommandHandler::fromFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    JsonCommandHandler handler;
    QSignalSpy closes(&handler, &JsonCommandHandler::close);
    {
        KT7Test::ProgramLogCapture log;
        handler.handleFromFile(dir.filePath("missing.ipm"));
        QCOMPARE(log.errors(), QStringList{"Could not open file " + dir.filePath("missing.ipm")});
        QCOMPARE(closes.count(), 0);
    }
    QFile file(dir.filePath("method.ipm"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(KT7Test::envelope({step(FindCassette, "from file")}));
    file.close();
    handler.handleFromFile(file.fileName());
    QCOMPARE(closes.count(), 1);
    QCOMPARE(handler.status(), 1);
    QCOMPARE(ScriptedCommand::results(), QStringList{"from file"});
}

void TestJsonCommandHandler::factoryMakesUnownedHandlers()
{
    JsonCommandHandlerFactory factory;
    KT7Connectivity::IJsonCommandHandlerFactory& asInterface = factory;
    std::unique_ptr<KT7Connectivity::IJsonCommandHandler> handler(asInterface.createJsonCommandHandlerInstance());
    QVERIFY(handler);
    QVERIFY(!handler->parent());
    QVERIFY(qobject_cast<JsonCommandHandler*>(handler.get()));
    QVERIFY(handler->inherits("KT7Connectivity::IJsonCommandHandler"));
}

QTEST_GUILESS_MAIN(TestJsonCommandHandler)
#include "tst_jsoncommandhandler.moc"
