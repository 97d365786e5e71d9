/*
 * Answers tag 11 from the calibration settings alone. fromJson needs a compatible request version
 * and a colour read by CalibrationRequest. run copies the target region, that colour's gray-value
 * target and the absolute tolerance into members. getTcpReply then sends them, and no camera or
 * image is involved.
 */
#include "imageprocessingworkflow/calibration/getgrayvaluetargetcommand.h"

#include <boost/log/trivial.hpp>

#include "camera/settingscontroller.h"
#include "common/settings_calibration.h"
#include "imageprocessingworkflow/calibration/calibrationrequest.h"
#include "imageprocessingworkflow/commands/commandregistrar.h"

namespace KT7ImgProcWorkflow {

KT7_REGISTER_COMMAND(getgrayvaluetargetcommand, GetGrayValueTarget, GetGrayValueTargetCommand)

GetGrayValueTargetCommand::GetGrayValueTargetCommand(QObject* parent)
    : AbstractCommand(parent)
{
}

int GetGrayValueTargetCommand::protocolCommandVersion()
{
    return 1;
}

// Both checks must pass; the colour is read only after the version is accepted.
bool GetGrayValueTargetCommand::fromJson(const QJsonObject& request)
{
    return commandVersionIsCompatible(request, "2.0.0")
           && CalibrationRequest::readColor(request, "GetGrayValueTargetCommand", m_color);
}

bool GetGrayValueTargetCommand::run(PipelineContext& /*pipeline*/)
{
    const SettingsCalibration* calibration = SettingsController::instance()->calibrationSettings();
    // Without calibration settings the members keep their defaults.
    if (!calibration) {
        setError(GenericCommandExecutionError, QStringLiteral("GetGrayValueTargetCommand: No calibration settings!"));
        BOOST_LOG_TRIVIAL(error) << errorMessage().toStdString();
        return false;
    }
    m_roi = calibration->grayValueTargetRoi();
    m_target = calibration->getGrayValueTargetByColor(m_color);
    m_tolerance = calibration->grayValueTargetAbsoluteTolerance();
    return true;
}

// After a failed or skipped run the reply carries the defaults: a zero rectangle, target and
// tolerance.
TcpReply GetGrayValueTargetCommand::getTcpReply()
{
    QJsonObject reply;
    reply.insert(QLatin1String("RoiXPos"), m_roi.x);
    reply.insert(QLatin1String("RoiYPos"), m_roi.y);
    reply.insert(QLatin1String("RoiWidth"), m_roi.width);
    reply.insert(QLatin1String("RoiHeight"), m_roi.height);
    reply.insert(QLatin1String("GrayValueTarget"), m_target);
    reply.insert(QLatin1String("GrayValueTargetAbsoluteTolerance"), m_tolerance);
    return keepReply(GetGrayValueTarget, reply);
}

} // namespace KT7ImgProcWorkflow
