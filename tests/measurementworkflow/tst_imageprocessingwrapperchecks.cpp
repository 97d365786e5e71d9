/*
 * These tests cover the wrapper's scanCuveList, calibrationCheck and drawerDetection as the
 * measurement runs them. Most rows replace the linearity or initialization check with a scripted
 * command that passes or fails with a chosen code. calibrationCheckOnTheInstrument instead runs
 * the real chain on a CheckBench with faulty optics or no card. Each row checks the return value,
 * the error record and its severity, the callback count and the measurement stop flag before and
 * after the call.
 */
#include <QtTest>

#include "tests/measurementworkflow/wrapperfixture.h"
#include "tests/support/measurement/checkbench.h"
#include "tests/support/measurement/instrumentipm.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/simcamera/instrumentbench.h"
#include "tests/support/workflow/commandregistration.h"

using namespace KT7ImgProcWorkflow;
using namespace KT7Test;
using Exit = MeasurementSharedData::ProcessStepExit;

namespace {

// A check of the tag that ends as the action says, in place of the real one.
bool standIn(CommandRegistration& registration, CommandTypes tag, const QString& action, int code)
{
    // The lambda captures tag, action and code by value, so each build of the command gets the
    // same script; release() hands the new command out of the owning pointer scripted returns.
    return registration.add(tag, [tag, action, code] { return scripted(tag, action, code, QStringLiteral("stand-in")).release(); });
}

} // namespace

// The linearity, start-up and drawer checks as the wrapper runs them.
class TestImageProcessingWrapperChecks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void scanCuveList_data();
    void scanCuveList();
    void scanCuveListStopsAtAFailedIpm();
    void calibrationCheck_data();
    void calibrationCheck();
    void calibrationCheckOnTheInstrument_data();
    void calibrationCheckOnTheInstrument();
    void drawerDetection_data();
    void drawerDetection();
};

void TestImageProcessingWrapperChecks::initTestCase()
{
    // Keeps program logging at Info for every test in this class.
    KT7Test::setProgramLogThreshold(KT7Test::ProgramLogLevel::Info);
}

void TestImageProcessingWrapperChecks::scanCuveList_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("code");
    // The measurement flag before the call.
    QTest::addColumn<int>("stop");
    // The record before the call: "earlier" or "stale warning" (XERA10-SF-0030, 14).
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("moduleId");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("severity");
    QTest::addColumn<int>("callbacks");
    QTest::addColumn<int>("flag");

    // The code-14 row passes with severity 1 and keeps the record; code 1 is turned into
    // XERA10-SF-0005 number 18 instead.
    QTest::newRow("check passes") << "ok" << 1 << 0 << "earlier" << true << "earlier" << 77 << 0 << 0 << 0;
    QTest::newRow("warning 14 passes") << "fail" << 14 << 0 << "earlier" << true << "XERA10-SF-0030" << 14 << 1 << 0
                                       << 0;
    QTest::newRow("failure 13") << "fail" << 13 << 0 << "earlier" << false << "XERA10-SF-0030" << 13 << 0 << 1 << 3;
    QTest::newRow("not ok with code 1") << "fail" << 1 << 0 << "earlier" << false << "XERA10-SF-0005" << 18 << 0 << 1
                                        << 3;
    QTest::newRow("stopped before the check") << "ok" << 2 << 2 << "earlier" << false << "earlier" << 77 << 0 << 0
                                              << 2;
    // An earlier code-14 record with the flag already 2 gives false: the wrapper does not take a
    // record it did not write for its own warning.
    QTest::newRow("a stale warning does not count") << "fail" << 14 << 2 << "stale warning" << false
                                                    << "XERA10-SF-0030" << 14 << 0 << 0 << 2;
}

