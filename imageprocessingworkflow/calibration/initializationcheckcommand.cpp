/*
 * Runs the initialization check as a chain of sub-commands on one pipeline. The lighting check
 * comes first. Then each listed colour gets a capture, plus a brightness adjustment when its
 * integration time is outside the preferred range. Then each gets a capture and a linearity check,
 * and last the SD card mount is checked. mayContinue lets the workflow control cancel between
 * phases. failWith copies a failing sub-command's error, except a linearity warning, which is held
 * until all phases pass and then still fails the check.
 */
#include "imageprocessingworkflow/calibration/initializationcheckcommand.h"

#include <vector>

#include <boost/log/trivial.hpp>

#include "camera/settingscontroller.h"
#include "camera/workflowcontrol.h"
#include "common/settings_calibration.h"
#include "common/settings_camera.h"
#include "common/settingsfilepath.h"
#include "hardware/hardwareinfo.h"
#include "hardware/sdcard_check.h"
#include "imageprocessingworkflow/calibration/lightingbrightnessadjustmentcommand.h"
#include "imageprocessingworkflow/calibration/lightingcheckcommand.h"
#include "imageprocessingworkflow/calibration/linearitycheckcommand.h"
#include "imageprocessingworkflow/commands/captureimagecommand.h"
#include "imageprocessingworkflow/commands/commandregistrar.h"
#include "imageprocessingworkflow/framework/requestlimits.h"

