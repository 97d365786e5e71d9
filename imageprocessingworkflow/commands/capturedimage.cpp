/*
 * Setting a new image clears the cached smoothed search area, so it is computed again for the new
 * pixels; write passes the image to writePngImage.
 */
#include "imageprocessingworkflow/commands/capturedimage.h"

#include "imageprocessingworkflow/commands/recordimage.h"

namespace KT7ImgProcWorkflow {

void CapturedImage::setImage(const cv::Mat& image)
{
    m_image = image;
    m_smoothedSearchArea = cv::Mat();
}

void CapturedImage::write(QJsonObject& json) const
{
    writePngImage(json, m_image);
}

} // namespace KT7ImgProcWorkflow
