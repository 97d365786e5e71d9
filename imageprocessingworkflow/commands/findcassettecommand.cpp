/*
 * Finds the cassette in the smoothed search area left by the capture command, checks its box, and
 * cuts out a cassette image. Depending on the request, that image is straightened, trimmed by a
 * frame margin, scaled to the reference size and flat-field corrected. fromJson fills the
 * reference size, margin, tolerance and switches. run writes everything into the pipeline's shared
 * FoundCassette state, which it clears first and which the static accessors read for later
 * commands, and copies the final state into m_found for the reply. Search failures go through fail
 * with CassetteNotFound; a flat-field failure carries the camera's error instead.
 */
#include "imageprocessingworkflow/commands/findcassettecommand.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <boost/format.hpp>
#include <boost/log/trivial.hpp>
#include <opencv2/imgproc.hpp>

#include "camera/camerainterfacecontroller.h"
#include "camera/icamerainterface.h"
#include "common/plainfilename.h"
#include "imageanalysis/image_processing.h"
#include "imageprocessingworkflow/commands/captureimagecommand.h"
#include "imageprocessingworkflow/commands/commandregistrar.h"
#include "imageprocessingworkflow/commands/commandsettings.h"
#include "imageprocessingworkflow/commands/durationlog.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "imageprocessingworkflow/framework/requestlimits.h"
#include "imageprocessingworkflow/framework/utility.h"

