#ifndef KT7IMGPROCWORKFLOW_LIGHTINGCHECKCOMMAND_H
#define KT7IMGPROCWORKFLOW_LIGHTINGCHECKCOMMAND_H

#include "common/global.h"
#include "hardware/lighting.h"
#include "imageprocessingworkflow/framework/abstractcommand.h"

namespace KT7ImgProcWorkflow {

class ICameraInterface;

// Tag 23, the self-test of the lighting: each colour of each LED group
// alone must give a bright image of the drawer, and per colour at least one
// of the four must show the drawer's disc. Also the first step of the
// initialization check. When the object goes after a check, the camera gets
// its stored parameters back (the check's fixed exposure undone).
class LightingCheckCommand : public AbstractCommand
{
    Q_OBJECT
public:
    explicit LightingCheckCommand(QObject* parent = nullptr);
    ~LightingCheckCommand() override;

    bool fromJson(const QJsonObject& request) override;
    int protocolCommandVersion() override { return 1; }
    TcpReply getTcpReply() override;

    bool success() const { return m_success; }

    static constexpr int LedValue = 70;
    static constexpr unsigned IntegrationTimeUs = 35000;
    // Every colour in each of the four LED groups.
    static constexpr int Captures = 12;

protected:
    bool run(PipelineContext& pipeline) override;

private:
    // One image of the group lit in the colour alone; false ends the check.
    // showsDisc tells whether the drawer check found the disc on it.
    bool checkGroup(ICameraInterface& camera, Hardware::Lighting::Group group, Global::Color color, bool& showsDisc);

    bool m_success = false;
    bool m_cameraTouched = false;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_LIGHTINGCHECKCOMMAND_H
