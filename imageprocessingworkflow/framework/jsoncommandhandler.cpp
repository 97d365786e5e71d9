#include "imageprocessingworkflow/framework/jsoncommandhandler.h"

#include <exception>
#include <string>

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

#include <boost/log/trivial.hpp>

#include "camera/imageprocessingworkflowerrors.h"
#include "common/cameralock.h"
#include "imageprocessingworkflow/framework/abstractcommand.h"
#include "imageprocessingworkflow/framework/checksumedjsonmessages.h"
#include "imageprocessingworkflow/framework/jsoncommandparser.h"

namespace KT7ImgProcWorkflow {

namespace {

const char kCaptureClass[] = "KT7ImgProcWorkflow::CaptureImageCommand";
const char kGenericError[] = "Generic Command Execution Error";

// The process-wide pipeline, guarded by the camera lock. The commands live
// until a capture-class command clears them, or to the end of the process.
struct Pipeline
{
    std::vector<AbstractCommand*> commands;
    // The first commands belong to messages already answered; a newer
    // command of the same class may replace them.
    std::size_t answered = 0;
    // Messages in progress: a command may run a message of its own.
    int depth = 0;
};

Pipeline& pipeline()
{
    static Pipeline instance;
    return instance;
}

bool isCaptureClass(const AbstractCommand* command)
{
    return command->inherits(kCaptureClass);
}

bool isSameClass(const AbstractCommand* left, const AbstractCommand* right)
{
    return left->metaObject() == right->metaObject();
}

class MessageScope
{
public:
    MessageScope()
    {
        if (pipeline().depth++ == 0)
            pipeline().answered = pipeline().commands.size();
    }
    ~MessageScope() { --pipeline().depth; }
    MessageScope(const MessageScope&) = delete;
    MessageScope& operator=(const MessageScope&) = delete;
};

} // namespace

JsonCommandHandler::JsonCommandHandler(QObject* parent)
    : IJsonCommandHandler(parent)
    , m_lastError(QString::fromLatin1(WorkflowModuleId), GenericCommandExecutionError,
                  QString::fromLatin1(kGenericError))
{
}

JsonCommandHandler::~JsonCommandHandler() = default;

const std::vector<AbstractCommand*>& JsonCommandHandler::lastCommands()
{
    return pipeline().commands;
}

void JsonCommandHandler::onHandleCommand(const QByteArray& message)
{
    // A failed message must never report the success of the one before.
    m_status = StatusGenericError;
    m_closed = false;
    Kt7Util::CameraLock lock;
    MessageScope scope;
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
    // A top-level array reads as an empty object and is refused there.
    ChecksumedJsonMessages envelope;
    if (!envelope.fromJson(document.object())) {
        sendErrorCode(KT7Connectivity::JsonCommandRefusedError);
        return;
    }
    AbstractCommand* last = parseAndExecuteCommands(envelope);
    if (!last)
        return;
    m_status = StatusSuccess;
    // The bytes belong to the command, which stays in the pipeline.
    const TcpReply reply = last->getTcpReply();
    sendReply(reply.type, reply.data, reply.size);
    sendClose();
}

AbstractCommand* JsonCommandHandler::parseAndExecuteCommands(ChecksumedJsonMessages& messages)
{
    JsonCommandParser parser;
    AbstractCommand* last = nullptr;
    for (const QByteArray& serializedCommand : messages.serializedJsonMessages()) {
        ParsedCommand parsed = parser.deserializeJsonMessage(serializedCommand, nullptr);
        if (!parsed.command || !parsed.accepted) {
            sendErrorCode(KT7Connectivity::JsonCommandRefusedError);
            m_status = StatusCommandRefused;
            m_lastError = KT7ErrorInfo(QString::fromLatin1(CommandModuleId), JsonParseError,
                                       QStringLiteral("Command could not be parsed"));
            return nullptr;
        }
        AbstractCommand* command = parsed.owned.release();
        if (isCaptureClass(command)) {
            clearDataOfLastCommands();
            m_lastError = KT7ErrorInfo(QString::fromLatin1(CommandModuleId), GenericCommandExecutionError,
                                       QString::fromLatin1(kGenericError));
        }
        command->setWorkflowControl(m_workflowControl);
        if (!executeCommand(command)) {
            BOOST_LOG_TRIVIAL(error) << "JsonCommandHandler: Command execution failed!";
            m_lastError = command->getErrorInfo();
            sendCommandError(command);
            return nullptr;
        }
        last = command;
    }
    return last;
}

bool JsonCommandHandler::executeCommand(AbstractCommand* command)
{
    // Keep the pipeline bounded: an older command of the same class from an
    // answered message goes. Its class-wide results are the ones this command
    // replaces, so nothing is cleared.
    Pipeline& shared = pipeline();
    for (std::size_t i = 0; i < shared.answered;) {
        if (isSameClass(shared.commands[i], command)) {
            delete shared.commands[i];
            shared.commands.erase(shared.commands.begin() + static_cast<std::ptrdiff_t>(i));
            --shared.answered;
        } else {
            ++i;
        }
    }
    // In the list before it runs, so a failing or throwing command stays too.
    shared.commands.push_back(command);
    return command->execute();
}

void JsonCommandHandler::clearDataOfLastCommands()
{
    Pipeline& shared = pipeline();
    std::vector<AbstractCommand*> commands;
    commands.swap(shared.commands);
    shared.answered = 0;
    for (AbstractCommand* command : commands) {
        command->clearData();
        delete command;
    }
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
    emit reply(type, data, size);
}

void JsonCommandHandler::sendClose()
{
    m_closed = true;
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