void TestImageProcessingWrapperChecks::scanCuveList()
{
    QFETCH(QString, action);
    QFETCH(int, code);
    QFETCH(int, stop);
    QFETCH(QString, before);
    QFETCH(bool, result);
    QFETCH(QString, moduleId);
    QFETCH(int, number);
    QFETCH(int, severity);
    QFETCH(int, callbacks);
    QFETCH(int, flag);

    InstrumentBench bench;
    QVERIFY(bench.isValid());
    CommandRegistration registration;
    QVERIFY(standIn(registration, LinearityCheck, action, code));
    Step step;
    // The flag is set before the call, so the rows with stop 2 see it at once.
    step.data.setStopMeasurement(static_cast<Exit>(stop));
    KT7ErrorInfo error = before == QLatin1String("earlier")
        ? earlierError()
        : KT7ErrorInfo(QStringLiteral("XERA10-SF-0030"), 14, QStringLiteral("earlier warning"));

    ImageProcessingWrapper::PeakCurveList curves;
    QByteArray png;
    const QByteArray ipm = InstrumentIpm::document(QStringLiteral("C"), {InstrumentIpm::captureStep()});
    // Only for the code-1 row does the record text change to a fixed linearity message.
    QCOMPARE(step.wrapper.scanCuveList(ipmText(ipm), curves, png, error, step.poll(), step.callback()), result);
    compareError(error, moduleId, number);
    if (number == 18)
        QCOMPARE(error.text(), QStringLiteral("Linearity check failed"));
    QCOMPARE(int(error.severity()), severity);
    QCOMPARE(step.callbacks, callbacks);
    QCOMPARE(int(step.data.getStopMeasurement()), flag);
    // The IPM ran in every case.
    QCOMPARE(decodedSize(png), cv::Size(2592, 1944));
}

void TestImageProcessingWrapperChecks::scanCuveListStopsAtAFailedIpm()
{
    // With the drawer not home, the IPM fails with error 3 and the scripted code 13 never shows,
    // so the call ends at the IPM.
    InstrumentBench bench(drawerNotHome());
    QVERIFY(bench.isValid());
    checkDrawer(bench);
    CommandRegistration registration;
    QVERIFY(standIn(registration, LinearityCheck, QStringLiteral("fail"), 13));
    Step step;
    KT7ErrorInfo error = earlierError();
    ImageProcessingWrapper::PeakCurveList curves;
    QByteArray png;
    const QByteArray ipm = InstrumentIpm::document(QStringLiteral("C"), {InstrumentIpm::captureStep()});
    QVERIFY(!step.wrapper.scanCuveList(ipmText(ipm), curves, png, error, step.poll(), step.callback()));
    compareError(error, QStringLiteral("XERA10-SF-0030"), 3);
    // The IPM's failure is reported through exactly one callback.
    QCOMPARE(step.callbacks, 1);
}

void TestImageProcessingWrapperChecks::calibrationCheck_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("callbacks");

    QTest::newRow("passes") << "ok" << 1 << true << 77 << 0;
    QTest::newRow("fails with its code") << "fail" << 33 << false << 33 << 1;
    // Unlike scanCuveList, here code 1 stays number 1; every failure carries the command's code
    // and message under XERA10-SF-0030.
    QTest::newRow("fails with code 1") << "fail" << 1 << false << 1 << 1;
}

void TestImageProcessingWrapperChecks::calibrationCheck()
{
    QFETCH(QString, action);
    QFETCH(int, code);
    QFETCH(bool, result);
    QFETCH(int, number);
    QFETCH(int, callbacks);

    // A CameraBench is enough, since the scripted check needs no scene.
    CameraBench bench;
    QVERIFY(bench.isValid());
    CommandRegistration registration;
    QVERIFY(standIn(registration, InitializationCheck, action, code));
    Step step;
    KT7ErrorInfo error = earlierError();
    QCOMPARE(step.wrapper.calibrationCheck(error, step.callback()), result);
    QCOMPARE(error.number(), number);
    if (!result)
        compareError(error, QStringLiteral("XERA10-SF-0030"), code, QStringLiteral("stand-in"));
    QCOMPARE(step.callbacks, callbacks);
}

void TestImageProcessingWrapperChecks::calibrationCheckOnTheInstrument_data()
{
    // Group 0 keeps the default optics; any other group gets zero red efficiency through
    // CheckBench::efficiency.
    QTest::addColumn<int>("deadGroup"); // 0: every LED lights
    QTest::addColumn<bool>("card");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("moduleId");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("callbacks");

    QTest::newRow("the chain passes") << 0 << true << true << "earlier" << 77 << 0;
    QTest::newRow("a dead lighting group") << 2 << true << false << "XERA10-SF-0030" << 33 << 1;
    QTest::newRow("no SD card after the captures") << 0 << false << false << "XERA10-SF-0009" << 26 << 1;
}

