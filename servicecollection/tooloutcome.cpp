/*
 * Turns a finished QProcess into text. It is empty for a normal exit with code 0 that did start;
 * otherwise it names the process, its exit status and code, and whatever standard error and output
 * are still unread, and reading them drains those buffers.
 */
#include "servicecollection/tooloutcome.h"

namespace Services {

QString ToolOutcome::describe(QProcess& process)
{
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
        && process.error() != QProcess::FailedToStart)
        return QString();
    // Whatever is left unread of the tool's output tells why.
    return QStringLiteral("%1: exit status %2, exit code %3, error output: %4 output: %5")
        .arg(process.objectName(),
             process.exitStatus() == QProcess::NormalExit ? QStringLiteral("normal") : QStringLiteral("crashed"))
        .arg(process.exitCode())
        .arg(QString::fromLocal8Bit(process.readAllStandardError()).trimmed(),
             QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed());
}

} // namespace Services
