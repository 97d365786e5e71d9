/*
 * Checks the lighting by capturing the drawer once per colour and LED group, each group lit alone
 * at a fixed LED value and a fixed exposure. run sets that exposure, then walks red, green and
 * blue over groups 1 to 4 through checkGroup. checkGroup fails on a missing or dark image and
 * otherwise records whether the drawer check found the disc. A colour for which no group shows the
 * disc ends the check. The destructor gives the camera back its stored parameters if run reached
 * the camera.
 */
#include "imageprocessingworkflow/calibration/lightingcheckcommand.h"

#include <boost/log/trivial.hpp>

#include "camera/camerainterfacecontroller.h"
#include "camera/icamerainterface.h"
#include "camera/settingscontroller.h"
#include "common/cameralock.h"
#include "common/settings_camera.h"
#include "common/settings_lighting.h"
#include "imageanalysis/image_processing.h"
#include "imageprocessingworkflow/calibration/checkdrawercommand.h"
#include "imageprocessingworkflow/commands/commandregistrar.h"

namespace KT7ImgProcWorkflow {

KT7_REGISTER_COMMAND(lightingcheckcommand, LightingCheck, LightingCheckCommand)

namespace {

// The dark threshold without a hardware file.
const int kDefaultDarkThreshold = 9;

std::string ledColorName(Global::Color color)
{
    bool ok = false;
    return SettingsLighting::lightingColorToText(color, ok).toStdString();
}

// Pixel threshold for imageIsDark, taken from the camera settings when they exist.
int darkThreshold()
{
    const SettingsCamera* settings = SettingsController::instance()->cameraSettings();
    return settings ? settings->thresholdMaxDarkPixelValue() : kDefaultDarkThreshold;
}

} // namespace

LightingCheckCommand::LightingCheckCommand(QObject* parent)
    : AbstractCommand(parent)
{
}

LightingCheckCommand::~LightingCheckCommand()
{
    // Only a run that got a camera changed its exposure; the restore is done while holding the
    // camera lock.
    if (!m_cameraTouched)
        return;
    const Kt7Util::CameraLock lock;
    if (ICameraInterface* camera = CameraInterfaceController::instance()->getCameraInterface())
        camera->applyCameraParametersOnCamera();
}

bool LightingCheckCommand::fromJson(const QJsonObject& request)
{
    return commandVersionIsCompatible(request, "1.0.0");
}

bool LightingCheckCommand::run(PipelineContext&)
{
    m_success = false;
    ICameraInterface* camera = CameraInterfaceController::instance()->getCameraInterface();
    if (!camera) {
        setError(CaptureFailed, QStringLiteral("Could not capture image!"));
        BOOST_LOG_TRIVIAL(error) << "LightingCheckCommand: No camera!";
        return false;
    }
    // Set before the exposure changes, so the destructor undoes it on every later return.
    m_cameraTouched = true;
    camera->setGlobalIntegrationTime(IntegrationTimeUs);
    for (const Global::Color color : {Global::Red, Global::Green, Global::Blue}) {
        bool discSeen = false;
        for (const Hardware::Lighting::Group group : {Hardware::Lighting::Group1, Hardware::Lighting::Group2,
                                                      Hardware::Lighting::Group3, Hardware::Lighting::Group4}) {
            bool showsDisc = false;
            if (!checkGroup(*camera, group, color, showsDisc))
                return false;
            discSeen = discSeen || showsDisc;
        }
        // The drawer check left its code and message.
        if (!discSeen)
            return false;
    }
    BOOST_LOG_TRIVIAL(debug) << "Lighting Check passed.";
    m_success = true;
    return true;
}

bool LightingCheckCommand::checkGroup(ICameraInterface& camera, Hardware::Lighting::Group group, Global::Color color,
                                      bool& showsDisc)
{
    camera.switchGroupOn(group, color, LedValue);
    BOOST_LOG_TRIVIAL(debug) << "Checking LED color " << ledColorName(color) << ", group " << int(group);
    const cv::Mat image = camera.getUnmodifiedImageCapture();
    // Lighting is reset right after the capture and before any check, so no return path leaves the
    // group lit.
    camera.resetLighting();
    if (image.empty()) {
        setError(camera.m_errorCode, camera.m_errorMessage);
        BOOST_LOG_TRIVIAL(error) << errorMessage().toStdString();
        return false;
    }
    // A group that stays dark fails the whole check before the drawer is looked at.
    if (KT7ImageProcessing::ImageProcessing::imageIsDark(image, darkThreshold())) {
        setError(LightingGroupBroken, QStringLiteral("Lighting group %1 seems to be broken!").arg(int(group)));
        BOOST_LOG_TRIVIAL(error) << errorMessage().toStdString();
        return false;
    }
    CheckDrawerCommand drawer;
    showsDisc = drawer.drawerIsInserted(image);
    // A missing disc is not a failure here: the drawer's error is kept in case no other group of
    // this colour shows it, and checkGroup still returns true.
    if (!showsDisc)
        setError(drawer.errorCode(), drawer.errorMessage());
    BOOST_LOG_TRIVIAL(debug) << "LED color " << ledColorName(color) << ", group " << int(group) << " successfully passed.";
    return true;
}

TcpReply LightingCheckCommand::getTcpReply()
{
    QJsonObject reply;
    reply.insert(QStringLiteral("Success"), m_success);
    reply.insert(QStringLiteral("ErrorMessage"), errorMessage());
    return keepReply(LightingCheck, reply);
}

} // namespace KT7ImgProcWorkflow
