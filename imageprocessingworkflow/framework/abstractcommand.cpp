/*
 * Implements the machinery shared by all commands. execute wraps run in the camera lock when one
 * is needed. cancelled and pause poll the command's own WorkflowControl or the thread's current
 * one. The request readers log and convert single keys. keepReply builds and keeps the reply
 * document whose bytes TcpReply points into. Errors are one code and message pair, read back by
 * getJsonErrorMessage and getErrorInfo; until setError is called the code is CommandNotExecuted.
 */
#include "imageprocessingworkflow/framework/abstractcommand.h"

#include <limits>

#include <QJsonDocument>
#include <QThread>

#include <boost/log/trivial.hpp>

#include "camera/workflowcontrol.h"
#include "common/cameralock.h"
#include "imageprocessingworkflow/framework/jsonerrormessage.h"
#include "imageprocessingworkflow/framework/jsonvalueconversion.h"
#include "imageprocessingworkflow/framework/replyimages.h"
#include "imageprocessingworkflow/framework/requestlimits.h"

namespace KT7ImgProcWorkflow {

namespace {

// Used by both version failures, so a missing "V" and a different "V" report the same text.
const char kIncompatibleVersions[] =
    "Command versions are incompatible! Please update the instrument or studio software!";

} // namespace

// These defaults stand until a subclass or a failure replaces them.
AbstractCommand::AbstractCommand(QObject* parent)
    : QObject(parent)
    , m_errorMessage(QStringLiteral("Could not execute command!"))
    , m_moduleID(QString::fromLatin1(CommandModuleId))
{
}

AbstractCommand::~AbstractCommand() = default;

bool AbstractCommand::execute(PipelineContext& pipeline)
{
    if (!needsCamera())
        return run(pipeline);
    // The lock is a local object whose scope is exactly the call of run.
    const Kt7Util::CameraLock lock;
    return run(pipeline);
}

WorkflowControl* AbstractCommand::cancelFlag() const
{
    // A control set through setWorkflowControl wins over the thread's current one; with neither,
    // the result is null.
    return m_workflowControl ? m_workflowControl : WorkflowControl::current();
}

bool AbstractCommand::cancelled()
{
    WorkflowControl* control = cancelFlag();
    // Having no control at all counts as not cancelled.
    if (!control || control->continueWithTask())
        return false;
    // This overwrites any earlier error, so the cancel is what the command reports.
    setError(CheckCancelled, QStringLiteral("Command cancelled!"));
    return true;
}

bool AbstractCommand::pause(int milliseconds)
{
    WorkflowControl* control = cancelFlag();
    if (!control) {
        // Without a control the sleep cannot be cut short. Negative times are clamped to 0 before
        // the cast to unsigned, so -5 sleeps 0 ms instead of wrapping to a huge value.
        QThread::msleep(static_cast<unsigned long>(qMax(0, milliseconds)));
        return true;
    }
    // cancelled() is asked only when control->pause returns false. If the control was not
    // cancelled, the wait still counts as done; if it was, the error is set and the result is
    // false.
    return control->pause(milliseconds) || !cancelled();
}

qint64 AbstractCommand::estimatedWork(const QJsonObject&) const
{
    // The default for commands that do not override estimatedWork; the request is not looked at.
    return RequestLimits::CommandWork;
}

QByteArray AbstractCommand::getJsonErrorMessage()
{
    // Built from the current code and text, so it reflects the last setError or setErrorMessage.
    return JsonErrorMessage(static_cast<ImageProcessingWorkflowErrors>(m_errorCode), m_errorMessage)
        .serialize();
}

void AbstractCommand::setWorkflowControl(WorkflowControl* workflowControl)
{
    m_workflowControl = workflowControl;
}

KT7ErrorInfo AbstractCommand::getErrorInfo() const
{
    return KT7ErrorInfo(m_moduleID, m_errorCode, m_errorMessage);
}

QByteArray AbstractCommand::serialize(CommandTypes replyTag, const QJsonObject& reply)
{
    QJsonObject outer;
    outer.insert(QLatin1String("Tag"), static_cast<int>(replyTag));
    // The reply is nested as a string, not as an object. For example, {"V":1} with tag 5 becomes
    // {"JI":"{\"V\":1}","Tag":5}, with the inner quotes escaped.
    outer.insert(QLatin1String("JI"),
                 QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
    return QJsonDocument(outer).toJson(QJsonDocument::Compact);
}

void AbstractCommand::setError(int errorCode, const QString& errorMessage)
{
    // Both parts are replaced together; a later call wins over an earlier one.
    m_errorCode = errorCode;
    m_errorMessage = errorMessage;
}

void AbstractCommand::setErrorMessage(const QString& errorMessage)
{
    m_errorMessage = errorMessage;
}

void AbstractCommand::setModuleId(const QString& moduleId)
{
    m_moduleID = moduleId;
}

TcpReply AbstractCommand::keepReply(CommandTypes replyTag, QJsonObject reply)
{
    // Inserted last, so a "V" already in the reply is replaced by protocolCommandVersion().
    reply.insert(QLatin1String("V"), protocolCommandVersion());
    // Kept in the command because the returned TcpReply only points into these bytes. They stay
    // valid until the next keepReply or the command's destruction.
    m_reply = serialize(replyTag, reply);
    if (const ReplyImages* images = ReplyImages::current())
        m_reply = images->splice(m_reply);
    return TcpReply{KT7Connectivity::JsonCommandMessage, m_reply.constData(), m_reply.size()};
}

bool AbstractCommand::imagesFitReply(qint64 rawBytes)
{
    // Only a refusal is logged and sets the error; on success nothing changes.
    if (RequestLimits::imagesFitReply(rawBytes))
        return true;
    BOOST_LOG_TRIVIAL(error) << metaObject()->className() << ": Images of " << rawBytes
                             << " bytes do not fit a reply of at most " << RequestLimits::MaxReplyBytes << " bytes!";
    // The error is GenericCommandExecutionError, and the message names the byte limit.
    setError(GenericCommandExecutionError, QStringLiteral("The reply would be longer than %1 bytes")
                                               .arg(RequestLimits::MaxReplyBytes));
    return false;
}

bool AbstractCommand::commandVersionIsCompatible(const QJsonObject& request, const QByteArray& version)
{
    // A missing version and a wrong version both set IncompatibleCommandVersion; only the log line
    // differs.
    if (!request.contains(QLatin1String("V"))) {
        BOOST_LOG_TRIVIAL(error) << "AbstractCommand: Could not parse Version property!";
        setError(IncompatibleCommandVersion, QString::fromLatin1(kIncompatibleVersions));
        return false;
    }
    // The value's bytes must equal version exactly; no prefix match or looser match is tried.
    if (JsonValueConversion::bytes(request.value(QLatin1String("V"))) != version) {
        BOOST_LOG_TRIVIAL(error) << "AbstractCommand: Command versions are incompatible!";
        setError(IncompatibleCommandVersion, QString::fromLatin1(kIncompatibleVersions));
        return false;
    }
    return true;
}

bool AbstractCommand::findProperty(const QJsonObject& request, const QString& key) const
{
    if (request.contains(key))
        return true;
    BOOST_LOG_TRIVIAL(error) << metaObject()->className() << ": Could not find property "
                             << key.toStdString() << " property!";
    return false;
}

bool AbstractCommand::readBoolJsonProperty(const QJsonObject& request, const QString& key, bool& out) const
{
    if (!findProperty(request, key))
        return false;
    // Any present value is accepted and converted by toBool, so this reader fails only on a
    // missing key.
    out = JsonValueConversion::toBool(request.value(key));
    return true;
}

bool AbstractCommand::readStringJsonProperty(const QJsonObject& request, const QString& key,
                                             QString& out) const
{
    if (!findProperty(request, key))
        return false;
    // Likewise fails only on a missing key; the value's bytes are read as UTF-8.
    out = QString::fromUtf8(JsonValueConversion::bytes(request.value(key)));
    return true;
}

bool AbstractCommand::readConvertedProperty(const QJsonObject& request, const QString& key,
                                            const std::function<bool(const QJsonValue&)>& convert) const
{
    // findProperty logs a missing key and this method logs a refused value, so each failure gives
    // one log line.
    if (!findProperty(request, key))
        return false;
    if (convert(request.value(key)))
        return true;
    BOOST_LOG_TRIVIAL(error) << metaObject()->className() << ": Could not parse " << key.toStdString()
                             << " property!";
    return false;
}

bool AbstractCommand::readFloatJsonProperty(const QJsonObject& request, const QString& key,
                                            float& out) const
{
    return readConvertedProperty(request, key, [&out](const QJsonValue& value) {
        if (JsonValueConversion::toFloat(value, out))
            return true;
        // A refused value leaves out at 0 rather than at a partly converted result.
        out = 0;
        return false;
    });
}

bool AbstractCommand::readUIntJsonProperty(const QJsonObject& request, const QString& key,
                                           quint32& out) const
{
    return readConvertedProperty(request, key, [&out](const QJsonValue& value) {
        qint64 number = 0;
        // The range is 0 to 4294967295; a negative number or a larger one is refused, and out is
        // set to 0.
        const bool ok =
            JsonValueConversion::toInteger(value, 0, std::numeric_limits<quint32>::max(), number);
        out = ok ? static_cast<quint32>(number) : 0;
        return ok;
    });
}

bool AbstractCommand::readIntJsonProperty(const QJsonObject& request, const QString& key,
                                          qint32& out) const
{
    return readConvertedProperty(request, key, [&out](const QJsonValue& value) {
        qint64 number = 0;
        // The range is the full signed 32-bit range; for example, 2147483648 is refused.
        const bool ok = JsonValueConversion::toInteger(value, std::numeric_limits<qint32>::min(),
                                                       std::numeric_limits<qint32>::max(), number);
        out = ok ? static_cast<qint32>(number) : 0;
        return ok;
    });
}

qint64 AbstractCommand::requestInteger(const QJsonObject& request, const char* key, qint64 fallback)
{
    qint64 number = 0;
    // Nothing is logged and no error is set, because estimatedWork runs before fromJson. A value
    // outside 32 bits is not clamped but gives fallback; for example, 5000000000 returns fallback.
    return JsonValueConversion::toInteger(request.value(QLatin1String(key)), std::numeric_limits<qint32>::min(),
                                          std::numeric_limits<qint32>::max(), number)
        ? number
        : fallback;
}

} // namespace KT7ImgProcWorkflow
