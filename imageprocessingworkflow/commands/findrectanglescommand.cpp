/*
 * Finds rectangles in a requested region of the captured image and reports each one twice, as a
 * rotated rectangle and as its upright bounding box, numbered from 1. Both are moved into
 * captured-image coordinates. fromJson reads the region, the kernel size and the area-of-interest
 * switch. run clamps the region to the image, smooths it, can black out everything outside the
 * detected area of interest, and passes the result to ImageProcessing::findRectangles. getTcpReply
 * sends both lists with Success and the current error message; Success is true only after a run
 * that found at least one rectangle.
 */
#include "imageprocessingworkflow/commands/findrectanglescommand.h"

#include <algorithm>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <boost/log/trivial.hpp>

#include "camera/settingscontroller.h"
#include "common/settings_image_processing.h"
#include "imageanalysis/image_processing.h"
#include "imageprocessingworkflow/commands/captureimagecommand.h"
#include "imageprocessingworkflow/commands/commandregistrar.h"
#include "imageprocessingworkflow/commands/recordarray.h"
#include "imageprocessingworkflow/framework/jsonvalueconversion.h"
#include "imageprocessingworkflow/framework/requestlimits.h"

namespace KT7ImgProcWorkflow {

KT7_REGISTER_COMMAND(findrectanglescommand, FindRectangles, FindRectanglesCommand)

namespace {

using KT7ImageProcessing::ImageProcessing;

// The region is always smoothed with this fixed kernel. SmoothingKernelSize only drives the
// area-of-interest search.
const int kRegionSmoothingKernel = 15;
// The area of interest's own edges are no rectangles to report.
const int kAreaOfInterestMargin = 25;
const char kRectanglesNotFound[] = "Could not find rectangles";

// Returns false when no image-processing settings object exists.
bool debugEnabled()
{
    const SettingsImageProcessing* settings = SettingsController::instance()->imageProcessingSettings();
    return settings && settings->findRectanglesDebugEnabled();
}

} // namespace

FindRectanglesCommand::FindRectanglesCommand(QObject* parent)
    : AbstractCommand(parent)
{
}

bool FindRectanglesCommand::fromJson(const QJsonObject& request)
{
    // Cleared first, so a request that fails to parse reports Success false.
    m_success = false;
    if (!commandVersionIsCompatible(request, "1.0.0"))
        return false;
    // Set before the reads, so every parse failure below carries this message.
    setErrorMessage(QStringLiteral("JsonCommand could not be parsed"));
    // All four region values are required; any one missing fails the parse.
    if (!readIntJsonProperty(request, QStringLiteral("RoiPosX"), m_roiX)
        || !readIntJsonProperty(request, QStringLiteral("RoiPosY"), m_roiY)
        || !readIntJsonProperty(request, QStringLiteral("RoiWidth"), m_roiWidth)
        || !readIntJsonProperty(request, QStringLiteral("RoiHeight"), m_roiHeight))
        return false;
    // SmoothingKernelSize is optional, and a failed read only logs a warning.
    if (!readIntJsonProperty(request, QStringLiteral("SmoothingKernelSize"), m_smoothingKernelSize))
        BOOST_LOG_TRIVIAL(warning) << "SmoothingKernelSize set to default = 31";
    // The smoothing's time grows with the kernel; a wider one finds no other area.
    if (m_smoothingKernelSize > RequestLimits::MaxSmoothingKernelSize) {
        BOOST_LOG_TRIVIAL(error) << "FindRectanglesCommand: SmoothingKernelSize " << m_smoothingKernelSize
                                 << " is above the maximum of " << RequestLimits::MaxSmoothingKernelSize << "!";
        return false;
    }
    // FindAreaOfInterest is optional too, and a failed read only warns.
    if (!readBoolJsonProperty(request, QStringLiteral("FindAreaOfInterest"), m_findAreaOfInterest))
        BOOST_LOG_TRIVIAL(warning) << "FindAreaOfInterest set to default = false";
    return true;
}

qint64 FindRectanglesCommand::estimatedWork(const QJsonObject& request) const
{
    // The kernel adds passes only when the request asks for the area of interest. Otherwise only
    // the rectangle search passes over the region count.
    const qint64 kernel = JsonValueConversion::toBool(request.value(QLatin1String("FindAreaOfInterest")))
        ? requestInteger(request, "SmoothingKernelSize", m_smoothingKernelSize)
        : 0;
    const qint64 work = RequestLimits::regionWork(requestInteger(request, "RoiWidth", 0),
                                                  requestInteger(request, "RoiHeight", 0),
                                                  RequestLimits::RectangleSearchPasses + kernel);
    // The estimate never drops below the base command cost, even for an empty region.
    return std::max(work, RequestLimits::CommandWork);
}

bool FindRectanglesCommand::fail(const QString& message)
{
    setError(RectanglesNotFound, message);
    BOOST_LOG_TRIVIAL(error) << "FindRectanglesCommand: " << message.toStdString();
    return false;
}

bool FindRectanglesCommand::run(PipelineContext& pipeline)
{
    // Earlier results are cleared, so a failed run replies with empty lists.
    m_success = false;
    m_rotatedRectangles.clear();
    m_rectangles.clear();
    const cv::Mat image = CaptureImageCommand::capturedImage(pipeline);
    if (image.empty() || m_roiWidth < 1 || m_roiHeight < 1)
        return fail(QString::fromLatin1(kRectanglesNotFound));

    // The origin is clamped into the image, and width and height are cut at the image edge. For
    // example, in a 640x480 image, x 600 with width 100 gives width 40. A negative x becomes 0
    // without shrinking the width.
    const int x = std::min(std::max(m_roiX, 0), image.cols - 1);
    const int y = std::min(std::max(m_roiY, 0), image.rows - 1);
    const cv::Mat region = image(cv::Rect(x, y, std::min(m_roiWidth, image.cols - x), std::min(m_roiHeight, image.rows - y)));
    cv::Mat smoothed = ImageProcessing::GaussianBlur2D(region, kRegionSmoothingKernel);
    // maskAreaOfInterest has already set the error when it fails.
    if (m_findAreaOfInterest && !maskAreaOfInterest(region, smoothed))
        return false;

    const std::vector<cv::RotatedRect> found = ImageProcessing::findRectangles(smoothed);
    const bool debug = debugEnabled();
    cv::Mat drawing;
    // The debug drawing is made on a colour copy of the smoothed region.
    if (debug)
        cv::cvtColor(smoothed, drawing, cv::COLOR_GRAY2BGR);
    // Reported where they are in the captured image: from the region's clamped origin.
    const cv::Point2f origin(static_cast<float>(x), static_cast<float>(y));
    for (size_t i = 0; i < found.size(); ++i) {
        if (debug) {
            cv::Point2f corners[4];
            found[i].points(corners);
            for (int c = 0; c < 4; ++c)
                cv::line(drawing, corners[c], corners[(c + 1) % 4], cv::Scalar(0, 255, 0), 1, cv::LINE_8);
        }
        // Only the centre moves; size and angle are kept.
        cv::RotatedRect moved = found[i];
        moved.center += origin;
        const QString number = QString::number(i + 1);
        m_rotatedRectangles.emplace_back(QStringLiteral("RotatedRectangle") + number, moved);
        // The upright box is taken from the moved rect, so it is in captured-image coordinates
        // too.
        m_rectangles.emplace_back(QStringLiteral("Rectangle") + number, cv::Rect_<float>(moved.boundingRect()));
    }
    if (debug)
        cv::imwrite("foundRectangles.png", drawing);
    // The run fails only after the loop and the debug image, when no rectangle was found.
    if (found.empty())
        return fail(QString::fromLatin1(kRectanglesNotFound));
    m_success = true;
    return true;
}

bool FindRectanglesCommand::maskAreaOfInterest(const cv::Mat& region, cv::Mat& smoothed)
{
    // The kernel must be positive and odd.
    if (m_smoothingKernelSize < 1 || m_smoothingKernelSize % 2 == 0)
        return fail(QStringLiteral("Dear user,\n"
                                   "please specify an odd smoothing kernel size. It would make technically more sense.\n"
                                   "Thank you very much!"));
    // A kernel beyond twice the region smooths nothing more; a studio's huge
    // number must not allocate or compute without bound.
    cv::Rect area;
    // The area is in region coordinates. Kernels above twice the region's longer side are refused
    // before the search.
    if (m_smoothingKernelSize > 2 * std::max(region.cols, region.rows)
        || !ImageProcessing::findAreaOfInterest(region, m_smoothingKernelSize, area))
        return fail(QStringLiteral("Could not find rectangles, because area of interest could not be determined!"));
    // The area must be wider and taller than twice the margin. For example, a width of 50 fails
    // and 51 leaves a 1-pixel-wide opening.
    if (area.width <= 2 * kAreaOfInterestMargin || area.height <= 2 * kAreaOfInterestMargin)
        return fail(QString::fromLatin1(kRectanglesNotFound));
    // The mask has the smoothed image's size and type; it is 255 inside the shrunk area and 0
    // elsewhere. The AND keeps smoothed pixels only inside.
    cv::Mat mask = cv::Mat::zeros(smoothed.size(), smoothed.type());
    mask(cv::Rect(area.x + kAreaOfInterestMargin, area.y + kAreaOfInterestMargin,
                  area.width - 2 * kAreaOfInterestMargin, area.height - 2 * kAreaOfInterestMargin))
        .setTo(255);
    cv::bitwise_and(smoothed, mask, smoothed);
    return true;
}

TcpReply FindRectanglesCommand::getTcpReply()
{
    // The error message is included even on success.
    return keepReply(FindRectangles,
                     QJsonObject{{QStringLiteral("IdentifiableRotatedRectangles"), recordArray(m_rotatedRectangles)},
                                 {QStringLiteral("IdentifiableRectangles"), recordArray(m_rectangles)},
                                                 {QStringLiteral("Success"), m_success},
                                                 {QStringLiteral("ErrorMessage"), errorMessage()}});
}

} // namespace KT7ImgProcWorkflow
