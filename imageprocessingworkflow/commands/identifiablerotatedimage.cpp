/*
 * Keeps an upright cut-out with the rotated rectangle it came from. It writes the image and the
 * rectangle into one JSON object.
 */
#include "imageprocessingworkflow/commands/identifiablerotatedimage.h"

#include "imageprocessingworkflow/commands/recordimage.h"

namespace KT7ImgProcWorkflow {

// Only the Mat header is copied, so the pixels stay shared with the source image.
IdentifiableRotatedImage::IdentifiableRotatedImage(const cv::Mat& image, const IdentifiableRotatedRect& rect)
    : m_image(image)
    , m_rect(rect)
{
}

IdentifiableRotatedImage::~IdentifiableRotatedImage() = default;

void IdentifiableRotatedImage::write(QJsonObject& json) const
{
    QJsonObject rect;
    m_rect.write(rect);
    writePngImage(json, m_image);
    json.insert(QLatin1String("IdentifiableRotatedROI"), rect);
}

} // namespace KT7ImgProcWorkflow
