/*
 * Tests MeasurementWorkflow, the facade whose worker runs on a thread of its own, through
 * WorkflowRig, which holds the fixture, the model, the facade and a recorder of its signals. Each
 * test begins from DeviceReady, which init sets. Some tests start real runs and wait on the
 * recorder. Others imitate the worker's reports by calling the facade's slots incubationStart,
 * incubationReady, onProcessMeasurementStatus and testRunning through QMetaObject::invokeMethod,
 * and move the simulated clock by hand to drive the countdown and progress timers. Held clock mode
 * keeps a long incubation waiting, so that a run can be stopped or destroyed mid-wait.
 */
#include <QtTest>

#include <algorithm>
#include <memory>

#include "common/instrumentrunnumber.h"
#include "common/instrumentstatus.h"
#include "common/kt7settings.h"
#include "datahandling/model/runinfo.h"
#include "measurementworkflow/measurementworkflow.h"
#include "tests/measurementworkflow/workerchecks.h"
#include "tests/support/cameraholder.h"
#include "tests/support/measurement/measurementfixture.h"
#include "tests/measurementworkflow/workflowrig.h"

using namespace KT7Test;

namespace {

// Names of the facade's signals as the recorder logs them.
const QString kStatusChanged = QStringLiteral("incubationStatusChanged");
const QString kProcessFinished = QStringLiteral("processFinished");
const QString kNotification = QStringLiteral("showNotification");
// Run on the held clock, which a test never moves that far.
const int kLongIncubation = 60;

// An error record as the worker would send it: a fixed module, number 7 and text, with the given
// severity and the measurement mode. workerStatus checks that lastError takes over the number, the
// module and the mode.
KT7ErrorInfo recordOf(int severity)
{
    KT7ErrorInfo error(QStringLiteral("XERA10-SF-0030"), 7, QStringLiteral("worker says"));
    error.setSeverity(static_cast<Global::ErrorSeverity>(severity));
    error.setMode(Global::measurement);
    return error;
}

} // namespace

// The measurement facade on the main thread with its worker on the worker
// thread, on the simulated instrument.
class TestMeasurementWorkflow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void startRun();
    void incubationCountdown_data();
    void incubationCountdown();
    void countdownOnTheSteadyClock();
    void refusals_data();
    void refusals();
    void workerStatus_data();
    void workerStatus();
    void progressTick();
    void initWithoutServices();
    void secondInit();
    void destroyedDuringIncubation();
};

void TestMeasurementWorkflow::initTestCase()
{
    quietSearches();
}

void TestMeasurementWorkflow::init()
{
    // Every test starts from the ready state; refusals then sets the state its row needs.
    setState(InstrumentStatus::DeviceReady);
}

