/*
 * Tests how JsonCommandHandler parses a checksummed envelope of serialized commands, runs them in
 * order on a shared PipelineContext and answers with at most one reply and one close, and how the
 * handlers that JsonCommandHandlerFactory makes for the studio link share one pipeline and queue
 * for the camera. The test commands are ScriptedCommand subclasses registered by tag in
 * initTestCase. init runs a capture named "start", so each test begins with a trail of just that
 * step, and it resets ScriptedCommand's static records. The later tests start a command that holds
 * the camera, use CameraLock::waiting() to watch the line of waiting messages, and release the
 * hold before asserting.
 */
#include <QtTest>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "camera/workflowcontrol.h"
#include "common/cameralock.h"
#include "imageprocessingworkflow/framework/jsoncommandhandler.h"
#include "imageprocessingworkflow/framework/jsoncommandhandlerfactory.h"
#include "imageprocessingworkflow/framework/jsonerrormessage.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "network/commandhandlerfactory.h"
#include "network/messagetype.h"
#include "tests/network/linkfixture.h"
#include "tests/support/network/framedclient.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/workflow/commandexchange.h"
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
    // The default version "2.0.0" matches what step() puts into CaptureImage requests;
    // FixedCaptureCommand passes "1.0.0" instead.
    explicit CaptureImageCommand(const QByteArray& version = "2.0.0")
        : ScriptedCommand(KT7ImgProcWorkflow::CaptureImage, version)
    {
    }
};

} // namespace KT7ImgProcWorkflow

