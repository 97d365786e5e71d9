#ifndef KT7IMGPROCWORKFLOW_LISTIMAGEPROCESSINGMETHODSCOMMAND_H
#define KT7IMGPROCWORKFLOW_LISTIMAGEPROCESSINGMETHODSCOMMAND_H

#include <QStringList>

#include "imageprocessingworkflow/framework/abstractcommand.h"

namespace KT7ImgProcWorkflow {

// Tag 7: the envelope IDs of the stored IPM files, in file-name order.
// Unreadable files are left out.
class ListImageProcessingMethodsCommand : public AbstractCommand
{
    Q_OBJECT
public:
    explicit ListImageProcessingMethodsCommand(QObject* parent = nullptr);

    bool fromJson(const QJsonObject& request) override;
    int protocolCommandVersion() override { return 1; }
    TcpReply getTcpReply() override;
    bool needsCamera() const override { return false; }

protected:
    bool run(PipelineContext& pipeline) override;

private:
    QStringList m_ipmIds;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_LISTIMAGEPROCESSINGMETHODSCOMMAND_H
