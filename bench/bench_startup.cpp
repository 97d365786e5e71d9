// KT7Main on the desktop platform, as scripts/run starts it, on a private
// Xvfb: the time from the process start to the first screen on show, and the
// resident memory after ten seconds of idling on that screen.
#include <cstdio>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace {

// A private X server; its display, or -1.
int startXvfb(QProcess& server)
{
    server.setProgram("Xvfb");
    server.setArguments({"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    server.start();
    if (!server.waitForStarted(10000))
        return -1;
    QByteArray number;
    QElapsedTimer waited;
    waited.start();
    while (!number.contains('\n') && waited.elapsed() < 30000) {
        server.waitForReadyRead(200);
        number += server.readAllStandardOutput();
    }
    bool ok = false;
    const int display = number.trimmed().toInt(&ok);
    return ok ? display : -1;
}

double residentMegabytes(qint64 pid)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// One start: milliseconds to the first-screen line, resident MB after idling.
bool startOnce(int display, const QString& root, double& firstScreenMs, double& residentMb)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", QString(":%1").arg(display));
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("KT7_PLATFORM", "desktop");
    environment.insert("KT7_SYSROOT", root);
    environment.insert("PATH", root + "/bin:" + environment.value("PATH"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(root);
    program.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    program.start(KT7_MAIN_PROGRAM, QStringList());
    QByteArray output;
    while (!output.contains("First screen shown") && clock.elapsed() < 60000
           && program.state() != QProcess::NotRunning) {
        program.waitForReadyRead(5);
        output += program.readAll();
    }
    firstScreenMs = clock.nsecsElapsed() / 1e6;
    const bool shown = output.contains("First screen shown");
    if (shown) {
        // Idle: the output is drained so the program never blocks on it.
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 10000) {
            program.waitForReadyRead(100);
            program.readAll();
        }
        residentMb = residentMegabytes(program.processId());
    }
    program.terminate();
    program.waitForFinished(10000);
    if (!shown)
        std::fprintf(stderr, "KT7Main showed no first screen:\n%s\n", output.constData());
    return shown;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir root;
    if (QProcess::execute(KT7_SOURCE_DIR "/scripts/prepare-run-data", {root.path()}) != 0) {
        std::fprintf(stderr, "bench_startup: no run data\n");
        return 1;
    }
    QProcess server;
    const int display = startXvfb(server);
    if (display < 0) {
        std::fprintf(stderr, "bench_startup: no Xvfb\n");
        return 1;
    }
    // The first start creates the databases; the later ones are the usual case.
    double firstMs = 0;
    double firstMb = 0;
    double ms = 0;
    double mb = 0;
    const bool ok = startOnce(display, root.path(), firstMs, firstMb) && startOnce(display, root.path(), ms, mb);
    server.terminate();
    server.waitForFinished(5000);
    if (!ok)
        return 1;
    std::printf("KT7Main start to first screen: first start %.0f ms, later start %.0f ms (aim <= 1000 ms)\n",
                firstMs, ms);
    std::printf("KT7Main resident memory after 10 s idle: %.1f MB (aim <= 120 MB)\n", mb);
    return 0;
}
