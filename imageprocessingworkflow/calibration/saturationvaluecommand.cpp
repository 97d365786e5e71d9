/*
 * Reads or writes the camera saturation value in the calibration settings. fromJson takes
 * SubcommandType and, only for a set, SaturationValue. run checks the type, then either reads the
 * setting into m_saturationValue or writes it from there. getTcpReply returns Success, the error
 * message and that value.
 */
#include "imageprocessingworkflow/calibration/saturationvaluecommand.h"

#include <boost/log/trivial.hpp>

#include "camera/settingscontroller.h"
#include "common/settings_calibration.h"
#include "imageprocessingworkflow/commands/commandregistrar.h"

namespace KT7ImgProcWorkflow {

KT7_REGISTER_COMMAND(saturationvaluecommand, SaturationValue, SaturationValueCommand)

SaturationValueCommand::SaturationValueCommand(QObject* parent)
    : AbstractCommand(parent)
{
}

int SaturationValueCommand::protocolCommandVersion()
{
    return 1;
}

bool SaturationValueCommand::fromJson(const QJsonObject& request)
{
    if (!commandVersionIsCompatible(request, "1.0.0"))
        return false;
    if (!readIntJsonProperty(request, QStringLiteral("SubcommandType"), m_subcommandType))
        return false;
    // For a get, or for a type that run will refuse, no value key is needed.
    if (m_subcommandType != SetSubcommand)
        return true;
    return readIntJsonProperty(request, QStringLiteral("SaturationValue"), m_saturationValue);
}

bool SaturationValueCommand::run(PipelineContext& /*pipeline*/)
{
    // Any type other than 18 or 19, including the header default 1000, ends with
    // CommandNotImplemented.
    if (m_subcommandType != SetSubcommand && m_subcommandType != GetSubcommand) {
        setError(CommandNotImplemented,
                 QStringLiteral("Json Subcommand not \"%1\" not implemented").arg(m_subcommandType));
        BOOST_LOG_TRIVIAL(error) << errorMessage().toStdString();
        return false;
    }
    SettingsCalibration* calibration = SettingsController::instance()->calibrationSettings();
    if (!calibration) {
        setError(GenericCommandExecutionError, QStringLiteral("No calibration settings!"));
        BOOST_LOG_TRIVIAL(error) << "SaturationValueCommand: No calibration settings!";
        return false;
    }
    // A get replaces the member with the stored value so that the reply carries it.
    if (m_subcommandType == GetSubcommand) {
        m_saturationValue = calibration->cameraSaturationValue();
    } else if (!calibration->setCameraSaturationValue(m_saturationValue)) {
        setError(SettingsNotWritten, QStringLiteral("Could not write Camera/SaturationValue!"));
        BOOST_LOG_TRIVIAL(error) << "SaturationValueCommand: Could not write Camera/SaturationValue "
                                 << m_saturationValue;
        return false;
    }
    m_success = true;
    BOOST_LOG_TRIVIAL(debug) << "SaturationValueCommand: saturation value " << m_saturationValue;
    return true;
}

TcpReply SaturationValueCommand::getTcpReply()
{
    QJsonObject reply;
    reply.insert(QLatin1String("Success"), m_success);
    reply.insert(QLatin1String("ErrorMessage"), errorMessage());
    reply.insert(QLatin1String("SaturationValue"), m_saturationValue);
    return keepReply(SaturationValue, reply);
}

} // namespace KT7ImgProcWorkflow