namespace KT7Test {

// Records the cancel flag each run was given.
class ControlRecorder : public ScriptedCommand
{
    Q_OBJECT
public:
    ControlRecorder()
        : ScriptedCommand(KT7ImgProcWorkflow::FindBarcode)
    {
    }
    // A function-local static list shared by every instance, so the test can still read it after
    // the handler has deleted its commands; tests clear it before use.
    static QList<const KT7ImgProcWorkflow::WorkflowControl*>& seen()
    {
        static QList<const KT7ImgProcWorkflow::WorkflowControl*> list;
        return list;
    }

protected:
    // Stores the control pointer before the scripted run, giving one entry per executed command.
    bool run(KT7ImgProcWorkflow::PipelineContext& pipeline) override
    {
        seen() << workflowControl();
        return ScriptedCommand::run(pipeline);
    }
};

// Runs a message of its own on the same pipeline, then its own script.
class NestingCommand : public ScriptedCommand
{
    Q_OBJECT
public:
    NestingCommand()
        : ScriptedCommand(KT7ImgProcWorkflow::GetRois)
    {
    }
    // Static because the handler creates this command through the registration and cannot pass it
    // arguments; tests set the message before sending.
    static QByteArray& innerMessage()
    {
        static QByteArray message;
        return message;
    }

protected:
    // The inner handler runs its message on the same pipeline and returns before the outer script
    // starts. Because of &&, the outer script is skipped when the inner message fails.
    bool run(KT7ImgProcWorkflow::PipelineContext& pipeline) override
    {
        KT7ImgProcWorkflow::JsonCommandHandler inner(pipeline);
        inner.onHandleCommand(innerMessage());
        return inner.status() == KT7ImgProcWorkflow::JsonCommandHandler::StatusSuccess && ScriptedCommand::run(pipeline);
    }
};

// Like the list of stored IPMs: needs neither the camera nor the pipeline.
class StoredMethodsCommand : public ScriptedCommand
{
    Q_OBJECT
public:
    StoredMethodsCommand()
        : ScriptedCommand(KT7ImgProcWorkflow::ListImageProcessingMethods)
    {
    }
    // Needing no camera lets the handler answer this command while another message holds the
    // camera, as onePeerAddressLeavesRoomInTheLine checks.
    bool needsCamera() const override { return false; }

protected:
    // Returns without touching the pipeline, so it adds nothing to the trail.
    bool run(KT7ImgProcWorkflow::PipelineContext&) override { return true; }
};

// Like the fixed-integration-time capture: derived from the capture.
class FixedCaptureCommand : public KT7ImgProcWorkflow::CaptureImageCommand
{
    Q_OBJECT
public:
    // Inheriting CaptureImageCommand is what makes this command clear the pipeline;
    // pipelineContinuesUntilACapture checks that.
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

// Builds a serialized command whose Name is always the given name. V is added only when extra
// lacks it: "2.0.0" for CaptureImage, "3.0.0" for FindCassette and "1.0.0" otherwise, matching the
// versions in initTestCase. For example, step(FindCassette, "a", {{"V", "3.0"}}) keeps "3.0" and
// is refused.
QString step(qint64 tag, const QString& name, const QJsonObject& extra = QJsonObject())
{
    QJsonObject request = extra;
    request.insert("Name", name);
    if (!request.contains("V"))
        request.insert("V", tag == CaptureImage ? "2.0.0" : tag == FindCassette ? "3.0.0" : "1.0.0");
    return KT7Test::serializedCommand(tag, request);
}

// Scripts the command's behaviour through its Do key (fail, hold, throw-...).
QJsonObject does(const QString& action)
{
    return QJsonObject{{"Do", action}};
}

// The success payload expected from a command that ran under this name, built with the same
// serialize the commands use.
QByteArray replyOf(int tag, const QString& name)
{
    return AbstractCommand::serialize(static_cast<CommandTypes>(tag), QJsonObject{{"Ran", name}, {"V", 1}});
}

// Reads the studio pipeline's trail under the camera lock, so a worker thread cannot change the
// pipeline during the read.
QStringList pipelineNames()
{
    const Kt7Util::CameraLock lock;
    return ScriptedCommand::trail(KT7Test::studioPipeline());
}

// The one-byte payload expected in the reply to a refused message.
const QByteArray kRefused("\x1f", 1);

// The payload sent at once when a message cannot wait for the camera.
QByteArray busyReply()
{
    return JsonErrorMessage(GenericCommandExecutionError, JsonCommandHandler::busyText()).serialize();
}

// Like pipelineNames, but for the pipeline that this factory gives its handlers.
QStringList studioTrail(JsonCommandHandlerFactory& factory)
{
    const Kt7Util::CameraLock lock;
    return ScriptedCommand::trail(factory.pipeline());
}

// Ends a held command however the test ends.
struct HeldRelease
{
    // Releasing in the destructor also happens when a QVERIFY returns early, so a held worker does
    // not stay blocked after the test.
    ~HeldRelease() { ScriptedCommand::releaseHeld(); }
};

// The studio link's handler factory for the time of a test.
struct LinkedFactory
{
    // Link connections take their handlers from this factory while it is set. The destructor body
    // clears the registration before the factory member is destroyed.
    LinkedFactory() { KT7Connectivity::CommandHandlerFactory::instance().setJsonCommandHandlerFactory(&factory); }
    ~LinkedFactory() { KT7Connectivity::CommandHandlerFactory::instance().setJsonCommandHandlerFactory(nullptr); }
    JsonCommandHandlerFactory factory;
};

// The handlers of studio connections, one message each, with their answers.
class LinkHandlers
{
public:
    // Each handler gets its recorder before any message is sent, so no reply or close is missed.
    LinkHandlers(JsonCommandHandlerFactory& factory, int count)
    {
        for (int i = 0; i < count; ++i) {
            m_handlers.emplace_back(factory.createJsonCommandHandlerInstance());
            m_recorders.emplace_back(std::make_unique<ReplyRecorder>(m_handlers.back().get()));
        }
    }
    void send(int connection, const QString& command)
    {
        // Wraps the single command in a valid envelope; at() throws on a bad connection index.
        m_handlers.at(connection)->onHandleCommand(KT7Test::envelope({command}));
    }
    // Destroying the handler stands for the connection closing; its recorder is kept so answered()
    // still counts it.
    void close(int connection) { m_handlers.at(connection).reset(); }
    const ReplyRecorder& recorder(int connection) const { return *m_recorders.at(connection); }
    // Connections whose answer ended with the close.
    int answered() const
    {
        // A connection counts only if its last event is the close; a busy answer without a close
        // does not count.
        return int(std::count_if(m_recorders.begin(), m_recorders.end(), [](const std::unique_ptr<ReplyRecorder>& r) {
            return r->events.endsWith(QStringLiteral("close"));
        }));
    }

private:
    // Recorders are declared after the handlers, so they are destroyed first, while their handlers
    // still exist.
    std::vector<std::unique_ptr<KT7Connectivity::IJsonCommandHandler>> m_handlers;
    std::vector<std::unique_ptr<ReplyRecorder>> m_recorders;
};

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
    void failedCommandKeepsWhatItDid();
    void failedMessageNeverReportsTheLastSuccess();
    void pipelineContinuesUntilACapture();
    void commandsLiveUntilTheirMessageIsAnswered();
    void nestedMessageWithACapture();
    void workflowControlReachesTheCommands();
    void throwingReceiverGetsOneClose();
    void fromFile();
    void factoryMakesUnownedHandlers();
    void linkHandlersRunOffTheCallersThread();
    void linkHandlerAnswersBusyWhileOneRuns();
    void studioMessagesWaitInABoundedLine();
    void instrumentStepGoesBeforeWaitingStudioMessages();
    void closedConnectionLeavesTheLine();
    void onePeerAddressLeavesRoomInTheLine();
    void countsCommandsBeforeReadingThem_data();
    void countsCommandsBeforeReadingThem();

private:
    KT7Test::CommandRegistration m_registration;
};

// MessageType is registered so that QSignalSpy can store reply arguments. Each tag gets its
// command: add takes a creator, and addScripted registers a plain ScriptedCommand, with "3.0.0" as
// the accepted version for FindCassette.
void TestJsonCommandHandler::initTestCase()
{
    qRegisterMetaType<KT7Connectivity::MessageType>();
    QVERIFY(m_registration.add(CaptureImage, [] { return new CaptureImageCommand(); }));
    QVERIFY(m_registration.add(FixedIntegrationTimeImageCapture, [] { return new KT7Test::FixedCaptureCommand(); }));
    QVERIFY(m_registration.addScripted(CalculatePeakCurve));
    QVERIFY(m_registration.addScripted(FindCassette, "3.0.0"));
    QVERIFY(m_registration.addScripted(FindAssayArea));
    QVERIFY(m_registration.add(FindBarcode, [] { return new KT7Test::ControlRecorder(); }));
    QVERIFY(m_registration.add(GetRois, [] { return new KT7Test::NestingCommand(); }));
    QVERIFY(m_registration.add(ListImageProcessingMethods, [] { return new KT7Test::StoredMethodsCommand(); }));
}

void TestJsonCommandHandler::init()
{
    // Every test starts from a pipeline holding one capture.
    JsonCommandHandler handler(KT7Test::studioPipeline());
    // A capture clears the pipeline, so after this step the trail is exactly "start", whatever
    // earlier tests left behind.
    handler.onHandleCommand(KT7Test::envelope({step(CaptureImage, "start")}));
    QCOMPARE(handler.status(), 1);
    // Reset after the capture, so the static counts start at this test while the pipeline keeps
    // "start".
    ScriptedCommand::resetRecords();
}

// Malformed envelopes (not JSON, a top-level array, truncated, oversized, a wrong checksum, wrong
// types, an empty list) get reply type 20 with kRefused, status 2 and the generic error, and run
// nothing. An unknown tag or a wrong version gives status and error 50. A failing step gives type
// 21 with its own error reply. Thrown exceptions give no reply at all.
void TestJsonCommandHandler::answers_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("replyType");   // -1: no reply
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("errorNumber");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<QStringList>("trail"); // the pipeline's after the message

