#ifndef KT7IMGPROCWORKFLOW_IDENTIFIABLEROTATEDIMAGE_H
#define KT7IMGPROCWORKFLOW_IDENTIFIABLEROTATEDIMAGE_H

#include <QJsonObject>
#include <opencv2/core.hpp>

#include "imageprocessingworkflow/commands/identifiablerotatedrect.h"

namespace KT7ImgProcWorkflow {

// The upright cut-out of an image around a named rotated rectangle; the
// pixels are shared.
class IdentifiableRotatedImage
{
public:
    IdentifiableRotatedImage() = default;
    IdentifiableRotatedImage(const cv::Mat& image, const IdentifiableRotatedRect& rect);
    virtual ~IdentifiableRotatedImage();
    IdentifiableRotatedImage(const IdentifiableRotatedImage&) = default;
    IdentifiableRotatedImage& operator=(const IdentifiableRotatedImage&) = default;

    // "PngImageBase64" and "IdentifiableRotatedROI".
    virtual void write(QJsonObject& json) const;

    const cv::Mat& image() const { return m_image; }
    const IdentifiableRotatedRect& rotatedRect() const { return m_rect; }

private:
    cv::Mat m_image;
    IdentifiableRotatedRect m_rect;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_IDENTIFIABLEROTATEDIMAGE_H
