#ifndef KT7IMGPROCWORKFLOW_SATURATIONVALUECOMMAND_H
#define KT7IMGPROCWORKFLOW_SATURATIONVALUECOMMAND_H

#include "imageprocessingworkflow/framework/abstractcommand.h"

namespace KT7ImgProcWorkflow {

// Tag 35: reads ("SubcommandType" 19) or writes (18) the camera saturation
// value of the calibration settings, the gray value from which a pixel
// counts as saturated.
class SaturationValueCommand : public AbstractCommand
{
    Q_OBJECT
public:
    static constexpr int SetSubcommand = 18;
    static constexpr int GetSubcommand = 19;

    explicit SaturationValueCommand(QObject* parent = nullptr);

    bool fromJson(const QJsonObject& request) override;
    int protocolCommandVersion() override;
    TcpReply getTcpReply() override;

    int subcommandType() const { return m_subcommandType; }
    int saturationValue() const { return m_saturationValue; }
    bool success() const { return m_success; }

protected:
    bool run(PipelineContext& pipeline) override;

private:
    int m_subcommandType = 1000;
    int m_saturationValue = 0;
    bool m_success = false;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_SATURATIONVALUECOMMAND_H
