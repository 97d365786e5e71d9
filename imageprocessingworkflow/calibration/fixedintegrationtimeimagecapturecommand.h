#ifndef KT7IMGPROCWORKFLOW_FIXEDINTEGRATIONTIMEIMAGECAPTURECOMMAND_H
#define KT7IMGPROCWORKFLOW_FIXEDINTEGRATIONTIMEIMAGECAPTURECOMMAND_H

#include <tuple>
#include <vector>

#include <opencv2/core.hpp>

#include "common/global.h"
#include "imageprocessingworkflow/commands/captureimagecommand.h"
#include "imageprocessingworkflow/commands/fixedtimecapture.h"

namespace KT7ImgProcWorkflow {

class ICameraInterface;

// Tag 32: one raw frame at a fixed integration time under an explicit list
// of lights, without gray-value target, averaging or flat field. The frame
// becomes the pipeline's captured image as a tag-0 capture's would, and the
// reply is the capture reply (tag 0). The barcode search takes its frames
// with it too.
class FixedIntegrationTimeImageCaptureCommand : public CaptureImageCommand, public FixedTimeCapture
{
    Q_OBJECT
public:
    explicit FixedIntegrationTimeImageCaptureCommand(QObject* parent = nullptr);
    ~FixedIntegrationTimeImageCaptureCommand() override;

    bool fromJson(const QJsonObject& request) override;

    // False, and nothing changed, for a time whose microseconds do not fit
    // the sensor's 32-bit exposure.
    bool setIntegrationTime(int milliseconds) override;
    bool setColBr(Global::Color color, int brightness) override;
    bool setAllBr(int brightness);
    std::vector<Global::Color> toSimpleColor() const;
    cv::Mat setSearchArea(const cv::Mat& image, cv::Rect rectangle) override;
    bool takeFrame(PipelineContext& pipeline) override;

    quint32 integrationTime() const { return m_integrationTime; }
    static constexpr quint32 MaxIntegrationTimeMs = 4294967; // times 1000 still fits 32 bits
    const std::vector<std::tuple<Global::Color, int>>& lights() const { return m_lights; }

protected:
    bool run(PipelineContext& pipeline) override;

private:
    // The camera's error, a trace line and the lights off.
    bool failWithCameraError(ICameraInterface* camera, const char* step);

    std::vector<std::tuple<Global::Color, int>> m_lights;
    quint32 m_integrationTime = 0;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_FIXEDINTEGRATIONTIMEIMAGECAPTURECOMMAND_H
