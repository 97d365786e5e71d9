#ifndef SYSTEMCOMMAND_H
#define SYSTEMCOMMAND_H

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <atomic>

namespace Kt7Util {

// Runs one system tool by name (PATH lookup) with an argument list, never
// through a shell, and waits for it. A run counts as successful only when the
// tool started, finished in time, exited normally and returned 0.
class SystemCommand
{
public:
    struct Options
    {
        // Negative: no limit.
        int timeoutMs = -1;
        // Set from another thread, it kills the tool and fails the run.
        const std::atomic<bool>* stop = nullptr;
        // Standard error joins the output; otherwise it goes to errorOutput.
        bool mergeChannels = true;
    };

    struct Result
    {
        bool ok = false;
        // The tool ended in time and was not stopped, whatever its exit:
        // the output is complete.
        bool finished = false;
        // The tool was ended because it ran past the time-out.
        bool timedOut = false;
        QByteArray output;
        QByteArray errorOutput;
        // Why the run failed (empty on success).
        QString errorText;
    };

    // Standard output and standard error merged.
    static Result run(const QString& program, const QStringList& arguments, int timeoutMs);
    static Result run(const QString& program, const QStringList& arguments, const Options& options);

    // The verdict on a process that has finished; empty when it succeeded.
    static QString failureText(const QProcess& process);
};

} // namespace Kt7Util

#endif // SYSTEMCOMMAND_H
