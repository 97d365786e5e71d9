#include "imageprocessingworkflow/framework/jsoncommandhandler.h"

#include <exception>
#include <string>

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <boost/log/trivial.hpp>

#include "camera/imageprocessingworkflowerrors.h"
#include "common/cameralock.h"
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

const char kCaptureClass[] = "KT7ImgProcWorkflow::CaptureImageCommand";
const char kBarcodeSearchClass[] = "KT7ImgProcWorkflow::FindBarcodeCommand";
const char kGenericError[] = "Generic Command Execution Error";

bool isCaptureClass(const AbstractCommand* command)
{
    return command->inherits(kCaptureClass);
}

// The message's commands as far as they can be read; false when one cannot,
// which ends the list.
bool decodeCommands(ChecksumedJsonMessages& messages, std::vector<DecodedCommand>& decoded)
{
    for (const QByteArray& serializedCommand : messages.serializedJsonMessages()) {
        DecodedCommand command;
        if (!JsonCommandParser::decodeJsonMessage(serializedCommand, command))
            return false;
        decoded.push_back(std::move(command));
    }
    return true;
}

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
        const std::unique_ptr<AbstractCommand> estimator = CommandRegistry::instance().create(command.tag);
        if (!estimator)
            break;
        qint64& sum = estimator->isCalibration() ? work.calibration : work.chain;
        sum = RequestLimits::addWork(sum, estimator->estimatedWork(command.request));
    }
    return work;
}

} // namespace

JsonCommandHandler::JsonCommandHandler(PipelineContext& pipeline, QObject* parent)
    : IJsonCommandHandler(parent)
    , m_pipeline(pipeline)
    , m_lastError(QString::fromLatin1(WorkflowModuleId), GenericCommandExecutionError,
                  QString::fromLatin1(kGenericError))
{
}

JsonCommandHandler::~JsonCommandHandler()
{
    // A running message ends within the work a message may ask for.
    if (m_worker.joinable())
        m_worker.join();
}

void JsonCommandHandler::onHandleCommand(const QByteArray& message)
{
    if (!m_asynchronous) {
        handleLocked(message);
        return;
    }
    if (m_busy) {
        BOOST_LOG_TRIVIAL(warning) << "JsonCommandHandler: A message arrived while one runs; it is dropped";
        return;
    }
    if (m_worker.joinable())
        m_worker.join();
    m_busy = true;
    m_deferring = true;
    m_deferred.clear();
    m_worker = std::thread([this, message] {
        handleLocked(message);
        QMetaObject::invokeMethod(this, [this] { deliverDeferred(); }, Qt::QueuedConnection);
    });
}

void JsonCommandHandler::deliverDeferred()
{
    m_worker.join();
    m_deferring = false;
    const std::vector<std::pair<int, QByteArray>> deferred = std::move(m_deferred);
    m_deferred.clear();
    m_busy = false;
    for (const auto& entry : deferred) {
        if (entry.first < 0)
            emit close();
        else
            emit reply(static_cast<KT7Connectivity::MessageType>(entry.first), entry.second.constData(),
                       entry.second.size());
    }
}

void JsonCommandHandler::handleLocked(const QByteArray& message)
{
    // A failed message must never report the success of the one before.
    m_status = StatusGenericError;
    m_closed = false;
    const Kt7Util::CameraLock lock;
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
        endByException(QString(), QStringLiteral("Unknown exception"));
    }
}

void JsonCommandHandler::handleMessage(const QByteArray& message)
{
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
        m_lastError = KT7ErrorInfo(QString::fromLatin1(CommandModuleId), GenericCommandExecutionError,
                                   QStringLiteral("Reply too long"));
        const QByteArray errorReply =
            JsonErrorMessage(GenericCommandExecutionError, m_lastError.text()).serialize();
        sendReply(KT7Connectivity::JsonCommandErrorMessage, errorReply.constData(), errorReply.size());
        sendClose();
        return;
    }
    m_status = StatusSuccess;
    sendReply(reply.type, reply.data, reply.size);
    sendClose();
}

void JsonCommandHandler::refuseCommand()
{
    sendErrorCode(KT7Connectivity::JsonCommandRefusedError);
    m_status = StatusCommandRefused;
    m_lastError = KT7ErrorInfo(QString::fromLatin1(CommandModuleId), JsonParseError,
                               QStringLiteral("Command could not be parsed"));
}

AbstractCommand* JsonCommandHandler::parseAndExecuteCommands(const std::vector<DecodedCommand>& decoded, bool complete,
                                                             std::vector<std::unique_ptr<AbstractCommand>>& commands)
{
    JsonCommandParser parser;
    int barcodeSearches = 0;
    for (const DecodedCommand& request : decoded) {
        ParsedCommand parsed = parser.parseCommand(request.request, request.tag, nullptr);
        if (!parsed.command || !parsed.accepted) {
            refuseCommand();
            return nullptr;
        }
        if (parsed.command->inherits(kBarcodeSearchClass)
            && ++barcodeSearches > RequestLimits::MaxBarcodeSearchesPerMessage) {
            BOOST_LOG_TRIVIAL(error) << "JsonCommandHandler: More than " << RequestLimits::MaxBarcodeSearchesPerMessage
                                     << " barcode search in one message!";
            refuseCommand();
            return nullptr;
        }
        commands.push_back(std::move(parsed.owned));
        AbstractCommand* command = commands.back().get();
        if (isCaptureClass(command)) {
            m_pipeline.clear();
            m_lastError = KT7ErrorInfo(QString::fromLatin1(CommandModuleId), GenericCommandExecutionError,
                                       QString::fromLatin1(kGenericError));
        }
        command->setWorkflowControl(m_workflowControl);
        if (!command->execute(m_pipeline)) {
            BOOST_LOG_TRIVIAL(error) << "JsonCommandHandler: Command execution failed!";
            m_lastError = command->getErrorInfo();
            sendCommandError(command);
            return nullptr;
        }
    }
    if (!complete) {
        refuseCommand();
        return nullptr;
    }
    return commands.empty() ? nullptr : commands.back().get();
}

void JsonCommandHandler::sendErrorCode(KT7Connectivity::TcpErrorCode errorCode)
{
    const char code = static_cast<char>(errorCode);
    sendReply(KT7Connectivity::ErrorCodeMessage, &code, 1);
    sendClose();
}

void JsonCommandHandler::sendCommandError(AbstractCommand* command)
{
    const QByteArray errorReply = command->getJsonErrorMessage();
    sendReply(KT7Connectivity::JsonCommandErrorMessage, errorReply.constData(), errorReply.size());
    sendClose();
}

void JsonCommandHandler::sendReply(KT7Connectivity::MessageType type, const char* data, int32_t size)
{
    if (m_deferring)
        m_deferred.emplace_back(static_cast<int>(type), QByteArray(data, size));
    else
        emit reply(type, data, size);
}

void JsonCommandHandler::sendClose()
{
    m_closed = true;
    if (m_deferring)
        m_deferred.emplace_back(-1, QByteArray());
    else
        emit close();
}

void JsonCommandHandler::endByException(const QString& logText, const QString& errorText)
{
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
