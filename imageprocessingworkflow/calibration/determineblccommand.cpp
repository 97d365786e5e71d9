/*
 * A calibration command that walks a black-level range upward from the lower bound, and for each
 * value sets it on the sensor, takes a raw capture and tests the capture with imageHasSignal. The
 * first value that passes is written to the calibration settings and left on the sensor, and the
 * mean and standard deviation of that capture are kept for the reply. A failure after the loop has
 * started puts the previous value back in the settings and on the sensor through restore. fromJson
 * bounds the request, estimatedWork prices it before it runs, and getTcpReply sends the last
 * capture taken as a PNG.
 */
#include "imageprocessingworkflow/calibration/determineblccommand.h"

#include <boost/log/trivial.hpp>

#include "camera/camerainterfacecontroller.h"
#include "camera/icamerainterface.h"
#include "camera/settingscontroller.h"
#include "common/settings_calibration.h"
#include "imageanalysis/image_processing.h"
#include "imageprocessingworkflow/calibration/fixedintegrationtimeimagecapturecommand.h"
#include "imageprocessingworkflow/commands/commandregistrar.h"
#include "imageprocessingworkflow/framework/requestlimits.h"
#include "imageprocessingworkflow/framework/utility.h"

namespace KT7ImgProcWorkflow {

KT7_REGISTER_COMMAND(determineblccommand, DetermineBLC, DetermineBLCCommand)

DetermineBLCCommand::DetermineBLCCommand(QObject* parent)
    : AbstractCommand(parent)
{
}

bool DetermineBLCCommand::fromJson(const QJsonObject& request)
{
    // All three values must be present and readable as unsigned integers, otherwise parsing fails.
    if (!commandVersionIsCompatible(request, "1.0.0"))
        return false;
    if (!readUIntJsonProperty(request, QStringLiteral("IntegrationTimeMilliseconds"), m_integrationTime)
        || !readUIntJsonProperty(request, QStringLiteral("LowerBLC"), m_lowerBlc)
        || !readUIntJsonProperty(request, QStringLiteral("UpperBLC"), m_upperBlc))
        return false;
    // A lower bound above the upper one is not refused here; the loop in run then never executes
    // and run reports that no valid value was found.
    if (m_integrationTime > FixedIntegrationTimeImageCaptureCommand::MaxIntegrationTimeMs || m_lowerBlc > MaxBlc
        || m_upperBlc > MaxBlc) {
        BOOST_LOG_TRIVIAL(error) << "DetermineBLCCommand: integration time or BLC bound out of range!";
        return false;
    }
    return true;
}

qint64 DetermineBLCCommand::estimatedWork(const QJsonObject& request) const
{
    // Missing keys count as 0. Example: LowerBLC 100 and UpperBLC 110 give 11 values to try.
    const qint64 values = requestInteger(request, "UpperBLC", 0) - requestInteger(request, "LowerBLC", 0) + 1;
    const qint64 exposure = requestInteger(request, "IntegrationTimeMilliseconds", 0);
    // Each value: the sensor settles at its black level, then its capture
    // and the look for a signal. Around them the exposure set, the previous
    // black level put back and the reply's PNG.
    const qint64 value = RequestLimits::addWork(
        RequestLimits::addWork(RequestLimits::settleWork(exposure), RequestLimits::rawCaptureWork(exposure)),
        RequestLimits::CommandWork);
    return RequestLimits::addWork(
        RequestLimits::addWork(RequestLimits::repeatedWork(values, value), 2 * RequestLimits::settleWork(exposure)),
        ReplyImagePasses * RequestLimits::FramePixels);
}

bool DetermineBLCCommand::run(PipelineContext&)
{
    // Reset first, so a failing rerun cannot report the success of an earlier run.
    m_success = false;
    BOOST_LOG_TRIVIAL(debug) << "Adjusting BLC...";
    ICameraInterface* camera = CameraInterfaceController::instance()->getCameraInterface();
    SettingsCalibration* settings = SettingsController::instance()->calibrationSettings();
    if (!camera || !settings) {
        setError(BlackLevelCorrectionFailed, QStringLiteral("BLC adjustment failed! No camera."));
        return false;
    }
    // The request gives milliseconds and the camera takes microseconds: 20 ms becomes 20000. No
    // black level has been changed yet, so nothing has to be restored.
    if (!camera->setGlobalIntegrationTime(m_integrationTime * 1000u)) {
        setError(camera->m_errorCode, camera->m_errorMessage);
        BOOST_LOG_TRIVIAL(error) << "BLC adjustment failed!";
        return false;
    }
    // The previous value is read from the settings, not from the sensor, and it is this value that
    // every restore writes back.
    const unsigned short previous = settings->blackLevelCorrection();
    // A counter wider than the bounds, so that an upper bound of 65535 ends.
    for (quint32 value = m_lowerBlc; value <= m_upperBlc; ++value) {
        BOOST_LOG_TRIVIAL(debug) << "Trying BLC value " << value << "...";
        // The cast keeps the value, because fromJson limits both bounds to MaxBlc.
        if (!camera->setBlackLevelCorrection(static_cast<unsigned short>(value)))
            return failAndRestore(*camera, previous);
        m_image = camera->getUnmodifiedImageCapture();
        if (m_image.empty())
            return failAndRestore(*camera, previous);
        // Values are tried in ascending order and the first one that passes ends the search, so
        // the result is the lowest passing value in the range.
        if (KT7ImageProcessing::ImageProcessing::imageHasSignal(m_image, 1)) {
            m_validBlc = value;
            cv::Scalar mean, stdDev;
            // Only the first channel's mean and standard deviation are reported.
            cv::meanStdDev(m_image, mean, stdDev);
            m_mean = mean[0];
            m_stdDev = stdDev[0];
            BOOST_LOG_TRIVIAL(debug) << "BLC adjustment successful! Setting BLC value to " << value;
            // If the settings cannot be written, the previous value goes back onto the sensor and
            // into the settings, so the two are not left disagreeing.
            if (!settings->setBlackLevelCorrection(static_cast<unsigned short>(value))) {
                setError(BlackLevelCorrectionFailed, QStringLiteral("BLC adjustment failed! Camera/BLC not written."));
                restore(*camera, previous);
                return false;
            }
            m_success = true;
            return true;
        }
        BOOST_LOG_TRIVIAL(debug) << "No signal detected with the BLC value " << value;
    }
    // The whole range failed: the previous value goes back before the error is set.
    restore(*camera, previous);
    setError(BlackLevelCorrectionFailed,
             QStringLiteral("BLC adjustment failed! No valid BLC value found between the lower BLC '%1' and the upper "
                            "BLC '%2'")
                 .arg(m_lowerBlc)
                 .arg(m_upperBlc));
    BOOST_LOG_TRIVIAL(error) << errorMessage().toStdString();
    return false;
}

// The camera's error is copied before restore, whose own camera call could replace it, so the
// reply shows the error of the step that failed.
bool DetermineBLCCommand::failAndRestore(ICameraInterface& camera, unsigned short previous)
{
    setError(camera.m_errorCode, camera.m_errorMessage);
    restore(camera, previous);
    BOOST_LOG_TRIVIAL(error) << "BLC adjustment failed!";
    return false;
}

// The settings are written first, and the sensor is set even if that write failed. The result is
// true only when both succeed, and the callers in this file ignore it.
bool DetermineBLCCommand::restore(ICameraInterface& camera, unsigned short previous)
{
    SettingsCalibration* settings = SettingsController::instance()->calibrationSettings();
    const bool written = settings && settings->setBlackLevelCorrection(previous);
    return camera.setBlackLevelCorrection(previous) && written;
}

TcpReply DetermineBLCCommand::getTcpReply()
{
    QJsonObject reply;
    reply.insert(QStringLiteral("Success"), m_success);
    reply.insert(QStringLiteral("ErrorMessage"), errorMessage());
    reply.insert(QStringLiteral("ValidBLC"), static_cast<int>(m_validBlc));
    reply.insert(QStringLiteral("ImageMean"), m_mean);
    reply.insert(QStringLiteral("ImageStdDev"), m_stdDev);
    // m_image holds the last capture taken, so after a failed run the reply shows the last value
    // that was tried.
    reply.insert(QStringLiteral("PngImageBase64"), QString::fromLatin1(Utility::matToBase64Png(m_image, 9)));
    return keepReply(DetermineBLC, reply);
}

} // namespace KT7ImgProcWorkflow
