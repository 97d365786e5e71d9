#ifndef KT7IMGPROCWORKFLOW_GETGRAYVALUETARGETCOMMAND_H
#define KT7IMGPROCWORKFLOW_GETGRAYVALUETARGETCOMMAND_H

#include <opencv2/core/types.hpp>

#include "common/global.h"
#include "imageprocessingworkflow/framework/abstractcommand.h"

namespace KT7ImgProcWorkflow {

// Tag 11: reports the gray-value target region, one colour's target and the
// target's tolerance from the calibration settings.
class GetGrayValueTargetCommand : public AbstractCommand
{
    Q_OBJECT
public:
    explicit GetGrayValueTargetCommand(QObject* parent = nullptr);

    bool fromJson(const QJsonObject& request) override;
    int protocolCommandVersion() override;
    TcpReply getTcpReply() override;

protected:
    bool run(PipelineContext& pipeline) override;

private:
    Global::Color m_color = static_cast<Global::Color>(255);
    cv::Rect m_roi;
    float m_target = 0;
    float m_tolerance = 0;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_GETGRAYVALUETARGETCOMMAND_H
