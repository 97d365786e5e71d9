/*
 * Runs a tool in a QProcess bound to one deadline that is fixed before the start. When a stop flag
 * is given, the wait is split into slices so the flag is checked every 50 ms. Any failure before
 * the tool finishes (a start error, the time-out or a stop) kills the tool and reaps it briefly,
 * and leaves finished false. A finished run is judged by failureText from its exit status and
 * code.
 */
#include "common/systemcommand.h"

#include <QDeadlineTimer>

#include <algorithm>

namespace {
// Time a killed tool gets to be reaped.
constexpr int kReapTimeoutMs = 1000;
// How often a stoppable run looks at its stop flag.
constexpr qint64 kStopPollMs = 50;

bool stopped(const Kt7Util::SystemCommand::Options& options)
{
    return options.stop && options.stop->load();
}

// The next wait: the time left, in slices when a stop may come.
int nextWait(const QDeadlineTimer& deadline, const Kt7Util::SystemCommand::Options& options)
{
    // Examples: no limit and no stop flag gives -1, which waitForFinished takes as no limit; no
    // limit with a flag gives 50; with a flag, 120 ms left gives 50 and 30 ms left gives 30; an
    // expired deadline gives 0.
    qint64 wait = deadline.isForever() ? -1 : std::max<qint64>(0, deadline.remainingTime());
    if (options.stop)
        wait = wait < 0 ? kStopPollMs : std::min(wait, kStopPollMs);
    return int(wait);
}

void endEarly(QProcess& process)
{
    process.kill();
    process.waitForFinished(kReapTimeoutMs);
}

// The process's own error (its time-out among them) fails the run.
void endOnError(QProcess& process, Kt7Util::SystemCommand::Result& result)
{
    // Read before the kill, so the text and the Timedout test describe the failure that ended the
    // run.
    result.errorText = process.errorString();
    result.timedOut = process.error() == QProcess::Timedout;
    endEarly(process);
}

} // namespace

Kt7Util::SystemCommand::Result Kt7Util::SystemCommand::run(const QString& program, const QStringList& arguments,
                                                           int timeoutMs)
{
    Options options;
    // Unlike in Options, a negative time-out here becomes 0, a deadline that is already over, not
    // an unlimited wait.
    options.timeoutMs = std::max(0, timeoutMs);
    return run(program, arguments, options);
}

Kt7Util::SystemCommand::Result Kt7Util::SystemCommand::run(const QString& program, const QStringList& arguments,
                                                           const Options& options)
{
    Result result;
    if (stopped(options)) {
        result.errorText = QStringLiteral("stopped");
        return result;
    }
    QProcess process;
    process.setProcessChannelMode(options.mergeChannels ? QProcess::MergedChannels : QProcess::SeparateChannels);
    const QDeadlineTimer deadline(options.timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                        : QDeadlineTimer(options.timeoutMs));
    process.start(program, arguments);
    if (!process.waitForStarted(deadline.isForever() ? -1 : int(std::max<qint64>(0, deadline.remainingTime())))) {
        endOnError(process, result);
        return result;
    }
    for (;;) {
        if (stopped(options)) {
            result.errorText = QStringLiteral("stopped");
            endEarly(process);
            return result;
        }
        if (process.waitForFinished(nextWait(deadline, options)))
            break;
        // A Timedout error before the deadline only ends a slice, so the loop checks the stop flag
        // and waits again.
        if (process.error() != QProcess::Timedout || deadline.hasExpired()) {
            endOnError(process, result);
            return result;
        }
    }
    result.finished = true;
    result.output = process.readAllStandardOutput();
    result.errorOutput = process.readAllStandardError();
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
