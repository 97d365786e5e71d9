#ifndef SYSTEMCOMMAND_H
#define SYSTEMCOMMAND_H

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace Kt7Util {

// Runs one system tool by name (PATH lookup) with an argument list, never
// through a shell, and waits for it. Standard output and standard error are
// merged. A run counts as successful only when the tool started, finished in
// time, exited normally and returned 0.
class SystemCommand
{
public:
    struct Result
    {
        bool ok = false;
        QByteArray output;
        // Why the run failed (empty on success).
        QString errorText;
    };

    static Result run(const QString& program, const QStringList& arguments, int timeoutMs);

    // The verdict on a process that has finished; empty when it succeeded.
    static QString failureText(const QProcess& process);
};

} // namespace Kt7Util

#endif // SYSTEMCOMMAND_H
