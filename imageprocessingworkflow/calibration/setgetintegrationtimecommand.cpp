/*
 * Sets the sensor's global integration time. fromJson reads the command type and a millisecond
 * value bounded by FixedIntegrationTimeImageCaptureCommand::MaxIntegrationTimeMs. run accepts only
 * type 18, finds the camera through CameraInterfaceController and passes it the time in
 * microseconds. getTcpReply sends an empty object.
 */
#include "imageprocessingworkflow/calibration/setgetintegrationtimecommand.h"

#include <boost/log/trivial.hpp>

#include "camera/camerainterfacecontroller.h"
#include "camera/icamerainterface.h"
#include "imageprocessingworkflow/calibration/fixedintegrationtimeimagecapturecommand.h"
#include "imageprocessingworkflow/commands/commandregistrar.h"

namespace KT7ImgProcWorkflow {

KT7_REGISTER_COMMAND(setgetintegrationtimecommand, SetGetIntegrationTime, SetGetIntegrationTimeCommand)

SetGetIntegrationTimeCommand::SetGetIntegrationTimeCommand(QObject* parent)
    : AbstractCommand(parent)
{
}

int SetGetIntegrationTimeCommand::protocolCommandVersion()
{
    return 1;
}

bool SetGetIntegrationTimeCommand::fromJson(const QJsonObject& request)
{
    if (!commandVersionIsCompatible(request, "1.0.0"))
        return false;
    // Preset so that each early return below reports a parse error.
    setError(JsonParseError, QStringLiteral("JsonCommand could not be parsed"));
    const QString typeKey = QStringLiteral("CommandType");
    if (!request.contains(typeKey)) {
        BOOST_LOG_TRIVIAL(error) << "SetGetIntegrationTimeCommand: Could not find property CommandType property!";
        return false;
    }
    // Taken as it converts: anything but 18 fails at execute.
    m_commandType = request.value(typeKey).toVariant().toInt();
    quint32 milliseconds = 0;
    if (!readUIntJsonProperty(request, QStringLiteral("IntegrationTimeMilliseconds"), milliseconds))
        return false;
    // The sensor takes microseconds in 32 bits.
    if (milliseconds > FixedIntegrationTimeImageCaptureCommand::MaxIntegrationTimeMs) {
        BOOST_LOG_TRIVIAL(error) << "SetGetIntegrationTimeCommand: IntegrationTimeMilliseconds " << milliseconds
                                 << " does not fit the sensor's exposure!";
        return false;
    }
    m_integrationTime = milliseconds;
    return true;
}

bool SetGetIntegrationTimeCommand::run(PipelineContext& /*pipeline*/)
{
    // Any other type only logs and returns false.
    if (m_commandType != SetCommand) {
        BOOST_LOG_TRIVIAL(error) << "SetGetIntegrationTimeCommand: command type " << m_commandType << " is not implemented";
        return false;
    }
    // The camera is looked up at run time; without one the command fails with
    // IntegrationTimeError.
    ICameraInterface* camera = CameraInterfaceController::instance()->getCameraInterface();
    if (!camera) {
        setError(IntegrationTimeError, QStringLiteral("No camera to set the integration time on!"));
        BOOST_LOG_TRIVIAL(error) << "SetGetIntegrationTimeCommand: No camera!";
        return false;
    }
    // Milliseconds are converted to microseconds: 40 ms becomes 40000 µs.
    if (!camera->setGlobalIntegrationTime(m_integrationTime * 1000u)) {
        // The camera's own error code and message become the command's.
        setError(camera->m_errorCode, camera->m_errorMessage);
        return false;
    }
    BOOST_LOG_TRIVIAL(debug) << "SetGetIntegrationTimeCommand: integration time set to " << m_integrationTime << " ms";
    return true;
}

TcpReply SetGetIntegrationTimeCommand::getTcpReply()
{
    // The reply body has no fields of its own.
    return keepReply(CommandTypes::SetGetIntegrationTime, QJsonObject());
}

} // namespace KT7ImgProcWorkflow
