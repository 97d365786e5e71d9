/*
 * Runs the instrument's power and service tools. Reboot and power-off first flush the file systems
 * with a bounded sync, then start shutdown detached. Stopping SSH starts systemctl alone. Every
 * start goes through startDetached, which logs a failure; all three actions ignore its answer.
 */
#include "servicecollection/systemactions.h"

#include <QDebug>
#include <QProcess>

#include "common/systemcommand.h"

namespace Services {

void SystemActions::reboot()
{
    flushFileSystems();
    startDetached(QStringLiteral("shutdown"), {QStringLiteral("-r"), QStringLiteral("now")});
}

void SystemActions::powerOff()
{
    flushFileSystems();
    startDetached(QStringLiteral("shutdown"), {QStringLiteral("-h"), QStringLiteral("now")});
}

void SystemActions::stopSsh()
{
    // systemctl matches the unit pattern itself.
    startDetached(QStringLiteral("systemctl"), {QStringLiteral("stop"), QStringLiteral("sshd*")});
}

bool SystemActions::startDetached(const QString& program, const QStringList& arguments)
{
    if (QProcess::startDetached(program, arguments))
        return true;
    qCritical() << "Could not start" << program << arguments;
    return false;
}

void SystemActions::flushFileSystems()
{
    const Kt7Util::SystemCommand::Result sync =
        Kt7Util::SystemCommand::run(QStringLiteral("sync"), {}, SyncTimeoutMs);
    // A failed sync is only logged, and the caller's shutdown starts anyway.
    if (!sync.ok)
        qCritical() << "sync failed:" << sync.errorText;
}

} // namespace Services