namespace KT7ImgProcWorkflow {

KT7_REGISTER_COMMAND(findcassettecommand, FindCassette, FindCassetteCommand)

using KT7ImageProcessing::ImageProcessing;

namespace {

// Set as the default error message by the parameterless constructor and used by every fail call.
const QString kCassetteNotFound = QStringLiteral("Could not find cassette");
// Shared by every refusal in fromJson.
const QString kCassetteParseError = QStringLiteral("JsonCommand could not be parsed");
// Gray of what the straightening brings in from outside the box.
constexpr double kCassetteRotationBorder = 200.0;

// The binarised search area, kept from one search to the next.
struct SearchBuffer
{
    cv::Mat binary;
};

// std::round takes halves away from zero, so 9.5 gives 10 and -0.5 gives -1; run uses it for the
// crop offsets and sizes.
int roundHalfAwayFromZero(double value)
{
    return static_cast<int>(std::round(value));
}

// The straightened box cut to its centre crop in one warp: the same
// rotation about the box centre as rotating the whole box first, but only
// the pixels that are kept are interpolated.
cv::Mat straightenedCrop(const cv::Mat& region, double angle, const cv::Rect& crop)
{
    // getRotationMatrix2D gives a 2x3 affine matrix turning about the region centre. Subtracting
    // the crop origin from its translation column makes output pixel (0,0) land on crop's top-left
    // corner. For example, a crop of (20,15,180,90) yields a 180x90 image read from the rotated
    // box starting at (20,15).
    const cv::Point2f centre(region.cols * 0.5f, region.rows * 0.5f);
    cv::Mat rotation = cv::getRotationMatrix2D(centre, angle, 1.0);
    rotation.at<double>(0, 2) -= crop.x;
    rotation.at<double>(1, 2) -= crop.y;
    cv::Mat straightened;
    // Pixels that the rotation pulls in from outside the region get the constant border gray
    // instead of being replicated.
    cv::warpAffine(region, straightened, rotation, crop.size(), cv::INTER_LANCZOS4, cv::BORDER_CONSTANT,
                   cv::Scalar::all(kCassetteRotationBorder));
    return straightened;
}

} // namespace

// Only this constructor presets the not-found message.
FindCassetteCommand::FindCassetteCommand(QObject* parent)
    : AbstractCommand(parent)
{
    setErrorMessage(kCassetteNotFound);
}

// Leaves the margin at 0, rotation correction on, and scaling and flat-field correction off,
// unless the setters change them before run.
FindCassetteCommand::FindCassetteCommand(int referenceWidth, int referenceHeight, float roiTolerance,
                                         QObject* parent)
    : AbstractCommand(parent)
    , m_referenceWidth(referenceWidth)
    , m_referenceHeight(referenceHeight)
    , m_roiTolerance(roiTolerance)
{
}

FindCassetteCommand::~FindCassetteCommand() = default;

bool FindCassetteCommand::fromJson(const QJsonObject& request)
{
    // An incompatible version returns false without going through refuse.
    if (!commandVersionIsCompatible(request, "3.0.0"))
        return false;
    // Each failed required read returns at once, so members read before it keep their new values.
    const auto refuse = [this](const char* logText) {
        BOOST_LOG_TRIVIAL(error) << logText;
        setError(JsonParseError, kCassetteParseError);
        return false;
    };
    // CW, CH, CSP, RT, FC and SC are all required.
    if (!readIntJsonProperty(request, QStringLiteral("CW"), m_referenceWidth))
        return refuse("FindCassetteCommand: Could not parse Cassette Reference Width Pixel property!");
    if (!readIntJsonProperty(request, QStringLiteral("CH"), m_referenceHeight))
        return refuse("FindCassetteCommand: Could not parse Cassette Reference Height Pixel property!");
    if (!readIntJsonProperty(request, QStringLiteral("CSP"), m_surroundingPixels))
        return refuse("FindCassetteCommand: Could not parse CSP property!");
    if (!readFloatJsonProperty(request, QStringLiteral("RT"), m_roiTolerance))
        return refuse("FindCassetteCommand: Could not parse 'RT' (Roi Tolerance) property!");
    if (!readBoolJsonProperty(request, QStringLiteral("FC"), m_flatfieldCorrection))
        return refuse("FindCassetteCommand: Could not parse FC property!");
    // CorrectRotation is optional. When it is absent, or its read fails, m_correctRotation keeps
    // its current value.
    const QString correctRotationKey = QStringLiteral("CorrectRotation");
    if (request.contains(correctRotationKey))
        readBoolJsonProperty(request, correctRotationKey, m_correctRotation);
    // In the margin check below, CW 300 and CH 120 allow CSP up to 60 and refuse 61. A
    // non-positive size skips the check.
    if (!readBoolJsonProperty(request, QStringLiteral("SC"), m_scaleCassette))
        return refuse("FindCassetteCommand: Could not parse 'SC' (Scale Cassette) property!");
    // The frame cut off each side must leave a cassette; a size that is no
    // cassette fails when the command runs.
    if (m_referenceWidth > 0 && m_referenceHeight > 0
        && m_surroundingPixels > std::min(m_referenceWidth, m_referenceHeight) / 2)
        return refuse("FindCassetteCommand: CSP is larger than half the cassette!");
    // A missing CID clears the id, so an id from an earlier request is not reused.
    if (!readStringJsonProperty(request, QStringLiteral("CID"), m_cassetteId))
        m_cassetteId.clear();
    // The id names the cassette's flat-field files.
    if (!m_cassetteId.isEmpty()
        && (m_cassetteId.size() > RequestLimits::MaxCassetteIdLength || !Kt7Util::PlainFileName::isValid(m_cassetteId)))
        return refuse("FindCassetteCommand: CID is no plain file name of at most 64 characters!");
    // CID is accepted only if it is empty, or within RequestLimits::MaxCassetteIdLength and a
    // plain file name.
    return true;
}

// The request is ignored: the cost is always a full frame times the cassette search passes.
qint64 FindCassetteCommand::estimatedWork(const QJsonObject&) const
{
    return RequestLimits::regionWork(RequestLimits::FrameWidth, RequestLimits::FrameHeight,
                                     RequestLimits::CassetteSearchPasses);
}

// Used for every search failure in run.
bool FindCassetteCommand::fail(const std::string& logText)
{
    BOOST_LOG_TRIVIAL(error) << logText;
    setError(CassetteNotFound, kCassetteNotFound);
    return false;
}

// For example, angle -60 with size 100x40 becomes angle 30 with size 40x100, which is the same
// rectangle. Angles already in [-45, 45] are left alone.
void FindCassetteCommand::normaliseAngle(cv::RotatedRect& rect)
{
    if (rect.angle < -45.0f) {
        rect.angle += 90.0f;
        std::swap(rect.size.width, rect.size.height);
    } else if (rect.angle > 45.0f) {
        rect.angle -= 90.0f;
        std::swap(rect.size.width, rect.size.height);
    }
}

// The rotated rectangle's bounding rect may start at negative coordinates. setBoundingBox clips
// that to 0, so box gets the clipped copy; for example, (-5,10,50,40) becomes (0,10,45,40). For
// that reason only the right and bottom edges are compared with the area.
bool FindCassetteCommand::checkedBoundingBox(const cv::Mat& area, FoundCassette& found, cv::Rect& box)
{
    found.setBoundingBox(found.rotatedRect().boundingRect());
    box = found.boundingBox();
    const cv::RotatedRect& rect = found.rotatedRect();
    const bool rightInside = box.x + box.width <= area.cols;
    const bool bottomInside = box.y + box.height <= area.rows;
    BOOST_LOG_TRIVIAL(trace) << "FindCassetteCommand: Bounding box " << box.x << ", " << box.y << ", " << box.width
                             << " x " << box.height << "; rotated rectangle " << rect.size.width << " x "
                             << rect.size.height << ", angle " << rect.angle << ", centre " << rect.center.x << ", "
                             << rect.center.y << "; right edge inside: " << rightInside
                             << ", bottom edge inside: " << bottomInside;
    // A cassette cut by the edge of the search area cannot be measured.
    return rightInside && bottomInside && box.width > 0 && box.height > 0;
}

bool FindCassetteCommand::run(PipelineContext& pipeline)
{
    // No cassette of an earlier search may outlive a failed one.
    FoundCassette& found = pipeline.state<FoundCassette>();
    found = FoundCassette();
    // The search runs on the smoothed area, not on the raw captured image.
    const cv::Mat area = CaptureImageCommand::smoothedSearchArea(pipeline);
    m_startTime = std::chrono::steady_clock::now();

    // The reference size must fit inside the search area as a box at its origin.
    if (!Utility::roiIsWithinImage(area, 0, 0, m_referenceWidth, m_referenceHeight))
        return fail((boost::format("FindCassetteCommand: Invalid cassette size: width: %1%, height: %2%")
                     % m_referenceWidth % m_referenceHeight).str());
    // rect refers into the pipeline state, so FindCassette writes its result there directly.
    cv::RotatedRect& rect = found.rotatedRect();
    // The reference height is passed before the width. The binary image goes into the pipeline's
    // workspace buffer.
    if (!ImageProcessing::FindCassette(area, m_referenceHeight, m_referenceWidth, rect, m_roiTolerance,
                                       &pipeline.workspace<SearchBuffer>().binary))
        return fail((boost::format("FindCassetteCommand: Cassette not found! width: %1%, ROI height: %2%")
                     % m_referenceWidth % m_referenceHeight).str());

    cv::Rect box;
    if (!checkedBoundingBox(area, found, box))
        return fail((boost::format("FindCassetteCommand: Cassette box %1%, %2%, %3% x %4% reaches past the search "
                                   "area of %5% x %6%!")
                     % box.x % box.y % box.width % box.height % area.cols % area.rows).str());
    // region is a view of the unrotated bounding box, so no pixels are copied.
    const cv::Mat region = area(box);
    // The mean is taken over the whole bounding box, including the background corners beside a
    // tilted cassette.
    const double mean = cv::mean(region)[0];
    const int minimumMean = CommandSettings::minimumCassetteMeanGrayValue();
    if (mean < minimumMean)
        return fail((boost::format("FindCassetteCommand: Possible cassette contour has a mean of %1%, but has to be "
                                   "minimum %2%!")
                     % mean % minimumMean).str());

    // The angle is normalised before it is read, so straightening never turns the box by more than
    // 45 degrees.
    normaliseAngle(rect);
    // The angle is kept before the stored rect is set to 0, because the straightened image no
    // longer has a tilt.
    const double angle = rect.angle;
    if (m_correctRotation)
        rect.angle = 0.0f;
    // The straightened box has the box's size; the frame comes off each side.
    const int margin = m_surroundingPixels > 0 ? m_surroundingPixels : 0;
    // For example, a 220x120 region with a margin of 10 leaves cols 200 and rows 100.
    const int cols = region.cols - 2 * margin;
    const int rows = region.rows - 2 * margin;
    // The rect shrinks by the same frame that comes off the region.
    if (margin > 0) {
        rect.size.width -= 2.0f * margin;
        rect.size.height -= 2.0f * margin;
    }
    // The box is recomputed from the shrunk, possibly unrotated rect, and clipped again at 0.
    found.setBoundingBox(rect.boundingRect());

    // The rect is centred inside cols by rows. For example, 200x100 with a rect of 180.4x90 gives
    // x = round(9.8) = 10, y = 5, width 180 and height 90.
    const int x = roundHalfAwayFromZero((cols - static_cast<double>(rect.size.width)) / 2.0);
    const int y = roundHalfAwayFromZero((rows - static_cast<double>(rect.size.height)) / 2.0);
    const int width = roundHalfAwayFromZero(rect.size.width);
    const int height = roundHalfAwayFromZero(rect.size.height);
    // When the crop does not fit, the state still gets the box's pixels, intersected with the
    // area, before failing.
    if (cols < 1 || rows < 1 || x < 0 || y < 0 || width < 1 || height < 1 || x + width > cols || y + height > rows) {
        found.setImage(area(found.boundingBox() & cv::Rect(0, 0, area.cols, area.rows)));
        return fail((boost::format("Cassette ROI is not possible! x: %1%, y: %2%, width: %3%, height: %4%, cols: "
                                   "%5%, rows: %6%")
                     % x % y % width % height % cols % rows).str());
    }

    // The margin is added back to move into region coordinates; the example gives (20,15,180,90).
    const cv::Rect crop(margin + x, margin + y, width, height);
    // Angles below 0.001 degrees skip the warp and use a view of the region.
    const bool rotate = m_correctRotation && std::abs(angle) >= 0.001;
    cv::Mat cassetteImage = rotate ? straightenedCrop(region, angle, crop) : region(crop);
    // Tracks whether cassetteImage owns new pixels (from the warp or a resize) or is still a view
    // into the search area.
    bool ownPixels = rotate;
    if (m_scaleCassette && scaleCassetteToReferenceSize(cassetteImage))
        ownPixels = true;
    found.setImage(cassetteImage);
    // The logged duration covers the search and cut only, not the flat-field correction.
    logDuration(std::chrono::steady_clock::now());

    if (!m_flatfieldCorrection) {
        // Copying the state into m_found shares the image data with the pipeline.
        m_found = found;
        return true;
    }
    // The correction works in place: it must not reach the captured image
    // (the measurement's raw data) or the cached smoothed search area.
    if (!ownPixels) {
        // The state is pointed at the clone, so it and the correction use the same pixels.
        cassetteImage = cassetteImage.clone();
        found.setImage(cassetteImage);
    }
    const bool corrected = applyFlatfieldCorrection(pipeline, cassetteImage);
    // m_found is taken even when the correction fails, so the reply still carries the cassette.
    m_found = found;
    return corrected;
}

// For example, a 180x90 cut with CW 200 and CH 100 becomes 200x100. A cut that already matches is
// left as a view.
bool FindCassetteCommand::scaleCassetteToReferenceSize(cv::Mat& image) const
{
    const cv::Size reference(m_referenceWidth, m_referenceHeight);
    if (image.size() == reference)
        return false;
    cv::Mat scaled;
    cv::resize(image, scaled, reference, 0.0, 0.0, cv::INTER_LANCZOS4);
    image = scaled;
    return true;
}

bool FindCassetteCommand::applyFlatfieldCorrection(PipelineContext& pipeline, cv::Mat& image)
{
    // The first lighting colour of the capture selects the calibration; Red is used when the
    // capture recorded none.
    const std::vector<Global::Color> colors = CaptureImageCommand::lightingColors(pipeline);
    const Global::Color color = colors.empty() ? Global::Red : colors.front();
    // Without a camera interface there is nothing to apply the calibration with, so
    // FlatfieldCorrectionFailed is reported.
    ICameraInterface* camera = CameraInterfaceController::instance()->getCameraInterface();
    if (!camera) {
        BOOST_LOG_TRIVIAL(error) << "FindCassetteCommand: No camera for the flat-field correction!";
        setError(FlatfieldCorrectionFailed, QStringLiteral("Could not find calibration file for flatfield correction!"));
        return false;
    }
    // image is both input and output, and the cassette id names the flat-field files. On failure,
    // the camera's own error code and message become this command's error.
    if (!camera->applyFlatfieldCorrection(image, CASSETTE, color, image, m_cassetteId)) {
        setError(camera->m_errorCode, camera->m_errorMessage);
        return false;
    }
    return true;
}

void FindCassetteCommand::logDuration(std::chrono::steady_clock::time_point end) const
{
    // Only written when the debug setting is on. It spans m_startTime to the end point passed in.
    if (CommandSettings::findCassetteDebugEnabled())
        DurationLog::append(QStringLiteral("FindCassetteDuration.txt"),
                            QStringLiteral("FindCassetteCommand: Cassette found in "), m_startTime, end);
}

void FindCassetteCommand::toJson()
{
    QJsonObject reply;
    m_found.write(reply);
    m_tcpReply = keepReply(FindCassette, reply);
}

TcpReply FindCassetteCommand::getTcpReply()
{
    // The reply is rebuilt from m_found on every call.
    toJson();
    return m_tcpReply;
}

// The accessors read the pipeline state, not this command. After a failed search they return
// whatever that run left: at least a reset rect and box, and an image only when the crop check
// failed.
cv::Mat FindCassetteCommand::cassette(PipelineContext& pipeline)
{
    return pipeline.state<FoundCassette>().image();
}

cv::Rect FindCassetteCommand::boundingBoxCassette(PipelineContext& pipeline)
{
    return pipeline.state<FoundCassette>().boundingBox();
}

cv::RotatedRect FindCassetteCommand::rotatedRectCassette(PipelineContext& pipeline)
{
    return pipeline.state<FoundCassette>().rotatedRect();
}

} // namespace KT7ImgProcWorkflow
