#include "imageprocessingworkflow/calibration/setgetdrawerfeaturesettingscommand.h"

#include <QJsonObject>

#include <boost/log/trivial.hpp>

#include "camera/settingscontroller.h"
#include "common/settings_calibration.h"
#include "common/settings_image_processing.h"
#include "imageprocessingworkflow/commands/commandregistrar.h"

namespace KT7ImgProcWorkflow {

KT7_REGISTER_COMMAND(setgetdrawerfeaturesettingscommand, SetGetDrawerFeatureSettings,
                     SetGetDrawerFeatureSettingsCommand)

SetGetDrawerFeatureSettingsCommand::SetGetDrawerFeatureSettingsCommand(QObject* parent)
    : AbstractCommand(parent)
{
}

bool SetGetDrawerFeatureSettingsCommand::fromJson(const QJsonObject& request)
{
    if (!commandVersionIsCompatible(request, "1.0.0"))
        return false;
    setError(JsonParseError, QStringLiteral("JsonCommand could not be parsed"));
    const QString typeKey = QStringLiteral("CommandType");
    const QString switchKey = QStringLiteral("DrawerDetectionEnabled");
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
    const std::pair<const char*, float*> numbers[] = {
        {"FeatureCenterX", &m_featureCenterX},
        {"FeatureCenterY", &m_featureCenterY},
        {"Radius", &m_radius},
        {"RadiusAbsoluteTolerance", &m_radiusTolerance},
        {"FeatureReferencePositionMaxAbsoluteDeviation", &m_maxDistance}};
    for (const auto& number : numbers) {
        if (!readFloatJsonProperty(request, QString::fromLatin1(number.first), *number.second)) {
            BOOST_LOG_TRIVIAL(error) << "SetGetDrawerFeatureSettingsCommand: Could not parse " << number.first
                                     << " property!";
            return false;
        }
    }
    setError(CommandNotExecuted, QString());
    return true;
}

bool SetGetDrawerFeatureSettingsCommand::run(PipelineContext&)
{
    if (m_commandType != SetParameter) {
        setError(CommandNotImplemented,
                 QStringLiteral("SetGetDrawerFeatureSettingsCommand: CommandType %1 is not supported!").arg(m_commandType));
        return false;
    }
    SettingsController* settings = SettingsController::instance();
    SettingsImageProcessing* imageProcessing = settings->imageProcessingSettings();
    SettingsCalibration* calibration = settings->calibrationSettings();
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
    reply.insert(QStringLiteral("Success"), m_success);
    return keepReply(SetGetDrawerFeatureSettings, reply);
}

} // namespace KT7ImgProcWorkflow
