/*
 * Adjusts one colour's LED brightness until a capture exposed to the gray-value target needs an
 * integration time inside target ± tolerance. run can first store the request's target and
 * tolerance in the calibration settings, then calls the bisection. The bisection alternates
 * measure, which is one CaptureImageCommand whose resulting time is read from the camera settings,
 * with brightness changes in the lighting settings. A capture in the window ends it through
 * makePermanent, which finalizes the camera and lighting settings. Every failure passes through
 * failWith, so errorCode and errorMessage hold its cause, and getTcpReply adds brightness and time
 * only after success.
 */
#include "imageprocessingworkflow/calibration/lightingbrightnessadjustmentcommand.h"

#include <cmath>
#include <stdexcept>

#include <boost/format.hpp>
#include <boost/log/trivial.hpp>

#include "camera/colorname.h"
#include "camera/settingscontroller.h"
#include "common/settings_calibration.h"
#include "common/settings_camera.h"
#include "common/settings_lighting.h"
#include "imageprocessingworkflow/calibration/calibrationrequest.h"
#include "imageprocessingworkflow/commands/captureimagecommand.h"
#include "imageprocessingworkflow/commands/commandregistrar.h"

namespace KT7ImgProcWorkflow {

KT7_REGISTER_COMMAND(lightingbrightnessadjustmentcommand, LightingBrightnessAdjustment,
                     LightingBrightnessAdjustmentCommand)

namespace {

// Rounds half away from zero, so a step between two whole brightnesses goes up on a tie:
// midpoint(5, 100) = lround(52.5) = 53, and midpoint(99, 100) = 100.
int midpoint(int a, int b)
{
    return static_cast<int>(std::lround((a + b) * 0.5));
}

} // namespace

// A failed capture whose code says the light was too strong for the exposure range; the bisection
// answers it by lowering the brightness.
bool LightingBrightnessAdjustmentCommand::Measurement::tooBright() const
{
    return !captured && (errorCode == GrayValueReferenceSaturated || errorCode == IntegrationTimeBelowMinimum);
}

// A failed capture that needed more than the maximum integration time; the bisection answers it by
// raising the brightness.
bool LightingBrightnessAdjustmentCommand::Measurement::tooDark() const
{
    return !captured && errorCode == IntegrationTimeAboveMaximum;
}

LightingBrightnessAdjustmentCommand::LightingBrightnessAdjustmentCommand(QObject* parent)
    : AbstractCommand(parent)
{
}

int LightingBrightnessAdjustmentCommand::protocolCommandVersion()
{
    return 1;
}

bool LightingBrightnessAdjustmentCommand::fromJson(const QJsonObject& request)
{
    // Every field must parse, or the request is refused before m_storeTarget is set.
    if (!commandVersionIsCompatible(request, "1.0.0")
        || !CalibrationRequest::readColor(request, "LightingBrightnessAdjustmentCommand", m_color)
        || !readUIntJsonProperty(request, QStringLiteral("TargetIntegrationTime"), m_targetIntegrationTime)
        || !readUIntJsonProperty(request, QStringLiteral("AbsoluteIntegrationTimeTolerance"), m_tolerance))
        return false;
    // Stored when the command runs, whatever the adjustment's outcome.
    m_storeTarget = true;
    return true;
}

// Unlike fromJson, this leaves m_storeTarget false, so run writes nothing back; without
// calibration settings the earlier values, 0 by default, remain.
void LightingBrightnessAdjustmentCommand::loadSettings()
{
    if (const SettingsCalibration* calibration = SettingsController::instance()->calibrationSettings()) {
        m_targetIntegrationTime = calibration->targetIntegrationTime();
        m_tolerance = calibration->targetIntegrationTimeAbsoluteTolerance();
    }
}

void LightingBrightnessAdjustmentCommand::setColor(Global::Color color)
{
    m_color = color;
}

// Records and logs the error and returns false, so callers can end with return failWith(...).
bool LightingBrightnessAdjustmentCommand::failWith(int code, const QString& message)
{
    setError(code, message);
    BOOST_LOG_TRIVIAL(error) << message.toStdString();
    return false;
}

bool LightingBrightnessAdjustmentCommand::run(PipelineContext& pipeline)
{
    // Reset first so a rerun that fails early does not report the previous success.
    m_success = false;
    SettingsCalibration* calibration = SettingsController::instance()->calibrationSettings();
    if (!calibration)
        return failWith(GenericCommandExecutionError,
                        QStringLiteral("LightingBrightnessAdjustmentCommand: No calibration settings!"));
    // Target and tolerance are written before any capture; a refused write ends the run with
    // SettingsNotWritten and the brightness unchanged.
    if (m_storeTarget
        && (!calibration->setTargetIntegrationTime(m_targetIntegrationTime)
            || !calibration->setTargetIntegrationTimeAbsoluteTolerance(m_tolerance)))
        return failWith(SettingsNotWritten, QStringLiteral("LightingBrightnessAdjustmentCommand: Could not write the "
                                                           "target integration time!"));
    try {
        m_success = lightingBrightnessAdjustmentBinarySearch(pipeline);
    } catch (const std::runtime_error& refused) {
        // A colour or a stored brightness the settings do not take.
        return failWith(GenericCommandExecutionError, QString::fromStdString(refused.what()));
    }
    return m_success;
}

// Copies the capture's outcome; the time is read from the camera settings afterwards whether or
// not the capture succeeded, and stays 0 without camera settings.
LightingBrightnessAdjustmentCommand::Measurement LightingBrightnessAdjustmentCommand::measure(PipelineContext& pipeline)
{
    CaptureImageCommand capture(true, true);
    capture.setColor(m_color);
    capture.ignoreGrayValueSaturationError(true);
    Measurement measurement;
    measurement.captured = capture.execute(pipeline);
    measurement.errorCode = capture.errorCode();
    measurement.errorMessage = capture.errorMessage();
    if (const SettingsCamera* camera = SettingsController::instance()->cameraSettings())
        measurement.integrationTime = camera->integrationTimeByColor(m_color);
    return measurement;
}

bool LightingBrightnessAdjustmentCommand::inWindow(const Measurement& measurement) const
{
    // Only a capture that succeeded measured its time; a failed one left the earlier time in place.
    const qint64 time = measurement.integrationTime;
    // Signed arithmetic keeps the lower bound from wrapping: target 1000 with tolerance 2000 gives
    // -1000, not a huge unsigned value.
    return measurement.captured && time >= qint64(m_targetIntegrationTime) - m_tolerance
           && time <= qint64(m_targetIntegrationTime) + m_tolerance;
}

bool LightingBrightnessAdjustmentCommand::makePermanent()
{
    SettingsCamera* camera = SettingsController::instance()->cameraSettings();
    SettingsLighting* lighting = SettingsController::instance()->settingsLighting();
    // Camera settings are finalized before lighting; if the camera's finalize fails, the
    // lighting's is not attempted.
    if (!camera || !lighting || !camera->finalize() || !lighting->finalize())
        return failWith(SettingsNotWritten, QStringLiteral("LightingBrightnessAdjustmentCommand: Could not make the "
                                                           "LED brightness and integration time permanent!"));
    return true;
}

bool LightingBrightnessAdjustmentCommand::lightingBrightnessAdjustmentBinarySearch(PipelineContext& pipeline)
{
    SettingsLighting* lighting = SettingsController::instance()->settingsLighting();
    if (!lighting)
        return failWith(GenericCommandExecutionError,
                        QStringLiteral("LightingBrightnessAdjustmentCommand: No lighting settings!"));
    const std::string color = colorName(m_color).toStdString();
    BOOST_LOG_TRIVIAL(debug) << boost::format("Executing brightness lighting adjustment for color '%1%'") % color;
    // Ends the adjustment with the failed capture's own code and message, after a log line.
    const auto captureError = [this](const Measurement& measurement) {
        BOOST_LOG_TRIVIAL(error) << "Lighting Brigthness could not be adjusted, because there has been an image "
                                    "capture error!";
        return failWith(measurement.errorCode, measurement.errorMessage);
    };

    // One capture at the current brightness before anything is changed.
    Measurement measurement = measure(pipeline);
    if (measurement.failedOtherwise())
        return captureError(measurement);
    // Already in the window: the brightness stays, but it and the measured time are still made
    // permanent.
    if (inWindow(measurement)) {
        BOOST_LOG_TRIVIAL(debug) << boost::format("Brightness lighting for color '%1%' is OK. No adjustment "
                                                  "neccessary.")
                % color;
        return makePermanent();
    }

    // The bounds close in around the current brightness; each step moves halfway towards the bound
    // the measurement points at.
    int low = MinimumBrightness;
    int high = MaximumBrightness;
    for (;;) {
        const int brightness = lighting->getBrightnessByColor(m_color);
        int next = 0;
        // A capture that failed tells only its direction; one that succeeded is out of the window.
        if (measurement.tooBright() || (measurement.captured && measurement.integrationTime < m_targetIntegrationTime)) {
            // Too bright, or a time below the window: the current brightness becomes the upper
            // bound. Example: at 100 with low 5 the next is 53; if 53 then proves too dark, low
            // becomes 53 and the next is midpoint(53, 100) = 77.
            high = brightness;
            next = midpoint(low, brightness);
        } else {
            // Too dark, or a time above the window: the current brightness becomes the lower bound
            // and the step goes up.
            low = brightness;
            next = midpoint(brightness, high);
        }
        BOOST_LOG_TRIVIAL(debug) << boost::format("lightingBrightnessTimeBinarySearch: Target Integration Time: %1% "
                                                  "μs, actual value: %2% μs. Current LED brightness: %3%, next: %4%")
                % m_targetIntegrationTime % measurement.integrationTime % brightness % next;
        // The new brightness is set in the lighting settings, where the next capture picks it up.
        lighting->setBrightnessByColor(m_color, next);

        measurement = measure(pipeline);
        if (measurement.failedOtherwise())
            return captureError(measurement);
        if (inWindow(measurement))
            return makePermanent();
        // Once the bounds are one apart the midpoint rounds back onto the same brightness (low 99
        // and brightness 100 give 100), so the search stops after that repeat capture.
        if (next == brightness)
            break;
    }
    // The reply names the last brightness tried.
    return failWith(LedAdjustmentFailed,
                    QStringLiteral("LED Adjustment failed! Target Integration Time %1 could not be reached with the "
                                   "absolute tolerance of %2 and the LED brightness %3!")
                        .arg(m_targetIntegrationTime)
                        .arg(m_tolerance)
                        .arg(lighting->getBrightnessByColor(m_color)));
}

TcpReply LightingBrightnessAdjustmentCommand::getTcpReply()
{
    QJsonObject reply;
    reply.insert(QLatin1String("Success"), m_success);
    const SettingsController* settings = SettingsController::instance();
    // Brightness and time are sent only after a successful adjustment and only when both settings
    // objects exist.
    if (settings->settingsLighting() && settings->cameraSettings() && m_success) {
        reply.insert(QLatin1String("LightingBrightness"), settings->settingsLighting()->getBrightnessByColor(m_color));
        // QJsonValue has no unsigned constructor, so the quint32 time goes in as qint64, which
        // holds every quint32 value.
        reply.insert(QLatin1String("IntegrationTime"),
                     static_cast<qint64>(settings->cameraSettings()->integrationTimeByColor(m_color)));
    }
    return keepReply(LightingBrightnessAdjustment, reply);
}

} // namespace KT7ImgProcWorkflow
