/*
 * Holds a region image with its variance and coefficient of variation, and writes both measures
 * after the base image's keys.
 */
#include "imageprocessingworkflow/commands/identifiablecontrastroi.h"

namespace KT7ImgProcWorkflow {

IdentifiableContrastRoi::IdentifiableContrastRoi(const cv::Mat& image, const IdentifiableROI& roi, double variance,
                                                 double coefficientOfVariation)
    : IdentifiableImage(image, roi)
    , m_variance(variance)
    , m_coefficientOfVariation(coefficientOfVariation)
{
}

void IdentifiableContrastRoi::write(QJsonObject& json) const
{
    IdentifiableImage::write(json);
    json.insert(QLatin1String("Variance"), m_variance);
    // A NaN coefficient, which comes from an all-black region, becomes null when the JSON is
    // written as text.
    json.insert(QLatin1String("CoefficientOfVariation"), m_coefficientOfVariation);
}

} // namespace KT7ImgProcWorkflow
