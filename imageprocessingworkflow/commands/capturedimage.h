#ifndef KT7IMGPROCWORKFLOW_CAPTUREDIMAGE_H
#define KT7IMGPROCWORKFLOW_CAPTUREDIMAGE_H

#include <QJsonObject>
#include <opencv2/core.hpp>

namespace KT7ImgProcWorkflow {

// The image of a capture, shared.
class CapturedImage
{
public:
    const cv::Mat& image() const { return m_image; }
    void setImage(const cv::Mat& image) { m_image = image; }

    // "PngImageBase64".
    void write(QJsonObject& json) const;

private:
    cv::Mat m_image;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_CAPTUREDIMAGE_H
