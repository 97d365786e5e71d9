/*
 * Runs one checksummed command document and answers it through the sink. handle wraps
 * handleMessage, which refuses in stages before any command runs: payload size, JSON parse, item
 * count, envelope, then the work estimate of the decoded commands. parseAndExecuteCommands then
 * parses and runs the commands in order on the shared pipeline, and the last command's reply is
 * sent. Each refusal or failure path sends its reply and then a close. m_status, m_lastError and
 * m_closed record the outcome for the caller and for handle's exception path.
 */
#include "imageprocessingworkflow/framework/jsonmessage.h"

#include <exception>
#include <string>

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <boost/log/trivial.hpp>

#include "camera/imageprocessingworkflowerrors.h"
#include "imageprocessingworkflow/framework/abstractcommand.h"
#include "imageprocessingworkflow/framework/checksumedjsonmessages.h"
#include "imageprocessingworkflow/framework/commandregistry.h"
#include "imageprocessingworkflow/framework/jsoncommandparser.h"
#include "imageprocessingworkflow/framework/jsonerrormessage.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "imageprocessingworkflow/framework/replyimages.h"
#include "imageprocessingworkflow/framework/requestlimits.h"

namespace KT7ImgProcWorkflow {

namespace {

// The error text used whenever nothing more precise is known; genericErrorText returns it too.
const char kGenericError[] = "Generic Command Execution Error";
// Matched by inherits against the command's class name, so the namespace is part of the text and a
// renamed class stops matching.
const char kCaptureClass[] = "KT7ImgProcWorkflow::CaptureImageCommand";
const char kBarcodeSearchClass[] = "KT7ImgProcWorkflow::FindBarcodeCommand";

bool isCaptureClass(const AbstractCommand* command)
{
    return command->inherits(kCaptureClass);
}

// The message's commands as far as they can be read; false when one cannot,
// which ends the list.
bool decodeCommands(ChecksumedJsonMessages& messages, std::vector<DecodedCommand>& decoded)
{
    // Stops at the first item that cannot be decoded and returns false; decoded keeps the items
    // before it.
    for (const QByteArray& serializedCommand : messages.serializedJsonMessages()) {
        DecodedCommand command;
        if (!JsonCommandParser::decodeJsonMessage(serializedCommand, command))
            return false;
        decoded.push_back(std::move(command));
    }
    return true;
}

// Estimated work in two budgets: calibration commands and all other commands are checked against
// separate limits.
struct MessageWork
{
    qint64 chain = 0;
    qint64 calibration = 0;
};

// What the commands' requests ask of them together; a tag without a
// command ends the count, as it ends the message.
MessageWork estimatedWork(const std::vector<DecodedCommand>& decoded)
{
    MessageWork work;
    for (const DecodedCommand& command : decoded) {
        // A throwaway instance of the tag's command, made only to ask for its kind and its
        // estimate; it is not executed here.
        const std::unique_ptr<AbstractCommand> estimator = CommandRegistry::instance().create(command.tag);
        if (!estimator)
            break;
        // Example: a calibration command followed by two other commands adds the first estimate to
        // calibration and the other two, in turn, to chain.
        qint64& sum = estimator->isCalibration() ? work.calibration : work.chain;
        sum = RequestLimits::addWork(sum, estimator->estimatedWork(command.request));
    }
    return work;
}

// The documents that need no camera (lists and reads of stored methods) are
// short; a longer one is not read on the caller's thread.
constexpr int kLongestMessageWithoutCamera = 64 * 1024;

} // namespace

bool JsonMessage::needsCamera(const QByteArray& message)
{
    if (message.size() > kLongestMessageWithoutCamera)
        return true;
    // Only the tags are read, without a word in the log: the run reads the
    // same bytes again and refuses what does not hold.
    const QJsonArray items = QJsonDocument::fromJson(message).object().value(QLatin1String("SJC")).toArray();
    // Not an object, no SJC array, an empty array or too many items all count as needing the
    // camera.
    if (items.isEmpty() || items.size() > RequestLimits::MaxCommandsPerMessage)
        return true;
    for (const QJsonValue& item : items) {
        // Each item is itself JSON text; a tag that is missing or not a number, or one for which
        // the registry creates nothing, gives a null probe.
        const QJsonValue tag =
            QJsonDocument::fromJson(item.toString().toUtf8()).object().value(QLatin1String("Tag"));
        const std::unique_ptr<AbstractCommand> probe =
            tag.isDouble() ? CommandRegistry::instance().create(tag.toInt(-1)) : nullptr;
        // One camera command is enough; false comes only after each probe has said it needs no
        // camera.
        if (!probe || probe->needsCamera())
            return true;
    }
    return false;
}

QString JsonMessage::genericErrorText()
{
    return QString::fromLatin1(kGenericError);
}

JsonMessage::JsonMessage(PipelineContext& pipeline, WorkflowControl* workflowControl, const KT7ErrorInfo& lastError,
                         Sink sink)
    : m_pipeline(pipeline)
    , m_workflowControl(workflowControl)
    , m_sink(std::move(sink))
    , m_lastError(lastError)
{
}

void JsonMessage::handle(const QByteArray& message)
{
    // Whatever a command throws ends here: the handler type picks the log text, and endByException
    // records the error and closes unless a close was already sent.
    try {
        handleMessage(message);
    } catch (const std::exception& error) {
        const QString text = QString::fromLocal8Bit(error.what());
        endByException(text, QStringLiteral("std::exception: %1").arg(text));
    } catch (const std::string& error) {
        const QString text = QString::fromStdString(error);
        endByException(text, QStringLiteral("std::string: %1").arg(text));
    } catch (const char* error) {
        const QString text = QString::fromLocal8Bit(error);
        endByException(text, QStringLiteral("char* %1").arg(text));
    } catch (...) {
        BOOST_LOG_TRIVIAL(error) << "Unkown exception! ";
        qCritical() << "Unkown exception! ";
        // A null log text tells endByException that this case has already been logged.
        endByException(QString(), QStringLiteral("Unknown exception"));
    }
}

void JsonMessage::handleMessage(const QByteArray& message)
{
    // Checked before parsing; this refusal, like the next two, leaves m_status and m_lastError as
    // they were, unlike refuseCommand.
    if (message.size() > KT7Connectivity::MaxFramePayloadSize) {
        BOOST_LOG_TRIVIAL(error) << "JsonCommandHandler: Message of " << message.size()
                                 << " bytes is longer than the maximum of "
                                 << KT7Connectivity::MaxFramePayloadSize << " bytes!";
        sendErrorCode(KT7Connectivity::JsonCommandRefusedError);
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(message, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        BOOST_LOG_TRIVIAL(error)
            << "JsonCommandHandler: Could not parse json command for checksumedJsonDocumentMessage: "
            << parseError.errorString().toStdString();
        sendErrorCode(KT7Connectivity::JsonCommandRefusedError);
        return;
    }
    // Counted before any item is converted or checksummed: a message of
    // millions of items costs no more than its parse.
    const QJsonValue items = document.object().value(QLatin1String("SJC"));
    // Only an array is counted here; any other SJC value is left for the envelope check below.
    if (items.isArray() && items.toArray().size() > RequestLimits::MaxCommandsPerMessage) {
        BOOST_LOG_TRIVIAL(error) << "JsonCommandHandler: Message of " << items.toArray().size()
                                 << " commands; at most " << RequestLimits::MaxCommandsPerMessage << " are run!";
        refuseCommand();
        return;
    }
    // A top-level array reads as an empty object and is refused there.
    ChecksumedJsonMessages envelope;
    if (!envelope.fromJson(document.object())) {
        sendErrorCode(KT7Connectivity::JsonCommandRefusedError);
        return;
    }
    std::vector<DecodedCommand> decoded;
    const bool complete = decodeCommands(envelope, decoded);
    // Counted before any of it runs: past the budget nothing runs at all.
    const MessageWork work = estimatedWork(decoded);
    if (work.chain > RequestLimits::MaxWorkPerMessage) {
        // Integer division: a chain worth two and a half frames of pixels is logged as 2 frame
        // passes.
        BOOST_LOG_TRIVIAL(error) << "JsonCommandHandler: Message asks for " << work.chain / RequestLimits::FramePixels
                                 << " frame passes of work; at most "
                                 << RequestLimits::MaxWorkPerMessage / RequestLimits::FramePixels << " are run!";
        refuseCommand();
        return;
    }
    if (work.calibration > RequestLimits::MaxCalibrationWorkPerMessage) {
        BOOST_LOG_TRIVIAL(error) << "JsonCommandHandler: Message asks for "
                                 << work.calibration / RequestLimits::FramePixels
                                 << " frame passes of calibration work; at most "
                                 << RequestLimits::MaxCalibrationWorkPerMessage / RequestLimits::FramePixels
                                 << " are run!";
        refuseCommand();
        return;
    }
    // The reply's bytes belong to the last command: all live until it is sent.
    std::vector<std::unique_ptr<AbstractCommand>> commands;
    AbstractCommand* last = parseAndExecuteCommands(decoded, complete, commands);
    if (!last)
        return;
    // Image replies get their PNG bytes once, in Base64, in the reply text.
    const ReplyImages images;
    const TcpReply reply = last->getTcpReply();
    if (reply.size > RequestLimits::MaxReplyBytes) {
        // The commands check their images first; this is the last guard.
        BOOST_LOG_TRIVIAL(error) << "JsonCommandHandler: Reply of " << reply.size << " bytes is too long!";
        // The record is replaced, but m_status keeps StatusGenericError, its starting value.
        m_lastError = KT7ErrorInfo(QString::fromLatin1(CommandModuleId), GenericCommandExecutionError,
                                   QStringLiteral("Reply too long"));
        const QByteArray errorReply =
            JsonErrorMessage(GenericCommandExecutionError, m_lastError.text()).serialize();
        sendReply(KT7Connectivity::JsonCommandErrorMessage, errorReply.constData(), errorReply.size());
        sendClose();
        return;
    }
    // The only assignment of StatusSuccess: every command ran, the list was complete and the reply
    // fits.
    m_status = StatusSuccess;
    sendReply(reply.type, reply.data, reply.size);
    sendClose();
}

void JsonMessage::refuseCommand()
{
    // sendErrorCode already closes, so the sink sees the close before m_status and m_lastError are
    // updated.
    sendErrorCode(KT7Connectivity::JsonCommandRefusedError);
    m_status = StatusCommandRefused;
    m_lastError = KT7ErrorInfo(QString::fromLatin1(CommandModuleId), JsonParseError,
                               QStringLiteral("Command could not be parsed"));
}

AbstractCommand* JsonMessage::parseAndExecuteCommands(const std::vector<DecodedCommand>& decoded, bool complete,
                                                             std::vector<std::unique_ptr<AbstractCommand>>& commands)
{
    JsonCommandParser parser;
    int barcodeSearches = 0;
    for (const DecodedCommand& request : decoded) {
        // Each command is parsed right after the previous one ran, so a refusal here comes after
        // earlier commands have changed the pipeline.
        ParsedCommand parsed = parser.parseCommand(request.request, request.tag, nullptr);
        if (!parsed.command || !parsed.accepted) {
            refuseCommand();
            return nullptr;
        }
        // The short-circuit advances the counter only for barcode searches; with a limit of 1, the
        // second search is refused after the first has run.
        if (parsed.command->inherits(kBarcodeSearchClass)
            && ++barcodeSearches > RequestLimits::MaxBarcodeSearchesPerMessage) {
            BOOST_LOG_TRIVIAL(error) << "JsonCommandHandler: More than " << RequestLimits::MaxBarcodeSearchesPerMessage
                                     << " barcode search in one message!";
            refuseCommand();
            return nullptr;
        }
        // commands owns it from here; the raw pointer stays valid while the vector lives, since
        // later push_backs move the unique_ptrs but not the objects.
        commands.push_back(std::move(parsed.owned));
        AbstractCommand* command = commands.back().get();
        // A capture starts a new chain: every pipeline state goes back to its default, and the
        // error record is set to the generic text before the capture runs.
        if (isCaptureClass(command)) {
            m_pipeline.clear();
            m_lastError = KT7ErrorInfo(QString::fromLatin1(CommandModuleId), GenericCommandExecutionError,
                                       QString::fromLatin1(kGenericError));
        }
        command->setWorkflowControl(m_workflowControl);
        // On failure the command's own error record and JSON error reply are used, and no later
        // command runs.
        if (!command->execute(m_pipeline)) {
            BOOST_LOG_TRIVIAL(error) << "JsonCommandHandler: Command execution failed!";
            m_lastError = command->getErrorInfo();
            sendCommandError(command);
            return nullptr;
        }
    }
    // An item that could not be decoded ended the list; the commands before it have run, and only
    // now is the message refused.
    if (!complete) {
        refuseCommand();
        return nullptr;
    }
    return commands.empty() ? nullptr : commands.back().get();
}

void JsonMessage::sendErrorCode(KT7Connectivity::TcpErrorCode errorCode)
{
    // The reply is a single byte holding the error code.
    const char code = static_cast<char>(errorCode);
    sendReply(KT7Connectivity::ErrorCodeMessage, &code, 1);
    sendClose();
}

void JsonMessage::sendCommandError(AbstractCommand* command)
{
    const QByteArray errorReply = command->getJsonErrorMessage();
    sendReply(KT7Connectivity::JsonCommandErrorMessage, errorReply.constData(), errorReply.size());
    sendClose();
}

void JsonMessage::sendReply(KT7Connectivity::MessageType type, const char* data, int32_t size)
{
    m_sink(false, type, data, size);
}

void JsonMessage::sendClose()
{
    // Set before the sink is called, so if the sink throws on close, endByException finds it set
    // and does not close a second time.
    m_closed = true;
    m_sink(true, KT7Connectivity::ErrorCodeMessage, nullptr, 0);
}

void JsonMessage::endByException(const QString& logText, const QString& errorText)
{
    // A null text (the unknown-exception case) skips logging; an empty but non-null what() text is
    // still logged.
    if (!logText.isNull()) {
        BOOST_LOG_TRIVIAL(error) << "Exception: " << logText.toStdString();
        qCritical().noquote() << "Exception: " + logText;
    }
    m_status = StatusGenericError;
    m_lastError = KT7ErrorInfo(QString::fromLatin1(CommandModuleId), GenericCommandExecutionError, errorText);
    // A receiver of close that threw must not get a second one.
    if (!m_closed)
        sendClose();
}

} // namespace KT7ImgProcWorkflow