namespace KT7ImgProcWorkflow {

KT7_REGISTER_COMMAND(initializationcheckcommand, InitializationCheck, InitializationCheckCommand)

namespace {

// Both colour phases walk this list; without calibration settings it is empty and those phases
// pass without captures.
std::vector<Global::Color> checkedColors()
{
    const SettingsCalibration* calibration = SettingsController::instance()->calibrationSettings();
    return calibration ? calibration->executeLinrearityCheckForColors() : std::vector<Global::Color>();
}

} // namespace

InitializationCheckCommand::InitializationCheckCommand(QObject* parent)
    : AbstractCommand(parent)
{
}

int InitializationCheckCommand::protocolCommandVersion()
{
    return 1;
}

bool InitializationCheckCommand::fromJson(const QJsonObject& request)
{
    return commandVersionIsCompatible(request, "1.0.0");
}

// Counts three colours whatever the settings list, each with 2 + MaxCaptures one-frame gray-value
// captures and a command's work, on top of the lighting check's raw captures and settling.
qint64 InitializationCheckCommand::estimatedWork(const QJsonObject&) const
{
    // The lighting check: the sensor settles at its exposure, then raw
    // captures with their drawer checks, and at its end settles again at
    // the stored black level and exposure. Per colour two captures at the
    // gray-value target and the brightness adjustment's, each with its
    // drawer check, and the linearity.
    const qint64 exposure = LightingCheckCommand::IntegrationTimeUs / 1000;
    const qint64 lightingCheck = RequestLimits::addWork(
        RequestLimits::repeatedWork(LightingCheckCommand::Captures, RequestLimits::addWork(RequestLimits::rawCaptureWork(exposure),
                                                                                          RequestLimits::CommandWork)),
        RequestLimits::addWork(RequestLimits::settleWork(exposure), 2 * RequestLimits::settleWork(0)));
    const qint64 colour = RequestLimits::addWork(
        RequestLimits::repeatedWork(2 + LightingBrightnessAdjustmentCommand::MaxCaptures,
                                    RequestLimits::addWork(RequestLimits::grayValueCaptureWork(1), RequestLimits::CommandWork)),
        RequestLimits::CommandWork);
    return RequestLimits::addWork(lightingCheck, RequestLimits::repeatedWork(3, colour));
}

// Always false, so callers can write return failWith(x) or chain it after ||.
bool InitializationCheckCommand::failWith(const AbstractCommand& failed)
{
    setError(failed.errorCode(), failed.errorMessage());
    return false;
}

bool InitializationCheckCommand::mayContinue()
{
    // Without workflow control the check cannot be cancelled.
    if (!workflowControl() || workflowControl()->continueWithTask())
        return true;
    setError(CheckCancelled, QStringLiteral("Initialization check cancelled!"));
    BOOST_LOG_TRIVIAL(warning) << errorMessage().toStdString();
    return false;
}

bool InitializationCheckCommand::run(PipelineContext& pipeline)
{
    m_success = false;
    // CommandNotExecuted here means no warning was held; only the linearity phase changes it.
    m_warningCode = CommandNotExecuted;
    m_warningMessage = QStringLiteral("Could not execute command!");
    const SettingsController* settings = SettingsController::instance();
    // The phases below dereference these settings without further checks.
    if (!settings->calibrationSettings() || !settings->cameraSettings() || !settings->filePathSettings()) {
        setError(GenericCommandExecutionError, QStringLiteral("InitializationCheckCommand: No settings!"));
        BOOST_LOG_TRIVIAL(error) << errorMessage().toStdString();
        return false;
    }
    if (!mayContinue())
        return false;

    // Lives until the chain ends: going, it has the camera apply its stored parameters again.
    LightingCheckCommand lightingCheck;
    if (!lightingCheck.execute(pipeline))
        return failWith(lightingCheck);
    BOOST_LOG_TRIVIAL(debug) << "LED Check successfully passed!";

    // Cancellation is checked before each phase; the first failing phase stops the chain with its
    // error already set.
    if (!mayContinue() || !brightnessPhase(pipeline) || !mayContinue() || !linearityPhase(pipeline)
        || !mayContinue() || !sdCardPhase())
        return false;

    // A held linearity warning turns a full pass into a failure with that warning's code and
    // message.
    if (m_warningCode != CommandNotExecuted) {
        setError(m_warningCode, m_warningMessage);
        return false;
    }
    BOOST_LOG_TRIVIAL(debug) << "Initialization Check successfully passed!";
    m_success = true;
    return true;
}

bool InitializationCheckCommand::capture(PipelineContext& pipeline, Global::Color color)
{
    CaptureImageCommand capture(true, true);
    capture.setColor(color);
    // On failure the capture's error becomes this command's and false is returned.
    return capture.execute(pipeline) || failWith(capture);
}

bool InitializationCheckCommand::brightnessPhase(PipelineContext& pipeline)
{
    const SettingsCamera* camera = SettingsController::instance()->cameraSettings();
    for (const Global::Color color : checkedColors()) {
        if (!capture(pipeline, color))
            return false;
        // Adjusts only outside the inclusive preferred bounds: with bounds 10..40, a stored time
        // of 45 is adjusted, 40 is not.
        const unsigned int time = camera->integrationTimeByColor(color);
        if (time >= camera->preferredLowerIntegrationTime() && time <= camera->preferredUpperIntegrationTime())
            continue;
        LightingBrightnessAdjustmentCommand adjustment;
        // Settings are loaded before the colour is set, so the request's colour is the one used.
        adjustment.loadSettings();
        adjustment.setColor(color);
        if (!adjustment.execute(pipeline))
            return failWith(adjustment);
    }
    BOOST_LOG_TRIVIAL(debug) << "LED-Brightness Check & Adjustment successfully passed!";
    return true;
}

bool InitializationCheckCommand::linearityPhase(PipelineContext& pipeline)
{
    for (const Global::Color color : checkedColors()) {
        if (!capture(pipeline, color))
            return false;
        LinearityCheckCommand check;
        if (check.execute(pipeline))
            continue;
        // The error is copied even for a warning, so a later failure or the final check overrides
        // it.
        failWith(check);
        if (check.errorCode() != LinearityCheckWarning)
            return false;
        // Only the first colour's warning is kept.
        if (m_warningCode == CommandNotExecuted) {
            m_warningCode = check.errorCode();
            m_warningMessage = check.errorMessage();
        }
    }
    BOOST_LOG_TRIVIAL(debug) << "Linearity Check successfully passed!";
    return true;
}

bool InitializationCheckCommand::sdCardPhase()
{
    const SettingsFilePath* paths = SettingsController::instance()->filePathSettings();
    Hardware::SDCardCheck sdCard(paths->sdCardLocation(), paths->sdCardMountPoint());
    if (sdCard.sdCardMounted())
        return true;
    // The module id is set only when the SD card is not mounted, alongside the card check's own
    // error.
    setModuleId(QLatin1String(Hardware::HardwareInfo::ModuleId()));
    setError(sdCard.executionError(), sdCard.errorMessage());
    return false;
}

TcpReply InitializationCheckCommand::getTcpReply()
{
    QJsonObject reply;
    // Success is true only after a full pass without a held warning.
    reply.insert(QLatin1String("Success"), m_success);
    reply.insert(QLatin1String("ErrorMessage"), errorMessage());
    return keepReply(InitializationCheck, reply);
}

} // namespace KT7ImgProcWorkflow