    const QString generic = QStringLiteral("Generic Command Execution Error");
    const QString unparsed = QStringLiteral("Command could not be parsed");
    const QByteArray valid = KT7Test::envelope({step(FindCassette, "cassette")});
    QJsonObject wrongTypes = KT7Test::envelopeObject({step(FindCassette, "cassette")}, "doc");
    // An object in place of C makes the checksum unreadable while the document stays valid JSON.
    wrongTypes.insert("C", QJsonObject());
    QByteArray wrongChecksum = valid;
    // Changing the ID inside the serialized bytes keeps the JSON valid but breaks the checksum.
    wrongChecksum.replace("\"ID\":\"doc\"", "\"ID\":\"dog\"");
    QByteArray oversized = valid;
    // Pads with spaces to exactly one byte over MaxFramePayloadSize; the document is still valid
    // JSON, so only its size gets it refused.
    oversized.append(QByteArray(KT7Connectivity::MaxFramePayloadSize - oversized.size() + 1, ' '));

    QTest::newRow("not JSON") << QByteArray("SJC") << 20 << kRefused << 2 << 2 << generic << QStringList{"start"};
    QTest::newRow("top-level array") << QByteArray("[\"SJC\"]") << 20 << kRefused << 2 << 2 << generic << QStringList{"start"};
    QTest::newRow("truncated") << valid.left(valid.size() / 2) << 20 << kRefused << 2 << 2 << generic << QStringList{"start"};
    QTest::newRow("oversized") << oversized << 20 << kRefused << 2 << 2 << generic << QStringList{"start"};
    QTest::newRow("wrong checksum") << wrongChecksum << 20 << kRefused << 2 << 2 << generic << QStringList{"start"};
    QTest::newRow("wrong types") << QJsonDocument(wrongTypes).toJson() << 20 << kRefused << 2 << 2 << generic
                                 << QStringList{"start"};
    QTest::newRow("empty list") << QByteArray("{\"SJC\":[],\"ID\":\"\",\"C\":0}") << 20 << kRefused << 2 << 2
                                << generic << QStringList{"start"};
    // "a" stays in the trail, so the commands before the unknown tag have already run when it is
    // refused.
    QTest::newRow("unknown tag") << KT7Test::envelope({step(FindCassette, "a"), step(13, "b")}) << 20 << kRefused
                                 << 50 << 50 << unparsed << QStringList({"start", "a"});
    QTest::newRow("wrong version") << KT7Test::envelope({step(FindCassette, "a", {{"V", "3.0"}})}) << 20 << kRefused
                                   << 50 << 50 << unparsed << QStringList{"start"};
    // The failing step "b" stays in the trail and "c" never runs. The reply is the failing
    // command's error reply, and the handler's error info takes over its code 7 and text.
    QTest::newRow("second fails")
        << KT7Test::envelope({step(FindCassette, "a"),
                              step(FindAssayArea, "b", {{"Do", "fail"}, {"Code", 7}, {"Message", "No area"}}),
                              step(CalculatePeakCurve, "c")})
        << 21 << QByteArray("{\"JI\":\"{\\\"ErrorCode\\\":7,\\\"ErrorMessage\\\":\\\"No area\\\",\\\"V\\\":1}\",\"Tag\":14}")
        << 2 << 7 << "No area" << QStringList({"start", "a", "b"});
    // A thrown exception produces only the close. The error text names the thrown type before its
    // message, and "Unknown exception" covers anything else.
    QTest::newRow("throws std::exception") << KT7Test::envelope({step(FindCassette, "a", does("throw-exception"))})
                                           << -1 << QByteArray() << 2 << 2 << "std::exception: scripted failure"
                                           << QStringList({"start", "a"});
    QTest::newRow("throws std::string") << KT7Test::envelope({step(FindCassette, "a", does("throw-string"))}) << -1
                                        << QByteArray() << 2 << 2 << "std::string: scripted string" << QStringList({"start", "a"});
    QTest::newRow("throws char*") << KT7Test::envelope({step(FindCassette, "a", does("throw-char"))}) << -1
                                  << QByteArray() << 2 << 2 << "char* scripted text" << QStringList({"start", "a"});
    QTest::newRow("throws something else") << KT7Test::envelope({step(FindCassette, "a", does("throw-other"))}) << -1
                                           << QByteArray() << 2 << 2 << "Unknown exception" << QStringList({"start", "a"});
    // The reply is the last command's reply. The capture cleared "start", and the error info stays
    // at the generic code 2 even though the status is 1.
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
    QFETCH(QStringList, trail);

