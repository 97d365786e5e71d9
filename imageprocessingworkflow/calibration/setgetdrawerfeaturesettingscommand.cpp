/*
 * Stores the drawer detection settings. fromJson requires the command type and switch keys, then
 * reads five floats and bounds each one by the frame. run accepts only setting. It writes the
 * switch into the image-processing settings, and the centre, radius, radius tolerance and maximum
 * deviation into the calibration settings. getTcpReply answers with Success alone.
 */
#include "imageprocessingworkflow/calibration/setgetdrawerfeaturesettingscommand.h"

#include <algorithm>

#include <QJsonObject>

#include <boost/log/trivial.hpp>

#include "camera/settingscontroller.h"
#include "common/settings_calibration.h"
#include "common/settings_image_processing.h"
#include "imageprocessingworkflow/commands/commandregistrar.h"
#include "imageprocessingworkflow/framework/requestlimits.h"

namespace KT7ImgProcWorkflow {

KT7_REGISTER_COMMAND(setgetdrawerfeaturesettingscommand, SetGetDrawerFeatureSettings,
                     SetGetDrawerFeatureSettingsCommand)

namespace {

// The drawer check works in whole pixels of a frame: a centre off the frame
// or a length past its longer side is no drawer feature, and its area
// would not fit the check's integers.
constexpr float kLongerSide = float(std::max(RequestLimits::FrameWidth, RequestLimits::FrameHeight));

} // namespace

SetGetDrawerFeatureSettingsCommand::SetGetDrawerFeatureSettingsCommand(QObject* parent)
    : AbstractCommand(parent)
{
}

bool SetGetDrawerFeatureSettingsCommand::fromJson(const QJsonObject& request)
{
    if (!commandVersionIsCompatible(request, "1.0.0"))
        return false;
    // Preset so that every early return below reports a parse error; it is replaced once all
    // values pass.
    setError(JsonParseError, QStringLiteral("JsonCommand could not be parsed"));
    const QString typeKey = QStringLiteral("CommandType");
    const QString switchKey = QStringLiteral("DrawerDetectionEnabled");
    // Both keys must exist before anything is converted; a missing one ends parsing.
    for (const QString& key : {typeKey, switchKey}) {
        if (!request.contains(key)) {
            BOOST_LOG_TRIVIAL(error) << "SetGetDrawerFeatureSettingsCommand: Could not parse " << key.toStdString()
                                     << " property!";
            return false;
        }
    }
    // Unchecked conversions: a wrong type gives 0 or false and fails later.
    m_commandType = request.value(typeKey).toVariant().toInt();
    m_drawerDetectionEnabled = request.value(switchKey).toVariant().toBool();
    // Each entry holds a key, the member to fill and an upper bound. The centre coordinates are
    // bounded by the frame width and height, the three lengths by the longer side. With a 1920 by
    // 1080 frame, a FeatureCenterY of 1100 or a Radius of 2000 is refused.
    const struct {
        const char* key;
        float* value;
        float most;
    } numbers[] = {{"FeatureCenterX", &m_featureCenterX, float(RequestLimits::FrameWidth)},
                   {"FeatureCenterY", &m_featureCenterY, float(RequestLimits::FrameHeight)},
                   {"Radius", &m_radius, kLongerSide},
                   {"RadiusAbsoluteTolerance", &m_radiusTolerance, kLongerSide},
                   {"FeatureReferencePositionMaxAbsoluteDeviation", &m_maxDistance, kLongerSide}};
    // The first number that is missing or out of range stops parsing; members already read keep
    // their new values.
    for (const auto& number : numbers) {
        if (!readFloatJsonProperty(request, QString::fromLatin1(number.key), *number.value)) {
            BOOST_LOG_TRIVIAL(error) << "SetGetDrawerFeatureSettingsCommand: Could not parse " << number.key
                                     << " property!";
            return false;
        }
        // Written this way round, NaN is refused too.
        if (!(*number.value >= 0.0f && *number.value <= number.most)) {
            BOOST_LOG_TRIVIAL(error) << "SetGetDrawerFeatureSettingsCommand: " << number.key << ' ' << *number.value
                                     << " is not within 0 to " << number.most << '!';
            return false;
        }
    }
    // CommandNotExecuted with an empty text marks a request that parsed but has not run.
    setError(CommandNotExecuted, QString());
    return true;
}

bool SetGetDrawerFeatureSettingsCommand::run(PipelineContext&)
{
    // Only setting is implemented; the header default 19 and any other type end with
    // CommandNotImplemented.
    if (m_commandType != SetParameter) {
        setError(CommandNotImplemented,
                 QStringLiteral("SetGetDrawerFeatureSettingsCommand: CommandType %1 is not supported!").arg(m_commandType));
        return false;
    }
    SettingsController* settings = SettingsController::instance();
    SettingsImageProcessing* imageProcessing = settings->imageProcessingSettings();
    SettingsCalibration* calibration = settings->calibrationSettings();
    // Missing settings objects stop the chain before any write. Otherwise the writes go in this
    // order and stop at the first that returns false. The radius is stored through
    // setFeatureWidth.
    const bool written = imageProcessing && calibration
                         && imageProcessing->enableDrawerDetection(m_drawerDetectionEnabled)
                         && calibration->setFeatureCenter(m_featureCenterX, m_featureCenterY)
                         && calibration->setFeatureWidth(m_radius)
                         && calibration->setFeatureWidthAbsoluteTolerance(m_radiusTolerance)
                         && calibration->setFeatureReferencePositionMaxAbsoluteDeviation(m_maxDistance);
    if (!written) {
        setError(SettingsNotWritten, QStringLiteral("SetGetDrawerFeatureSettingsCommand: Could not write the drawer settings!"));
        BOOST_LOG_TRIVIAL(error) << errorMessage().toStdString();
        return false;
    }
    m_success = true;
    return true;
}

TcpReply SetGetDrawerFeatureSettingsCommand::getTcpReply()
{
    QJsonObject reply;
    // The reply carries only Success, with no error text.
    reply.insert(QStringLiteral("Success"), m_success);
    return keepReply(SetGetDrawerFeatureSettings, reply);
}

} // namespace KT7ImgProcWorkflow
