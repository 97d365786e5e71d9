/*
 * Checks the cassette's orientation by finding a DataMatrix code in the found cassette image and
 * comparing it with a reference box from the request. fromJson reads the feature type and the
 * reference X, Y, W and H. run skips the check when the device settings disable it, rejects any
 * feature type other than 0, and runs a nested FindBarcodeCommand on the cassette image only. Each
 * found code's rotated rectangle is tested against distance and size limits from the
 * image-processing settings. Afterwards the barcode result is reset in the pipeline, whether the
 * check passed or not.
 */
#include "imageprocessingworkflow/calibration/checkcassetteorientationcommand.h"

#include <algorithm>
#include <cmath>

#include <boost/log/trivial.hpp>

#include "camera/settingscontroller.h"
#include "common/settings_image_processing.h"
#include "common/settingsdevice.h"
#include "imageprocessingworkflow/commands/commandregistrar.h"
#include "imageprocessingworkflow/commands/findbarcodecommand.h"
#include "imageprocessingworkflow/commands/findcassettecommand.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"

namespace KT7ImgProcWorkflow {

KT7_REGISTER_COMMAND(checkcassetteorientationcommand, CheckCassetteOrientation, CheckCassetteOrientationCommand)

namespace {

// The limits without a system file.
const int kDefaultMaxDistance = 125;
const int kDefaultMaxDeviation = 60;

const char kNotCheckedMessage[] = "The orientation of the cassette could not be checked.\nNo barcode found.";

} // namespace

CheckCassetteOrientationCommand::CheckCassetteOrientationCommand(QObject* parent)
    : AbstractCommand(parent)
{
}

bool CheckCassetteOrientationCommand::fromJson(const QJsonObject& request)
{
    if (!commandVersionIsCompatible(request, "1.0.0"))
        return false;
    // JsonParseError is set first so that every early return below leaves it; success replaces it
    // with CommandNotExecuted.
    setError(JsonParseError, QStringLiteral("JsonCommand could not be parsed"));
    // Request key, name for the log, and target member of each reference number.
    const struct {
        const char* key;
        const char* logName;
        float* value;
    } numbers[] = {{"X", "X", &m_referenceX},
                   {"Y", "Y", &m_referenceY},
                   {"W", "Width", &m_referenceWidth},
                   {"H", "Height", &m_referenceHeight}};
    if (!readIntJsonProperty(request, QStringLiteral("T"), m_featureType)) {
        BOOST_LOG_TRIVIAL(error) << "CheckCassetteOrientationCommand: Could not parse 'T' property!";
        return false;
    }
    for (const auto& number : numbers) {
        if (!readFloatJsonProperty(request, QLatin1String(number.key), *number.value)) {
            BOOST_LOG_TRIVIAL(error) << "CheckCassetteOrientationCommand: Could not parse " << number.logName
                                     << " property!";
            return false;
        }
    }
    setError(CommandNotExecuted, QString());
    return true;
}

bool CheckCassetteOrientationCommand::run(PipelineContext& pipeline)
{
    const SettingsDevice* device = SettingsController::instance()->deviceSettings();
    // Without device settings the check runs.
    if (device && !device->getOrientationCheckEnabled())
        return true;
    if (m_featureType != 0) {
        // Only the DataMatrix code is a known feature.
        setError(CommandNotImplemented,
                 QStringLiteral("CheckCassetteOrientationCommand: Feature type %1 is not supported!").arg(m_featureType));
        BOOST_LOG_TRIVIAL(error) << errorMessage().toStdString();
        return false;
    }
    const bool passed = checkForDataMatrix(pipeline);
    // The nested search wrote FindBarcodeCommand::Result into the shared pipeline; it is reset
    // here after every check.
    clearBarcodeData(pipeline);
    return passed;
}

// Logs the reason when one is given, sets the same not-checked message with the caller's code, and
// returns false so callers can return its result directly.
bool CheckCassetteOrientationCommand::failUnchecked(int code, const char* reason)
{
    if (reason)
        BOOST_LOG_TRIVIAL(error) << "CheckCassetteOrientationCommand: " << reason;
    setError(code, QLatin1String(kNotCheckedMessage));
    return false;
}

bool CheckCassetteOrientationCommand::checkForDataMatrix(PipelineContext& pipeline)
{
    const cv::Mat cassette = FindCassetteCommand::cassette(pipeline);
    // Without it the search would fall back to the whole capture.
    if (cassette.empty())
        return failUnchecked(CassetteNotFound, "No cassette image to search!");

    FindBarcodeCommand search;
    // A stop of the job ends the search too, in every phase.
    search.setWorkflowControl(workflowControl());
    search.setSearchArea(cassette);
    search.only4CassetteOrientationCommand(true);
    // The search's error code is passed on, but its message is replaced by the not-checked
    // message.
    if (!search.execute(pipeline))
        return failUnchecked(search.errorCode(), nullptr);

    std::vector<cv::RotatedRect> features;
    for (const IdentifiableBarcode& barcode : FindBarcodeCommand::identifiableBarcodes(pipeline))
        features.push_back(barcode.rotatedRect().rect());
    if (features.empty())
        return failUnchecked(OrientationNotChecked, nullptr);
    return acceptsFeatures(features);
}

void CheckCassetteOrientationCommand::clearBarcodeData(PipelineContext& pipeline)
{
    pipeline.reset<FindBarcodeCommand::Result>();
}

// Without image-processing settings the limits are 125 and 60. Example: reference X 100, Y 100, W
// 50, H 50 has its centre at (125, 125). A feature centred at (200, 125) lies 75 away, which is
// near. A 60 x 40 feature deviates max(10, 10) = 10. That feature passes both tests.
bool CheckCassetteOrientationCommand::acceptsFeatures(const std::vector<cv::RotatedRect>& features)
{
    const SettingsImageProcessing* settings = SettingsController::instance()->imageProcessingSettings();
    const int maxDistance = settings ? settings->maxAbsoluteDistanceForCassetteOrientationCheck() : kDefaultMaxDistance;
    const int maxDeviation =
        settings ? settings->maxDimensionDeviationForCassetteOrientationCheck() : kDefaultMaxDeviation;
    const float centreX = m_referenceX + 0.5f * m_referenceWidth;
    const float centreY = m_referenceY + 0.5f * m_referenceHeight;

    for (const cv::RotatedRect& feature : features) {
        const float dx = feature.center.x - centreX;
        const float dy = feature.center.y - centreY;
        const double distance = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
        const float deviation = std::max(std::abs(feature.size.width - m_referenceWidth),
                                         std::abs(feature.size.height - m_referenceHeight));
        // The first feature that is both near and within the size limit ends the check. A feature
        // that meets only one test still overwrites that half of the found values, so a failed
        // check reports the last position and size that met their test.
        const bool near = distance <= static_cast<double>(maxDistance);
        if (near) {
            const cv::Rect bounds = feature.boundingRect();
            // The bounding rectangle's integer top-left corner is reported, not the centre.
            m_foundX = static_cast<float>(bounds.x);
            m_foundY = static_cast<float>(bounds.y);
        } else {
            BOOST_LOG_TRIVIAL(error) << "Distance to the reference cassette orientation feature is " << distance
                                     << ", but max " << maxDistance << " is allowed!";
        }
        if (deviation <= static_cast<float>(maxDeviation)) {
            m_foundWidth = feature.size.width;
            m_foundHeight = feature.size.height;
            if (near) {
                m_success = true;
                return true;
            }
        } else {
            BOOST_LOG_TRIVIAL(error) << "The dimension of the cassette orientation feature deviates " << deviation
                                     << " from the reference, but max " << maxDeviation << " is allowed!";
        }
    }
    setError(OrientationCheckFailed, QStringLiteral("Cassette orientation check failed!\nConsider to rotate the cassette"));
    return false;
}

TcpReply CheckCassetteOrientationCommand::getTcpReply()
{
    // This reply carries no error message, only the found feature and the success flag.
    QJsonObject reply;
    reply.insert(QStringLiteral("FoundOrientationFeatureX"), m_foundX);
    reply.insert(QStringLiteral("FoundOrientationFeatureY"), m_foundY);
    reply.insert(QStringLiteral("FoundOrientationFeatureWidth"), m_foundWidth);
    reply.insert(QStringLiteral("FoundOrientationFeatureHeight"), m_foundHeight);
    reply.insert(QStringLiteral("Success"), m_success);
    return keepReply(CheckCassetteOrientation, reply);
}

} // namespace KT7ImgProcWorkflow