    JsonCommandHandler handler(KT7Test::studioPipeline());
    ReplyRecorder recorder(&handler);
    QSignalSpy closes(&handler, &JsonCommandHandler::close);
    // Exactly one close is expected for every document, whatever the outcome; a replyType of -1
    // means the close is the only event.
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
    QCOMPARE(pipelineNames(), trail);
}

// FindAssayArea accepts only its registered version, so "2.0.0" is refused. "first" has already
// run and stays, and "third" never runs.
void TestJsonCommandHandler::refusedCommandKeepsEarlierOnes()
{
    JsonCommandHandler handler(KT7Test::studioPipeline());
    handler.onHandleCommand(KT7Test::envelope(
        {step(FindCassette, "first"), step(FindAssayArea, "second", {{"V", "2.0.0"}}), step(CalculatePeakCurve, "third")}));
    QCOMPARE(handler.status(), 50);
    QCOMPARE(pipelineNames(), QStringList({"start", "first"}));
}

void TestJsonCommandHandler::failedCommandKeepsWhatItDid()
{
    JsonCommandHandler handler(KT7Test::studioPipeline());
    // The failing step stays in the trail and "never" does not run; a later message continues on
    // the same pipeline.
    handler.onHandleCommand(KT7Test::envelope({step(FindCassette, "fails", does("fail")), step(FindAssayArea, "never")}));
    QCOMPARE(pipelineNames(), QStringList({"start", "fails"}));
    handler.onHandleCommand(KT7Test::envelope({step(FindAssayArea, "throws", does("throw-exception"))}));
    QCOMPARE(pipelineNames(), QStringList({"start", "fails", "throws"}));
}

// The status follows the latest message. The unparseable text resets it to 2 although the message
// before it succeeded.
void TestJsonCommandHandler::failedMessageNeverReportsTheLastSuccess()
{
    JsonCommandHandler handler(KT7Test::studioPipeline());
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
        // The first handler is destroyed before the second starts, yet "cassette" remains, so the
        // trail belongs to the pipeline and not to the handler.
        JsonCommandHandler first(KT7Test::studioPipeline());
        first.onHandleCommand(KT7Test::envelope({step(FindCassette, "cassette")}));
    }
    JsonCommandHandler second(KT7Test::studioPipeline());
    second.onHandleCommand(KT7Test::envelope({step(FindAssayArea, "area")}));
    QCOMPARE(pipelineNames(), QStringList({"start", "cassette", "area"}));

    // The derived capture clears like the capture itself.
    second.onHandleCommand(KT7Test::envelope({step(FixedIntegrationTimeImageCapture, "fixed")}));
    // Only "fixed" remains, so the derived capture cleared the earlier steps.
    QCOMPARE(second.status(), 1);
    QCOMPARE(pipelineNames(), QStringList{"fixed"});

    // A handler on another pipeline sees none of it.
    KT7ImgProcWorkflow::PipelineContext other;
    JsonCommandHandler elsewhere(other);
    elsewhere.onHandleCommand(KT7Test::envelope({step(FindCassette, "elsewhere")}));
    // A handler built on its own PipelineContext writes only there; the studio trail is unchanged.
    QCOMPARE(ScriptedCommand::trail(other), QStringList{"elsewhere"});
    QCOMPARE(pipelineNames(), QStringList{"fixed"});
}

