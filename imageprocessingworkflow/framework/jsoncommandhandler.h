#ifndef KT7IMGPROCWORKFLOW_JSONCOMMANDHANDLER_H
#define KT7IMGPROCWORKFLOW_JSONCOMMANDHANDLER_H

#include <memory>

#include <QByteArray>
#include <QString>

#include "common/cameralock.h"
#include "common/kt7errorinfo.h"
#include "imageprocessingworkflow/framework/jsonmessage.h"
#include "network/ijsoncommandhandler.h"

namespace KT7ImgProcWorkflow {

class MessageWorkers;
class PipelineContext;
class WorkflowControl;

// Runs one checksummed command document per message and answers it with at
// most one reply, always followed by one close: type 0 with the last
// command's reply, 20 with byte 31 when the document or a command was
// refused or the commands together ask for more work than a message may do
// (RequestLimits), 21 with the error reply of a failing command, nothing
// when a command threw.
//
// A message holds the camera lock from start to end, so a studio message
// and an IPM run on the measurement worker never interleave: each sees the
// other's pipeline only complete. The commands of a message live until its
// reply is sent; what they found stays in the pipeline, which a
// capture-class command empties before it runs.
//
// The studio link's handlers run asynchronously: each message runs on a
// thread of its own (MessageWorkers), and its answer is emitted from the
// handler's thread once it ended, so that the screens and the other
// connections stay served while a message holds the camera. A message that
// needs the camera waits for it in the studio's line, its turn taken on
// arrival; one that needs none (JsonMessage::needsCamera) takes no turn
// and runs without the lock. A message that cannot be taken is answered
// with the busy error (type 21, error 2) and the connection stays open: a
// second one while one of the connection runs or waits, one that finds no
// place in the line (CameraLock::MaxWaitingStudioMessages, of which one
// peer address holds at most CameraLock::MaxWaitingPerPeer) or no thread,
// and every one that needs the camera while a measurement run owns it,
// those in the line included. The handler's end (its connection closed)
// takes its message out of the line at once, cancels it and does not wait
// for it.
class JsonCommandHandler : public KT7Connectivity::IJsonCommandHandler
{
    Q_OBJECT
public:
    enum Status {
        StatusSuccess = JsonMessage::StatusSuccess,
        StatusGenericError = JsonMessage::StatusGenericError,
        StatusCommandRefused = JsonMessage::StatusCommandRefused
    };

    // The pipeline is not owned and must outlive the handler.
    explicit JsonCommandHandler(PipelineContext& pipeline, QObject* parent = nullptr);
    ~JsonCommandHandler() override;

    void onHandleCommand(const QByteArray& message) override;

    // Outcome of the last message; 2 while one runs and after any failure
    // other than a refused command (50).
    int status() const { return m_status; }
    KT7ErrorInfo getErrorInfo() const { return m_lastError; }
    // Handed to every command of a message run on the caller's thread; not
    // owned. An asynchronous message has a cancel flag of its own.
    void setWorkflowControl(WorkflowControl* workflowControl) { m_workflowControl = workflowControl; }
    // The whole file as one message.
    void handleFromFile(const QString& path);
    // Set before the first message; see the class comment. The workers (not
    // owned, must outlive the handler) run the messages; without them the
    // handler keeps its own, and its end waits for its cancelled message.
    void setAsynchronous(bool asynchronous, MessageWorkers* workers = nullptr);
    // An asynchronous message has been handed over and not yet answered.
    bool isBusy() const override { return static_cast<bool>(m_run); }

    PipelineContext& pipeline() const { return m_pipeline; }

    // The texts of the busy error: the line is full, or a run owns the camera.
    static QString busyText();
    static QString runBusyText();

private:
    struct StudioRun;

    // The message under the camera lock on the caller's thread.
    void handleHere(const QByteArray& message);
    // Hands the message to a thread of the workers; false when none can take it.
    bool handOver(const QByteArray& message);
    // Runs on the worker: waits for the camera in the message's turn, if it
    // has one, and runs it.
    static void runStudioMessage(const std::shared_ptr<StudioRun>& run, PipelineContext& pipeline,
                                 const QByteArray& message);
    // Emits what an asynchronous message answered, on the handler's thread.
    void deliverAnswers();
    void answerBusy(const QString& text);

    PipelineContext& m_pipeline;
    WorkflowControl* m_workflowControl = nullptr;
    int m_status = StatusGenericError;
    KT7ErrorInfo m_lastError;
    bool m_asynchronous = false;
    MessageWorkers* m_workers = nullptr;
    std::unique_ptr<MessageWorkers> m_ownWorkers;
    // The message handed over and not yet answered; shared with its thread.
    std::shared_ptr<StudioRun> m_run;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_JSONCOMMANDHANDLER_H
