#ifndef KT7IMGPROCWORKFLOW_IDENTIFIABLECONTRASTROI_H
#define KT7IMGPROCWORKFLOW_IDENTIFIABLECONTRASTROI_H

#include "imageprocessingworkflow/commands/identifiableimage.h"

namespace KT7ImgProcWorkflow {

// A region of the captured image with the contrast measures of its pixels.
class IdentifiableContrastRoi : public IdentifiableImage
{
public:
    IdentifiableContrastRoi() = default;
    IdentifiableContrastRoi(const cv::Mat& image, const IdentifiableROI& roi, double variance,
                            double coefficientOfVariation);

    // The image's keys, then "Variance" and "CoefficientOfVariation" (null when not a number).
    void write(QJsonObject& json) const override;

    double variance() const { return m_variance; }
    double coefficientOfVariation() const { return m_coefficientOfVariation; }

private:
    double m_variance = 0.0;
    double m_coefficientOfVariation = 0.0;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_IDENTIFIABLECONTRASTROI_H
