#ifndef KT7IMGPROCWORKFLOW_IDENTIFIABLEBARCODE_H
#define KT7IMGPROCWORKFLOW_IDENTIFIABLEBARCODE_H

#include <QString>

#include "imageprocessingworkflow/commands/identifiablerotatedimage.h"

namespace KT7ImgProcWorkflow {

// A code found by the barcode search: where it lies, its cut-out and its text.
class IdentifiableBarcode : public IdentifiableRotatedImage
{
public:
    IdentifiableBarcode() = default;
    IdentifiableBarcode(const cv::Mat& image, const IdentifiableRotatedRect& rect, const QString& text);

    // The rotated image's keys, then "BarcodeText".
    void write(QJsonObject& json) const override;

    const QString& barcodeText() const { return m_text; }

private:
    QString m_text;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_IDENTIFIABLEBARCODE_H
