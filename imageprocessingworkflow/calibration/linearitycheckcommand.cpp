/*
 * Checks the camera's linearity against the gray patches of a reference card. run takes the image
 * and lighting colours that CaptureImageCommand left in the pipeline. It reads each patch's
 * region, reference and tolerances from the calibration settings through the LinearityPatch table,
 * and measures every patch before comparing any. A missing setting, image, colour, region or
 * reference ends with FlatfieldRoiEmpty through cannotMeasure. A patch out of tolerance ends with
 * LinearityCheckFailed or LinearityCheckWarning. getTcpReply reports m_success and the error
 * message that run left.
 */
#include "imageprocessingworkflow/calibration/linearitycheckcommand.h"

#include <array>
#include <cmath>
#include <stdexcept>

#include <boost/log/trivial.hpp>

#include "camera/settingscontroller.h"
#include "common/settings_calibration.h"
#include "common/settingsdevice.h"
#include "imageanalysis/image_processing.h"
#include "imageprocessingworkflow/calibration/calibrationrequest.h"
#include "imageprocessingworkflow/calibration/linearitypatch.h"
#include "imageprocessingworkflow/commands/captureimagecommand.h"
#include "imageprocessingworkflow/commands/commandregistrar.h"

namespace KT7ImgProcWorkflow {

KT7_REGISTER_COMMAND(linearitycheckcommand, LinearityCheck, LinearityCheckCommand)

namespace {

QString blockingText(const LinearityPatch& patch)
{
    return QStringLiteral("LinearityCheckCommand: Linearity Check for %1 gray value reference failed!")
        .arg(QLatin1String(patch.percent));
}

QString warningText(const LinearityPatch& patch)
{
    return QStringLiteral("LinearityCheckCommand: Linearity Check for %1 gray value reference failed on warning "
                          "level!\nPlease clean the gray value references!")
        .arg(QLatin1String(patch.percent));
}

} // namespace

LinearityCheckCommand::LinearityCheckCommand(QObject* parent)
    : AbstractCommand(parent)
{
}

int LinearityCheckCommand::protocolCommandVersion()
{
    return 1;
}

bool LinearityCheckCommand::fromJson(const QJsonObject& request)
{
    return commandVersionIsCompatible(request, "1.0.0");
}

// Every precondition failure shares one error code, and returning false lets run end with a single
// return statement.
bool LinearityCheckCommand::cannotMeasure(const QString& text)
{
    setError(FlatfieldRoiEmpty, text);
    BOOST_LOG_TRIVIAL(error) << text.toStdString();
    return false;
}

bool LinearityCheckCommand::run(PipelineContext& pipeline)
{
    // Reset first so that a repeated run which fails does not report an earlier success.
    m_success = false;
    const SettingsController* settings = SettingsController::instance();
    const SettingsDevice* device = settings->deviceSettings();
    const SettingsCalibration* calibration = settings->calibrationSettings();
    if (!device || !calibration)
        return cannotMeasure(QStringLiteral("LinearityCheckCommand: No device or calibration settings!"));
    // With the start-up check switched off, the command succeeds without needing a captured image.
    if (!device->getInitCheckOnStartUp()) {
        m_success = true;
        return true;
    }

    const cv::Mat image = CaptureImageCommand::capturedImage(pipeline);
    if (image.empty())
        return cannotMeasure(QStringLiteral("LinearityCheckCommand: No captured image to check!"));
    const std::vector<Global::Color> colors = CaptureImageCommand::lightingColors(pipeline);
    if (colors.empty())
        return cannotMeasure(QStringLiteral("LinearityCheckCommand: The captured image has no lighting color!"));
    // Only the first lighting colour selects the references; any further colours are ignored.
    const Global::Color color = colors.front();

    // Every patch is measured before any is compared.
    const auto& patches = LinearityPatch::all();
    std::array<float, 3> means {};
    std::array<float, 3> references {};
    for (std::size_t i = 0; i < patches.size(); ++i) {
        const cv::Rect roi = (calibration->*patches[i].roi)();
        // image(roi) needs the region inside the frame, so a region that reaches past it ends the
        // check before any mean is taken.
        if (!CalibrationRequest::liesInside(image.size(), roi))
            return cannotMeasure(QStringLiteral("LinearityCheckCommand: The %1 gray value reference ROI %2 does not "
                                                "lie inside the image!")
                                     .arg(QLatin1String(patches[i].percent), CalibrationRequest::roiText(roi)));
        means[i] = static_cast<float>(KT7ImageProcessing::ImageProcessing::Mean(image(roi)));
        try {
            // The reference getter throws for a colour that has no references; this becomes the
            // same precondition error, naming the colour's number.
            references[i] = (calibration->*patches[i].reference)(color);
        } catch (const std::runtime_error&) {
            return cannotMeasure(QStringLiteral("LinearityCheckCommand: No gray value references for the color %1!")
                                     .arg(static_cast<int>(color)));
        }
    }

    for (std::size_t i = 0; i < patches.size(); ++i) {
        const LinearityPatch& patch = patches[i];
        // Tolerances are absolute gray values. Reference 128.0 and mean 131.5 give a delta of 3.5,
        // which passes a blocking tolerance of 5 but exceeds a warning tolerance of 3, so the
        // check fails on warning level.
        const float delta = std::fabs(references[i] - means[i]);
        BOOST_LOG_TRIVIAL(info) << "Linearity " << patch.percent
                                << " Reflectivity Reference Check: Delta from reference: " << delta;
        // Blocking is tested before warning, so a patch past both reports LinearityCheckFailed.
        // The first failing patch, in 5 %, 50 %, 90 % order, stops the loop, and later patches are
        // not logged.
        if (delta > (calibration->*patch.blockingTolerance)()) {
            setError(LinearityCheckFailed, blockingText(patch));
            BOOST_LOG_TRIVIAL(error) << errorMessage().toStdString();
            return false;
        }
        if (delta > (calibration->*patch.warningTolerance)()) {
            setError(LinearityCheckWarning, warningText(patch));
            BOOST_LOG_TRIVIAL(warning) << errorMessage().toStdString();
            return false;
        }
    }
    m_success = true;
    return true;
}

TcpReply LinearityCheckCommand::getTcpReply()
{
    QJsonObject reply;
    reply.insert(QLatin1String("Success"), m_success);
    reply.insert(QLatin1String("ErrorMessage"), errorMessage());
    return keepReply(LinearityCheck, reply);
}

} // namespace KT7ImgProcWorkflow