void TestJsonCommandHandler::commandsLiveUntilTheirMessageIsAnswered()
{
    JsonCommandHandler handler(KT7Test::studioPipeline());
    ReplyRecorder recorder(&handler);
    // After each answered message the live count is back where it started, so the handler does not
    // keep commands. 100 messages of 2 steps plus "start" give 201 trail entries.
    const int live = ScriptedCommand::liveCount();
    for (int i = 0; i < 100; ++i)
        handler.onHandleCommand(KT7Test::envelope({step(FindCassette, QString::number(i)), step(FindAssayArea, "area")}));
    QCOMPARE(ScriptedCommand::liveCount(), live);
    QCOMPARE(recorder.replies.size(), 100);
    QCOMPARE(recorder.replies.last().payload, replyOf(FindAssayArea, "area"));
    QCOMPARE(pipelineNames().size(), 201);
}

void TestJsonCommandHandler::nestedMessageWithACapture()
{
    // The inner capture empties the pipeline while the outer command runs;
    // the outer message's commands and their replies stay whole.
    KT7Test::NestingCommand::innerMessage() = KT7Test::envelope({step(CaptureImage, "inner")});
    JsonCommandHandler handler(KT7Test::studioPipeline());
    ReplyRecorder recorder(&handler);
    handler.onHandleCommand(KT7Test::envelope({step(GetRois, "outer"), step(FindCassette, "after")}));
    QCOMPARE(handler.status(), 1);
    QCOMPARE(recorder.replies.first().payload, replyOf(FindCassette, "after"));
    // The inner capture cleared the pipeline to "inner" before the outer script added "outer", and
    // "after" follows. The reply is that of the last step, "after".
    QCOMPARE(pipelineNames(), QStringList({"inner", "outer", "after"}));

    handler.onHandleCommand(KT7Test::envelope({step(GetRois, "last")}));
    QCOMPARE(handler.status(), 1);
    QCOMPARE(recorder.replies.last().payload, replyOf(GetRois, "last"));
    // The second message runs the inner capture again, so the trail restarts at "inner" before
    // "last".
    QCOMPARE(pipelineNames(), QStringList({"inner", "last"}));
}

void TestJsonCommandHandler::workflowControlReachesTheCommands()
{
    WorkflowControl control;
    JsonCommandHandler handler(KT7Test::studioPipeline());
    handler.setWorkflowControl(&control);
    KT7Test::ControlRecorder::seen().clear();
    // Both commands of the message receive the pointer that was set on the handler, one entry per
    // run.
    handler.onHandleCommand(KT7Test::envelope({step(FindBarcode, "a"), step(FindBarcode, "b")}));
    QCOMPARE(KT7Test::ControlRecorder::seen(), (QList<const WorkflowControl*>{&control, &control}));
}

