/*
 * Cuts the requested rectangles out of the image captured earlier in the pipeline and returns them
 * as images with their rectangles. It also returns a success flag and the error text. fromJson
 * reads the rectangles, run fills m_images, and getTcpReply reports whatever run left.
 */
#include "imageprocessingworkflow/commands/getroiscommand.h"

#include <boost/log/trivial.hpp>

#include "imageprocessingworkflow/commands/captureimagecommand.h"
#include "imageprocessingworkflow/commands/commandregistrar.h"
#include "imageprocessingworkflow/commands/recordarray.h"
#include "imageprocessingworkflow/commands/roirequest.h"

namespace KT7ImgProcWorkflow {

KT7_REGISTER_COMMAND(getroiscommand, GetRois, GetRoisCommand)

namespace {

const char kRoisLogName[] = "GetRoisCommand";

} // namespace

GetRoisCommand::GetRoisCommand(QObject* parent)
    : AbstractCommand(parent)
{
}

bool GetRoisCommand::fromJson(const QJsonObject& request)
{
    if (!commandVersionIsCompatible(request, "1.0.0"))
        return false;
    if (!RoiRequest::read(request, kRoisLogName, m_rois)) {
        // A read failure becomes a JSON parse error carrying whatever message is current.
        setError(JsonParseError, errorMessage());
        return false;
    }
    setErrorMessage(QString());
    return true;
}

bool GetRoisCommand::run(PipelineContext& pipeline)
{
    // Reset first, so that a failed run never reports success or images from an earlier run.
    m_success = false;
    m_images.clear();
    const cv::Mat image = CaptureImageCommand::capturedImage(pipeline);
    qint64 pixelBytes = 0;
    for (const IdentifiableROI& roi : m_rois) {
        cv::Mat region;
        // The first region that cannot be cut stops the run. Regions cut before it stay in
        // m_images and are still sent, with Success false.
        if (!RoiRequest::cut(image, roi, region)) {
            setError(InvalidRoi, RoiRequest::invalidRoiText(kRoisLogName, roi));
            BOOST_LOG_TRIVIAL(error) << errorMessage().toStdString();
            return false;
        }
        pixelBytes += static_cast<qint64>(region.total() * region.elemSize());
        // Over the reply's size limit, no image is sent at all.
        if (!imagesFitReply(pixelBytes)) {
            m_images.clear();
            return false;
        }
        m_images.emplace_back(region, roi);
    }
    m_success = true;
    return true;
}

TcpReply GetRoisCommand::getTcpReply()
{
    return keepReply(GetRois, QJsonObject{{QStringLiteral("IdentifiableImages"), recordArray(m_images)},
                                          {QStringLiteral("Success"), m_success},
                                          {QStringLiteral("ErrorMessage"), errorMessage()}});
}

} // namespace KT7ImgProcWorkflow
