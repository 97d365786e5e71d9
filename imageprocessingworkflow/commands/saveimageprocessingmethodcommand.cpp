/*
 * Saves an IPM document sent as text in the request. fromJson takes the text as UTF-8 bytes,
 * parses it as JSON and checks its checksummed envelope, keeping the bytes and the envelope ID.
 * run hands both to IpmStore::save. The reply reports "Success", which stays false until a save
 * succeeds.
 */
#include "imageprocessingworkflow/commands/saveimageprocessingmethodcommand.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <boost/log/trivial.hpp>

#include "imageprocessingworkflow/commands/commandregistrar.h"
#include "imageprocessingworkflow/commands/ipmstore.h"
#include "imageprocessingworkflow/framework/checksumedjsonmessages.h"

namespace KT7ImgProcWorkflow {

KT7_REGISTER_COMMAND(saveimageprocessingmethodcommand, SaveImageProcessingMethod, SaveImageProcessingMethodCommand)

SaveImageProcessingMethodCommand::SaveImageProcessingMethodCommand(QObject* parent)
    : AbstractCommand(parent)
{
    // This is the message setError reports on a failed save, since run passes errorMessage() on.
    setErrorMessage(QStringLiteral("Could not save IPM"));
}

bool SaveImageProcessingMethodCommand::fromJson(const QJsonObject& request)
{
    if (!commandVersionIsCompatible(request, "1.0.0"))
        return false;
    if (!request.contains(QLatin1String("IPM"))) {
        BOOST_LOG_TRIVIAL(error) << "SaveImageProcessingCommand: Could not find property IPM!";
        return false;
    }
    const QJsonValue ipm = request.value(QLatin1String("IPM"));
    // A value that is not a string gives empty bytes, which then fail to parse below.
    m_ipm = ipm.isString() ? ipm.toString().toUtf8() : QByteArray();

    QJsonParseError error;
    // The parse only validates: the exact bytes received are what gets stored, never a
    // re-serialized form.
    const QJsonDocument document = QJsonDocument::fromJson(m_ipm, &error);
    if (error.error != QJsonParseError::NoError) {
        BOOST_LOG_TRIVIAL(error) << "SaveImageProcessingCommand: Could not parse json command for IPM: "
                                 << error.errorString().toStdString();
        return false;
    }
    ChecksumedJsonMessages envelope;
    // object() is empty for an array document, which then fails the envelope's check for "SJC".
    if (!envelope.fromJson(document.object()))
        return false;
    m_ipmId = envelope.id();
    return true;
}

bool SaveImageProcessingMethodCommand::run(PipelineContext&)
{
    // The whole ID, zero bytes included: the store refuses what cannot be a file name.
    if (!IpmStore::save(QString::fromUtf8(m_ipmId.constData(), m_ipmId.size()), m_ipm)) {
        // IpmNotSaved is set together with the message set in the constructor.
        setError(IpmNotSaved, errorMessage());
        return false;
    }
    // Only a successful save makes "Success" true in the reply.
    m_success = true;
    return true;
}

TcpReply SaveImageProcessingMethodCommand::getTcpReply()
{
    return keepReply(SaveImageProcessingMethod, QJsonObject{{QStringLiteral("Success"), m_success}});
}

} // namespace KT7ImgProcWorkflow