void TestMeasurementWorkflow::startRun()
{
    // Not held, the simulated clock moves on as the worker waits, so the 3 s incubation ends
    // without real waiting.
    WorkflowRig rig(MeasurementFixture::method(3));
    QVERIFY(rig.initialised);
    QVERIFY(rig.workflow->startRun());
    QCOMPARE(state(), int(InstrumentStatus::DeviceMeasuring));
    // runInfo stays empty until the finished run's results are taken over, which the checks
    // further down confirm.
    QVERIFY(!rig.workflow->runInfo());
    const int runNumber = rig.workflow->runNumber();
    QVERIFY(runNumber > 0);
    QVERIFY(rig.recorder.waitFor(kProcessFinished));
    QCOMPARE(state(), int(InstrumentStatus::DeviceReady));

    // The countdown ticks as the clock moves on; the worker's wait may have
    // moved it before the countdown started.
    const QList<WorkflowRecorder::Event> ticks = rig.recorder.events(kStatusChanged);
    // Tick i shows (i+1)*100/3 percent, rounded down, with 2-i seconds left. Only a leading part
    // of this list may arrive, but the ticks that do arrive must match it in order.
    const QList<QPair<int, int>> expected {{33, 2}, {66, 1}, {100, 0}};
    QVERIFY(!ticks.isEmpty() && ticks.size() <= expected.size());
    for (int i = 0; i < ticks.size(); ++i)
        QCOMPARE(qMakePair(ticks.at(i).first.toInt(), ticks.at(i).second.toInt()), expected.at(i));
    QCOMPARE(rig.recorder.count(QStringLiteral("incubationFinished")), 1);

    const WorkflowRecorder::Event finished = rig.recorder.events(kProcessFinished).at(0);
    QCOMPARE(finished.first.toBool(), true);
    // Each event records the state at the moment it was emitted. processFinished and testFinished
    // both come while the state is still measuring, with testFinished directly after
    // processFinished.
    QCOMPARE(finished.state, int(InstrumentStatus::DeviceMeasuring));
    const QList<WorkflowRecorder::Event> tests = rig.recorder.events(QStringLiteral("testFinished"));
    QCOMPARE(tests.size(), 1);
    QCOMPARE(tests.at(0).state, int(InstrumentStatus::DeviceMeasuring));
    QCOMPARE(rig.recorder.names().indexOf(kProcessFinished) + 1, rig.recorder.names().indexOf("testFinished"));

    const QList<WorkflowRecorder::Event> json = rig.recorder.events(QStringLiteral("newJsonResult"));
    QCOMPARE(json.size(), 1);
    // The single JSON result carries the run's final result, POSITIVE for the fixture's scene.
    QCOMPARE(json.at(0).first.value<QJsonDocument>().object().value("FinalResult").toString(),
             QStringLiteral("POSITIVE"));
    QCOMPARE(rig.recorder.count(kNotification), 0);

    RunInfo stored;
    // The stored run is looked up by the number that startRun took.
    QVERIFY(rig.fixture.storedRun(stored, runNumber));
    QCOMPARE(stored.runData()->runNumber(), runNumber);
    QVERIFY(rig.workflow->runInfo());
    QCOMPARE(rig.workflow->runInfo()->runData()->runNumber(), runNumber);
    QCOMPARE(rig.workflow->runInfo()->resultData()->MethodResult(), QStringLiteral("POSITIVE"));
    // The worker marks the job done right after its last report.
    QTRY_COMPARE_WITH_TIMEOUT(rig.workflow->workstep(), int(MeasurementSharedData::WorkstepDone), 30000);
    QVERIFY(rig.recorder.allOnOwnThread());
}

void TestMeasurementWorkflow::incubationCountdown_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QList<int>>("percents");
    QTest::addColumn<bool>("finishedOk");

    // Tick i shows (i+1)*100/seconds percent, rounded down, with seconds-1-i seconds left: 33/2,
    // 66/1 and 100/0 for 3 s. A 0 s incubation gives no tick, and its end is reported as not ok.
    QTest::newRow("3 s") << 3 << QList<int> {33, 66, 100} << true;
    QTest::newRow("1 s") << 1 << QList<int> {100} << true;
    QTest::newRow("0 s, nothing to count") << 0 << QList<int> {} << false;
}

