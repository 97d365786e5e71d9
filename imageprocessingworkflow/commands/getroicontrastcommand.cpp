/*
 * Measures contrast in the requested regions of the image captured earlier in the pipeline.
 * fromJson reads the regions. run cuts each region out and computes its variance and coefficient
 * of variation, then stores the list in the pipeline's Results state. Later commands read that
 * state through idImages, and getTcpReply sends the same list.
 */
#include "imageprocessingworkflow/commands/getroicontrastcommand.h"

#include <limits>

#include <boost/log/trivial.hpp>

#include "imageprocessingworkflow/commands/captureimagecommand.h"
#include "imageprocessingworkflow/commands/commandregistrar.h"
#include "imageprocessingworkflow/commands/recordarray.h"
#include "imageprocessingworkflow/commands/roirequest.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"

namespace KT7ImgProcWorkflow {

KT7_REGISTER_COMMAND(getroicontrastcommand, GetRoiContrast, GetRoiContrastCommand)

namespace {

const char kRoiContrastLogName[] = "GetRoiContrastCommand";

} // namespace

GetRoiContrastCommand::GetRoiContrastCommand(QObject* parent)
    : AbstractCommand(parent)
{
    setErrorMessage(QStringLiteral("Could not calculate contrast"));
}

bool GetRoiContrastCommand::fromJson(const QJsonObject& request)
{
    if (!commandVersionIsCompatible(request, "1.0.0"))
        return false;
    // Set before reading so that a failed read leaves this text as the error; success clears it
    // again.
    setErrorMessage(QStringLiteral("JsonCommand could not be parsed"));
    if (!RoiRequest::read(request, kRoiContrastLogName, m_rois))
        return false;
    setErrorMessage(QString());
    return true;
}

const std::vector<IdentifiableContrastRoi>& GetRoiContrastCommand::idImages(PipelineContext& pipeline)
{
    return pipeline.state<Results>().rois;
}

bool GetRoiContrastCommand::run(PipelineContext& pipeline)
{
    m_idImages.clear();
    const bool measured = measure(CaptureImageCommand::capturedImage(pipeline));
    // What later commands read: the regions measured up to a failure.
    pipeline.state<Results>().rois = m_idImages;
    return measured;
}

bool GetRoiContrastCommand::measure(const cv::Mat& image)
{
    // Running total of region bytes, checked against the reply limit after each region is added.
    qint64 pixelBytes = 0;
    for (const IdentifiableROI& roi : m_rois) {
        cv::Mat region;
        if (!RoiRequest::cut(image, roi, region)) {
            // Only the code: the error reply carries the empty message.
            setError(RoiOutsideImage, errorMessage());
            BOOST_LOG_TRIVIAL(error) << RoiRequest::invalidRoiText(kRoiContrastLogName, roi).toStdString();
            return false;
        }
        // Example: a 100×50 region of single-channel 8-bit pixels adds 5000 bytes.
        pixelBytes += static_cast<qint64>(region.total() * region.elemSize());
        if (!imagesFitReply(pixelBytes)) {
            m_idImages.clear();
            // Over the limit, no region at all is kept.
            return false;
        }
        cv::Scalar mean;
        cv::Scalar deviation;
        // Only channel 0 of the mean and deviation is used. Example: mean 40 and deviation 10 give
        // a coefficient of 0.25 and a variance of 100.
        cv::meanStdDev(region, mean, deviation);
        // An all-black region has no coefficient; JSON writes it as null.
        const double coefficient = mean[0] > 0 ? deviation[0] / mean[0] : std::numeric_limits<double>::quiet_NaN();
        m_idImages.emplace_back(region, roi, deviation[0] * deviation[0], coefficient);
    }
    return true;
}

TcpReply GetRoiContrastCommand::getTcpReply()
{
    // Sends whatever run left behind, including a partial list after a cut failure.
    return keepReply(GetRoiContrast, QJsonObject{{QStringLiteral("IdentifiableContrastRois"), recordArray(m_idImages)}});
}

} // namespace KT7ImgProcWorkflow