// The real initialization check, as the worker runs it at start-up.
void TestImageProcessingWrapperChecks::calibrationCheckOnTheInstrument()
{
    QFETCH(int, deadGroup);
    QFETCH(bool, card);
    QFETCH(bool, result);
    QFETCH(QString, moduleId);
    QFETCH(int, number);
    QFETCH(int, callbacks);

    CheckBench bench(deadGroup == 0 ? Simulation::InstrumentOptics()
                                    : CheckBench::efficiency(deadGroup, Global::Red, 0.0));
    QVERIFY(bench.isValid());
    bench.setCardPresent(card);
    Step step;
    KT7ErrorInfo error = earlierError();
    QCOMPARE(step.wrapper.calibrationCheck(error, step.callback()), result);
    compareError(error, moduleId, number);
    QCOMPARE(step.callbacks, callbacks);
    // The flag is StepError exactly when the failure was reported through a callback; otherwise it
    // stays 0.
    QCOMPARE(int(step.data.getStopMeasurement()), callbacks != 0 ? int(Exit::StepError) : 0);
    // A dead lighting group ends the chain before the SD card is checked; only passing optics
    // reach that check.
    QCOMPARE(bench.sdCardChecked(), deadGroup == 0);
}

void TestImageProcessingWrapperChecks::drawerDetection_data()
{
    QTest::addColumn<bool>("drawerHome");
    QTest::addColumn<bool>("grayValueTarget");
    // The measurement flag becomes stop after that many polls (-1 never).
    QTest::addColumn<int>("pollsBeforeStop");
    QTest::addColumn<int>("stop");
    QTest::addColumn<bool>("insertedBefore");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("inserted");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");

    QTest::newRow("closed") << true << false << -1 << 0 << false << true << true << 77 << "before the call";
    QTest::newRow("closed, gray-value target") << true << true << -1 << 0 << false << true << true << 77
                                               << "before the call";
    // drawerInserted starts true here, and the false result leaves it so: a failure does not clear
    // the flag.
    QTest::newRow("open") << false << false << -1 << 0 << true << false << true << 3
                          << "Drawer is not completely inserted!";
    // A stop at the first poll happens before the capture: the call fails with error 1, and
    // drawerInserted keeps its seeded false.
    QTest::newRow("poll 1 before the capture") << true << false << 0 << 1 << false << false << false << 1
                                               << "Could not capture image";
    // A stop after the capture still returns true, but leaves drawerInserted false and the error
    // untouched.
    QTest::newRow("poll 1 after the capture") << true << false << 1 << 1 << false << true << false << 77
                                              << "before the call";
}

void TestImageProcessingWrapperChecks::drawerDetection()
{
    QFETCH(bool, drawerHome);
    QFETCH(bool, grayValueTarget);
    QFETCH(int, pollsBeforeStop);
    QFETCH(int, stop);
    QFETCH(bool, insertedBefore);
    QFETCH(bool, result);
    QFETCH(bool, inserted);
    QFETCH(int, number);
    QFETCH(QString, text);

    InstrumentBench bench(drawerHome ? Simulation::CassetteScene::instrument() : drawerNotHome());
    QVERIFY(bench.isValid());
    checkDrawer(bench);
    Step step;
    const ImageProcessingWrapper::StopPoll poll = stopAfter(step, pollsBeforeStop, static_cast<Exit>(stop));
    bool drawerInserted = insertedBefore;
    KT7ErrorInfo error = earlierError();
    // A 5000 ms deadline is given to every row; grayValueTarget is the last argument.
    QCOMPARE(step.wrapper.drawerDetection(drawerInserted, error, QDeadlineTimer(5000), poll, grayValueTarget), result);
    QCOMPARE(drawerInserted, inserted);
    QCOMPARE(error.number(), number);
    QCOMPARE(error.text(), text);
}

QTEST_GUILESS_MAIN(TestImageProcessingWrapperChecks)
#include "tst_imageprocessingwrapperchecks.moc"
