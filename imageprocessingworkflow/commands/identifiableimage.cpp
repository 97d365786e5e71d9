/*
 * Keeps a region image with its named rectangle and writes both into one JSON object. The image
 * goes through writePngImage.
 */
#include "imageprocessingworkflow/commands/identifiableimage.h"

#include "imageprocessingworkflow/commands/recordimage.h"

namespace KT7ImgProcWorkflow {

// Copying a cv::Mat copies only its header, so the pixels stay shared with the caller's image.
IdentifiableImage::IdentifiableImage(const cv::Mat& image, const IdentifiableROI& roi)
    : m_image(image)
    , m_roi(roi)
{
}

IdentifiableImage::~IdentifiableImage() = default;

void IdentifiableImage::write(QJsonObject& json) const
{
    QJsonObject roi;
    m_roi.write(roi);
    writePngImage(json, m_image);
    json.insert(QLatin1String("IdentifiableROI"), roi);
}

} // namespace KT7ImgProcWorkflow
