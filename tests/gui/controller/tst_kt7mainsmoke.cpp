#include <QtTest>

#include <csignal>

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include "tests/support/faketools.h"
#include "tests/support/programprocess.h"
#include "tests/support/quickscene.h"
#include "tests/support/statewait.h"
#include "tests/support/testsysroot.h"

using KT7Test::FakeTools;
using KT7Test::TestSysroot;

namespace {

bool near(QColor got, QColor want)
{
    return qAbs(got.red() - want.red()) <= 8 && qAbs(got.green() - want.green()) <= 8
        && qAbs(got.blue() - want.blue()) <= 8;
}

} // namespace

// KT7Main as scripts/run starts it: the desktop platform over prepared run
// data, on this test's display; the test grabs the display like a person
// looking at it.
class TestKt7MainSmoke : public QObject
{
    Q_OBJECT

private slots:
    void startsToTheFirstScreenAndEndsOnTerm();
};

void TestKt7MainSmoke::startsToTheFirstScreenAndEndsOnTerm()
{
    TestSysroot sysroot;
    FakeTools tools;
    QVERIFY(tools.isValid());
    QCOMPARE(QProcess::execute(KT7_SOURCE_DIR "/scripts/prepare-run-data", {sysroot.root(), KT7_BUILT_LANGUAGES}),
             0);

    KT7Test::ProgramProcess program;
    QByteArray output;
    // The back end starts without error, so the start-up check passes and login follows.
    QVERIFY2(KT7Test::startDesktopProgram(program, KT7_MAIN_PROGRAM, sysroot.root(), output,
                                          "Screen loaded: Login"),
             output.constData());
    QVERIFY2(output.contains("First screen shown: Initialize"), output.constData());

    // Without a window manager the window sits at the top left of the display.
    QImage display;
    QTRY_VERIFY_WITH_TIMEOUT(
        near((display = QGuiApplication::primaryScreen()->grabWindow(0).toImage()).pixelColor(240, 272),
             QColor("#2EA0F4")),
        KT7Test::kStateWaitMs);
    KT7Test::QuickScene::saveScreenshot(display.copy(0, 0, 640, 360), "kt7main-login");
    // The login screen's background: the common gradient from top to bottom of 480 x 273.
    QVERIFY2(near(display.pixelColor(240, 0), QColor("#1562AD")), qPrintable(display.pixelColor(240, 0).name()));
    QVERIFY2(near(display.pixelColor(240, 272), QColor("#2EA0F4")), qPrintable(display.pixelColor(240, 272).name()));
    QVERIFY(near(display.pixelColor(479, 136), display.pixelColor(0, 136)));
    QVERIFY(!near(display.pixelColor(481, 136), display.pixelColor(479, 136)));
    QVERIFY(!near(display.pixelColor(240, 274), display.pixelColor(240, 272)));

    // No handler is installed for TERM: the process ends by that signal.
    program.terminate();
    QVERIFY(program.waitForFinished(KT7Test::kStateWaitMs));
    QCOMPARE(program.exitStatus(), QProcess::CrashExit);
    QCOMPARE(program.exitCode(), SIGTERM);
    output += program.readAll();

    QVERIFY2(!output.contains("Initialize context failed"), output.constData());
    // The build's languages are where the program looks for them.
    QVERIFY(sysroot.exists("/opt/Device/isw/resources/English_en_GB.qm"));
    QVERIFY2(!output.contains("Do not find language files"), output.constData());
    for (const char* crash : {"SIGABRT received", "Terminate called", "Sanitizer", "runtime error:"})
        QVERIFY2(!output.contains(crash), output.constData());
    QVERIFY(tools.calls("shutdown").isEmpty());
}

QTEST_MAIN(TestKt7MainSmoke)
#include "tst_kt7mainsmoke.moc"
