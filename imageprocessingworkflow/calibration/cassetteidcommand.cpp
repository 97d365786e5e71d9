/*
 * Answers the cassette-id request. fromJson checks the version and reads the subcommand type. run
 * reads the id list from the calibration settings only for GetParameter. The reply carries the
 * list only when that read succeeded.
 */
#include "imageprocessingworkflow/calibration/cassetteidcommand.h"

#include <QJsonArray>
#include <QJsonObject>

#include "camera/settingscontroller.h"
#include "common/settings_calibration.h"
#include "imageprocessingworkflow/commands/commandregistrar.h"

namespace KT7ImgProcWorkflow {

KT7_REGISTER_COMMAND(cassetteidcommand, CassetteID, CassetteIDCommand)

CassetteIDCommand::CassetteIDCommand(QObject* parent)
    : AbstractCommand(parent)
{
}

bool CassetteIDCommand::fromJson(const QJsonObject& request)
{
    qint32 type = 0;
    if (!commandVersionIsCompatible(request, "1.0.0")
        || !readIntJsonProperty(request, QStringLiteral("SubcommandType"), type))
        return false;
    m_subcommandType = type;
    return true;
}

bool CassetteIDCommand::run(PipelineContext&)
{
    // Every other type returns true but leaves m_success false, so the reply has no list and
    // reports Success false.
    if (m_subcommandType != GetParameter)
        return true;
    const SettingsCalibration* calibration = SettingsController::instance()->calibrationSettings();
    if (!calibration) {
        setError(GenericCommandExecutionError, QStringLiteral("CassetteIDCommand: No calibration settings!"));
        return false;
    }
    m_ids = calibration->getCassetteIDs();
    m_success = true;
    return true;
}

TcpReply CassetteIDCommand::getTcpReply()
{
    QJsonObject reply;
    if (m_success)
        reply.insert(QStringLiteral("CassetteIDs"), QJsonArray::fromStringList(m_ids));
    reply.insert(QStringLiteral("Success"), m_success);
    reply.insert(QStringLiteral("ErrorMessage"), errorMessage());
    return keepReply(CassetteID, reply);
}

} // namespace KT7ImgProcWorkflow