// The worker's reports, as the queued connections deliver them.
void TestMeasurementWorkflow::incubationCountdown()
{
    QFETCH(int, seconds);
    QFETCH(QList<int>, percents);
    QFETCH(bool, finishedOk);

    // NoCamera: no run is started here, and the facade is driven through its slots alone.
    WorkflowRig rig(MeasurementFixture::method(0), MeasurementFixture::scene(), MeasurementFixture::NoCamera);
    QVERIFY(rig.initialised);
    SimulatedClock& clock = rig.fixture.clock();
    // Imitates the worker's report that the incubation starts, with skipping allowed. On the
    // facade's own thread, the call runs directly.
    QVERIFY(QMetaObject::invokeMethod(rig.workflow.get(), "incubationStart", Q_ARG(int, seconds), Q_ARG(bool, true)));
    QCOMPARE(rig.workflow->hasTestIncubationTime(), seconds > 0);
    QCOMPARE(rig.workflow->incubationSwitchOffAllowed(), true);
    // A tick at the start and one a second; the count goes on below 0
    // without a signal.
    for (int second = 0; second < seconds; ++second) {
        // Before each advance, the count is one tick for the start plus one per elapsed second,
        // capped at the expected count.
        QCOMPARE(rig.recorder.count(kStatusChanged), std::min(second + 1, int(percents.size())));
        clock.advance(1000);
    }
    const QList<WorkflowRecorder::Event> ticks = rig.recorder.events(kStatusChanged);
    QCOMPARE(ticks.size(), percents.size());
    for (int i = 0; i < ticks.size(); ++i) {
        QCOMPARE(ticks.at(i).first.toInt(), percents.at(i));
        QCOMPARE(ticks.at(i).second.toInt(), seconds - 1 - i);
    }
    // After the last second the remaining time has gone below zero.
    QVERIFY(rig.workflow->getIncubationDurationInSeconds() < 0);

    // The worker's end of incubation resets the facade, whatever finishedOk says: duration 0, no
    // test time, skipping not allowed and progress at 100.
    QVERIFY(QMetaObject::invokeMethod(rig.workflow.get(), "incubationReady", Q_ARG(bool, finishedOk)));
    QCOMPARE(rig.recorder.count(QStringLiteral("incubationFinished")), 1);
    QCOMPARE(rig.workflow->getIncubationDurationInSeconds(), 0);
    QVERIFY(!rig.workflow->hasTestIncubationTime());
    QVERIFY(!rig.workflow->incubationSwitchOffAllowed());
    QCOMPARE(rig.workflow->getIncubationProgressInPercent(), 100);
    // Moving the clock 2 s further adds no tick, so the countdown has stopped.
    clock.advance(2000);
    QCOMPARE(rig.recorder.count(kStatusChanged), percents.size());
    QCOMPARE(rig.workflow->getIncubationDurationInSeconds(), 0);
}

// As on the instrument: the countdown's timer runs in real time.
void TestMeasurementWorkflow::countdownOnTheSteadyClock()
{
    WorkflowRig rig(MeasurementFixture::method(0), MeasurementFixture::scene(), MeasurementFixture::NoCamera);
    QVERIFY(rig.initialised);
    // nullptr switches to the steady clock, so this test waits in real time, about 2 s.
    rig.workflow->setClock(nullptr);
    QVERIFY(QMetaObject::invokeMethod(rig.workflow.get(), "incubationStart", Q_ARG(int, 2), Q_ARG(bool, false)));
    QVERIFY(rig.recorder.waitFor(kStatusChanged, 2, 60000));
    const QList<WorkflowRecorder::Event> ticks = rig.recorder.events(kStatusChanged);
    // For a 2 s incubation, the first tick is 50 percent with 1 s left and the second is 100 with
    // 0 left.
    QCOMPARE(qMakePair(ticks.at(0).first.toInt(), ticks.at(0).second.toInt()), qMakePair(50, 1));
    QCOMPARE(qMakePair(ticks.at(1).first.toInt(), ticks.at(1).second.toInt()), qMakePair(100, 0));
    QVERIFY(QMetaObject::invokeMethod(rig.workflow.get(), "incubationReady", Q_ARG(bool, true)));
    QCOMPARE(rig.recorder.count(QStringLiteral("incubationFinished")), 1);
}

void TestMeasurementWorkflow::refusals_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("before"); // the instrument state before the start
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("number"); // the last error's; 1 when accepted
    QTest::addColumn<QString>("text"); // a part of its message
    QTest::addColumn<int>("runNumbersTaken");

    // runNumbersTaken counts the numbers drawn from the counter. The second-start row draws two,
    // one for each start. A start refused for its state, its expiry or a held camera still draws
    // one. A missing method or run number draws none.
    QTest::newRow("second start during a run") << "second startRun" << 3 << false << 6 << "started twice" << 2;
    QTest::newRow("start while measuring") << "startRun" << 3 << false << 6 << "started twice" << 1;
    QTest::newRow("start after an error") << "startRun" << 4 << true << 1 << "NoError" << 1;
    QTest::newRow("expired method") << "expired" << 2 << false << 19 << "2001-02-03" << 1;
    QTest::newRow("a studio message holds the camera") << "camera held" << 2 << false << 22 << "in use by the studio"
                                                       << 1;
    QTest::newRow("remote start while a studio message holds the camera")
        << "remote camera held" << 2 << false << 22 << "in use by the studio" << 1;
    QTest::newRow("remote start without method") << "no method" << 2 << false << 5 << "Method is not set" << 0;
    QTest::newRow("no run number") << "no run number" << 2 << false << 13 << "No new run number" << 0;
    QTest::newRow("remote start without run number")
        << "remote no run number" << 2 << false << 13 << "No new run number" << 0;
}

