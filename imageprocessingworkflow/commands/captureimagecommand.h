#ifndef KT7IMGPROCWORKFLOW_CAPTUREIMAGECOMMAND_H
#define KT7IMGPROCWORKFLOW_CAPTUREIMAGECOMMAND_H

#include <vector>

#include <opencv2/core.hpp>

#include "common/global.h"
#include "imageprocessingworkflow/commands/capturedimage.h"
#include "imageprocessingworkflow/framework/abstractcommand.h"

namespace KT7ImgProcWorkflow {

// Tag 0: photographs the cassette under the given colours and keeps the
// image in the pipeline (CapturedImage) for the later commands of the
// chain. Also built directly by the measurement and the calibration commands.
class CaptureImageCommand : public AbstractCommand
{
    Q_OBJECT
public:
    CaptureImageCommand(bool useGrayValueTarget = true, bool checkDrawer = true, QObject* parent = nullptr);
    ~CaptureImageCommand() override;

    bool fromJson(const QJsonObject& request) override;
    qint64 estimatedWork(const QJsonObject& request) const override;
    int protocolCommandVersion() override { return 1; }
    TcpReply getTcpReply() override;

    void setColor(Global::Color color);
    bool setColBr(Global::Color color, int brightness);
    bool setAllBr(int brightness);
    void setNumberAveragedImage(int count);
    int numberAveragedImages() const { return m_numberAveragedImages; }
    void ignoreGrayValueSaturationError(bool ignore);
    bool useGrayValueTarget() const { return m_useGrayValueTarget; }
    bool flatfieldCorrection() const { return m_flatfieldCorrection; }
    const std::vector<Global::Color>& colors() const { return m_colors; }

    // Headers sharing the pipeline's pixels; empty when nothing was captured.
    static cv::Mat capturedImage(PipelineContext& pipeline);
    // The top band of the captured image, rows 0 up to the search-area
    // height minus one, as a view.
    static cv::Mat searchArea(PipelineContext& pipeline);
    static cv::Mat cropToSearchArea(const cv::Mat& image);
    // The search area median-smoothed once per capture; the search area
    // itself for the aperture 0; empty for an aperture the filter refuses.
    static cv::Mat smoothedSearchArea(PipelineContext& pipeline);
    static cv::Mat drawerReferenceArea(PipelineContext& pipeline);
    static std::vector<Global::Color> lightingColors(PipelineContext& pipeline);

    // Most frames a request may ask to average.
    static constexpr int MaxAveragedImages = 32;

protected:
    bool run(PipelineContext& pipeline) override;
    void toJson();
    // For the capture commands that take their frame some other way: the
    // pipeline's new capture, without lights, and the reply's image.
    void setCapturedImage(PipelineContext& pipeline, const cv::Mat& image);

private:

    int m_numberAveragedImages = 1;
    bool m_useGrayValueTarget;
    bool m_checkDrawer;
    bool m_flatfieldCorrection = false;
    std::vector<Global::Color> m_colors;
    bool m_ignoreGrayValueSaturationError = false;
    TcpReply m_tcpReply {};
    cv::Mat m_image;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_CAPTUREIMAGECOMMAND_H
