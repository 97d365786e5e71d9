#ifndef KT7IMGPROCWORKFLOW_CASSETTEIDCOMMAND_H
#define KT7IMGPROCWORKFLOW_CASSETTEIDCOMMAND_H

#include <QStringList>

#include "imageprocessingworkflow/framework/abstractcommand.h"

namespace KT7ImgProcWorkflow {

// Tag 34: lists the cassette ids that have a cassette flat-field
// calibration ("SubcommandType" 19); other types reply without a list.
class CassetteIDCommand : public AbstractCommand
{
    Q_OBJECT
public:
    explicit CassetteIDCommand(QObject* parent = nullptr);

    bool fromJson(const QJsonObject& request) override;
    int protocolCommandVersion() override { return 1; }
    TcpReply getTcpReply() override;

protected:
    bool run(PipelineContext& pipeline) override;

private:
    qint32 m_subcommandType = 1000;
    QStringList m_ids;
    bool m_success = false;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_CASSETTEIDCOMMAND_H
