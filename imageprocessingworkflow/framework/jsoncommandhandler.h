#ifndef KT7IMGPROCWORKFLOW_JSONCOMMANDHANDLER_H
#define KT7IMGPROCWORKFLOW_JSONCOMMANDHANDLER_H

#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>

#include "common/kt7errorinfo.h"
#include "network/ijsoncommandhandler.h"
#include "network/tcperrorcode.h"

namespace KT7ImgProcWorkflow {

class AbstractCommand;
class ChecksumedJsonMessages;
struct DecodedCommand;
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
// thread of its own and its answer is emitted from the handler's thread
// once it ended, so that the screens and the other connections stay served
// while a message holds the camera. A message that arrives while one runs
// is dropped: the running one ends the connection.
class JsonCommandHandler : public KT7Connectivity::IJsonCommandHandler
{
    Q_OBJECT
public:
    enum Status { StatusSuccess = 1, StatusGenericError = 2, StatusCommandRefused = 50 };

    // The pipeline is not owned and must outlive the handler.
    explicit JsonCommandHandler(PipelineContext& pipeline, QObject* parent = nullptr);
    ~JsonCommandHandler() override;

    void onHandleCommand(const QByteArray& message) override;

    // Outcome of the last message; 2 while one runs and after any failure
    // other than a refused command (50).
    int status() const { return m_status; }
    KT7ErrorInfo getErrorInfo() const { return m_lastError; }
    // Handed to every command before it runs; not owned.
    void setWorkflowControl(WorkflowControl* workflowControl) { m_workflowControl = workflowControl; }
    // The whole file as one message.
    void handleFromFile(const QString& path);
    // Set before the first message; see the class comment.
    void setAsynchronous(bool asynchronous) { m_asynchronous = asynchronous; }
    // An asynchronous message has been handed over and not yet answered.
    bool isBusy() const { return m_busy; }

    PipelineContext& pipeline() const { return m_pipeline; }

private:
    // The message under the camera lock, every exception caught.
    void handleLocked(const QByteArray& message);
    void handleMessage(const QByteArray& message);
    // Emits what an asynchronous message answered, on the handler's thread.
    void deliverDeferred();
    // The commands run in turn; one that could not be read or parsed is
    // refused in its turn, after the ones before it ran.
    AbstractCommand* parseAndExecuteCommands(const std::vector<DecodedCommand>& decoded, bool complete,
                                             std::vector<std::unique_ptr<AbstractCommand>>& commands);
    // Type 20 with byte 31, status 50.
    void refuseCommand();
    void sendErrorCode(KT7Connectivity::TcpErrorCode errorCode);
    void sendCommandError(AbstractCommand* command);
    void sendReply(KT7Connectivity::MessageType type, const char* data, int32_t size);
    void sendClose();
    void endByException(const QString& logText, const QString& errorText);

    PipelineContext& m_pipeline;
    WorkflowControl* m_workflowControl = nullptr;
    int m_status = StatusGenericError;
    KT7ErrorInfo m_lastError;
    bool m_closed = false;
    bool m_asynchronous = false;
    std::atomic<bool> m_busy {false};
    // While a message runs asynchronously its replies wait here; the close
    // is a reply of no type.
    bool m_deferring = false;
    std::vector<std::pair<int, QByteArray>> m_deferred;
    std::thread m_worker;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_JSONCOMMANDHANDLER_H
