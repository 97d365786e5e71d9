#ifndef KT7IMGPROCWORKFLOW_SETGRAYVALUETARGETCOMMAND_H
#define KT7IMGPROCWORKFLOW_SETGRAYVALUETARGETCOMMAND_H

#include <array>
#include <vector>

#include <opencv2/core.hpp>

#include "common/global.h"
#include "imageprocessingworkflow/framework/abstractcommand.h"

class SettingsCalibration;

namespace KT7ImgProcWorkflow {

// Tag 10: exposes one colour so that the reference card's test area reaches
// the requested gray value, then measures the 5 %, 50 %, 75 % and 90 %
// patches in that image and stores them: the 75 % patch as the colour's
// gray-value target, the others as the linearity check's references, each
// with its region and tolerances, and the start-up check switch. The values
// the request sends for the patches are replaced by the measured ones.
class SetGrayValueTargetCommand : public AbstractCommand
{
    Q_OBJECT
public:
    explicit SetGrayValueTargetCommand(QObject* parent = nullptr);

    bool fromJson(const QJsonObject& request) override;
    int protocolCommandVersion() override;
    TcpReply getTcpReply() override;

    Global::Color color() const { return m_color; }
    float testAreaValue() const { return m_testAreaValue; }

protected:
    bool run(PipelineContext& pipeline) override;

private:
    // A patch of the card in the order the request names them.
    struct Patch
    {
        cv::Rect roi;
        float value = 0;
        float warningTolerance = 0; // the 75 % patch: its tolerance
        float blockingTolerance = 0;
    };
    enum PatchIndex { Five = 0, Fifty, SeventyFive, Ninety, PatchCount };

    // Error 11 naming the first region that does not fit the size; false.
    bool regionsFit(const cv::Size& size);
    bool storeCalibration(SettingsCalibration& calibration);
    bool readPatchValues(const QJsonObject& request, const char* prefix, Patch& patch, bool blocking);

    std::vector<Global::Color> m_linearityColors;
    Global::Color m_color = static_cast<Global::Color>(255);
    bool m_initCheckOnStartUp = false;
    cv::Rect m_testAreaRoi;
    float m_testAreaValue = 0;
    float m_testAreaTolerance = 0.8f;
    quint32 m_lowerIntegrationTime = 0;
    quint32 m_upperIntegrationTime = 0;
    std::array<Patch, PatchCount> m_patches;
    bool m_success = false;
    QJsonObject m_reply;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_SETGRAYVALUETARGETCOMMAND_H
