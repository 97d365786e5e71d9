#ifndef KT7IMGPROCWORKFLOW_FINDFEATURECOMMAND_H
#define KT7IMGPROCWORKFLOW_FINDFEATURECOMMAND_H

#include <vector>

#include <opencv2/core.hpp>

#include "imageprocessingworkflow/framework/abstractcommand.h"

namespace KT7ImgProcWorkflow {

// Tag 16: searches a rectangle of the last captured image for the drawer's
// circular feature and reports the first circle in full-image pixels. It
// also owns the circle search the drawer check uses.
class FindFeatureCommand : public AbstractCommand
{
    Q_OBJECT
public:
    explicit FindFeatureCommand(QObject* parent = nullptr);

    static constexpr int minCenterDistance = 200;
    static constexpr int upperThresholdEdgeDetector = 40;
    static constexpr int thresholdCenterDetection = 35;

    // The region median-smoothed (aperture 5) into a new image.
    static cv::Mat smoothed(const cv::Mat& region);
    // Circles (x, y, radius) of a smoothed region, in search order.
    static std::vector<cv::Vec3f> searchCircles(const cv::Mat& smoothedRegion);

    bool fromJson(const QJsonObject& request) override;
    int protocolCommandVersion() override { return 1; }
    TcpReply getTcpReply() override;

    cv::Rect rectangle() const { return m_rectangle; }
    cv::Vec3f found() const { return m_found; }

protected:
    bool run(PipelineContext& pipeline) override;

private:
    cv::Rect m_rectangle;
    cv::Vec3f m_found;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_FINDFEATURECOMMAND_H
