#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/support/statewait.h"

// The wrapper that starts a private X server for each screen test. A stand-in
// "Xvfb" first on PATH plays a server that is slow or fails to come up.
class TestRunOnDisplay : public QObject
{
    Q_OBJECT
private slots:
    void startsTheProgramOnTheServersDisplay_data();
    void startsTheProgramOnTheServersDisplay();
};

namespace {

// Counts its starts, writes a log line, and answers as the mode says: "ends"
// or "silent" on the first start only, "never" on every start.
const char kStandIn[] = R"(#!/bin/sh
n=$(cat "$STAND_IN_STATE/starts" 2>/dev/null || echo 0)
n=$((n + 1))
echo "$n" >"$STAND_IN_STATE/starts"
echo "stand-in server log, start $n" >&2
case "$STAND_IN_MODE:$n" in
  ends:1) exit 1 ;;
  silent:1|never:*) exec sleep 600 ;;
esac
echo 42 >&3
exec sleep 600
)";

// Whether each start the wrapper gave up on by the clock had logged itself
// by then and was one that the mode keeps silent. On a busy machine a start
// may not run before the short wait is over; the wrapper then rightly gives
// up on it, but the run says nothing about the row.
bool timedOutOnlyOnSilentStarts(const QString& errors, const QString& mode)
{
    const QStringList lines = errors.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines.at(i).contains(QLatin1String("gave no display number")))
            continue;
        const QString logged = lines.value(i + 1);
        const bool silent = mode == QLatin1String("never")
                            || (mode == QLatin1String("silent") && logged.endsWith(QLatin1String(" start 1")));
        if (!silent || !logged.startsWith(QLatin1String("stand-in server log, start ")))
            return false;
    }
    return true;
}

} // namespace

void TestRunOnDisplay::startsTheProgramOnTheServersDisplay_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("waitSeconds");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("starts");
    QTest::addColumn<QString>("logged");

    QTest::newRow("answers") << "answers" << 60 << 0 << 1 << "";
    // A second start after the first one failed, with the first one's log shown.
    QTest::newRow("ends at first") << "ends" << 60 << 0 << 2 << "stand-in server log, start 1";
    QTest::newRow("silent at first") << "silent" << 2 << 0 << 2 << "stand-in server log, start 1";
    QTest::newRow("never answers") << "never" << 1 << 1 << 2 << "stand-in server log, start 2";
}

void TestRunOnDisplay::startsTheProgramOnTheServersDisplay()
{
    QFETCH(QString, mode);
    QFETCH(int, waitSeconds);
    QFETCH(int, exitCode);
    QFETCH(int, starts);
    QFETCH(QString, logged);

    // Runs that a busy machine kept from the row are made again, within the bound.
    QDeadlineTimer bound(KT7Test::kStateWaitMs);
    for (;;) {
        QTemporaryDir bin;
        QTemporaryDir state;
        QVERIFY(bin.isValid() && state.isValid());
        QFile standIn(bin.filePath("Xvfb"));
        QVERIFY(standIn.open(QIODevice::WriteOnly));
        standIn.write(kStandIn);
        standIn.close();
        QVERIFY(standIn.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PATH", bin.path() + ':' + environment.value("PATH"));
        environment.insert("STAND_IN_STATE", state.path());
        environment.insert("STAND_IN_MODE", mode);
        environment.insert("KT7_DISPLAY_WAIT_SECONDS", QString::number(waitSeconds));
        QProcess wrapper;
        wrapper.setProcessEnvironment(environment);
        wrapper.start(KT7_RUN_ON_DISPLAY, {"sh", "-c", "echo \"display=$DISPLAY\""});
        QVERIFY(wrapper.waitForFinished(KT7Test::kStateWaitMs));

        const QString output = QString::fromLocal8Bit(wrapper.readAllStandardOutput());
        const QString errors = QString::fromLocal8Bit(wrapper.readAllStandardError());
        if (!timedOutOnlyOnSilentStarts(errors, mode) && !bound.hasExpired())
            continue;
        QCOMPARE(wrapper.exitStatus(), QProcess::NormalExit);
        QVERIFY2(wrapper.exitCode() == exitCode, qPrintable(errors));
        QCOMPARE(output.contains("display=:42"), exitCode == 0);
        QFile counted(state.filePath("starts"));
        QVERIFY(counted.open(QIODevice::ReadOnly));
        QCOMPARE(counted.readAll().trimmed().toInt(), starts);
        QVERIFY2(errors.contains(logged), qPrintable(errors));
        return;
    }
}

QTEST_GUILESS_MAIN(TestRunOnDisplay)
#include "tst_runondisplay.moc"
