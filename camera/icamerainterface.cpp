/*
 * Base of the camera interfaces: it holds the error code and message, default no-op lighting hooks
 * and the capture helpers, all built on the subclass's getImageCapture(color),
 * getUnmodifiedImageCapture and setIntegrationTime. A capture runs from a frame source (a plain
 * capture or an exposure search) through averaging, where FrameSum sums frames checked by
 * DrawerCheck, into an optional flat-field correction. Two searches adjust a colour's integration
 * time: a repeated two-point linear fit, and a bisection between the allowed limits. Both call
 * finalize on the camera settings on success and restore the starting time on most failures.
 * Flat-field matrices are cached per colour until resetCachedFlatfieldCorrectedMatrices is called.
 */
#include "camera/icamerainterface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include <boost/format.hpp>
#include <boost/log/trivial.hpp>
#include <opencv2/imgproc.hpp>

#include "camera/camerainterfacecontroller.h"
#include "camera/colorname.h"
#include "camera/drawercheck.h"
#include "camera/workflowcontrol.h"
#include "camera/flatfieldfiles.h"
#include "camera/framesum.h"
#include "camera/imagebounds.h"
#include "camera/imageprocessingworkflowerrors.h"
#include "camera/matrixfile.h"
#include "camera/settingscontroller.h"
#include "common/settings_calibration.h"
#include "common/settings_camera.h"
#include "common/settings_lighting.h"
#include "imageanalysis/image_processing.h"

using KT7ImageProcessing::ImageProcessing;

