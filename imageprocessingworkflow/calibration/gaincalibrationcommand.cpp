/*
 * Balances the sensor's channel gains for tag 28. fromJson takes only the light colour used for
 * the captures. run fixes green 1 at the stored default gain, then calibrateColorChannel searches
 * green 2, blue and red in turn. Each trial sets the channel's gain on the camera and measures the
 * coefficient of variation of a fresh averaged capture in its own pipeline. setGain and storeGain
 * turn camera exceptions and failed settings writes into this command's error, and getTcpReply
 * reads all four stored gains back from the settings.
 */
#include "imageprocessingworkflow/calibration/gaincalibrationcommand.h"

#include <exception>
#include <limits>

#include <boost/log/trivial.hpp>

#include "camera/camerainterfacecontroller.h"
#include "camera/icamerainterface.h"
#include "camera/settingscontroller.h"
#include "common/settings_calibration.h"
#include "imageprocessingworkflow/commands/captureimagecommand.h"
#include "imageprocessingworkflow/commands/commandregistrar.h"
#include "imageprocessingworkflow/framework/requestlimits.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"

namespace KT7ImgProcWorkflow {

KT7_REGISTER_COMMAND(gaincalibrationcommand, GainCalibration, GainCalibrationCommand)

namespace {

// The work estimate of a gray-value capture counts as many search attempts as the camera allows;
// the build fails if the two limits ever differ.
static_assert(RequestLimits::GrayValueSearchAttempts == ICameraInterface::MaxLinearSearchAttempts,
              "the work of a capture counts the camera's search");

// The rule tests the best gain so far, not the trial gain: with default 20, a better CV found at
// 33 ends the search in both directions. A default outside 16..32 runs no trial at all.
bool searchGoesOn(unsigned short bestGain)
{
    return bestGain >= GainCalibrationCommand::SearchLowestGain && bestGain <= GainCalibrationCommand::SearchHighestGain;
}

} // namespace

GainCalibrationCommand::GainCalibrationCommand(QObject* parent)
    : AbstractCommand(parent)
{
}

bool GainCalibrationCommand::fromJson(const QJsonObject& request)
{
    if (!commandVersionIsCompatible(request, "1.0.0"))
        return false;
    qint32 color = 0;
    if (!readIntJsonProperty(request, QStringLiteral("ColorToBeUsedForCalibration"), color))
        return false;
    // The range test uses Global::Color's numeric values from Red to Blue.
    if (color < Global::Red || color > Global::Blue) {
        BOOST_LOG_TRIVIAL(error) << "GainCalibrationCommand: " << color << " is no LED colour!";
        return false;
    }
    m_color = static_cast<Global::Color>(color);
    return true;
}

// The switch has no default, so any other value falls through to the log and an empty name, which
// then shows empty in error messages.
QString GainCalibrationCommand::channelColorToString(Global::Color channel)
{
    switch (channel) {
    case Global::Red:
        return QStringLiteral("red");
    case Global::Green:
        return QStringLiteral("green1");
    case Global::Blue:
        return QStringLiteral("blue");
    case Global::Green2:
        return QStringLiteral("green2");
    }
    BOOST_LOG_TRIVIAL(error) << "GainCalibrationCommand: Invalid color " << static_cast<int>(channel) << "!";
    return QString();
}

bool GainCalibrationCommand::run(PipelineContext&)
{
    ICameraInterface* camera = CameraInterfaceController::instance()->getCameraInterface();
    SettingsCalibration* settings = SettingsController::instance()->calibrationSettings();
    if (!camera || !settings) {
        setError(GenericCommandExecutionError, QStringLiteral("Gain calibration failed! No camera or settings."));
        BOOST_LOG_TRIVIAL(error) << errorMessage().toStdString();
        return false;
    }
    // Green 1 is only set and stored at the default gain, never searched.
    m_defaultGain = settings->defaultGain();
    if (!setGain(*camera, Global::Green, m_defaultGain) || !storeGain(*settings, Global::Green, m_defaultGain))
        return false;
    // A failure stops here, and channels calibrated before keep their set and stored gains.
    for (const Global::Color channel : {Global::Green2, Global::Blue, Global::Red}) {
        if (!calibrateColorChannel(*camera, *settings, channel))
            return false;
    }
    return true;
}

// Fixed whatever the request: 1 + 2 * (32 - 16 + 1) = 35 tries per channel, 105 for three
// channels, each a 36-frame averaged capture plus a command's work.
qint64 GainCalibrationCommand::estimatedWork(const QJsonObject&) const
{
    // Per channel the default gain and each direction until the best gain
    // leaves the searched range.
    // Each try is an averaged capture at the gray-value target and its CV.
    const qint64 triesPerChannel = 1 + 2 * (SearchHighestGain - SearchLowestGain + 1);
    return RequestLimits::repeatedWork(
        3 * triesPerChannel,
        RequestLimits::addWork(RequestLimits::grayValueCaptureWork(AveragedImages), RequestLimits::CommandWork));
}

bool GainCalibrationCommand::calibrateColorChannel(ICameraInterface& camera, SettingsCalibration& settings,
                                                   Global::Color channel)
{
    const std::string name = channelColorToString(channel).toStdString();
    // The start CV is measured at the default gain, so every trial is compared with it.
    if (!setGain(camera, channel, m_defaultGain))
        return false;
    double startCv = 0.0;
    if (!coefficientOfVariation(startCv))
        return false;
    BOOST_LOG_TRIVIAL(debug) << "Starting with CV " << startCv << " for color channel " << name << " and default gain "
                             << m_defaultGain << "...";
    unsigned short bestGain = m_defaultGain;
    // Starts at the maximum, so the first trial that beats startCv becomes the best.
    double bestCv = std::numeric_limits<double>::max();
    for (const int step : {+1, -1}) {
        // Each direction starts next to the default gain.
        int gain = m_defaultGain + step;
        // Trials also stop at the sensor's limits 8 and 1024. E.g. default 20: 21, 22, ... go up
        // until a CV is not below startCv, then 19, 18, ... go down the same way.
        while (searchGoesOn(bestGain) && gain >= SensorLowestGain && gain <= SensorHighestGain) {
            BOOST_LOG_TRIVIAL(debug) << "Trying gain " << gain << " for color channel " << name << "...";
            double cv = 0.0;
            if (!setGain(camera, channel, gain) || !coefficientOfVariation(cv))
                return false;
            // A trial must beat both the start and the best so far; a trial equal to startCv ends
            // its direction.
            const bool improved = cv < startCv && cv < bestCv;
            if (improved) {
                bestGain = static_cast<unsigned short>(gain);
                bestCv = cv;
            }
            BOOST_LOG_TRIVIAL(debug) << (improved ? "Improvement" : "No improvement") << " with gain " << gain
                                     << " and CV " << cv << " for color channel " << name << "...";
            // Worse than at the default gain ends the direction.
            if (!(cv < startCv))
                break;
            gain += step;
        }
    }
    // Ends on bestGain, which stays the default when no trial beat startCv, so the sensor is left
    // at the stored result, not at the last trial.
    return setGain(camera, channel, bestGain) && storeGain(settings, channel, bestGain);
}

bool GainCalibrationCommand::coefficientOfVariation(double& cv)
{
    // The calibration's captures stay out of the studio's chain.
    PipelineContext pipeline;
    CaptureImageCommand capture(true, true);
    capture.setColor(m_color);
    capture.setNumberAveragedImage(AveragedImages);
    // The capture's own error code and message become this command's.
    if (!capture.execute(pipeline)) {
        setError(capture.errorCode(), capture.errorMessage());
        BOOST_LOG_TRIVIAL(error) << "GainCalibrationCommand: " << errorMessage().toStdString();
        return false;
    }
    cv::Scalar mean, stdDev;
    cv::meanStdDev(CaptureImageCommand::capturedImage(pipeline), mean, stdDev);
    // Only the first channel is used; a frame with mean 0 gets infinity, which never counts as an
    // improvement.
    cv = mean[0] > 0.0 ? stdDev[0] / mean[0] : std::numeric_limits<double>::infinity();
    return true;
}

// The gains passed here lie in 8..1024 or are stored unsigned short values, so the cast loses
// nothing.
bool GainCalibrationCommand::setGain(ICameraInterface& camera, Global::Color channel, int gain)
{
    try {
        camera.setGainByColor(channel, static_cast<unsigned short>(gain));
        return true;
    } catch (const std::exception& error) {
        setError(GenericCommandExecutionError, QStringLiteral("Could not set gain %1 for color channel %2: %3")
                                                   .arg(gain)
                                                   .arg(channelColorToString(channel), QString::fromUtf8(error.what())));
        BOOST_LOG_TRIVIAL(error) << "GainCalibrationCommand: " << errorMessage().toStdString();
        return false;
    }
}

bool GainCalibrationCommand::storeGain(SettingsCalibration& settings, Global::Color channel, unsigned short gain)
{
    if (settings.setGainByColor(channel, gain))
        return true;
    setError(SettingsNotWritten,
             QStringLiteral("Could not write the gain of color channel %1!").arg(channelColorToString(channel)));
    BOOST_LOG_TRIVIAL(error) << "GainCalibrationCommand: " << errorMessage().toStdString();
    return false;
}

// Gains come from the settings, not from this run; without settings each reads 0.
TcpReply GainCalibrationCommand::getTcpReply()
{
    const SettingsCalibration* settings = SettingsController::instance()->calibrationSettings();
    QJsonObject reply;
    reply.insert(QStringLiteral("GainRed"), settings ? settings->gainRed() : 0);
    reply.insert(QStringLiteral("GainGreen1"), settings ? settings->gainGreen1() : 0);
    reply.insert(QStringLiteral("GainGreen2"), settings ? settings->gainGreen2() : 0);
    reply.insert(QStringLiteral("GainBlue"), settings ? settings->gainBlue() : 0);
    reply.insert(QStringLiteral("Success"), true);
    return keepReply(GainCalibration, reply);
}

} // namespace KT7ImgProcWorkflow
