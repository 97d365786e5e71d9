#ifndef KT7IMGPROCWORKFLOW_IDENTIFIABLEIMAGE_H
#define KT7IMGPROCWORKFLOW_IDENTIFIABLEIMAGE_H

#include <QJsonObject>
#include <opencv2/core.hpp>

#include "imageprocessingworkflow/commands/identifiableroi.h"

namespace KT7ImgProcWorkflow {

// The part of a larger image that a named rectangle covers; the image is
// shared, usually a view into the larger one.
class IdentifiableImage
{
public:
    IdentifiableImage() = default;
    IdentifiableImage(const cv::Mat& image, const IdentifiableROI& roi);
    virtual ~IdentifiableImage();
    IdentifiableImage(const IdentifiableImage&) = default;
    IdentifiableImage& operator=(const IdentifiableImage&) = default;

    // "PngImageBase64" and "IdentifiableROI".
    virtual void write(QJsonObject& json) const;

    const cv::Mat& image() const { return m_image; }
    void setImage(const cv::Mat& image) { m_image = image; }
    const IdentifiableROI& roi() const { return m_roi; }
    void setRoi(const IdentifiableROI& roi) { m_roi = roi; }

private:
    cv::Mat m_image;
    IdentifiableROI m_roi;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_IDENTIFIABLEIMAGE_H
