/*
 * Stands in for the camera without hardware. A noise-free rendering of the scene is kept as
 * floats, and each capture scales it so the gray target hits the exposure model's value,
 * optionally adding seeded Gaussian noise. Per-colour exposure goes through the camera settings
 * from the settings controller. Light calls change on-values on the handed-over driver, then
 * switch it on.
 */
#include "tests/support/simcamera/simulatedcamera.h"

#include <algorithm>
#include <cmath>

#include "camera/imageprocessingworkflowerrors.h"
#include "camera/settingscontroller.h"
#include "common/settings_camera.h"
#include "common/settings_lighting.h"
#include "tests/support/scenes/scenerenderer.h"

namespace KT7Test {

namespace {

SettingsCamera& cameraSettings()
{
    return *KT7ImgProcWorkflow::SettingsController::instance()->cameraSettings();
}

// All four groups, so a colour's on-value is set across the whole driver.
const Hardware::Lighting::Group Groups[] = {Hardware::Lighting::Group1, Hardware::Lighting::Group2,
                                            Hardware::Lighting::Group3, Hardware::Lighting::Group4};

} // namespace

SimulatedCamera::SimulatedCamera(const CassetteScene& scene)
    : m_scene(scene)
{
    // Rendered without noise; any noise is added per frame in frameAt instead.
    m_scene.noiseSigma = 0.0;
    SceneRenderer::render(m_scene).image.convertTo(m_base, CV_32F);
}

void SimulatedCamera::setNoise(double sigma, unsigned seed)
{
    m_noiseSigma = sigma;
    m_random.seed(seed);
}

double SimulatedCamera::grayAt(unsigned microseconds) const
{
    // With the default slope 0.004 and offset 0, 25000 µs gives 100 and 80000 µs gives 320, which
    // is clipped to 255.
    return std::clamp(m_model.slope * microseconds + m_model.offset, 0.0, 255.0);
}

bool SimulatedCamera::init()
{
    m_initCalled = true;
    return ICameraInterface::init();
}

bool SimulatedCamera::setIntegrationTime(unsigned microseconds, Global::Color color)
{
    // The sensor takes any time; the settings refuse one outside the window.
    m_exposure = microseconds;
    const bool stored = cameraSettings().setIntegrationTimeByColor(microseconds, color);
    cameraSettings().finalize();
    return stored;
}

bool SimulatedCamera::setGlobalIntegrationTime(unsigned microseconds)
{
    m_exposure = microseconds;
    return true;
}

cv::Mat SimulatedCamera::getImageCapture(Global::Color color)
{
    // Only a change of colour reloads the exposure from the settings. m_currentColor starts at
    // Green, so a first Green capture uses whatever m_exposure holds, 0 if nothing set it.
    if (color != m_currentColor) {
        m_exposure = cameraSettings().integrationTimeByColor(color);
        m_currentColor = color;
    }
    return getUnmodifiedImageCapture();
}

cv::Mat SimulatedCamera::getUnmodifiedImageCapture()
{
    // Counted before the check, so failCapture(1) fails the first capture, and a failed capture
    // still counts.
    ++m_captureCount;
    if (m_failingCaptures.count(m_captureCount)) {
        m_errorCode = KT7ImgProcWorkflow::CaptureFailed;
        m_errorMessage = QStringLiteral("Simulated capture %1 failed").arg(m_captureCount);
        return cv::Mat();
    }
    return frameAt(m_exposure);
}

cv::Mat SimulatedCamera::frameAt(unsigned microseconds)
{
    const double gray = grayAt(microseconds);
    // The ratio of the wanted target gray to the scene's own target gray, applied to every pixel
    // so the rest of the scene tracks the target.
    const double scale = gray / m_scene.grayTargetGray;
    cv::Mat frame;
    if (m_noiseSigma > 0.0) {
        cv::Mat scaled = m_base * scale;
        std::normal_distribution<float> noise(0.0f, static_cast<float>(m_noiseSigma));
        for (auto it = scaled.begin<float>(); it != scaled.end<float>(); ++it)
            *it += noise(m_random);
        // Converting to 8 bits rounds and saturates, so noise that pushes a pixel below 0 or above
        // 255 is clipped.
        scaled.convertTo(frame, CV_8U);
    } else {
        // Scaled and rounded in one step, as the two steps above round it,
        // without a frame of floats in between.
        m_base.convertTo(frame, CV_8U, scale);
    }
    // The target region is then set exactly to the rounded gray, free of noise and of the
    // scaling's rounding.
    frame(m_scene.grayTargetRect).setTo(std::round(gray));
    return frame;
}

bool SimulatedCamera::setOnValues(Global::Color color, int brightness)
{
    for (Hardware::Lighting::Group group : Groups)
        m_lighting->getGroup(group)->setOnValue(color, brightness);
    return true;
}

bool SimulatedCamera::switchLightsOn(const std::vector<std::tuple<Global::Color, int>>& colorBrightness)
{
    if (!m_lighting)
        return false;
    for (const auto& pair : colorBrightness)
        setOnValues(std::get<0>(pair), std::get<1>(pair));
    // An empty list changes nothing and returns true without switching. Otherwise the result is
    // whether the driver switched on.
    return colorBrightness.empty() || switchDefaultLightsOn();
}

bool SimulatedCamera::switchLightsOn(const std::vector<Global::Color>& colors, const QString& profile)
{
    if (!m_lighting)
        return false;
    const SettingsLighting* settings = KT7ImgProcWorkflow::SettingsController::instance()->settingsLighting();
    for (Global::Color color : colors) {
        for (Hardware::Lighting::Group group : Groups)
            m_lighting->getGroup(group)->setOnValue(color, settings->brightness(color, group, profile));
    }
    return colors.empty() || switchDefaultLightsOn();
}

bool SimulatedCamera::switchLightsOff(const std::vector<Global::Color>& colors)
{
    if (!m_lighting)
        return false;
    // A light goes off by getting a zero on-value; the driver is then switched on with the other
    // colours unchanged.
    for (Global::Color color : colors)
        setOnValues(color, 0);
    return colors.empty() || switchDefaultLightsOn();
}

void SimulatedCamera::switchGroupOn(Hardware::Lighting::Group group, Global::Color color)
{
    const SettingsLighting* settings = KT7ImgProcWorkflow::SettingsController::instance()->settingsLighting();
    // Takes the brightness for that colour and group from the settings' "capture" profile.
    switchGroupOn(group, color, settings->brightness(color, group, QStringLiteral("capture")));
}

void SimulatedCamera::switchGroupOn(Hardware::Lighting::Group group, Global::Color color, int brightness)
{
    if (!m_lighting)
        return;
    m_lighting->getGroup(group)->setOnValue(color, brightness);
    switchDefaultLightsOn();
}

void SimulatedCamera::resetLighting()
{
    if (m_lighting)
        m_lighting->reset();
}

bool SimulatedCamera::switchDefaultLightsOn()
{
    return m_lighting && m_lighting->switchOnOff(true);
}

bool SimulatedCamera::switchAllLightsOff()
{
    return m_lighting && m_lighting->switchOnOff(false);
}

} // namespace KT7Test
