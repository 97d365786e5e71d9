#ifndef KT7IMGPROCWORKFLOW_CAPTUREDIMAGE_H
#define KT7IMGPROCWORKFLOW_CAPTUREDIMAGE_H

#include <vector>

#include <QJsonObject>
#include <opencv2/core.hpp>

#include "common/global.h"

namespace KT7ImgProcWorkflow {

// The pipeline's last capture: the image (shared), the search area smoothed
// once for it and the lights it was taken under.
class CapturedImage
{
public:
    const cv::Mat& image() const { return m_image; }
    // A new image drops the smoothed search area of the old one.
    void setImage(const cv::Mat& image);

    const cv::Mat& smoothedSearchArea() const { return m_smoothedSearchArea; }
    void setSmoothedSearchArea(const cv::Mat& area) { m_smoothedSearchArea = area; }

    const std::vector<Global::Color>& lightingColors() const { return m_lightingColors; }
    void setLightingColors(const std::vector<Global::Color>& colors) { m_lightingColors = colors; }

    // "PngImageBase64".
    void write(QJsonObject& json) const;

private:
    cv::Mat m_image;
    cv::Mat m_smoothedSearchArea;
    std::vector<Global::Color> m_lightingColors;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_CAPTUREDIMAGE_H
