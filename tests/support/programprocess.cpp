#include "tests/support/programprocess.h"

#include <csignal>

#include <QElapsedTimer>
#include <QProcessEnvironment>

#include "tests/support/statewait.h"

namespace KT7Test {

// Runs in the child between fork and exec: async-signal-safe calls only.
void ProgramProcess::setupChildProcess()
{
    // SIGKILL and SIGSTOP, and the signals the C library keeps for itself, refuse harmlessly.
    for (int signal = 1; signal < NSIG; ++signal)
        ::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

bool startDesktopProgram(ProgramProcess& program, const QString& programPath, const QString& folder,
                         QByteArray& output, const QByteArray& awaited, const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KT7_PLATFORM", "desktop");
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(folder);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(programPath, arguments);
    if (!program.waitForStarted(KT7Test::kStateWaitMs))
        return false;
    // A sanitizer build on a loaded machine takes its time.
    QElapsedTimer waited;
    waited.start();
    while (!output.contains(awaited) && waited.elapsed() < 240000
           && program.state() == QProcess::Running) {
        program.waitForReadyRead(500);
        output += program.readAll();
    }
    return output.contains(awaited);
}

} // namespace KT7Test
