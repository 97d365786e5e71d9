#ifndef KT7IMGPROCWORKFLOW_JSONMESSAGE_H
#define KT7IMGPROCWORKFLOW_JSONMESSAGE_H

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QString>

#include "common/kt7errorinfo.h"
#include "network/messagetype.h"
#include "network/tcperrorcode.h"

namespace KT7ImgProcWorkflow {

class AbstractCommand;
struct DecodedCommand;
class PipelineContext;
class WorkflowControl;

// One checksummed command document run on a pipeline, answered through the
// sink (JsonCommandHandler describes the answers). The caller holds the
// camera lock unless the message needs no camera; every exception of the
// commands is caught here.
class JsonMessage
{
public:
    enum Status { StatusSuccess = 1, StatusGenericError = 2, StatusCommandRefused = 50 };

    // A reply, or the close when closing is true (type and bytes unused).
    // The bytes are valid during the call only.
    using Sink = std::function<void(bool closing, KT7Connectivity::MessageType type, const char* data, int32_t size)>;

    // The pipeline is not owned; the cancel flag may be none. The error
    // record starts as lastError, the one of the message before.
    JsonMessage(PipelineContext& pipeline, WorkflowControl* workflowControl, const KT7ErrorInfo& lastError,
                Sink sink);

    void handle(const QByteArray& message);
    // False only for a short message, read here in full, whose every command
    // needs no camera (AbstractCommand::needsCamera); anything else, even a
    // document that will be refused, is taken to need it.
    static bool needsCamera(const QByteArray& message);
    // The text of a failure that has no better one.
    static QString genericErrorText();

    int status() const { return m_status; }
    KT7ErrorInfo lastError() const { return m_lastError; }

private:
    void handleMessage(const QByteArray& message);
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
    WorkflowControl* m_workflowControl;
    Sink m_sink;
    int m_status = StatusGenericError;
    KT7ErrorInfo m_lastError;
    bool m_closed = false;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_JSONMESSAGE_H
