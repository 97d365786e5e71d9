#ifndef KT7IMGPROCWORKFLOW_SAVEIMAGEPROCESSINGMETHODCOMMAND_H
#define KT7IMGPROCWORKFLOW_SAVEIMAGEPROCESSINGMETHODCOMMAND_H

#include <QByteArray>

#include "imageprocessingworkflow/framework/abstractcommand.h"

namespace KT7ImgProcWorkflow {

// Tag 5: keeps an IPM document, unchanged, in the method folder under the
// name of its envelope ID.
class SaveImageProcessingMethodCommand : public AbstractCommand
{
    Q_OBJECT
public:
    explicit SaveImageProcessingMethodCommand(QObject* parent = nullptr);

    bool fromJson(const QJsonObject& request) override;
    int protocolCommandVersion() override { return 1; }
    TcpReply getTcpReply() override;

protected:
    bool run(PipelineContext& pipeline) override;

private:
    QByteArray m_ipmId;
    QByteArray m_ipm;
    bool m_success = false;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_SAVEIMAGEPROCESSINGMETHODCOMMAND_H