void TestJsonCommandHandler::throwingReceiverGetsOneClose()
{
    JsonCommandHandler handler(KT7Test::studioPipeline());
    QSignalSpy closes(&handler, &JsonCommandHandler::close);
    // The slot runs directly on this thread and throws from inside the reply. The handler catches
    // it, still closes exactly once and records the exception as a failure.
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
    JsonCommandHandler handler(KT7Test::studioPipeline());
    QSignalSpy closes(&handler, &JsonCommandHandler::close);
    {
        KT7Test::ProgramLogCapture log;
        // A missing file only logs; no close is emitted because no message was handled.
        handler.handleFromFile(dir.filePath("missing.ipm"));
        QCOMPARE(log.errors(), QStringList{"Could not open file " + dir.filePath("missing.ipm")});
        QCOMPARE(closes.count(), 0);
    }
    QFile file(dir.filePath("method.ipm"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(KT7Test::envelope({step(FindCassette, "from file")}));
    file.close();
    // A file holding an envelope is handled like a received message, with a close and status 1.
    handler.handleFromFile(file.fileName());
    QCOMPARE(closes.count(), 1);
    QCOMPARE(handler.status(), 1);
    QCOMPARE(pipelineNames(), QStringList({"start", "from file"}));
}

void TestJsonCommandHandler::factoryMakesUnownedHandlers()
{
    JsonCommandHandlerFactory factory;
    KT7Connectivity::IJsonCommandHandlerFactory& asInterface = factory;
    // The handler has no parent, so the unique_ptr owns it.
    std::unique_ptr<KT7Connectivity::IJsonCommandHandler> handler(asInterface.createJsonCommandHandlerInstance());
    QVERIFY(handler);
    QVERIFY(!handler->parent());
    QVERIFY(qobject_cast<JsonCommandHandler*>(handler.get()));
    QVERIFY(handler->inherits("KT7Connectivity::IJsonCommandHandler"));

    // One studio pipeline for every connection of the link.
    std::unique_ptr<KT7Connectivity::IJsonCommandHandler> next(asInterface.createJsonCommandHandlerInstance());
    QSignalSpy firstClosed(handler.get(), &KT7Connectivity::ICommandHandler::close);
    QSignalSpy secondClosed(next.get(), &KT7Connectivity::ICommandHandler::close);
    handler->onHandleCommand(KT7Test::envelope({step(FindCassette, "first connection")}));
    // Factory handlers answer asynchronously, so the close is polled for up to 60 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(firstClosed.count(), 1, 60000);
    next->onHandleCommand(KT7Test::envelope({step(FindAssayArea, "second connection")}));
    QTRY_COMPARE_WITH_TIMEOUT(secondClosed.count(), 1, 60000);
    // The two handlers wrote to the same factory pipeline, one after the other.
    QCOMPARE(ScriptedCommand::trail(factory.pipeline()), QStringList({"first connection", "second connection"}));
}

// A studio message holds the camera for as long as its work allows; the
// thread that serves the screens and the link must go on meanwhile.
void TestJsonCommandHandler::linkHandlersRunOffTheCallersThread()
{
    JsonCommandHandlerFactory factory;
    std::unique_ptr<KT7Connectivity::IJsonCommandHandler> handler(factory.createJsonCommandHandlerInstance());
    ReplyRecorder recorder(handler.get());
    handler->onHandleCommand(KT7Test::envelope({step(FindCassette, "held", does("hold"))}));
    // qWaitFor processes events while polling. Release comes before the QVERIFY, so a failed wait
    // does not leave the worker held.
    const bool returnedWhileHeld = QTest::qWaitFor([] { return ScriptedCommand::holding(); }, 60000);
    ScriptedCommand::releaseHeld();
    QVERIFY(returnedWhileHeld);
    // The scripted run happened on another thread than the one that called onHandleCommand.
    QVERIFY(ScriptedCommand::lastThread() != QThread::currentThread());
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events, QStringList({"reply", "close"}), 60000);
    QCOMPARE(recorder.replies.front().payload, replyOf(FindCassette, "held"));
    QCOMPARE(static_cast<JsonCommandHandler*>(handler.get())->status(), 1);
}

// A second message while one of the connection runs is answered busy at
// once and never run; the first still gets its answer and the close.
void TestJsonCommandHandler::linkHandlerAnswersBusyWhileOneRuns()
{
    JsonCommandHandlerFactory factory;
    std::unique_ptr<KT7Connectivity::IJsonCommandHandler> handler(factory.createJsonCommandHandlerInstance());
    ReplyRecorder recorder(handler.get());
    handler->onHandleCommand(KT7Test::envelope({step(FindCassette, "held", does("hold"))}));
    const bool held = QTest::qWaitFor([] { return ScriptedCommand::holding(); }, 60000);
    // Sent while the first message holds the camera; events are snapshotted before release, so
    // they show the busy reply arriving synchronously.
    handler->onHandleCommand(KT7Test::envelope({step(FindAssayArea, "second")}));
    const QStringList whileHeld = recorder.events;
    ScriptedCommand::releaseHeld();
    QVERIFY(held);
    QCOMPARE(whileHeld, QStringList({"reply"}));
    QCOMPARE(recorder.replies.front().type, int(KT7Connectivity::JsonCommandErrorMessage));
    QCOMPARE(recorder.replies.front().payload, busyReply());
    QTRY_COMPARE_WITH_TIMEOUT(recorder.events, QStringList({"reply", "reply", "close"}), 60000);
    QCOMPARE(recorder.replies.at(1).payload, replyOf(FindCassette, "held"));
    // The busy message never ran: only "held" is in the trail.
    QCOMPARE(studioTrail(factory), QStringList({"held"}));
}

// Studio messages wait for the camera in the order they came, as many as
// the line holds; the next is answered busy at once, its connection kept.
void TestJsonCommandHandler::studioMessagesWaitInABoundedLine()
{
    JsonCommandHandlerFactory factory;
    // One connection for the held message, MaxWaitingStudioMessages that fill the line, and one
    // more that finds it full.
    LinkHandlers link(factory, Kt7Util::CameraLock::MaxWaitingStudioMessages + 2);
    link.send(0, step(FindCassette, "held", does("hold")));
    const bool held = QTest::qWaitFor([] { return ScriptedCommand::holding(); }, 60000);
    QStringList waiting;
    for (int i = 1; i <= Kt7Util::CameraLock::MaxWaitingStudioMessages; ++i) {
        waiting << QStringLiteral("w%1").arg(i);
        link.send(i, step(FindAssayArea, waiting.last()));
    }
    const int last = Kt7Util::CameraLock::MaxWaitingStudioMessages + 1;
    link.send(last, step(FindAssayArea, "late"));
    const QStringList lateWhileHeld = link.recorder(last).events;
    const int answeredWhileHeld = link.answered();
    ScriptedCommand::releaseHeld();
    QVERIFY(held);
    QCOMPARE(lateWhileHeld, QStringList({"reply"}));
    QCOMPARE(link.recorder(last).replies.front().type, int(KT7Connectivity::JsonCommandErrorMessage));
    QCOMPARE(link.recorder(last).replies.front().payload, busyReply());
    // None of the waiting messages can finish while the camera is held.
    QCOMPARE(answeredWhileHeld, 0);
    // After the release, connections 0 to MaxWaitingStudioMessages each answer and close, which is
    // last connections in all; the late one has only its busy reply.
    QTRY_COMPARE_WITH_TIMEOUT(link.answered(), last, 60000);
    // The waiting messages ran in the order they were sent.
    QCOMPARE(studioTrail(factory), QStringList({"held"}) + waiting);
    QCOMPARE(link.recorder(last).events, QStringList({"reply"}));
}

// A step of the instrument (a measurement run's) that waits for the camera
// goes before the studio messages that wait for it.
void TestJsonCommandHandler::instrumentStepGoesBeforeWaitingStudioMessages()
{
    JsonCommandHandlerFactory factory;
    LinkHandlers link(factory, 3);
    link.send(0, step(FindCassette, "held", does("hold")));
    const bool held = QTest::qWaitFor([] { return ScriptedCommand::holding(); }, 60000);
    link.send(1, step(FindAssayArea, "studio 1"));
    link.send(2, step(FindAssayArea, "studio 2"));
    // A plain handler on the factory's pipeline on its own thread acts as the instrument step; it
    // waits for the camera alongside the two studio messages.
    std::thread measurement([&factory] {
        JsonCommandHandler run(factory.pipeline());
        run.onHandleCommand(KT7Test::envelope({step(FindAssayArea, "run step")}));
    });
    // The three waiting messages are two studio messages and the run step, which started last.
    const bool allWait = QTest::qWaitFor([] { return Kt7Util::CameraLock::waiting() == 3; }, 60000);
    ScriptedCommand::releaseHeld();
    measurement.join();
    QVERIFY(held);
    QVERIFY(allWait);
    QTRY_COMPARE_WITH_TIMEOUT(link.answered(), 3, 60000);
    // The run step ran right after "held", ahead of studio messages that were waiting longer.
    QCOMPARE(studioTrail(factory), QStringList({"held", "run step", "studio 1", "studio 2"}));
}

// A connection closed while its message waits for the camera takes it out
// of the line: it never runs, and the handler's end does not wait for it.
void TestJsonCommandHandler::closedConnectionLeavesTheLine()
{
    JsonCommandHandlerFactory factory;
    LinkHandlers link(factory, 3);
    link.send(0, step(FindCassette, "held", does("hold")));
    const bool held = QTest::qWaitFor([] { return ScriptedCommand::holding(); }, 60000);
    link.send(1, step(FindAssayArea, "closed"));
    link.send(2, step(FindAssayArea, "after"));
    // Closing removes the waiting message at once: waiting drops from 2 to 1 while "held" still
    // holds the camera, so the handler's destruction did not block.
    link.close(1);
    const int waitingAfterTheClose = Kt7Util::CameraLock::waiting();
    ScriptedCommand::releaseHeld();
    QVERIFY(held);
    QCOMPARE(waitingAfterTheClose, 1);
    QTRY_COMPARE_WITH_TIMEOUT(link.answered(), 2, 60000);
    QCOMPARE(studioTrail(factory), QStringList({"held", "after"}));
}

// Over the link: one address fills the line as far as it may; a message
// from another address still gets a place, one that needs no camera takes
// none, and a busy answer leaves its connection open for the next message.
void TestJsonCommandHandler::onePeerAddressLeavesRoomInTheLine()
{
    // HeldRelease releases the hold even when a check fails early.
    LinkedFactory linked;
    const HeldRelease release;
    KT7Test::LinkFixture link;
    const quint16 port = link.start();
    std::vector<std::unique_ptr<KT7Test::FramedClient>> clients;
    // Each message opens a new client bound to the given source address. The returned pointer
    // stays owned by the clients vector.
    const auto send = [&](const QHostAddress& from, const QString& command) {
        clients.push_back(std::make_unique<KT7Test::FramedClient>(port, from));
        // A client that does not connect gets no answer, which the test finds.
        clients.back()->waitForConnected();
        clients.back()->send(
            KT7Test::studioFrame(KT7Connectivity::JsonCommandMessage, KT7Test::envelope({command})));
        return clients.back().get();
    };
    const QHostAddress first(QStringLiteral("127.0.0.1"));
    const QHostAddress second(QStringLiteral("127.0.0.2"));
    // Polls until exactly count messages wait for the camera.
    const auto waiting = [](int count) {
        return KT7Test::waitUntil([count] { return Kt7Util::CameraLock::waiting() == count; });
    };

    send(first, step(FindCassette, "held", does("hold")));
    QVERIFY(KT7Test::waitUntil([] { return ScriptedCommand::holding(); }));
    QStringList placed{"held"};
    KT7Test::FramedClient* refused = nullptr;
    for (int i = 1; i <= Kt7Util::CameraLock::MaxWaitingStudioMessages; ++i) {
        const QString name = QStringLiteral("long %1").arg(i);
        KT7Test::FramedClient* client = send(first, step(FindAssayArea, name));
        // Only MaxWaitingPerPeer messages from one address get a place; later ones from the same
        // address are refused, and refused keeps the last of them.
        if (i <= Kt7Util::CameraLock::MaxWaitingPerPeer) {
            QVERIFY(waiting(i));
            placed << name;
        } else {
            refused = client;
        }
    }
    QVERIFY(refused->waitForAnswers(1));
    QCOMPARE(refused->answers().first().type, int(KT7Connectivity::JsonCommandErrorMessage));
    QCOMPARE(refused->answers().first().payload, busyReply());

    // The second address takes a place, bringing the line to MaxWaitingStudioMessages. This relies
    // on MaxWaitingPerPeer being one less than MaxWaitingStudioMessages.
    send(second, step(FindAssayArea, "other address"));
    QVERIFY(waiting(Kt7Util::CameraLock::MaxWaitingStudioMessages));
    placed << "other address";
    // The list command needs no camera, so it is answered while "held" still holds it and adds no
    // place in the line.
    KT7Test::FramedClient* list = send(first, step(ListImageProcessingMethods, "list"));
    QVERIFY(list->waitForAnswers(1));
    QCOMPARE(list->answers().first().payload, replyOf(ListImageProcessingMethods, "list"));
    QVERIFY(ScriptedCommand::holding());

    ScriptedCommand::releaseHeld();
    for (const std::unique_ptr<KT7Test::FramedClient>& client : clients) {
        if (client.get() != refused)
            QVERIFY(client->waitForClose());
    }
    // The busy answer left the refused connection open, so its next message is run normally and
    // then closed.
    QVERIFY(refused->isConnected() && !refused->closed());
    QCOMPARE(studioTrail(linked.factory), placed);
    refused->send(KT7Test::studioFrame(KT7Connectivity::JsonCommandMessage,
                                       KT7Test::envelope({step(FindAssayArea, "again")})));
    QVERIFY(refused->waitForAnswers(2));
    QCOMPARE(refused->answers().at(1).payload, replyOf(FindAssayArea, "again"));
    QVERIFY(refused->waitForClose());
}

void TestJsonCommandHandler::countsCommandsBeforeReadingThem_data()
{
    // 17 is one above the limit of 16; a million empty items still fit into one frame.
    QTest::addColumn<int>("items");
    QTest::newRow("17 commands") << 17;
    QTest::newRow("a million empty items") << 1000000;
}

// Past the limit nothing of the items is converted or checksummed: the
// checksum, here wrong, is never looked at.
void TestJsonCommandHandler::countsCommandsBeforeReadingThem()
{
    QFETCH(int, items);
    QStringList commands;
    // Above 100 items only empty strings are used, to keep the message within MaxFramePayloadSize.
    for (int i = 0; i < items; ++i)
        commands << (items > 100 ? QString() : step(FindCassette, QStringLiteral("c%1").arg(i)));
    QJsonObject document = KT7Test::envelopeObject(commands, "doc");
    // C is set to 1, which is wrong, to show that the count check comes before any checksum check.
    document.insert("C", 1);
    const QByteArray message = QJsonDocument(document).toJson(QJsonDocument::Compact);
    QVERIFY(message.size() <= KT7Connectivity::MaxFramePayloadSize);

    KT7Test::ProgramLogCapture log;
    JsonCommandHandler handler(KT7Test::studioPipeline());
    ReplyRecorder recorder(&handler);
    handler.onHandleCommand(message);
    QCOMPARE(handler.status(), int(JsonCommandHandler::StatusCommandRefused));
    QCOMPARE(recorder.replies.size(), 1);
    QCOMPARE(recorder.replies.front().payload, kRefused);
    const QString errors = log.lines("error").join('\n');
    // The error line reports the received count and the limit of 16.
    QVERIFY2(errors.contains(QStringLiteral("Message of %1 commands; at most 16 are run!").arg(items)), qPrintable(errors));
    // No checksum error is logged, so the items were never checksummed.
    QVERIFY2(!errors.contains("checksum"), qPrintable(errors));
    QCOMPARE(pipelineNames(), QStringList{"start"});
}

// Runs the tests without a GUI; the moc include covers the Q_OBJECT classes defined in this file.
QTEST_GUILESS_MAIN(TestJsonCommandHandler)
#include "tst_jsoncommandhandler.moc"
