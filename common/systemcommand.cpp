#include "common/systemcommand.h"

#include <QDeadlineTimer>

namespace {
// Time a killed tool gets to be reaped.
constexpr int kReapTimeoutMs = 1000;
}

Kt7Util::SystemCommand::Result Kt7Util::SystemCommand::run(const QString& program, const QStringList& arguments,
                                         int timeoutMs)
{
    Result result;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QDeadlineTimer deadline(timeoutMs);
    process.start(program, arguments);
    if (!process.waitForStarted(int(qMax<qint64>(0, deadline.remainingTime())))) {
        result.errorText = process.errorString();
        process.kill();
        process.waitForFinished(kReapTimeoutMs);
        return result;
    }
    if (!process.waitForFinished(int(qMax<qint64>(0, deadline.remainingTime())))) {
        result.errorText = process.errorString();
        process.kill();
        process.waitForFinished(kReapTimeoutMs);
        return result;
    }
    result.output = process.readAll();
    result.errorText = failureText(process);
    result.ok = result.errorText.isEmpty();
    return result;
}

QString Kt7Util::SystemCommand::failureText(const QProcess& process)
{
    if (process.exitStatus() != QProcess::NormalExit)
        return process.errorString();
    if (process.exitCode() != 0)
        return QStringLiteral("exit code %1").arg(process.exitCode());
    return QString();
}
