/*
 * Builds a found code from its rotated cut-out and decoded text. It writes the rotated image's
 * JSON keys and adds the text.
 */
#include "imageprocessingworkflow/commands/identifiablebarcode.h"

namespace KT7ImgProcWorkflow {

IdentifiableBarcode::IdentifiableBarcode(const cv::Mat& image, const IdentifiableRotatedRect& rect,
                                         const QString& text)
    : IdentifiableRotatedImage(image, rect)
    , m_text(text)
{
}

void IdentifiableBarcode::write(QJsonObject& json) const
{
    IdentifiableRotatedImage::write(json);
    json.insert(QLatin1String("BarcodeText"), m_text);
}

} // namespace KT7ImgProcWorkflow
