/*
 * Builds the error reply. The code, the text and a V field of 1 go into an inner object, which
 * AbstractCommand::serialize wraps under the JsonErrorReply tag.
 */
#include "imageprocessingworkflow/framework/jsonerrormessage.h"

#include <QJsonObject>

#include "imageprocessingworkflow/framework/abstractcommand.h"

namespace KT7ImgProcWorkflow {

JsonErrorMessage::JsonErrorMessage(ImageProcessingWorkflowErrors errorCode, const QString& errorMessage)
    : m_errorCode(errorCode)
    , m_errorMessage(errorMessage)
{
}

QByteArray JsonErrorMessage::serialize() const
{
    QJsonObject inner;
    // The enum value is stored as its plain integer.
    inner.insert(QLatin1String("ErrorCode"), static_cast<int>(m_errorCode));
    inner.insert(QLatin1String("ErrorMessage"), m_errorMessage);
    inner.insert(QLatin1String("V"), 1);
    return AbstractCommand::serialize(JsonErrorReply, inner);
}

} // namespace KT7ImgProcWorkflow
