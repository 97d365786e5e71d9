#ifndef KT7IMGPROCWORKFLOW_SETGETDRAWERFEATURESETTINGSCOMMAND_H
#define KT7IMGPROCWORKFLOW_SETGETDRAWERFEATURESETTINGSCOMMAND_H

#include "imageprocessingworkflow/framework/abstractcommand.h"

namespace KT7ImgProcWorkflow {

// Tag 17: stores the drawer check's switch, reference centre, radius with
// tolerance and maximum centre distance (command type 18 only).
class SetGetDrawerFeatureSettingsCommand : public AbstractCommand
{
    Q_OBJECT
public:
    explicit SetGetDrawerFeatureSettingsCommand(QObject* parent = nullptr);

    bool fromJson(const QJsonObject& request) override;
    int protocolCommandVersion() override { return 1; }
    TcpReply getTcpReply() override;

protected:
    bool run(PipelineContext& pipeline) override;

private:
    qint32 m_commandType = 19;
    bool m_drawerDetectionEnabled = false;
    float m_featureCenterX = 0;
    float m_featureCenterY = 0;
    float m_maxDistance = 0;
    float m_radius = 0;
    float m_radiusTolerance = 0;
    bool m_success = false;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_SETGETDRAWERFEATURESETTINGSCOMMAND_H
