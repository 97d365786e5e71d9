#include "imageprocessingworkflow/framework/jsoncommandhandler.h"

#include <mutex>
#include <utility>
#include <vector>

#include <QAbstractSocket>
#include <QFile>
#include <QHostAddress>

#include <boost/log/trivial.hpp>

#include "camera/imageprocessingworkflowerrors.h"
#include "camera/workflowcontrol.h"
#include "common/cameralock.h"
#include "imageprocessingworkflow/framework/jsonerrormessage.h"
#include "imageprocessingworkflow/framework/messageworkers.h"
#include "network/messagetype.h"

namespace KT7ImgProcWorkflow {

// What a message run on a worker shares with its handler.
struct JsonCommandHandler::StudioRun
{
    struct Answer
    {
        bool closing;
        KT7Connectivity::MessageType type;
        QByteArray bytes;
    };

    WorkflowControl control;
    // The message's place in the camera's line; none when it needs no camera.
    std::shared_ptr<Kt7Util::CameraLock::StudioTurn> turn;
    KT7ErrorInfo lastError;
    std::mutex mutex;
    // Null once the handler has gone; guarded by mutex.
    JsonCommandHandler* handler = nullptr;
    // Written by the worker, read once it has ended.
    std::vector<Answer> answers;
    int status = StatusGenericError;
};

namespace {

// The peer address of the connection the handler serves: the link makes each
// handler a child of its connection, and the connection a child of its
// socket. Empty for a handler of no connection.
std::string peerOf(const QObject* handler)
{
    for (const QObject* above = handler->parent(); above; above = above->parent()) {
        if (const auto* socket = qobject_cast<const QAbstractSocket*>(above))
            return socket->peerAddress().toString().toStdString();
    }
    return std::string();
}

} // namespace

JsonCommandHandler::JsonCommandHandler(PipelineContext& pipeline, QObject* parent)
    : IJsonCommandHandler(parent)
    , m_pipeline(pipeline)
    , m_lastError(QString::fromLatin1(WorkflowModuleId), GenericCommandExecutionError, JsonMessage::genericErrorText())
{
}

JsonCommandHandler::~JsonCommandHandler()
{
    if (!m_run)
        return;
    // The message ends at its next frame, or stops waiting for the camera;
    // nobody waits for that here, but its place in the line is free now.
    {
        const std::lock_guard<std::mutex> guard(m_run->mutex);
        m_run->handler = nullptr;
    }
    m_run->control.cancelTask();
    if (m_run->turn)
        m_run->turn->leave();
    Kt7Util::CameraLock::wake();
}

QString JsonCommandHandler::busyText()
{
    return QStringLiteral("Instrument busy: the camera is taken by other studio messages");
}

QString JsonCommandHandler::runBusyText()
{
    return QStringLiteral("Instrument busy: a measurement run owns the camera");
}

void JsonCommandHandler::setAsynchronous(bool asynchronous, MessageWorkers* workers)
{
    m_asynchronous = asynchronous;
    m_workers = workers;
}

void JsonCommandHandler::onHandleCommand(const QByteArray& message)
{
    if (!m_asynchronous) {
        handleHere(message);
        return;
    }
    if (m_run) {
        BOOST_LOG_TRIVIAL(warning) << "JsonCommandHandler: A message arrived while one runs; it is answered busy";
        answerBusy(busyText());
        return;
    }
    if (handOver(message))
        return;
    if (Kt7Util::CameraLock::reservedByARun()) {
        BOOST_LOG_TRIVIAL(warning) << "JsonCommandHandler: A measurement run owns the camera; a message is answered busy";
        answerBusy(runBusyText());
    } else {
        BOOST_LOG_TRIVIAL(warning) << "JsonCommandHandler: Too many studio messages run or wait; one is answered busy";
        answerBusy(busyText());
    }
}

void JsonCommandHandler::handleHere(const QByteArray& message)
{
    // A failed message must never report the success of the one before.
    m_status = StatusGenericError;
    const Kt7Util::CameraLock lock;
    JsonMessage run(m_pipeline, m_workflowControl, m_lastError,
                    [this](bool closing, KT7Connectivity::MessageType type, const char* data, int32_t size) {
                        if (closing)
                            emit close();
                        else
                            emit reply(type, data, size);
                    });
    run.handle(message);
    m_status = run.status();
    m_lastError = run.lastError();
}

bool JsonCommandHandler::handOver(const QByteArray& message)
{
    std::shared_ptr<Kt7Util::CameraLock::StudioTurn> turn;
    if (JsonMessage::needsCamera(message)) {
        turn = Kt7Util::CameraLock::StudioTurn::take(peerOf(this));
        if (!turn)
            return false;
    }
    if (!m_workers) {
        if (!m_ownWorkers)
            m_ownWorkers = std::make_unique<MessageWorkers>();
        m_workers = m_ownWorkers.get();
    }
    auto run = std::make_shared<StudioRun>();
    run->handler = this;
    run->lastError = m_lastError;
    run->turn = std::move(turn);
    PipelineContext& pipeline = m_pipeline;
    if (!m_workers->start([run, &pipeline, message] { runStudioMessage(run, pipeline, message); }))
        return false;
    m_status = StatusGenericError;
    m_run = std::move(run);
    return true;
}

void JsonCommandHandler::runStudioMessage(const std::shared_ptr<StudioRun>& run, PipelineContext& pipeline,
                                          const QByteArray& message)
{
    {
        const WorkflowControl::Scope cancel(&run->control);
        std::unique_ptr<Kt7Util::CameraLock> lock;
        if (run->turn)
            lock = std::make_unique<Kt7Util::CameraLock>(*run->turn,
                                                         [&run] { return !run->control.continueWithTask(); });
        if (!lock || lock->ownsLock()) {
            JsonMessage studio(pipeline, &run->control, run->lastError,
                               [&run](bool closing, KT7Connectivity::MessageType type, const char* data, int32_t size) {
                                   run->answers.push_back(
                                       StudioRun::Answer{closing, type, closing ? QByteArray() : QByteArray(data, size)});
                               });
            studio.handle(message);
            run->status = studio.status();
            run->lastError = studio.lastError();
        } else if (run->control.continueWithTask()) {
            // Not cancelled: a run reserved the camera while the message waited.
            const QByteArray busy = JsonErrorMessage(GenericCommandExecutionError, runBusyText()).serialize();
            run->answers.push_back(StudioRun::Answer{false, KT7Connectivity::JsonCommandErrorMessage, busy});
        }
    }
    const std::lock_guard<std::mutex> guard(run->mutex);
    if (JsonCommandHandler* handler = run->handler)
        QMetaObject::invokeMethod(handler, [handler] { handler->deliverAnswers(); }, Qt::QueuedConnection);
}

void JsonCommandHandler::deliverAnswers()
{
    const std::shared_ptr<StudioRun> run = std::move(m_run);
    m_status = run->status;
    m_lastError = run->lastError;
    for (const StudioRun::Answer& answer : run->answers) {
        if (answer.closing)
            emit close();
        else
            emit reply(answer.type, answer.bytes.constData(), answer.bytes.size());
    }
}

// The connection stays open: it may hold the studio's method under edit.
void JsonCommandHandler::answerBusy(const QString& text)
{
    const QByteArray busy = JsonErrorMessage(GenericCommandExecutionError, text).serialize();
    emit reply(KT7Connectivity::JsonCommandErrorMessage, busy.constData(), busy.size());
}

void JsonCommandHandler::handleFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        BOOST_LOG_TRIVIAL(error) << "Could not open file " << path.toStdString();
        return;
    }
    // One byte past the limit is enough to refuse a larger file.
    onHandleCommand(file.read(KT7Connectivity::MaxFramePayloadSize + 1));
}

} // namespace KT7ImgProcWorkflow
