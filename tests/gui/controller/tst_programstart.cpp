#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>

#include <sys/stat.h>

#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

#include "common/printerhandling.h"
#include "common/servicecollectionbase.h"
#include "common/systempath.h"
#include "gui/controller/programmain.h"
#include "gui/controller/screencontroller.h"
#include "tests/support/faketools.h"
#include "tests/support/logcapture.h"
#include "tests/support/programprocess.h"
#include "tests/support/programrun/programrun.h"
#include "tests/support/testsysroot.h"

using Kt7Startup::ProgramOptions;
using Kt7Startup::ProgramParts;
using KT7Test::FakeTools;
using KT7Test::LogCapture;
using KT7Test::ProgramRun;
using KT7Test::TestSysroot;

namespace {

// Runs the action once the window shows the named screen (any screen when
// the name is empty). The screen is polled: a start-up check that passes at
// once leaves "Initialize" before the first poll, so name only screens that stay.
void whenShown(ProgramParts& parts, const QString& name, const std::function<void()>& action)
{
    auto* poll = new QTimer(&parts.application);
    ProgramParts* shown = &parts;
    QObject::connect(poll, &QTimer::timeout, [poll, shown, name, action] {
        const QString screen = ProgramRun::screenName(*shown);
        if (name.isEmpty() ? screen.isEmpty() : screen != name)
            return;
        poll->deleteLater();
        poll->stop();
        action();
    });
    poll->start(50);
}

// Ends a program that never gets where the test expects (generous: a
// sanitizer build on two busy cores starts slowly).
void limitRun(ProgramParts& parts)
{
    QGuiApplication* application = &parts.application;
    QTimer::singleShot(600000, application, [application] { application->exit(99); });
}

// Clean mode: the flag off, then a plain quit.
void cleanModeQuit(ProgramParts& parts)
{
    parts.context.setDoShutdownSystem(false);
    parts.application.quit();
}

// An application object for the tests that start programs: the program's
// runs make their own.
struct TestApplication
{
    int argc = 1;
    char name[32] = "tst_programstart";
    char* argv[2] = {name, nullptr};
    QCoreApplication application{argc, argv};
};

} // namespace

class TestProgramStart : public QObject
{
    Q_OBJECT

private slots:
    void settingsArgument_data();
    void settingsArgument();
    void failedBackEndStillShowsTheInterface();
    void brokenMainWindow();
    void powerButtonThenYes();
    void closingTheWindowPowersOff();
    void desktopLabelPaintedIntoImage();
    void desktopRunReadsTheKernelsRoutes();
    void abortEndsWithStatusOne();
    void uncaughtExceptionEndsWith255();
};

void TestProgramStart::settingsArgument_data()
{
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<QString>("settingsPath");
    QTest::newRow("none") << QList<QByteArray>() << QString();
    QTest::newRow("one") << QList<QByteArray>{"/nowhere/filepath.ini"} << "/nowhere/filepath.ini";
    QTest::newRow("two") << QList<QByteArray>{"/nowhere/first.ini", "-reverse"} << "/nowhere/first.ini";
}

void TestProgramStart::settingsArgument()
{
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(QString, settingsPath);
    ProgramRun program("desktop");
    QVERIFY(program.isValid());
    ProgramOptions options;
    bool looped = false;
    options.beforeEventLoop = [&looped](ProgramParts& parts) {
        looped = true;
        limitRun(parts);
        // A start-up screen over settings that cannot be read gives way to
        // its notification at once: any screen will do.
        whenShown(parts, QString(), [&parts] { cleanModeQuit(parts); });
    };
    QCOMPARE(program.run(arguments, options), 0);
    QVERIFY(looped);
    QCOMPARE(program.record.settingsPaths, QStringList{settingsPath});
    // Clean mode: no power-off.
    QVERIFY(program.noPowerOff());
}

void TestProgramStart::failedBackEndStillShowsTheInterface()
{
    // No platform: the board's devices, which this machine lacks. Never the simulated ones.
    ProgramRun program{QByteArray()};
    QVERIFY(program.isValid());
    ProgramOptions options;
    int shown = 0;
    bool stillStarting = false;
    options.beforeEventLoop = [&shown, &stillStarting](ProgramParts& parts) {
        limitRun(parts);
        // The start-up screen reports the failed start and goes nowhere.
        whenShown(parts, "Notification", [&parts, &shown, &stillStarting] {
            shown = parts.controller.getNotificationViewModel()->getId();
            stillStarting = parts.controller.getStateMachine()->isActive("init");
            cleanModeQuit(parts);
        });
    };
    QCOMPARE(program.run({}, options), 0);
    QCOMPARE(shown, 1001);
    QVERIFY(stillStarting);
    QCOMPARE(program.programLog.errors().filter("Initialize context failed").size(), 1);
    QVERIFY(program.programLog.errors().filter("Initialize context failed").first().startsWith(
        "Initialize context failedXERA10-SF-"));
}

void TestProgramStart::brokenMainWindow()
{
    ProgramRun program("desktop");
    QVERIFY(program.isValid());
    LogCapture log;
    ProgramOptions options;
    options.mainQml = QUrl("qrc:/brokenshell/main.qml");
    bool looped = false;
    options.beforeEventLoop = [&looped](ProgramParts&) { looped = true; };
    QCOMPARE(program.run({}, options), -1);
    QVERIFY(!looped);
    QVERIFY(program.programLog.errors().contains("Initialize UI failed"));
    QVERIFY(log.messages(QtCriticalMsg).filter(QRegularExpression("^exit -?\\d+$")).isEmpty());
    QVERIFY(program.noPowerOff());
}

