/*
 * The drawer check run on each capture: it crops a square area around the calibrated feature
 * centre out of the captured image, median-smooths it, searches it for circles, and reports the
 * drawer as inserted when one circle lies close enough to the calibrated centre and has a radius
 * inside the width tolerance. drawerIsInserted does the crop and the search, acceptsCircles does
 * the judgement, and every false result passes through fail(), which sets DrawerNotInserted with
 * the message from the constructor. Settings are fetched again from SettingsController on each
 * call. run keeps the result in m_success for getTcpReply.
 */
#include "imageprocessingworkflow/calibration/checkdrawercommand.h"

#include <algorithm>
#include <cmath>

#include <boost/log/trivial.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "camera/settingscontroller.h"
#include "common/settings_calibration.h"
#include "common/settings_image_processing.h"
#include "imageprocessingworkflow/calibration/findfeaturecommand.h"
#include "imageprocessingworkflow/commands/captureimagecommand.h"
#include "imageprocessingworkflow/commands/durationlog.h"

// Registered as the captures' drawer check from here. The symbol keeps this
// file in every program that links the library (see CMakeLists.txt).
extern "C" {
// The extern declaration gives the constant external linkage, which a const at namespace scope
// would not have in C++, so it can be named from outside this file.
extern const bool kt7_registered_checkdrawercommand;
// The lambda runs during static initialisation, so the factory is registered before any capture
// asks for a drawer check; each call of the factory builds a new CheckDrawerCommand.
const bool kt7_registered_checkdrawercommand = [] {
    KT7ImgProcWorkflow::DrawerCheck::registerFactory(
        [] { return std::make_unique<KT7ImgProcWorkflow::CheckDrawerCommand>(); });
    return true;
}();
}