namespace KT7ImgProcWorkflow {

namespace {

// Also the message set at construction, so a failure reported before any capture reads as a
// capture failure.
const QString CaptureFailedText = QStringLiteral("Could not capture image!");

// Throws instead of returning null, so every helper that needs settings fails with
// std::runtime_error when SettingsController has none.
SettingsCamera& cameraSettings()
{
    SettingsCamera* settings = SettingsController::instance()->cameraSettings();
    if (!settings)
        throw std::runtime_error("The camera has no camera settings");
    return *settings;
}

SettingsCalibration& calibrationSettings()
{
    SettingsCalibration* settings = SettingsController::instance()->calibrationSettings();
    if (!settings)
        throw std::runtime_error("The camera has no calibration settings");
    return *settings;
}

// Gray value and saturation of a region of a frame.
struct RegionValue
{
    float mean;
    bool saturated;
};

// Precondition: roi lies inside image, which callers check with holdsRegion first; saturation is
// judged against the calibration's cameraSaturationValue.
RegionValue measure(const cv::Mat& image, const cv::Rect& roi)
{
    const cv::Mat region = image(roi);
    return {static_cast<float>(ImageProcessing::Mean(region)),
            ImageProcessing::imageIsSaturated(region, calibrationSettings().cameraSaturationValue())};
}

// A frame a search can measure: not empty and large enough for its region.
bool holdsRegion(const cv::Mat& image, const cv::Rect& roi)
{
    if (image.empty())
        return false;
    if (ImageBounds::roiIsWithinImage(image, roi.x, roi.y, roi.width, roi.height))
        return true;
    BOOST_LOG_TRIVIAL(error) << "The gray value region (" << roi.x << ", " << roi.y << ", " << roi.width << ", "
                             << roi.height << ") does not fit in the image (" << image.cols << ", " << image.rows
                             << ")";
    return false;
}

// Inclusive band on both sides: mean 118, target 120, tolerance 2 gives true; mean 117.9 gives
// false.
bool withinTolerance(float mean, float target, float tolerance)
{
    return target <= mean + tolerance && target >= mean - tolerance;
}

// The rounded quotient as a time: NaN and negative values give 0, values past
// the range the largest time.
unsigned clampedTime(float value)
{
    // Converting a NaN or out-of-range float to unsigned is undefined behaviour, so these cases
    // are screened first: 1234.0 gives 1234 and -3.0 gives 0.
    if (std::isnan(value) || value <= 0.0f)
        return 0;
    if (value >= static_cast<float>(std::numeric_limits<unsigned>::max()))
        return std::numeric_limits<unsigned>::max();
    return static_cast<unsigned>(value);
}

QString colorText(Global::Color color)
{
    // ok is not checked; an unknown colour gets whatever text lightingColorToText returns.
    bool ok = false;
    return SettingsLighting::lightingColorToText(color, ok);
}

QString saturatedText(Global::Color color)
{
    return QStringLiteral("Could not adjust integration time for the color '%1'. The Gray Value Reference Area "
                          "contains saturated pixels which have the value %2 or higher!")
        .arg(colorText(color))
        .arg(calibrationSettings().cameraSaturationValue());
}

int colorIndex(Global::Color color)
{
    // Index into the per-colour flat-field caches; only Red, Green and Blue have one, and any
    // other colour gets -1, which means there is no matrix.
    return color == Global::Red || color == Global::Green || color == Global::Blue ? static_cast<int>(color) : -1;
}

} // namespace

// Starting as CaptureFailed means that reading the error before any operation does not look like
// success.
ICameraInterface::ICameraInterface()
    : m_errorCode(CaptureFailed)
    , m_errorMessage(CaptureFailedText)
{
}

ICameraInterface::~ICameraInterface()
{
    // Unregisters this instance from CameraInterfaceController when it is destroyed.
    CameraInterfaceController::instance()->removeCameraInterface(this);
}

// The default set-up only pushes the camera parameters; its result is the result of init.
bool ICameraInterface::init()
{
    return applyCameraParametersOnCamera();
}

// The lighting hooks below do nothing and report success, for cameras that have no LEDs to drive.
bool ICameraInterface::switchLightsOn(const std::vector<std::tuple<Global::Color, int>>&)
{
    return true;
}

bool ICameraInterface::switchLightsOn(const std::vector<Global::Color>&, const QString&)
{
    return true;
}

bool ICameraInterface::switchLightsOff(const std::vector<Global::Color>&)
{
    return true;
}

bool ICameraInterface::setBlackLevelCorrection(unsigned short)
{
    return true;
}

void ICameraInterface::setServiceCollectionBase(ServiceCollectionBase* serviceCollectionBase)
{
    m_serviceCollectionBase = serviceCollectionBase;
}

void ICameraInterface::setError(int code, const QString& message)
{
    m_errorCode = code;
    m_errorMessage = message;
}

bool ICameraInterface::cancelled()
{
    // Records CheckCancelled when the workflow is cancelled, so callers only need to return an
    // empty image.
    if (!WorkflowControl::cancelledHere())
        return false;
    setError(CheckCancelled, QStringLiteral("Capture cancelled!"));
    return true;
}

cv::Mat ICameraInterface::getImageCapture(bool flatfieldCorrection, Global::Color color)
{
    const cv::Mat frame = getImageCapture(color);
    // An empty frame is returned uncorrected, and no error is set here.
    if (frame.empty())
        return frame;
    return flatfieldCorrectedIfAsked(frame, flatfieldCorrection, color);
}

cv::Mat ICameraInterface::getImageCaptureByGrayValueTarget(bool flatfieldCorrection, Global::Color color,
                                                           bool ignoreSaturation)
{
    cv::Mat frame;
    // The search fills frame and, when it fails, sets the error itself.
    if (!setIntegrationTimeByGrayValueTarget(frame, color, ignoreSaturation))
        return cv::Mat();
    return flatfieldCorrectedIfAsked(frame, flatfieldCorrection, color);
}

cv::Mat ICameraInterface::getMeanImageCapture(unsigned count, bool flatfieldCorrection, Global::Color color)
{
    // The lambda always reports success, so an empty frame is caught by the size check in
    // averageFrames instead.
    return averageFrames(count, flatfieldCorrection, color, [this, color](cv::Mat& frame) {
        frame = getImageCapture(color);
        return true;
    });
}

cv::Mat ICameraInterface::getMeanImageCaptureByGrayValueTarget(unsigned count, bool flatfieldCorrection,
                                                               Global::Color color, bool ignoreSaturation)
{
    // Every frame of this average runs a full exposure search, so the integration time may change
    // between frames.
    return averageFrames(count, flatfieldCorrection, color, [this, color, ignoreSaturation](cv::Mat& frame) {
        return setIntegrationTimeByGrayValueTarget(frame, color, ignoreSaturation);
    });
}

// For each frame, in order: cancel check, fetch, size and type check, drawer check, add. Any
// failure returns an empty image with the error set. Flat-field correction is applied once, to the
// mean, after all count frames have been summed.
template <typename NextFrame>
cv::Mat ICameraInterface::averageFrames(unsigned count, bool flatfieldCorrection, Global::Color color,
                                        NextFrame nextFrame)
{
    // Refused before any settings or camera access.
    if (count == 0) {
        BOOST_LOG_TRIVIAL(error) << "An average over no image was asked for";
        setError(CaptureFailed, CaptureFailedText);
        return cv::Mat();
    }
    const SettingsCamera& camera = cameraSettings();
    FrameSum sum(camera.imageHeight(), camera.imageWidth(), count);
    // One DrawerCheck is created and applied to every frame of the average.
    const std::unique_ptr<DrawerCheck> drawer = DrawerCheck::create();
    for (unsigned i = 0; i < count; ++i) {
        if (cancelled())
            return cv::Mat();
        cv::Mat frame;
        if (!nextFrame(frame))
            return cv::Mat(); // the exposure control has set its error
        // Each frame must match the image size from the camera settings that FrameSum was built
        // with, and must be 8-bit single-channel.
        if (frame.empty() || frame.size() != cv::Size(sum.columns(), sum.rows()) || frame.type() != CV_8UC1) {
            BOOST_LOG_TRIVIAL(error) << "Image " << i + 1 << " of an average is empty or not an 8-bit image of "
                                     << sum.columns() << " x " << sum.rows() << " pixels ("
                                     << frame.cols << " x " << frame.rows << ", type " << frame.type() << ")";
            setError(CaptureFailed, CaptureFailedText);
            return cv::Mat();
        }
        if (!drawer->drawerIsInserted(frame)) {
            setError(drawer->errorCode(), drawer->errorMessage());
            return cv::Mat();
        }
        sum.add(frame);
    }
    BOOST_LOG_TRIVIAL(debug) << "Calculated an average image over " << count << " images";
    return flatfieldCorrectedIfAsked(sum.mean(), flatfieldCorrection, color);
}

// Without correction the same image comes back, sharing its pixels. With correction the result
// shares pixels with image, because applyFlatfieldCorrection writes into it.
cv::Mat ICameraInterface::flatfieldCorrectedIfAsked(const cv::Mat& image, bool flatfieldCorrection,
                                                    Global::Color color)
{
    if (!flatfieldCorrection)
        return image;
    cv::Mat out;
    if (!applyFlatfieldCorrection(image, GENERIC, color, out, QString()))
        return cv::Mat();
    return out;
}

bool ICameraInterface::isWithinGrayValueTargetTolerance(cv::Mat& image, Global::Color color) const
{
    const SettingsCalibration& calibration = calibrationSettings();
    const cv::Rect roi = calibration.grayValueTargetRoi();
    // A region that does not fit counts as out of tolerance; image is not modified here.
    if (!holdsRegion(image, roi))
        return false;
    const float mean = static_cast<float>(ImageProcessing::Mean(image(roi)));
    return withinTolerance(mean, calibration.getGrayValueTargetByColor(color),
                           calibration.grayValueTargetAbsoluteTolerance());
}

bool ICameraInterface::setIntegrationTimeByGrayValueTarget(cv::Mat& image, Global::Color color,
                                                           bool ignoreSaturation)
{
    const SettingsCalibration& calibration = calibrationSettings();
    // Every search parameter comes from the calibration settings; the work is done by the linear
    // search.
    return setIntegrationTimeByGrayValueReference(
        image, color, calibration.grayValueTargetRoi(), calibration.getGrayValueTargetByColor(color),
        calibration.grayValueTargetAbsoluteTolerance(), calibration.lowerIntegrationTimeForGrayValueTargetSearch(),
        calibration.upperIntegrationTimeForGrayValueTargetSearch(), ignoreSaturation);
}

void ICameraInterface::restoreIntegrationTime(unsigned initialTime, Global::Color color)
{
    // Used on the failure paths to put back the time that was read when the search began.
    setIntegrationTime(initialTime, color);
}

// Logs, restores the time, sets CaptureFailed and returns false, so a search can return its result
// directly.
bool ICameraInterface::failedCapture(const char* search, unsigned initialTime, Global::Color color)
{
    BOOST_LOG_TRIVIAL(error) << search << ": Could not capture image!";
    restoreIntegrationTime(initialTime, color);
    setError(CaptureFailed, CaptureFailedText);
    return false;
}

bool ICameraInterface::setIntegrationTimeByGrayValueReference(cv::Mat& image, Global::Color color,
                                                              const cv::Rect& roi, float referenceValue,
                                                              float tolerance, unsigned lowerTime,
                                                              unsigned upperTime, bool ignoreSaturation)
{
    SettingsCamera& camera = cameraSettings();
    // Snapshot of this colour's time before the search changes it, used by every restore.
    const unsigned initialTime = camera.integrationTimeByColor(color);
    const unsigned minimum = camera.minAllowedIntegrationTime();
    const unsigned maximum = camera.maxAllowedIntegrationTime();

    const auto captureFailed = [&]() {
        return failedCapture("setIntegrationTimeByGrayValueReference", initialTime, color);
    };

    // First try at the current time: if the region already meets the target unsaturated, the time
    // is left as it is.
    image = getImageCapture(false, color);
    if (!holdsRegion(image, roi))
        return captureFailed();
    RegionValue value = measure(image, roi);
    if (withinTolerance(value.mean, referenceValue, tolerance) && !value.saturated) {
        BOOST_LOG_TRIVIAL(debug) << boost::format("Reference Value conditions satiesfied with the measured value of "
                                                  "%1$.2f. Reference value is %2$.2f. Delta from reference value "
                                                  "%3$.2f")
                % value.mean % referenceValue % std::fabs(value.mean - referenceValue);
        // finalize on the camera settings is called on each success path of the searches.
        camera.finalize();
        return true;
    }
    BOOST_LOG_TRIVIAL(warning) << boost::format("setIntegrationTimeByGrayValueReference: Reference value %1% with "
                                                "tolerance %2% not satisfied. Actual value: %3%. Current integration "
                                                "time: %4%. Execute recalibration...")
            % referenceValue % tolerance % value.mean % initialTime;

    // Each attempt measures at upperTime and lowerTime, fits a line and solves for the time that
    // gives referenceValue. Every attempt repeats the same two settings, so a retry helps only
    // when readings vary between frames.
    for (int attempt = 1; attempt <= MaxLinearSearchAttempts; ++attempt) {
        setIntegrationTime(upperTime, color);
        image = getUnmodifiedImageCapture();
        if (!holdsRegion(image, roi))
            return captureFailed();
        const RegionValue upper = measure(image, roi);
        // Saturation aborts only at the upper time, unless it is ignored; the lower-time and final
        // frames are not checked for it.
        if (upper.saturated && !ignoreSaturation) {
            restoreIntegrationTime(initialTime, color);
            setError(GrayValueReferenceSaturated, saturatedText(color));
            BOOST_LOG_TRIVIAL(error) << m_errorMessage.toStdString();
            return false;
        }

        setIntegrationTime(lowerTime, color);
        image = getUnmodifiedImageCapture();
        if (!holdsRegion(image, roi))
            return captureFailed();
        const RegionValue lower = measure(image, roi);

        // Assumes upperTime > lowerTime. Example: 2000 µs reads 200 and 1000 µs reads 100, so
        // slope 0.1 and offset 0; a reference of 150 gives (150 - 0) / 0.1 = 1500 µs.
        const float slope = (upper.mean - lower.mean) / static_cast<float>(upperTime - lowerTime);
        const float offset = upper.mean - static_cast<float>(upperTime) * slope;
        // A flat or falling response yields infinity, NaN or a negative value; clampedTime maps
        // NaN and negatives to 0, which then fails the minimum check.
        const unsigned newTime = clampedTime(std::round((referenceValue - offset) / slope));

        // The new time is applied and measured before the range check, so an out-of-range time is
        // briefly set before it is restored.
        setIntegrationTime(newTime, color);
        image = getUnmodifiedImageCapture();
        if (!holdsRegion(image, roi))
            return captureFailed();
        value = measure(image, roi);

        // This range comes from the camera's allowed limits, not from the search's lowerTime and
        // upperTime.
        if (newTime < minimum || newTime > maximum) {
            const QString text = QStringLiteral("The calculated integration time %1 is not within the range %2 - %3!")
                                     .arg(newTime)
                                     .arg(minimum)
                                     .arg(maximum);
            BOOST_LOG_TRIVIAL(error) << text.toStdString();
            restoreIntegrationTime(initialTime, color);
            setError(newTime < minimum ? IntegrationTimeBelowMinimum : IntegrationTimeAboveMaximum, text);
            return false;
        }
        // Success needs only the tolerance; the final frame is not checked for saturation.
        if (withinTolerance(value.mean, referenceValue, tolerance)) {
            BOOST_LOG_TRIVIAL(info) << boost::format("setIntegrationTimeByGrayValueReference: Integration time "
                                                     "successfully set! Reference Value: %1%, actual value: %2%. "
                                                     "Absolute gray value tolerance: %3%. New integration time: %4%. "
                                                     "Old integration time: %5%")
                    % referenceValue % value.mean % tolerance % camera.integrationTimeByColor(color) % initialTime;
            camera.finalize();
            return true;
        }
        BOOST_LOG_TRIVIAL(error) << boost::format("setIntegrationTimeByGrayValueReference: Recalibration number %1% "
                                                  "failed! Reference value %2% could not be reached with the "
                                                  "absolute tolerance %3% and the gray value %4%!")
                % attempt % referenceValue % tolerance % value.mean;
    }

    // When saturation is ignored, the time from the last attempt is left set instead of restored.
    if (!ignoreSaturation)
        restoreIntegrationTime(initialTime, color);
    setError(IntegrationTimeError,
             QStringLiteral("Could not adjust integration time for the color '%1'.\nMaybe the difference between lower "
                            "and upper integration time for the integration time calibration is too low or the "
                            "reference value is not within a linear range.")
                 .arg(colorText(color)));
    return false;
}

// Bisection: low and high start at the allowed limits. Each pass measures at the current time,
// moving high down when too bright, otherwise low up, and sets the midpoint. Example: limits 100
// and 10000, current 1000 and too dark, so low becomes 1000 and next is (1000 + 10000) / 2 = 5500.
bool ICameraInterface::setIntegrationTimeByBinarySearch(cv::Mat& image, Global::Color color, const cv::Rect& roi,
                                                        float target, float tolerance)
{
    SettingsCamera& camera = cameraSettings();
    const unsigned initialTime = camera.integrationTimeByColor(color);
    const auto captureFailed = [&]() {
        return failedCapture("setIntegrationTimeByGrayValueTarget", initialTime, color);
    };

    // This capture and the first pass both measure at the starting time.
    image = getImageCapture(false, color);
    if (!holdsRegion(image, roi))
        return captureFailed();
    // 64-bit bounds so that adding two unsigned times for the midpoint cannot overflow.
    std::uint64_t low = camera.minAllowedIntegrationTime();
    std::uint64_t high = camera.maxAllowedIntegrationTime();
    RegionValue value = measure(image, roi);
    if (withinTolerance(value.mean, target, tolerance) && !value.saturated) {
        camera.finalize();
        return true;
    }
    BOOST_LOG_TRIVIAL(warning) << boost::format("setIntegrationTimeByBinarySearch: Reference value %1% with tolerance "
                                                "%2% not satisfied. Actual value: %3%. Current integration time: "
                                                "%4%. Execute recalibration...")
            % target % tolerance % value.mean % initialTime;

    bool within = false;
    for (int pass = 1;; ++pass) {
        image = getImageCapture(false, color);
        if (!holdsRegion(image, roi))
            return captureFailed();
        value = measure(image, roi);
        const std::uint64_t current = camera.integrationTimeByColor(color);
        std::uint64_t next;
        if (value.mean > target) {
            high = current;
            next = (current + low) / 2;
        } else {
            low = current;
            next = (current + high) / 2;
        }
        BOOST_LOG_TRIVIAL(warning) << boost::format("setIntegrationTimeByGrayValueTarget: Gray Value Target: %1%, "
                                                    "actual value: %2%. Current integration time: %3%, new: %4%")
                % target % value.mean % current % next;
        within = withinTolerance(value.mean, target, tolerance);
        // Stops when the value is within tolerance, when the interval is so small that next equals
        // current, or after MaxBinarySearchPasses. The time stays at the one last measured.
        if (within || next == current || pass >= MaxBinarySearchPasses)
            break;
        setIntegrationTime(static_cast<unsigned>(next), color);
    }

    // Only the last measured frame is checked. Saturation wins even over an in-tolerance result,
    // and this search has no option to ignore it.
    if (value.saturated) {
        restoreIntegrationTime(initialTime, color);
        setError(GrayValueReferenceSaturated, saturatedText(color));
        BOOST_LOG_TRIVIAL(error) << m_errorMessage.toStdString();
        return false;
    }
    if (within) {
        BOOST_LOG_TRIVIAL(info) << boost::format("setIntegrationTimeByGrayValueTarget: Integration time successfully "
                                                 "set! Gray Value Target: %1%, actual value: %2%. Absolute gray value "
                                                 "tolerance: %3%. Set integration time: %4%")
                % target % value.mean % tolerance % camera.integrationTimeByColor(color);
        camera.finalize();
        return true;
    }
    BOOST_LOG_TRIVIAL(error) << boost::format("setIntegrationTimeByGrayValueTarget: Gray value target %1% could not "
                                              "be reached with the absolute tolerance %2%!")
            % target % tolerance;
    restoreIntegrationTime(initialTime, color);
    setError(IntegrationTimeError, QStringLiteral("Could not adjust integration time"));
    return false;
}

bool ICameraInterface::getFlatfieldCorrectedMatrix(cv::Mat& out, WhiteImageType type, Global::Color color,
                                                   const QString& cassetteId)
{
    BOOST_LOG_TRIVIAL(debug) << "Retrieving flat-field correction matrix...";
    // An enum value outside GENERIC and CASSETTE falls through the switch and records
    // FlatfieldCorrectionFailed.
    switch (type) {
    case GENERIC:
        return getGenericFlatfieldCorrectedMatrix(out, color);
    case CASSETTE:
        return getCassetteFlatfieldCorrectedMatrix(out, color, cassetteId);
    }
    setError(FlatfieldCorrectionFailed, QStringLiteral("Could not find calibration file for flatfield correction!"));
    return false;
}

namespace {

bool reportMatrix(const cv::Mat& out)
{
    if (out.empty()) {
        BOOST_LOG_TRIVIAL(error) << "Could not retrieve Flat-field correction matrix!";
        return false;
    }
    BOOST_LOG_TRIVIAL(debug) << "Flat-field correction matrix successfully retrieved";
    return true;
}

} // namespace

// Generic matrices are cached per colour and loaded the first time they are asked for, from the
// file path for the colour's name.
bool ICameraInterface::getGenericFlatfieldCorrectedMatrix(cv::Mat& out, Global::Color color)
{
    const int index = colorIndex(color);
    if (index < 0) {
        BOOST_LOG_TRIVIAL(error) << "No flat-field correction matrix for color " << static_cast<int>(color);
        return false;
    }
    cv::Mat& cached = m_genericFlatfieldMatrices[index];
    // A missing file is tried again at the next call.
    if (cached.empty()) {
        const QString path = FlatfieldFiles::genericFilePath(colorName(color));
        // With an empty path, or a file that gives no matrix, the cache stays empty and the result
        // is false.
        if (!path.isEmpty())
            MatrixFile::loadWithMetadata(path, cached);
    }
    // cv::Mat assignment shares the data, so writing to out's pixels would also change the cached
    // matrix.
    out = cached;
    return reportMatrix(out);
}

bool ICameraInterface::getCassetteFlatfieldCorrectedMatrix(cv::Mat& out, Global::Color color,
                                                           const QString& cassetteId)
{
    const int index = colorIndex(color);
    if (index < 0) {
        BOOST_LOG_TRIVIAL(error) << "No flat-field correction matrix for color " << static_cast<int>(color);
        return false;
    }
    // One map per colour, keyed by cassette id; a found entry, even an empty one (a remembered
    // miss), is returned without reading the file.
    QMap<QString, cv::Mat>& cache = m_cassetteFlatfieldMatrices[index];
    const auto entry = cache.constFind(cassetteId);
    if (entry != cache.constEnd()) {
        out = entry.value();
        return reportMatrix(out);
    }
    // An id that cannot name a file is never remembered.
    const QString path = FlatfieldFiles::cassetteFilePath(colorName(color), cassetteId);
    cv::Mat matrix;
    if (!path.isEmpty()) {
        MatrixFile::loadWithMetadata(path, matrix);
        // A missing file stays missing until the caches are reset; only a
        // few misses are remembered, so unknown ids cannot fill the memory.
        const auto misses = std::count_if(cache.cbegin(), cache.cend(), [](const cv::Mat& m) { return m.empty(); });
        // Found matrices are always stored. A miss is stored only while there are fewer than
        // MaxRememberedFlatfieldMisses empty entries; beyond that, the file for that id is read
        // again on each call.
        if (!matrix.empty() || misses < MaxRememberedFlatfieldMisses)
            cache.insert(cassetteId, matrix);
    }
    out = matrix;
    return reportMatrix(out);
}

void ICameraInterface::resetCachedFlatfieldCorrectedMatrices()
{
    // Drops both the loaded matrices and the remembered misses, so the next request reads the
    // files again.
    for (cv::Mat& matrix : m_genericFlatfieldMatrices)
        matrix.release();
    for (QMap<QString, cv::Mat>& cache : m_cassetteFlatfieldMatrices)
        cache.clear();
}

bool ICameraInterface::applyFlatfieldCorrection(const cv::Mat& image, WhiteImageType type, Global::Color color,
                                                cv::Mat& out, const QString& cassetteId)
{
    // The steps: fetch the matrix, choose the region by type and cassette id, check that it fits,
    // correct that region to 8-bit and copy it back.
    cv::Mat matrix;
    if (!getFlatfieldCorrectedMatrix(matrix, type, color, cassetteId)) {
        // Any failure to get a matrix, including an unknown colour, is reported with this one
        // message, replacing any error set while looking it up.
        const QString text = QStringLiteral("Could not find calibration file for flatfield correction!");
        BOOST_LOG_TRIVIAL(error) << text.toStdString();
        setError(FlatfieldCorrectionFailed, text);
        return false;
    }
    const SettingsCalibration& calibration = calibrationSettings();
    cv::Rect roi;
    // CASSETTE with an empty id uses the default cassette region; otherwise the region stored for
    // that id.
    if (type == GENERIC)
        roi = calibration.genericFlatFieldRoi();
    else
        roi = cassetteId.isEmpty() ? calibration.cassetteFlatFieldRoi() : calibration.cassetteFlatFieldRoi(cassetteId);
    if (!ImageBounds::roiIsWithinImage(image, roi.x, roi.y, roi.width, roi.height)) {
        BOOST_LOG_TRIVIAL(error) << boost::format("Flatfield roi (%1%, %2%, %3%, %4%) doesn't fit in image with the "
                                                  "dimensions (%5%, %6%))!")
                % roi.x % roi.y % roi.width % roi.height % image.cols % image.rows;
        setError(FlatfieldCorrectionFailed, QStringLiteral("Flatfield Correction could not be applied!"));
        return false;
    }
    const cv::Mat corrected = ImageProcessing::applyFlatfieldCorrection(image(roi), matrix, CV_8U);
    // The correction is made in place: out shares the pixels of image.
    out = image;
    // Only pixels inside roi change; the rest of the image stays as it was captured.
    corrected.copyTo(out(roi));
    return true;
}

void ICameraInterface::setGainByColor(Global::Color color, unsigned short gain)
{
    // Maps the integer value of the colour: 0 red, 1 green1, 2 blue, 3 green2. Any other value is
    // logged and throws std::runtime_error.
    switch (static_cast<int>(color)) {
    case 0:
        setGainRed(gain);
        return;
    case 1:
        setGainGreen1(gain);
        return;
    case 2:
        setGainBlue(gain);
        return;
    case 3:
        setGainGreen2(gain);
        return;
    default: {
        const std::string text = (boost::format("Invalid color %1%") % static_cast<int>(color)).str();
        BOOST_LOG_TRIVIAL(error) << text;
        throw std::runtime_error(text);
    }
    }
}

} // namespace KT7ImgProcWorkflow