void TestProgramStart::powerButtonThenYes()
{
    ProgramRun program("desktop");
    QVERIFY(program.isValid());
    LogCapture log;
    program.record.awaitPowerOff = true;
    ProgramOptions options;
    options.beforeEventLoop = [](ProgramParts& parts) {
        limitRun(parts);
        whenShown(parts, "Login", [&parts] {
            emit parts.context.services()->requestToQuit();
            whenShown(parts, "Notification", [&parts] {
                // "Yes": 102 wide, 135 from the right edge, 20 from the top.
                QTest::mouseClick(ProgramRun::window(parts), Qt::LeftButton, Qt::NoModifier,
                                  QPoint(480 - 135 - 51, 20 + 16));
            });
        });
    };
    QCOMPARE(program.run({}, options), 0);
    QVERIFY(program.record.shutdownBeforeDeletion);
    QCOMPARE(program.tools.calls("shutdown"), (QList<QStringList>{{"-h", "now"}}));
    QCOMPARE(log.messages(QtCriticalMsg).last(), QString("exit 0"));
}

void TestProgramStart::closingTheWindowPowersOff()
{
    ProgramRun program("desktop");
    QVERIFY(program.isValid());
    program.record.awaitPowerOff = true;
    ProgramOptions options;
    options.beforeEventLoop = [](ProgramParts& parts) {
        limitRun(parts);
        whenShown(parts, QString(), [&parts] { ProgramRun::window(parts)->close(); });
    };
    QCOMPARE(program.run({}, options), 0);
    QVERIFY(program.record.shutdownBeforeDeletion);
}

void TestProgramStart::desktopLabelPaintedIntoImage()
{
    // The printer's tools as the desktop run has them, behind the test's fakes.
    QTemporaryDir runData;
    QCOMPARE(QProcess::execute(KT7_SOURCE_DIR "/scripts/prepare-run-data", {runData.path()}), 0);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", runData.path().toLocal8Bit() + "/bin:" + path);
    ProgramRun program("desktop");
    QVERIFY(program.isValid());
    ProgramOptions options;
    int printed = -1;
    options.beforeEventLoop = [&printed](ProgramParts& parts) {
        limitRun(parts);
        whenShown(parts, QString(), [&parts, &printed] {
            QObject::connect(parts.context.printer(), &PrinterHandling::finished, [&parts, &printed](int state) {
                printed = state;
                cleanModeQuit(parts);
            });
            QImage label(300, 120, QImage::Format_RGB32);
            label.fill(Qt::white);
            parts.context.printer()->asyncStartPrintImage(label);
        });
    };
    const int result = program.run({}, options);
    qputenv("PATH", path);
    QCOMPARE(result, 0);
    QCOMPARE(printed, int(PrinterHandling::PrintDone));
    const QDir labels(program.sysroot.path("/media/sdcard/kt/labels"));
    QCOMPARE(labels.entryList({"dymo-*.png"}, QDir::Files).size(), 1);
}

// The desktop run's interfaces are the kernel's, so the routes that tell
// on-link neighbours apart must be the kernel's too, not a file of the run data.
void TestProgramStart::desktopRunReadsTheKernelsRoutes()
{
    const QByteArray kernelRoutes("/proc/net/ipv6_route");
    struct stat kernel = {};
    if (::stat(kernelRoutes.constData(), &kernel) != 0)
        QSKIP("This kernel has no IPv6 route table.");
    TestSysroot runData;
    QCOMPARE(QProcess::execute(KT7_SOURCE_DIR "/scripts/prepare-run-data", {runData.root()}), 0);
    // Prepared again, as every desktop start does, it stays.
    QCOMPARE(QProcess::execute(KT7_SOURCE_DIR "/scripts/prepare-run-data", {runData.root()}), 0);
    const QString read = Kt7Util::SystemPath::resolve(QString::fromLatin1(kernelRoutes));
    QVERIFY2(read.startsWith(runData.root()), qPrintable(read));
    struct stat seen = {};
    QVERIFY2(::stat(QFile::encodeName(read).constData(), &seen) == 0, std::strerror(errno));
    QCOMPARE(seen.st_dev, kernel.st_dev);
    QCOMPARE(seen.st_ino, kernel.st_ino);
}

void TestProgramStart::abortEndsWithStatusOne()
{
    TestApplication application;
    TestSysroot sysroot;
    FakeTools tools;
    QVERIFY(tools.isValid());
    KT7Test::ProgramProcess program;
    QByteArray output;
    QVERIFY2(KT7Test::startDesktopProgram(program, KT7_MAIN_PROGRAM, sysroot.root(), output), output.constData());
    ::kill(program.processId(), SIGABRT);
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    QVERIFY(program.readAll().contains("SIGABRT received."));
    QVERIFY(tools.calls("shutdown").isEmpty());
}

void TestProgramStart::uncaughtExceptionEndsWith255()
{
    TestApplication application;
    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(KT7_THROWING_LOOP, QStringList());
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 255);
    QVERIFY(program.readAll().contains("Terminate called. Unhandled exception. Program is terminated now"));
}

// The program makes its own application object for each run.
int main(int argc, char** argv)
{
    TestProgramStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_programstart.moc"
