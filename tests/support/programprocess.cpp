#include "tests/support/programprocess.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>

#include "tests/support/statewait.h"

namespace KT7Test {

bool startDesktopProgram(QProcess& program, const QString& programPath, const QString& folder,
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
