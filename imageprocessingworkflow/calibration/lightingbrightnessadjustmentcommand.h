#ifndef KT7IMGPROCWORKFLOW_LIGHTINGBRIGHTNESSADJUSTMENTCOMMAND_H
#define KT7IMGPROCWORKFLOW_LIGHTINGBRIGHTNESSADJUSTMENTCOMMAND_H

#include "common/global.h"
#include "imageprocessingworkflow/framework/abstractcommand.h"

namespace KT7ImgProcWorkflow {

// Tag 29: moves one colour's LED brightness by bisection until a capture
// exposed to the colour's gray-value target needs an integration time
// within the tolerance of the target time, then makes brightness and time
// permanent. The initialization check runs it for colours whose exposure
// left the preferred range.
class LightingBrightnessAdjustmentCommand : public AbstractCommand
{
    Q_OBJECT
public:
    explicit LightingBrightnessAdjustmentCommand(QObject* parent = nullptr);

    bool fromJson(const QJsonObject& request) override;
    int protocolCommandVersion() override;
    TcpReply getTcpReply() override;

    // Target and tolerance from the calibration settings.
    void loadSettings();
    void setColor(Global::Color color);
    bool lightingBrightnessAdjustmentBinarySearch(PipelineContext& pipeline);

    static constexpr int MinimumBrightness = 5;
    static constexpr int MaximumBrightness = 255;
    // The first capture and the halving of the brightness range.
    static constexpr int MaxCaptures = 10;

protected:
    bool run(PipelineContext& pipeline) override;

private:
    // One capture exposed to the gray-value target.
    struct Measurement
    {
        bool captured = false;
        int errorCode = 0;
        QString errorMessage;
        quint32 integrationTime = 0;

        bool tooBright() const;
        bool tooDark() const;
        // A failure that tells no direction ends the adjustment.
        bool failedOtherwise() const { return !captured && !tooBright() && !tooDark(); }
    };

    Measurement measure(PipelineContext& pipeline);
    bool inWindow(const Measurement& measurement) const;
    bool makePermanent();
    bool failWith(int code, const QString& message);

    bool m_success = false;
    Global::Color m_color = static_cast<Global::Color>(255);
    quint32 m_targetIntegrationTime = 0;
    quint32 m_tolerance = 0;
    // Only a studio request stores its target and tolerance.
    bool m_storeTarget = false;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_LIGHTINGBRIGHTNESSADJUSTMENTCOMMAND_H
