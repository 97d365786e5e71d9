/*
 * Declares the reply sent for a failed command: the error code and message are kept from
 * construction, and serialize turns them into the tagged document described below.
 */
#ifndef KT7IMGPROCWORKFLOW_JSONERRORMESSAGE_H
#define KT7IMGPROCWORKFLOW_JSONERRORMESSAGE_H

#include <QByteArray>
#include <QString>

#include "camera/imageprocessingworkflowerrors.h"

namespace KT7ImgProcWorkflow {

// The reply to a command that failed:
// {"JI":"{\"ErrorCode\":n,\"ErrorMessage\":\"...\",\"V\":1}","Tag":14}
class JsonErrorMessage
{
public:
    JsonErrorMessage(ImageProcessingWorkflowErrors errorCode, const QString& errorMessage);

    QByteArray serialize() const;

private:
    ImageProcessingWorkflowErrors m_errorCode;
    QString m_errorMessage;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_JSONERRORMESSAGE_H