namespace KT7ImgProcWorkflow {

namespace {

const SettingsImageProcessing* imageSettings()
{
    return SettingsController::instance()->imageProcessingSettings();
}

const SettingsCalibration* calibration()
{
    return SettingsController::instance()->calibrationSettings();
}

// Reference centre minus or plus the area's reach, truncated toward zero.
int areaBound(float centre, int sign)
{
    // Without calibration settings the width is 0, so start and end both collapse onto the centre.
    const SettingsCalibration* settings = calibration();
    const float width = settings ? settings->featureWidth() : 0.0f;
    // Example: centre 500, featureWidth 30, areaFactor 2 gives a start of int(500 - 60) = 440 and
    // an end of 560, an area 120 pixels wide; a centre of 500.5 gives int(440.5) = 440.
    return static_cast<int>(centre + static_cast<float>(sign * CheckDrawerCommand::areaFactor) * width);
}

float centreX()
{
    return calibration() ? calibration()->featureCenter().x : 0.0f;
}

// A debug image that cannot be written changes nothing of the result.
void writeDebugImage(const char* fileName, const cv::Mat& image)
{
    try {
        cv::imwrite(fileName, image);
    } catch (const cv::Exception& e) {
        BOOST_LOG_TRIVIAL(warning) << "CheckDrawerCommand: Could not write " << fileName << ": " << e.what();
    }
}

float centreY()
{
    return calibration() ? calibration()->featureCenter().y : 0.0f;
}

} // namespace

CheckDrawerCommand::CheckDrawerCommand(QObject* parent)
    : AbstractCommand(parent)
{
    setErrorMessage(QStringLiteral("Drawer is not completely inserted!"));
}

// All four bounds are recomputed from the current settings on each call, so they follow a
// calibration that changes between captures.
int CheckDrawerCommand::xPosDrawerFeatureStart() const { return areaBound(centreX(), -1); }
int CheckDrawerCommand::xPosDrawerFeatureEnd() const { return areaBound(centreX(), 1); }
int CheckDrawerCommand::yPosDrawerFeatureStart() const { return areaBound(centreY(), -1); }
int CheckDrawerCommand::yPosDrawerFeatureEnd() const { return areaBound(centreY(), 1); }

// Adds the area's start corner: with a start of (440, 440), the area point (60, 59) becomes (500,
// 499) in the full image.
cv::Point CheckDrawerCommand::toWorldCoordinates(cv::Point areaPoint) const
{
    return {areaPoint.x + xPosDrawerFeatureStart(), areaPoint.y + yPosDrawerFeatureStart()};
}

bool CheckDrawerCommand::fail()
{
    setError(DrawerNotInserted, errorMessage());
    return false;
}

bool CheckDrawerCommand::drawerIsInserted(const cv::Mat& image)
{
    // Taken before any check so that the logged duration covers the crop, the smoothing and the
    // search.
    const TimePoint start = std::chrono::steady_clock::now();
    const SettingsImageProcessing* settings = imageSettings();
    // Missing image settings or disabled detection pass without looking at the image and without
    // setting an error.
    if (!settings || !settings->drawerDetectionEnabled())
        return true;
    if (!calibration()) {
        BOOST_LOG_TRIVIAL(error) << "CheckDrawerCommand: No calibration settings!";
        return fail();
    }

    const int xStart = xPosDrawerFeatureStart();
    const int yStart = yPosDrawerFeatureStart();
    // Clipped to what is left of the image: with 1000 columns, a start of 940 and an end of 1060,
    // the width is min(60, 120) = 60.
    const int width = std::min(image.cols - xStart, xPosDrawerFeatureEnd() - xStart);
    const int height = std::min(image.rows - yStart, yPosDrawerFeatureEnd() - yStart);
    // Clipped at the right and bottom edges only: an area starting left of
    // or above the image means a calibration that does not fit this camera.
    if (image.empty() || xStart < 0 || yStart < 0 || width <= 0 || height <= 0) {
        BOOST_LOG_TRIVIAL(error) << "CheckDrawerCommand: The reference area (" << xStart << ", " << yStart << ", "
                                 << width << ", " << height << ") is not inside the image of " << image.cols << " x "
                                 << image.rows << " pixels!";
        return fail();
    }

    // image(cv::Rect) is a view into the capture; the smoothing writes its result into a new
    // image.
    const cv::Mat area = FindFeatureCommand::smoothed(image(cv::Rect(xStart, yStart, width, height)));
    const std::vector<cv::Vec3f> circles = FindFeatureCommand::searchCircles(area);
    if (circles.empty()) {
        BOOST_LOG_TRIVIAL(error) << "CheckDrawerCommand: No circle detected!";
        if (settings->drawerDetectionDebugEnabled())
            writeDebugImage("NoCircleFound.png", area);
        return fail();
    }
    // The circles are still in area coordinates; acceptsCircles converts each one before comparing
    // it with the reference.
    return acceptsCircles(circles, area, start);
}

bool CheckDrawerCommand::acceptsCircles(const std::vector<cv::Vec3f>& circles, const cv::Mat& smoothedArea,
                                        TimePoint start)
{
    const SettingsCalibration* settings = calibration();
    // Expects calibration settings to exist, which drawerIsInserted checks before calling. The
    // radius is compared directly with featureWidth: a width of 30 and a tolerance of 3 accept
    // radii from 27 to 33, both ends included.
    const float lower = settings->featureWidth() - settings->featureWidthAbsoluteTolerance();
    const float upper = settings->featureWidth() + settings->featureWidthAbsoluteTolerance();
    const float maxDistance = settings->featureReferencePositionMaxAbsoluteDeviation();
    const cv::Point_<float> reference = settings->featureCenter();

    // Circles are tried in search order and the first one that passes both tests decides; the rest
    // are never looked at.
    for (const cv::Vec3f& circle : circles) {
        // The centre is truncated to whole pixels before the offset: (60.7, 59.2) becomes (60,
        // 59), so (500, 499) with a start of 440, which is a distance of 1 from a reference of
        // (500, 500).
        const cv::Point world =
            toWorldCoordinates(cv::Point(static_cast<int>(circle[0]), static_cast<int>(circle[1])));
        const double dx = static_cast<double>(static_cast<float>(world.x) - reference.x);
        const double dy = static_cast<double>(static_cast<float>(world.y) - reference.y);
        const float distance = static_cast<float>(std::sqrt(dx * dx + dy * dy));
        // A distance exactly equal to the maximum still passes on to the size test.
        if (distance > maxDistance) {
            BOOST_LOG_TRIVIAL(warning) << "CheckDrawerCommand: Circle detected with position (" << world.x << ", "
                                       << world.y << ") and the distance " << distance
                                       << " from the reference position, but max " << maxDistance
                                       << " is allowed!";
            continue;
        }
        const float radius = circle[2];
        if (lower <= radius && radius <= upper) {
            if (imageSettings()->barcodeDetectionDebugEnabled())
                DurationLog::append(QStringLiteral("DrawerDetectionDuration.txt"),
                                    QStringLiteral("CheckDrawerCommand: Drawer feature found in "), start,
                                    std::chrono::steady_clock::now());
            BOOST_LOG_TRIVIAL(debug) << "CheckDrawerCommand: Circle successfully detected with the radius " << radius
                                     << ", on the position (" << world.x << ", " << world.y << ")!";
            return true;
        }
        BOOST_LOG_TRIVIAL(warning) << "CheckDrawerCommand: Circle detected with the radius " << radius
                                   << ", but the size must be between " << lower << " and " << upper << "!";
    }
    BOOST_LOG_TRIVIAL(error) << "CheckDrawerCommand: " << circles.size()
                             << " circles detected, but not in the correct positions or size!";
    // The annotated debug image is written only when no circle passes, and only with drawer
    // debugging enabled.
    if (imageSettings()->drawerDetectionDebugEnabled())
        debugNonValidDrawerFeatures(smoothedArea, circles);
    return fail();
}

void CheckDrawerCommand::debugNonValidDrawerFeatures(const cv::Mat& smoothedArea,
                                                     const std::vector<cv::Vec3f>& circles) const
{
    // A grey area is converted to BGR so the red circles and green labels show up; a colour area
    // is cloned so the caller's smoothed image is not drawn on.
    cv::Mat annotated;
    if (smoothedArea.channels() == 1)
        cv::cvtColor(smoothedArea, annotated, cv::COLOR_GRAY2BGR);
    else
        annotated = smoothedArea.clone();
    for (const cv::Vec3f& circle : circles) {
        const cv::Point centre(static_cast<int>(circle[0]), static_cast<int>(circle[1]));
        const int radius = static_cast<int>(circle[2]);
        cv::circle(annotated, centre, radius, cv::Scalar(0, 0, 255), 3, cv::LINE_8);
        const cv::Point world = toWorldCoordinates(centre);
        // The label shows world coordinates so it can be compared directly with the calibrated
        // centre; it starts one radius to the left of the circle's centre.
        cv::putText(annotated, cv::format("(%d,%d)", world.x, world.y), cv::Point(centre.x - radius, centre.y),
                    cv::FONT_HERSHEY_COMPLEX_SMALL, 1.0, cv::Scalar(0, 255, 0), 1, cv::LINE_AA);
    }
    writeDebugImage("NotRecognizedDrawerFeature.png", annotated);
}

// The request carries no parameters; only its command version is checked.
bool CheckDrawerCommand::fromJson(const QJsonObject& request)
{
    return commandVersionIsCompatible(request, "1.0.0");
}

bool CheckDrawerCommand::run(PipelineContext& pipeline)
{
    // An empty capture from the pipeline fails in drawerIsInserted's bounds check unless detection
    // is disabled, in which case it passes.
    m_success = drawerIsInserted(CaptureImageCommand::capturedImage(pipeline));
    return m_success;
}

TcpReply CheckDrawerCommand::getTcpReply()
{
    QJsonObject reply;
    reply.insert(QStringLiteral("Success"), m_success);
    // The reply carries only the result and the current error message.
    reply.insert(QStringLiteral("ErrorMessage"), errorMessage());
    return keepReply(CheckDrawerReply, reply);
}

} // namespace KT7ImgProcWorkflow
