/*
 * Drives the sensor and the LED lighting of the real camera. Each public method first constructs a
 * CameraLock, and the settings come through helpers that throw when a settings object is missing;
 * some callers catch that and report through setError, others let it escape. A single capture
 * hands the driver's pixel buffer to a Mat without copying. An averaged capture first finds an
 * exposure by the gray-value target, then streams the rest of the burst through a callback that
 * judges and sums each frame in place. Light changes set an on-value per colour in each of the
 * four groups, then switch the lighting as a whole.
 */
#include "camera/hardwarecamerainterface.h"

#include <cerrno>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include <boost/format.hpp>
#include <boost/log/trivial.hpp>
#include <opencv2/imgproc.hpp>

#include "camera/adoptedpixels.h"
#include "camera/drawercheck.h"
#include "camera/framesum.h"
#include "camera/imageprocessingworkflowerrors.h"
#include "camera/settingscontroller.h"
#include "camera/workflowcontrol.h"
#include "common/cameralock.h"
#include "common/servicecollectionbase.h"
#include "common/settings_calibration.h"
#include "common/settings_camera.h"
#include "common/settings_lighting.h"

namespace KT7ImgProcWorkflow {

namespace {

// The four lighting groups that every per-colour on-value is written to.
const Hardware::Lighting::Group groups[] = {Hardware::Lighting::Group1, Hardware::Lighting::Group2,
                                            Hardware::Lighting::Group3, Hardware::Lighting::Group4};

// A settings object the camera cannot work without.
template <typename Settings>
Settings& needed(Settings* settings, const char* name)
{
    // Callers with a catch block turn this into false, an error code or an empty image; where
    // there is none, it propagates.
    if (!settings)
        throw std::runtime_error(std::string("The hardware camera has no ") + name);
    return *settings;
}

SettingsCamera& camera()
{
    return needed(SettingsController::instance()->cameraSettings(), "camera settings");
}

const SettingsLighting& lighting()
{
    return needed(SettingsController::instance()->settingsLighting(), "lighting settings");
}

const SettingsCalibration& calibration()
{
    return needed(SettingsController::instance()->calibrationSettings(), "calibration settings");
}

std::string sizeMessage(size_t expected, size_t actual)
{
    return (boost::format("Size of the captured image has not the expected size! Expected: %1%. Actual: %2%")
            % expected % actual)
        .str();
}

} // namespace

HardwareCameraInterface::HardwareCameraInterface() = default;

HardwareCameraInterface::~HardwareCameraInterface() = default;

std::unique_ptr<ICameraInterface> HardwareCameraInterface::create()
{
    return std::make_unique<HardwareCameraInterface>();
}

bool HardwareCameraInterface::init()
{
    // These methods call each other, so a CameraLock is often constructed while another is still
    // alive in the caller.
    Kt7Util::CameraLock lock;
    BOOST_LOG_TRIVIAL(debug) << "Initializing camera...";
    const int result = m_sensorInterface.init();
    if (result != 0) {
        // A nonzero sensor code is thrown rather than returned, so the camera start-up reports its
        // text as the error.
        const std::string message = (boost::format("Could not initialize camera. Error code: %1%") % result).str();
        BOOST_LOG_TRIVIAL(error) << message;
        throw std::runtime_error(message);
    }
    BOOST_LOG_TRIVIAL(debug) << "Camera successfully initialized";
    // The base init runs only once the sensor is up.
    return ICameraInterface::init();
}

void HardwareCameraInterface::setLightingControl(Hardware::Lighting* lightingControl)
{
    m_lightingControl = lightingControl;
}

bool HardwareCameraInterface::applyCameraParametersOnCamera()
{
    Kt7Util::CameraLock lock;
    try {
        const SettingsCalibration& values = calibration();
        // Black-level correction and all five gains come from the calibration settings before the
        // exposure is set.
        m_sensorInterface.setAutoBLC(values.blackLevelCorrection());
        setGainBlack(values.gainBlack());
        setGainRed(values.gainRed());
        setGainGreen1(values.gainGreen1());
        setGainGreen2(values.gainGreen2());
        setGainBlue(values.gainBlue());
        // m_currentColor records which colour's exposure is on the sensor; getImageCapture
        // compares against it to skip needless exposure changes.
        m_currentColor = lighting().defaultColor();
        return setIntegrationTime(camera().integrationTimeByColor(m_currentColor), m_currentColor);
    } catch (const std::exception& error) {
        BOOST_LOG_TRIVIAL(error) << "Error while initializing camera: " << error.what();
        return false;
    }
}

bool HardwareCameraInterface::setIntegrationTime(unsigned microseconds, Global::Color color)
{
    Kt7Util::CameraLock lock;
    try {
        m_sensorInterface.setExposureTime(microseconds);
        BOOST_LOG_TRIVIAL(debug) << "HardwareCameraInterface::setIntegrationTime " << " microseconds=" << microseconds;
        SettingsCamera& settings = camera();
        // The sensor is set first. The result is whether the settings accepted the time for that
        // colour, and finalize() runs either way.
        const bool stored = settings.setIntegrationTimeByColor(microseconds, color);
        settings.finalize();
        return stored;
    } catch (const std::exception& error) {
        BOOST_LOG_TRIVIAL(error) << "Error while setting camera integration time " << microseconds << ": "
                                 << error.what();
        return false;
    }
}

bool HardwareCameraInterface::setGlobalIntegrationTime(unsigned microseconds)
{
    Kt7Util::CameraLock lock;
    // Returns true without touching the sensor when the value equals the last one this method set;
    // the stored value changes only after the sensor accepted the new one.
    if (microseconds == m_globalIntegrationTime)
        return true;
    try {
        m_sensorInterface.setExposureTime(microseconds);
        m_globalIntegrationTime = microseconds;
        return true;
    } catch (const std::exception& error) {
        setError(IntegrationTimeError, QString::fromStdString(error.what()));
        BOOST_LOG_TRIVIAL(error) << "Error while setting global camera integration time " << microseconds << ": "
                                 << error.what();
        return false;
    }
}

cv::Mat HardwareCameraInterface::getImageCapture(Global::Color color)
{
    Kt7Util::CameraLock lock;
    if (color != m_currentColor) {
        // The exposure changes only on a colour switch. A missing camera settings object throws
        // out of this method, which has no catch.
        m_sensorInterface.setExposureTime(camera().integrationTimeByColor(color));
        m_currentColor = color;
    }
    return getUnmodifiedImageCapture();
}

cv::Mat HardwareCameraInterface::getUnmodifiedImageCapture()
{
    Kt7Util::CameraLock lock;
    // A cancelled workflow gets an empty image, with the sensor untouched and no error set.
    if (cancelled())
        return cv::Mat();
    try {
        m_lastFrame = m_sensorInterface.capture();
        Camera::pixelData_t& pixels = *m_lastFrame.pixels;
        const SettingsCamera& settings = camera();
        const size_t expected = static_cast<size_t>(settings.imageHeight()) * settings.imageWidth();
        // Example: a height of 1080 and a width of 1920 expect 2073600 bytes. Any other length is
        // a CaptureFailed error, and the buffer then stays with the frame.
        if (pixels.length != expected)
            throw std::runtime_error(sizeMessage(expected, pixels.length));
        // The image takes the buffer over; the frame keeps its stamp.
        cv::Mat image = Camera::adoptPixels(pixels.data, settings.imageHeight(), settings.imageWidth());
        // After this, m_lastFrame no longer points at the block the image now owns, so the block
        // has one owner.
        pixels.data = nullptr;
        return image;
    } catch (const std::exception& error) {
        // Every capture error becomes CaptureFailed and an empty image, so callers check for
        // empty().
        setError(CaptureFailed, QString::fromStdString(error.what()));
        BOOST_LOG_TRIVIAL(error) << "Error while capturing image: " << error.what();
        return cv::Mat();
    }
}

// Gains

unsigned short HardwareCameraInterface::gainBlack()
{
    Kt7Util::CameraLock lock;
    // Each gain getter and setter addresses one sensor channel; the black gain is the
    // Camera::global channel.
    return m_sensorInterface.readChannelGain(Camera::global);
}

unsigned short HardwareCameraInterface::gainRed()
{
    Kt7Util::CameraLock lock;
    return m_sensorInterface.readChannelGain(Camera::red);
}

unsigned short HardwareCameraInterface::gainGreen1()
{
    Kt7Util::CameraLock lock;
    return m_sensorInterface.readChannelGain(Camera::green1);
}

unsigned short HardwareCameraInterface::gainGreen2()
{
    Kt7Util::CameraLock lock;
    return m_sensorInterface.readChannelGain(Camera::green2);
}

unsigned short HardwareCameraInterface::gainBlue()
{
    Kt7Util::CameraLock lock;
    return m_sensorInterface.readChannelGain(Camera::blue);
}

void HardwareCameraInterface::setGainBlack(unsigned short gain)
{
    Kt7Util::CameraLock lock;
    m_sensorInterface.setChannelGain(gain, Camera::global);
}

void HardwareCameraInterface::setGainRed(unsigned short gain)
{
    Kt7Util::CameraLock lock;
    m_sensorInterface.setChannelGain(gain, Camera::red);
}

void HardwareCameraInterface::setGainGreen1(unsigned short gain)
{
    Kt7Util::CameraLock lock;
    m_sensorInterface.setChannelGain(gain, Camera::green1);
}

void HardwareCameraInterface::setGainGreen2(unsigned short gain)
{
    Kt7Util::CameraLock lock;
    m_sensorInterface.setChannelGain(gain, Camera::green2);
}

void HardwareCameraInterface::setGainBlue(unsigned short gain)
{
    Kt7Util::CameraLock lock;
    m_sensorInterface.setChannelGain(gain, Camera::blue);
}

bool HardwareCameraInterface::setBlackLevelCorrection(unsigned short target)
{
    Kt7Util::CameraLock lock;
    try {
        // Unlike the gain setters, a failure here is caught and recorded as
        // BlackLevelCorrectionFailed.
        m_sensorInterface.setAutoBLC(target);
        return true;
    } catch (const std::exception& error) {
        setError(BlackLevelCorrectionFailed, QString::fromStdString(error.what()));
        return false;
    }
}

// Burst average at the gray-value target

cv::Mat HardwareCameraInterface::getMeanImageCaptureByGrayValueTarget(unsigned count, bool flatfieldCorrection,
                                                                      Global::Color color, bool ignoreSaturation)
{
    Kt7Util::CameraLock lock;
    // A zero count is refused as a failed capture; the mean would scale by 1/0, and count - 1
    // would wrap to a huge frame count.
    if (count == 0) {
        BOOST_LOG_TRIVIAL(error) << "An average over no image was asked for";
        setError(CaptureFailed, QStringLiteral("Could not capture image!"));
        return cv::Mat();
    }
    cv::Mat average;
    // burstAverage returns 1 with an average, 0 when a streamed frame missed the gray-value
    // target, and -1 for a failure already reported. Only a 0 is retried, once, with a fresh
    // exposure search.
    int result = burstAverage(count, color, ignoreSaturation, average);
    if (result == 0)
        result = burstAverage(count, color, ignoreSaturation, average);
    if (result == 0) {
        // A second miss is an exposure that does not hold, not the failure before it.
        setError(IntegrationTimeError, QStringLiteral("Could not adjust integration time"));
        BOOST_LOG_TRIVIAL(error) << "A frame of the burst missed the gray value target twice";
    }
    // After two 0s or any -1 the result is empty, and the error is whatever the failing step set.
    if (result != 1)
        return cv::Mat();
    return flatfieldCorrectedIfAsked(average, flatfieldCorrection, color);
}

int HardwareCameraInterface::burstAverage(unsigned count, Global::Color color, bool ignoreSaturation,
                                          cv::Mat& average)
{
    // A fresh drawer check per attempt, from the registered factory or from the fallback.
    const std::unique_ptr<DrawerCheck> drawer = DrawerCheck::create();
    const SettingsCamera& settings = camera();
    // The sum's type depends on count: up to 257 frames (65535 / 255) it sums in 16 bits, beyond
    // that in floats.
    FrameSum sum(settings.imageHeight(), settings.imageWidth(), count);

    cv::Mat frame;
    // The frame from the exposure search is the first of the burst. It is checked for the drawer
    // and summed, so the driver is asked for count - 1 more frames. A failed search ends the
    // attempt with -1 and no retry.
    if (!setIntegrationTimeByGrayValueTarget(frame, color, ignoreSaturation))
        return -1;
    if (!drawer->drawerIsInserted(frame)) {
        setError(drawer->errorCode(), drawer->errorMessage());
        return -1;
    }
    sum.add(frame);
    // Example: a count of 10 is the search frame plus 9 streamed frames, and the mean divides by
    // 10.
    const int verdict = sumBurst(count - 1, color, *drawer, sum);
    if (verdict == 1)
        average = sum.mean();
    return verdict;
}

int HardwareCameraInterface::sumBurst(unsigned frames, Global::Color color, DrawerCheck& drawer, FrameSum& sum)
{
    // Each frame is judged and summed in the driver's buffer, without a copy. The burst runs to its
    // end even after a frame failed: a failed capture or a frame of the wrong size still comes
    // first, as when every frame was in hand before the first was judged.
    const size_t expected = static_cast<size_t>(sum.rows()) * sum.columns();
    // Shares the codes of burstAverage: it starts at 1 and only moves to 0 or -1.
    int verdict = 1;
    std::string wrongSize;
    std::exception_ptr judgeFailed;
    // Called once per streamed frame with the driver's buffer. It returns ECANCELED when the
    // workflow is cancelled here, and 0 otherwise, including for frames it ignores.
    const auto judge = [&](const unsigned char* pixels, size_t length) {
        if (WorkflowControl::cancelledHere())
            return ECANCELED;
        // Once a wrong size has been seen, later frames are skipped; the first message is kept and
        // thrown after the stream ends.
        if (!wrongSize.empty())
            return 0;
        if (length != expected) {
            wrongSize = sizeMessage(expected, length);
            return 0;
        }
        // After a drawer failure, a missed target or an exception, the remaining frames pass
        // unjudged, so the first verdict stands.
        if (verdict != 1 || judgeFailed)
            return 0;
        try {
            cv::Mat image(sum.rows(), sum.columns(), CV_8UC1, const_cast<unsigned char*>(pixels));
            // The drawer is checked first, so a frame with the drawer out gives -1 even if its
            // gray value is also off. Only a frame passing both checks is summed, through the
            // pointer overload, which reads the pixels in place.
            if (!drawer.drawerIsInserted(image))
                verdict = -1;
            else if (!isWithinGrayValueTargetTolerance(image, color))
                verdict = 0;
            else
                sum.add(pixels);
        } catch (...) {
            // The exception is stored instead of leaving through the driver's callback, and it is
            // rethrown once capture has returned.
            judgeFailed = std::current_exception();
        }
        return 0;
    };
    try {
        m_sensorInterface.capture(judge, frames);
        if (!wrongSize.empty())
            throw std::runtime_error(wrongSize);
    } catch (const std::exception& error) {
        // When the workflow was cancelled, a capture exception ends with -1 and no error of its
        // own.
        if (cancelled())
            return -1;
        setError(CaptureFailed, QString::fromStdString(error.what()));
        BOOST_LOG_TRIVIAL(error) << "Error while capturing multiple images: " << error.what();
        return -1;
    }
    // The rethrow sits outside the try, so it leaves this method and
    // getMeanImageCaptureByGrayValueTarget, neither of which catches it.
    if (judgeFailed)
        std::rethrow_exception(judgeFailed);
    // Only drawer failures are reported here; a missed target (0) is left to the caller, which
    // retries once.
    if (verdict == -1)
        setError(drawer.errorCode(), drawer.errorMessage());
    return verdict;
}

// Lights

bool HardwareCameraInterface::hasLighting() const
{
    if (m_lightingControl)
        return true;
    BOOST_LOG_TRIVIAL(error) << "Lighting control is null!";
    return false;
}

bool HardwareCameraInterface::setOnValues(Global::Color color, int brightness)
{
    // There is no null check here; both callers have already passed hasLighting(). The result is
    // always true.
    for (Hardware::Lighting::Group group : groups)
        m_lightingControl->getGroup(group)->setOnValue(color, brightness);
    return true;
}

bool HardwareCameraInterface::switchLightsOn(const std::vector<std::tuple<Global::Color, int>>& colorBrightness)
{
    Kt7Util::CameraLock lock;
    if (!hasLighting())
        return false;
    for (const auto& pair : colorBrightness)
        setOnValues(std::get<0>(pair), std::get<1>(pair));
    // An empty list leaves the lights as they are and still reports success.
    if (!colorBrightness.empty())
        switchDefaultLightsOn();
    return true;
}

bool HardwareCameraInterface::switchLightsOn(const std::vector<Global::Color>& colors, const QString& profile)
{
    Kt7Util::CameraLock lock;
    if (!hasLighting())
        return false;
    const SettingsLighting& brightness = lighting();
    for (Global::Color color : colors) {
        // The brightness for each colour and group comes from the lighting settings under the
        // given profile.
        for (Hardware::Lighting::Group group : groups)
            m_lightingControl->getGroup(group)->setOnValue(color, brightness.brightness(color, group, profile));
    }
    if (!colors.empty())
        m_lightingControl->switchOnOff(true);
    return true;
}

bool HardwareCameraInterface::switchLightsOff(const std::vector<Global::Color>& colors)
{
    Kt7Util::CameraLock lock;
    if (!hasLighting())
        return false;
    // Switching a colour off writes an on-value of 0 to every group and then switches the lighting
    // on, so the other colours stay lit.
    for (Global::Color color : colors)
        setOnValues(color, 0);
    if (!colors.empty())
        switchDefaultLightsOn();
    return true;
}

void HardwareCameraInterface::switchGroupOn(Hardware::Lighting::Group group, Global::Color color)
{
    Kt7Util::CameraLock lock;
    if (!m_lightingControl)
        return;
    // Without a brightness given, the "capture" profile of the lighting settings supplies one.
    switchGroupOn(group, color, lighting().brightness(color, group, QStringLiteral("capture")));
}

void HardwareCameraInterface::switchGroupOn(Hardware::Lighting::Group group, Global::Color color, int brightness)
{
    Kt7Util::CameraLock lock;
    if (!m_lightingControl)
        return;
    m_lightingControl->getGroup(group)->setOnValue(color, brightness);
    switchDefaultLightsOn();
}

void HardwareCameraInterface::resetLighting()
{
    Kt7Util::CameraLock lock;
    // Resets the service collection's lighting rather than m_lightingControl, and does nothing
    // when the collection or its lighting is missing.
    Hardware::Lighting* collectionLighting = m_serviceCollectionBase ? m_serviceCollectionBase->lighting() : nullptr;
    if (collectionLighting)
        collectionLighting->reset();
}

bool HardwareCameraInterface::switchDefaultLightsOn()
{
    Kt7Util::CameraLock lock;
    if (!hasLighting())
        return false;
    m_lightingControl->switchOnOff(true);
    return true;
}

bool HardwareCameraInterface::switchAllLightsOff()
{
    Kt7Util::CameraLock lock;
    if (!hasLighting())
        return false;
    m_lightingControl->switchOnOff(false);
    return true;
}

} // namespace KT7ImgProcWorkflow