void TestMeasurementWorkflow::refusals()
{
    QFETCH(QString, action);
    QFETCH(int, before);
    QFETCH(bool, result);
    QFETCH(int, number);
    QFETCH(QString, text);
    QFETCH(int, runNumbersTaken);

    Method method = MeasurementFixture::method(kLongIncubation);
    // The expired row gives the method a past expiry date, and the error text must contain that
    // date.
    if (action == QLatin1String("expired"))
        method.methodInfo().setExpiryDate(QStringLiteral("2001-02-03"));
    // Only a run that starts needs the camera.
    const bool runs = result || action == QLatin1String("second startRun");
    WorkflowRig rig(method, MeasurementFixture::scene(), runs ? MeasurementFixture::Simulated : MeasurementFixture::NoCamera);
    QVERIFY(rig.initialised);
    // Claims the camera as a studio message would, only for the two camera-held rows, which must
    // then be refused with error 22.
    CameraHolder studio(CameraHolder::As::StudioMessage);
    if (action.endsWith(QLatin1String("camera held")))
        QVERIFY(studio.hold());
    // The held clock keeps the long incubation of any run that starts waiting, so that the run can
    // be stopped at the end.
    rig.fixture.clock().setMode(SimulatedClock::Held);
    InstrumentRunnumber* runnumber = rig.fixture.services().runnumber();
    QVERIFY(runnumber);
    // The run-number file is truncated to empty, so no new number can be taken. Its path is first
    // checked to be absolute.
    if (action.contains(QLatin1String("no run number"))) {
        QVERIFY(QFileInfo(InstrumentRunnumber::filePath()).isAbsolute());
        QFile file(InstrumentRunnumber::filePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    // Can be negative when no number can be read; the counter checks below then skip the counter
    // itself.
    const int numberBefore = runnumber->runnumber();
    // For the second-start row, the first start must succeed and set the state itself. Every other
    // row sets the state from the row.
    if (action == QLatin1String("second startRun"))
        QVERIFY(rig.workflow->startRun());
    else
        setState(before);

    bool started = false;
    // The no-method row and the remote rows start through startMeasurement, the rest through
    // startRun, the touch-screen path.
    if (action == QLatin1String("no method"))
        started = rig.workflow->startMeasurement(nullptr, 0);
    else if (action.startsWith(QLatin1String("remote")))
        started = rig.workflow->startMeasurement(&method, 0);
    else
        started = rig.workflow->startRun();
    QCOMPARE(started, result);
    // An accepted start leaves lastError at number 1 with the text NoError.
    QCOMPARE(rig.workflow->lastError()->number(), number);
    QVERIFY2(rig.workflow->lastError()->text().contains(text), qPrintable(rig.workflow->lastError()->text()));
    if (!result) {
        QCOMPARE(rig.workflow->lastError()->moduleId(), QStringLiteral("XERA10-SF-0005"));
        const QList<WorkflowRecorder::Event> notifications = rig.recorder.events(kNotification);
        QCOMPARE(notifications.size(), 1);
        QCOMPARE(notifications.at(0).first.value<KT7ErrorInfo>().number(), number);
        // A refusal leaves the state as it was.
        QCOMPARE(state(), before);
    } else {
        QCOMPARE(state(), int(InstrumentStatus::DeviceMeasuring));
    }
    // The counter has moved on by the numbers taken, and runNumber shows the last one taken, or -1
    // when none was taken.
    if (numberBefore >= 0)
        QCOMPARE(runnumber->runnumber(), numberBefore + runNumbersTaken);
    QCOMPARE(rig.workflow->runNumber(), numberBefore >= 0 && runNumbersTaken > 0 ? numberBefore + runNumbersTaken : -1);
    if (state() == InstrumentStatus::DeviceMeasuring && (result || action == QLatin1String("second startRun"))) {
        // A stop counts once the run has set out: it starts its countdown then.
        QVERIFY(rig.recorder.waitFor(kStatusChanged));
        QVERIFY(rig.stop());
    }
    QVERIFY(rig.recorder.allOnOwnThread());
}

void TestMeasurementWorkflow::workerStatus_data()
{
    QTest::addColumn<bool>("touchScreen");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("severity"); // -1: no record
    QTest::addColumn<int>("stateAfter");
    QTest::addColumn<bool>("notified");
    QTest::addColumn<bool>("lastErrorSet");

    // A remote error notifies, but an error on the touch screen or without a record does not. A
    // warning notifies on both paths. Each row gives the state the status must lead to.
    QTest::newRow("error, touch screen") << true << 2 << 0 << 4 << false << true;
    QTest::newRow("error, remote") << false << 2 << 0 << 4 << true << true;
    QTest::newRow("error without record") << false << 2 << -1 << 4 << false << false;
    QTest::newRow("warning, touch screen") << true << 0 << 1 << 3 << true << true;
    QTest::newRow("warning, remote") << false << 0 << 1 << 3 << true << true;
    // The run's end makes the instrument ready once its results are taken over.
    QTest::newRow("remote end without record") << false << 0 << -1 << 3 << false << false;
    // Status 0 with a severity-0 record neither notifies nor sets lastError. An unknown status is
    // ignored in the same way.
    QTest::newRow("status 0 with an error record") << false << 0 << 0 << 2 << false << false;
    QTest::newRow("unknown status") << false << 1 << 0 << 3 << false << false;
}

void TestMeasurementWorkflow::workerStatus()
{
    QFETCH(bool, touchScreen);
    QFETCH(int, status);
    QFETCH(int, severity);
    QFETCH(int, stateAfter);
    QFETCH(bool, notified);
    QFETCH(bool, lastErrorSet);

    const Method method = MeasurementFixture::method(kLongIncubation);
    WorkflowRig rig(method);
    QVERIFY(rig.initialised);
    rig.fixture.clock().setMode(SimulatedClock::Held);
    // Starts from the touch screen or remotely, then waits for the first countdown tick, so the
    // run is under way when the status is injected.
    QVERIFY(touchScreen ? rig.workflow->startRun() : rig.workflow->startMeasurement(&method, 0));
    QVERIFY(rig.recorder.waitFor(kStatusChanged));
    // An empty QVariant is passed as the status without a record.
    const QVariant record = severity < 0 ? QVariant() : QVariant::fromValue(recordOf(severity));
    QVERIFY(QMetaObject::invokeMethod(rig.workflow.get(), "onProcessMeasurementStatus", Q_ARG(int, status),
                                      Q_ARG(QVariant, record)));
    QCOMPARE(state(), stateAfter);
    QCOMPARE(rig.recorder.count(kNotification), notified ? 1 : 0);
    // lastError takes the record's number 7 only in the rows that expect it, and otherwise keeps
    // number 1.
    QCOMPARE(rig.workflow->lastError()->number(), lastErrorSet ? 7 : 1);
    if (lastErrorSet) {
        QCOMPARE(rig.workflow->lastError()->moduleId(), QStringLiteral("XERA10-SF-0030"));
        QCOMPARE(int(rig.workflow->lastError()->mode()), int(Global::measurement));
    }
    // Cleared, so that the processFinished checked next is the one caused by the stop.
    rig.recorder.clear();
    QVERIFY(rig.stop());
    // A stopped run fails.
    QCOMPARE(rig.recorder.events(kProcessFinished).at(0).first.toBool(), false);
    QCOMPARE(state(), int(InstrumentStatus::DeviceError));
}

void TestMeasurementWorkflow::progressTick()
{
    WorkflowRig rig(MeasurementFixture::method(0), MeasurementFixture::scene(), MeasurementFixture::NoCamera);
    QVERIFY(rig.initialised);
    // startUpdateMeasurementProcess and the ten testRunning reports give eleven ticks. They rise
    // by 20 up to 200 and then drop to 0, and the progress then reads 0.
    rig.workflow->startUpdateMeasurementProcess();
    for (int i = 0; i < 10; ++i)
        QVERIFY(QMetaObject::invokeMethod(rig.workflow.get(), "testRunning"));
    QList<int> percents;
    for (const WorkflowRecorder::Event& event : rig.recorder.events(QStringLiteral("testStatusChanged")))
        percents << event.first.toInt();
    QCOMPARE(percents, (QList<int> {20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 0}));
    QCOMPARE(rig.workflow->getTestProgressInPercent(), 0);
    // The timer drives it too, a tick a second, until the measurement is stopped.
    rig.fixture.clock().advance(999);
    QCOMPARE(rig.recorder.count(QStringLiteral("testStatusChanged")), 11);
    rig.fixture.clock().advance(1);
    QCOMPARE(rig.recorder.count(QStringLiteral("testStatusChanged")), 12);
    QCOMPARE(rig.recorder.events(QStringLiteral("testStatusChanged")).last().first.toInt(), 20);
    // Stopping the measurement stops the timer, so 2 s more add no tick.
    rig.workflow->stopMeasurement();
    rig.fixture.clock().advance(2000);
    QCOMPARE(rig.recorder.count(QStringLiteral("testStatusChanged")), 12);
}

void TestMeasurementWorkflow::initWithoutServices()
{
    DataModel model;
    MeasurementWorkflow workflow;
    // init fails without services and creates no worker, yet lastError keeps number 1, NoError.
    QVERIFY(!workflow.init(nullptr, &model));
    QVERIFY(!workflow.worker());
    QCOMPARE(workflow.lastError()->number(), 1);
    QCOMPARE(workflow.lastError()->text(), QStringLiteral("NoError"));
    // Without a worker nothing starts, and nothing is claimed.
    QVERIFY(!workflow.readMethodFromBarcodeCard(QStringLiteral("operator")));
    QVERIFY(!workflow.startCalibration());
    QCOMPARE(state(), int(InstrumentStatus::DeviceReady));
    // With no countdown running, the progress reads 100.
    QCOMPARE(workflow.getIncubationProgressInPercent(), 100);
}

void TestMeasurementWorkflow::secondInit()
{
    WorkflowRig rig(MeasurementFixture::method(0), MeasurementFixture::scene(), MeasurementFixture::NoCamera);
    QVERIFY(rig.initialised);
    MeasurementWorker* worker = rig.workflow->worker();
    // A refused start without a method sets error 5. A second init then resets it to number 1 and
    // NoError while keeping the same worker.
    QVERIFY(!rig.workflow->startMeasurement(nullptr, 0));
    QCOMPARE(rig.workflow->lastError()->number(), 5);
    QVERIFY(rig.workflow->init(&rig.fixture.services(), &rig.model));
    QCOMPARE(rig.workflow->worker(), worker);
    // A single QThread child: the repeated init added no second worker thread.
    QCOMPARE(rig.workflow->findChildren<QThread*>().size(), 1);
    QCOMPARE(rig.workflow->lastError()->number(), 1);
    QCOMPARE(rig.workflow->lastError()->text(), QStringLiteral("NoError"));
}

void TestMeasurementWorkflow::destroyedDuringIncubation()
{
    // A long incubation on the held clock, so the worker is still waiting when
    // checkDestroyedPromptly receives the facade.
    WorkflowRig rig(MeasurementFixture::method(kLongIncubation));
    QVERIFY(rig.initialised);
    rig.fixture.clock().setMode(SimulatedClock::Held);
    QVERIFY(rig.workflow->startRun());
    // Returns once the worker waits on the clock, which only a sample's incubation does.
    QVERIFY(rig.fixture.clock().waitForWaiter());
    checkDestroyedPromptly(rig.workflow);
}

QTEST_MAIN(TestMeasurementWorkflow)
#include "tst_measurementworkflow.moc"
