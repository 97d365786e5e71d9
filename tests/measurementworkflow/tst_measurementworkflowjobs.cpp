/*
 * Exercises the worker's other jobs through the MeasurementWorkflow facade: the start-up
 * calibration check on a CheckBench with faked SD-card tools, and remote runs started by
 * startMeasurement. It also covers how an operator's stop, a studio connection holding the camera,
 * and an exception thrown from a workstep hook end a job. Each test builds a rig, attaches
 * recorders before starting the job, and waits for calibrationFinished or processFinished. It then
 * compares the outcome flag, the instrument state, worker statuses and notifications. Timing is
 * pinned in three ways: a semaphore parks the worker, a held simulated clock keeps an incubation
 * running, and the frame log proves whether any capture happened.
 */
#include <QtTest>

#include <QSemaphore>
#include <stdexcept>

#include "common/kt7settings.h"
#include "common/settingsdevice.h"
#include "datahandling/model/runinfo.h"
#include "imageprocessingworkflow/framework/commandtypes.h"
#include "imageprocessingworkflow/framework/jsoncommandhandler.h"
#include "imageprocessingworkflow/framework/jsoncommandhandlerfactory.h"
#include "imageprocessingworkflow/framework/jsonerrormessage.h"
#include "tests/measurementworkflow/workerchecks.h"
#include "tests/measurementworkflow/workflowrig.h"
#include "tests/support/measurement/checkbench.h"
#include "tests/support/cameraholder.h"
#include "tests/support/logcapture.h"
#include "tests/support/statewait.h"
#include "tests/support/stubservicecollection.h"
#include "tests/support/workflow/calibrationmessage.h"
#include "tests/support/workflow/envelope.h"
#include "tests/support/workflow/replyrecorder.h"

using namespace KT7Test;

namespace {

// Facade signal names shared by the recorder checks below.
const QString kCalibrationFinished = QStringLiteral("calibrationFinished");
const QString kProcessFinished = QStringLiteral("processFinished");
const QString kNotification = QStringLiteral("showNotification");

// The start-up check through the facade, on the instrument with the SD
// card's tools faked. The check reads no sensor and stores nothing: the
// services are the settings alone.
struct CalibrationRig
{
    // Members are built in declaration order, not initialiser order: bench first, so its settings
    // exist before services points at them, and the workflow before the recorder watching it.
    explicit CalibrationRig(bool card)
        : services(&bench.instrument.settings())
        , workflow(std::make_unique<MeasurementWorkflow>())
        , recorder(workflow.get())
    {
        // State and card presence are set before init, so the check later runs on a ready
        // instrument with the chosen SD-card state.
        setState(InstrumentStatus::DeviceReady);
        bench.setCardPresent(card);
        // Short-circuits: with an invalid bench init is never called and initialised stays false.
        initialised = bench.isValid() && workflow->init(&services, &model);
    }

    CheckBench bench;
    StubServiceCollection services;
    DataModel model;
    std::unique_ptr<MeasurementWorkflow> workflow;
    WorkflowRecorder recorder;
    bool initialised = false;
};

// The job of a row: "screen" a run started on the screen, "remote" a remote
// run, "card" the reading of a method card.
bool startJob(WorkflowRig& rig, const QString& job, const Method& method)
{
    // Any job other than screen and remote reads a card; the remote run uses the given method with
    // mode 1.
    if (job == QLatin1String("screen"))
        return rig.workflow->startRun();
    if (job == QLatin1String("remote"))
        return rig.workflow->startMeasurement(&method, 1);
    return rig.workflow->readMethodFromBarcodeCard(QStringLiteral("reader"));
}

// The operator's stop of that job; a card reading is cancelled.
void stopJob(WorkflowRig& rig, const QString& job)
{
    if (job == QLatin1String("card"))
        rig.workflow->readMethodFromBarcodeCardCanceled();
    else
        rig.workflow->stopMeasurement();
}

// The rows of the jobs an operator's stop ends.
void addStoppedJobs()
{
    // Each row names a job that startJob starts and stopJob ends, so one test body covers all
    // three.
    QTest::addColumn<QString>("job");

    QTest::newRow("screen run, stopped") << "screen";
    QTest::newRow("remote run, stopped") << "remote";
    QTest::newRow("method card, cancelled") << "card";
}

// A handler of a studio connection, with what it answered.
struct StudioConnection
{
    // The handler is declared before answers, so it exists when the recorder is given its pointer.
    explicit StudioConnection(KT7ImgProcWorkflow::JsonCommandHandlerFactory& factory)
        : handler(factory.createJsonCommandHandlerInstance())
        , answers(handler.get())
    {
    }
    std::unique_ptr<KT7Connectivity::IJsonCommandHandler> handler;
    ReplyRecorder answers;
};

} // namespace

// The worker's remote run and start-up check, started through the facade.
class TestMeasurementWorkflowJobs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void calibrationCheck_data();
    void calibrationCheck();
    void calibrationCheckRefusedWhileMeasuring();
    void destroyedDuringCalibrationCheck();
    void calibrationCheckAfterAStop();
    void remoteRun_data();
    void remoteRun();
    void remoteRunWithoutScans();
    void remoteRunStopped();
    void stopRightAfterTheHandOver_data();
    void stopRightAfterTheHandOver();
    void stopWhileAStudioMessageHoldsTheCamera_data();
    void stopWhileAStudioMessageHoldsTheCamera();
    void studioCalibrationDuringARun_data();
    void studioCalibrationDuringARun();
    void exceptions_data();
    void exceptions();
};

void TestMeasurementWorkflowJobs::initTestCase()
{
    quietSearches();
}

void TestMeasurementWorkflowJobs::calibrationCheck_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("card");
    QTest::addColumn<bool>("passed");

    QTest::newRow("disabled") << false << false << true;
    QTest::newRow("enabled, the chain passes") << true << true << true;
    QTest::newRow("enabled, SD card missing") << true << false << false;
}

void TestMeasurementWorkflowJobs::calibrationCheck()
{
    QFETCH(bool, enabled);
    QFETCH(bool, card);
    QFETCH(bool, passed);

    CalibrationRig rig(card);
    QVERIFY(rig.initialised);
    // With the start-up check on, the linearity check compares against the
    // references measured on this instrument.
    QVERIFY(rig.bench.setColors({Global::Green}) && rig.bench.setReferences(Global::Green, 0.0, 0.0, 0.0));
    // enabled switches the start-up check; when it is off the job passes without checking the SD
    // card or dequeuing a video buffer.
    rig.bench.instrument.settings().settingsDevice()->setInitCheckOnStartUp(enabled);
    QVERIFY(rig.workflow->startCalibration());
    QCOMPARE(state(), int(InstrumentStatus::DeviceMeasuring));
    QVERIFY(rig.recorder.waitFor(kCalibrationFinished));

    const WorkflowRecorder::Event finished = rig.recorder.events(kCalibrationFinished).at(0);
    // The first calibrationFinished carries the pass flag and, on failure, a KT7ErrorInfo whose
    // message is printed when the flag is wrong.
    QVERIFY2(finished.first.toBool() == passed, qPrintable(finished.second.value<KT7ErrorInfo>().errorMessage()));
    QCOMPARE(state(), int(passed ? InstrumentStatus::DeviceReady : InstrumentStatus::DeviceError));
    QCOMPARE(rig.bench.sdCardChecked(), enabled);
    if (!enabled)
        QVERIFY(!rig.bench.instrument.video().names().contains(QStringLiteral("VIDIOC_DQBUF")));
    if (passed) {
        // A pass carries no error payload at all.
        QVERIFY(!finished.second.isValid());
    } else {
        const KT7ErrorInfo error = finished.second.value<KT7ErrorInfo>();
        // A missing SD card fails with error 26 from module XERA10-SF-0009 in initialization mode,
        // not from the workflow's own table.
        QCOMPARE(error.moduleId(), QStringLiteral("XERA10-SF-0009"));
        QCOMPARE(error.number(), 26);
        QCOMPARE(int(error.mode()), int(Global::initialization));
    }
    // The worker marks the job done right after its last report.
    QTRY_COMPARE_WITH_TIMEOUT(rig.workflow->workstep(), int(MeasurementSharedData::WorkstepDone), 30000);
    QCOMPARE(rig.recorder.count(kNotification), 0);
    QVERIFY(rig.recorder.allOnOwnThread());
}

void TestMeasurementWorkflowJobs::calibrationCheckRefusedWhileMeasuring()
{
    CalibrationRig rig(true);
    QVERIFY(rig.initialised);
    // Forcing the measuring state makes startCalibration refuse with error 6 and one notification.
    setState(InstrumentStatus::DeviceMeasuring);
    QVERIFY(!rig.workflow->startCalibration());
    QCOMPARE(rig.workflow->lastError()->number(), 6);
    QCOMPARE(rig.recorder.count(kNotification), 1);
    // Whatever had been handed to the worker has run once it takes the next
    // call, and its report is delivered with the events then pending.
    QVERIFY(QMetaObject::invokeMethod(rig.workflow->worker(), [] {}, Qt::BlockingQueuedConnection));
    QCoreApplication::processEvents();
    // The refusal queued nothing: no calibrationFinished and no SD-card check.
    QCOMPARE(rig.recorder.count(kCalibrationFinished), 0);
    QVERIFY(!rig.bench.sdCardChecked());
}

void TestMeasurementWorkflowJobs::destroyedDuringCalibrationCheck()
{
    CalibrationRig rig(true);
    QVERIFY(rig.initialised);
    rig.bench.instrument.settings().settingsDevice()->setInitCheckOnStartUp(true);
    // Clearing the frame log lets the first new frame mark that the check chain is under way, and
    // then the workflow is destroyed mid-chain.
    rig.bench.instrument.clearFrameStates();
    QVERIFY(rig.workflow->startCalibration());
    // Inside the chain: its first capture has been taken.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.bench.instrument.frameStates().empty(), 60000);
    checkDestroyedPromptly(rig.workflow);
}

// A stop cancels the image processing of the job it stops, not the next job.
void TestMeasurementWorkflowJobs::calibrationCheckAfterAStop()
{
    CalibrationRig rig(true);
    QVERIFY(rig.initialised);
    QVERIFY(rig.bench.setColors({Global::Green}) && rig.bench.setReferences(Global::Green, 0.0, 0.0, 0.0));
    rig.bench.instrument.settings().settingsDevice()->setInitCheckOnStartUp(true);
    // A user stop left in the shared data beforehand must not cancel this check, which still
    // passes and checks the SD card.
    rig.workflow->worker()->sharedData()->setStopMeasurement(MeasurementSharedData::StepUserStop);
    QVERIFY(rig.workflow->startCalibration());
    QVERIFY(rig.recorder.waitFor(kCalibrationFinished));
    const WorkflowRecorder::Event finished = rig.recorder.events(kCalibrationFinished).at(0);
    QVERIFY2(finished.first.toBool(), qPrintable(finished.second.value<KT7ErrorInfo>().errorMessage()));
    QVERIFY(rig.bench.sdCardChecked());
}

void TestMeasurementWorkflowJobs::remoteRun_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("evaluated");

    // Mode 0 keeps raw data only; mode 1 also evaluates, giving a POSITIVE method result and
    // parameter results.
    QTest::newRow("mode 0, raw data only") << 0 << false;
    QTest::newRow("mode 1, evaluated") << 1 << true;
}

void TestMeasurementWorkflowJobs::remoteRun()
{
    QFETCH(int, mode);
    QFETCH(bool, evaluated);

    const Method method = MeasurementFixture::method(1);
    WorkflowRig rig;
    QVERIFY(rig.initialised);
    WorkerRecorder worker(rig.workflow->worker());
    QVERIFY(rig.workflow->startMeasurement(&method, mode));
    QCOMPARE(state(), int(InstrumentStatus::DeviceMeasuring));
    QVERIFY(rig.recorder.waitFor(kProcessFinished));
    QVERIFY(worker.waitForProcessReady());

    // The worker's reports arrive in this order; the status at index 2 is a warning with no error
    // attached.
    QCOMPARE(worker.names(), (QStringList {"incubationStart", "incubationReady", "status", "processReady"}));
    const WorkerRecorder::Event status = worker.events().at(2);
    QCOMPARE(status.first.toInt(), int(MeasurementWorker::StatusWarning));
    QVERIFY(!status.second.isValid());
    QCOMPARE(rig.recorder.events(kProcessFinished).at(0).first.toBool(), true);
    QCOMPARE(state(), int(InstrumentStatus::DeviceReady));
    QCOMPARE(rig.recorder.count(QStringLiteral("newJsonResult")), 0);
    QCOMPARE(rig.recorder.count(kNotification), 0);
    // A remote run emits no JSON result, shows no notification and stores no run.
    QCOMPARE(rig.fixture.storedRuns(), 0);

    const RunInfo* run = rig.workflow->runInfo();
    QVERIFY(run);
    // The run belongs to user EXTERNAL, carries the workflow's run number, and holds one scan of
    // Scan::AxisPoints points.
    QCOMPARE(run->runData()->userId(), QStringLiteral("EXTERNAL"));
    QCOMPARE(run->runData()->runNumber(), rig.workflow->runNumber());
    QCOMPARE(run->rawData()->scans().size(), 1);
    QCOMPARE(run->rawData()->scans().at(0).scanData().size(), int(Scan::AxisPoints));
    QCOMPARE(run->resultData()->MethodResult() == QStringLiteral("POSITIVE"), evaluated);
    QCOMPARE(run->resultData()->ParameterResult().isEmpty(), !evaluated);
    QVERIFY(rig.recorder.allOnOwnThread());
}

void TestMeasurementWorkflowJobs::remoteRunWithoutScans()
{
    Method method = MeasurementFixture::method(0);
    // With no scans the run fails with error 20; unlike the card refusals, it is notified and kept
    // in lastError, and runInfo exists with no scans.
    method.scanList().clear();
    WorkflowRig rig;
    QVERIFY(rig.initialised);
    WorkerRecorder worker(rig.workflow->worker());
    QVERIFY(rig.workflow->startMeasurement(&method, 1));
    QVERIFY(rig.recorder.waitFor(kProcessFinished));
    QVERIFY(worker.waitForProcessReady());

    QCOMPARE(worker.statuses().size(), 1);
    const KT7ErrorInfo error = worker.statuses().at(0).second;
    QCOMPARE(worker.statuses().at(0).first, int(MeasurementWorker::StatusError));
    QCOMPARE(error.number(), 20);
    QVERIFY2(error.text().contains(QStringLiteral("scan, sample")), qPrintable(error.text()));
    QCOMPARE(int(error.mode()), int(Global::measurement));
    QCOMPARE(error.user(), QStringLiteral("EXTERNAL"));
    // A remote run's failure is shown.
    const QList<WorkflowRecorder::Event> notifications = rig.recorder.events(kNotification);
    QCOMPARE(notifications.size(), 1);
    QCOMPARE(notifications.at(0).first.value<KT7ErrorInfo>().number(), 20);
    QCOMPARE(rig.workflow->lastError()->number(), 20);
    QCOMPARE(rig.recorder.events(kProcessFinished).at(0).first.toBool(), false);
    QCOMPARE(state(), int(InstrumentStatus::DeviceError));
    QVERIFY(rig.workflow->runInfo());
    QVERIFY(rig.workflow->runInfo()->rawData()->scans().isEmpty());
}

void TestMeasurementWorkflowJobs::remoteRunStopped()
{
    const Method method = MeasurementFixture::method(60);
    WorkflowRig rig;
    QVERIFY(rig.initialised);
    // The held clock keeps the 60 s incubation waiting; the stop comes only after
    // incubationStatusChanged shows the incubation has begun.
    rig.fixture.clock().setMode(SimulatedClock::Held);
    WorkerRecorder worker(rig.workflow->worker());
    QVERIFY(rig.workflow->startMeasurement(&method, 1));
    QVERIFY(rig.recorder.waitFor(QStringLiteral("incubationStatusChanged")));
    QVERIFY(rig.stop());
    QVERIFY(worker.waitForProcessReady());

    // A stopped run reports one StatusError in measurement mode; incubationFinished still fires
    // once, and the run ends false with the instrument in error.
    QCOMPARE(worker.statuses().size(), 1);
    QCOMPARE(worker.statuses().at(0).first, int(MeasurementWorker::StatusError));
    // Nothing went wrong: the record is what it was, unless the stop came just
    // before a drawer check of the incubation, whose capture then never ran.
    const KT7ErrorInfo error = worker.statuses().at(0).second;
    QVERIFY2(error.text() == QStringLiteral("NoError") || error.text() == QStringLiteral("Could not capture image"),
             qPrintable(error.text()));
    QCOMPARE(int(error.mode()), int(Global::measurement));
    QCOMPARE(rig.recorder.count(QStringLiteral("incubationFinished")), 1);
    QCOMPARE(rig.recorder.events(kProcessFinished).at(0).first.toBool(), false);
    QCOMPARE(state(), int(InstrumentStatus::DeviceError));
    QVERIFY(rig.workflow->runInfo());
    QCOMPARE(rig.workflow->runInfo()->runData()->userId(), QStringLiteral("EXTERNAL"));
}

void TestMeasurementWorkflowJobs::stopRightAfterTheHandOver_data()
{
    addStoppedJobs();
}

// A stop that comes after the job was handed over but before the worker
// took it ends that job before its first capture.
void TestMeasurementWorkflowJobs::stopRightAfterTheHandOver()
{
    QFETCH(QString, job);

    const Method method = MeasurementFixture::method(1);
    WorkflowRig rig(method);
    QVERIFY(rig.initialised);
    // The worker thread is parked in a queued lambda: held proves it has entered, released lets it
    // go, and anything queued meanwhile waits behind it.
    QSemaphore held;
    QSemaphore released;
    QVERIFY(QMetaObject::invokeMethod(
        rig.workflow->worker(), [&] { held.release(); released.acquire(); }, Qt::QueuedConnection));
    QVERIFY(held.tryAcquire(1, kStateWaitMs));
    rig.fixture.instrument()->clearFrameStates();

    // Start and stop both happen while the worker is parked, so the stop is in place before the
    // worker takes the job.
    QVERIFY(startJob(rig, job, method));
    stopJob(rig, job);
    released.release();
    QVERIFY(rig.recorder.waitFor(kProcessFinished));

    QCOMPARE(rig.recorder.events(kProcessFinished).at(0).first.toBool(), false);
    // No frame was captured, no JSON result emitted and no run stored, so the job ended before its
    // first capture.
    QVERIFY(rig.fixture.instrument()->frameStates().empty());
    QCOMPARE(rig.recorder.count(QStringLiteral("newJsonResult")), 0);
    QCOMPARE(rig.fixture.storedRuns(), 0);
}

void TestMeasurementWorkflowJobs::stopWhileAStudioMessageHoldsTheCamera_data()
{
    QTest::addColumn<QString>("job");

    // A run is not started while a studio message holds the camera.
    QTest::newRow("method card, cancelled") << "card";
}

// A job waiting for the camera ends at the stop, not when the studio's
// message lets the camera go.
void TestMeasurementWorkflowJobs::stopWhileAStudioMessageHoldsTheCamera()
{
    QFETCH(QString, job);

    const Method method = MeasurementFixture::method(1);
    WorkflowRig rig(method);
    QVERIFY(rig.initialised);
    // The holder takes the camera as a studio message would, before the job starts.
    CameraHolder studio;
    QVERIFY(studio.hold());
    LogCapture log;
    QVERIFY(startJob(rig, job, method));
    // Waits for the job's "camera is in use" log, so the stop below reaches a job already blocked
    // on the camera.
    QVERIFY(QTest::qWaitFor([&log] { return log.count(QtInfoMsg, QStringLiteral("camera is in use")) > 0; },
                            kStateWaitMs));
    stopJob(rig, job);
    // processFinished must arrive within kStateWaitMs while the camera is still held.
    QVERIFY(rig.recorder.waitFor(kProcessFinished, 1, kStateWaitMs));
    QCOMPARE(rig.recorder.events(kProcessFinished).at(0).first.toBool(), false);
    studio.release();
    // The instrument is free for the next job.
    setState(InstrumentStatus::DeviceReady);
    QVERIFY(rig.workflow->startCalibration());
    QVERIFY(rig.recorder.waitFor(kCalibrationFinished));
}

void TestMeasurementWorkflowJobs::studioCalibrationDuringARun_data()
{
    QTest::addColumn<QString>("job");

    QTest::newRow("screen run") << "screen";
    QTest::newRow("remote run") << "remote";
}

// A service calibration sent while a run incubates is answered busy at once
// and captures nothing, its connection kept; the run reads its cassette when
// the incubation ends and is valid. A list of the stored methods needs no
// camera and is answered meanwhile; after the run the calibration is served.
void TestMeasurementWorkflowJobs::studioCalibrationDuringARun()
{
    QFETCH(QString, job);

    const int incubationS = 60;
    const Method method = MeasurementFixture::method(incubationS);
    WorkflowRig rig(method);
    QVERIFY(rig.initialised);
    rig.fixture.clock().setMode(SimulatedClock::Held);
    // One factory, two connections: one sends a calibration, the other a list of methods.
    KT7ImgProcWorkflow::JsonCommandHandlerFactory studio;
    StudioConnection calibration(studio);
    StudioConnection list(studio);
    QVERIFY(startJob(rig, job, method));
    // Waits until the run is blocked on the held clock, that is incubating, then clears the frame
    // log so any capture by the studio would show.
    QVERIFY(rig.fixture.clock().waitForWaiter());
    rig.fixture.instrument()->clearFrameStates();

    // The method list with version 1.0.0 needs no camera.
    calibration.handler->onHandleCommand(calibrationMessage(1));
    list.handler->onHandleCommand(
        envelope({serializedCommand(KT7ImgProcWorkflow::ListImageProcessingMethods, QJsonObject{{"V", "1.0.0"}})}));
    // The calibration gets one busy error reply and no close, so its connection stays open; the
    // list gets its reply and a close.
    QTRY_COMPARE_WITH_TIMEOUT(calibration.answers.events, QStringList({"reply"}), kStateWaitMs);
    QCOMPARE(calibration.answers.replies.at(0).type, int(KT7Connectivity::JsonCommandErrorMessage));
    const QByteArray busy = KT7ImgProcWorkflow::JsonErrorMessage(KT7ImgProcWorkflow::GenericCommandExecutionError,
                                                                 KT7ImgProcWorkflow::JsonCommandHandler::runBusyText())
                                .serialize();
    QCOMPARE(calibration.answers.replies.at(0).payload, busy);
    QTRY_COMPARE_WITH_TIMEOUT(list.answers.events, QStringList({"reply", "close"}), kStateWaitMs);
    QCOMPARE(list.answers.replies.at(0).type, int(KT7Connectivity::JsonCommandMessage));
    // Neither message captured a frame during the incubation.
    QVERIFY(rig.fixture.instrument()->frameStates().empty());

    // Advancing by exactly the waiter's remaining time ends the incubation; the run then reads its
    // cassette and is POSITIVE.
    rig.fixture.clock().advance(rig.fixture.clock().waiterLeft());
    QVERIFY(rig.recorder.waitFor(kProcessFinished));
    QCOMPARE(rig.recorder.events(kProcessFinished).at(0).first.toBool(), true);
    QCOMPARE(rig.recorder.count(kNotification), 0);
    QCOMPARE(rig.workflow->runInfo()->resultData()->MethodResult(), QStringLiteral("POSITIVE"));

    calibration.answers.clear();
    // The same calibration after the run is served: the reply is no longer busy, the connection
    // closes, and frames are captured.
    calibration.handler->onHandleCommand(calibrationMessage(1));
    QTRY_COMPARE_WITH_TIMEOUT(calibration.answers.events, QStringList({"reply", "close"}), kStateWaitMs);
    QVERIFY(calibration.answers.replies.at(0).payload != busy);
    QVERIFY(!rig.fixture.instrument()->frameStates().empty());
}

void TestMeasurementWorkflowJobs::exceptions_data()
{
    QTest::addColumn<QString>("job");
    QTest::addColumn<int>("step"); // where the seam throws
    QTest::addColumn<QString>("context");

    // Each row throws when its job enters the given workstep and expects that context in the error
    // text.
    QTest::newRow("remote run") << "remote" << int(MeasurementSharedData::WorkstepIncubation)
                                << "Exception during measurement from PelStudio";
    QTest::newRow("method card") << "card" << int(MeasurementSharedData::WorkstepMethodBarcodeCard)
                                 << "Exception during barcode detection";
}

// A job that throws ends as a failure with message 16, and the thread lives on.
void TestMeasurementWorkflowJobs::exceptions()
{
    QFETCH(QString, job);
    QFETCH(int, step);
    QFETCH(QString, context);

    const Method method = MeasurementFixture::method(0);
    WorkflowRig rig;
    QVERIFY(rig.initialised);
    // The hook runs as the worker enters each workstep; throwing there puts a failure inside the
    // job.
    rig.workflow->worker()->setWorkstepHook([step](MeasurementSharedData::WorkstepType entered) {
        if (entered == step)
            throw std::runtime_error("test seam");
    });
    WorkerRecorder worker(rig.workflow->worker());
    QVERIFY(job == QLatin1String("remote") ? rig.workflow->startMeasurement(&method, 1)
                                           : rig.workflow->readMethodFromBarcodeCard(QStringLiteral("reader")));
    QVERIFY(rig.recorder.waitFor(kProcessFinished));
    QVERIFY(worker.waitForProcessReady());
    QCOMPARE(rig.recorder.events(kProcessFinished).at(0).first.toBool(), false);
    QCOMPARE(worker.statuses().size(), 1);
    const KT7ErrorInfo error = worker.statuses().at(0).second;
    // The exception becomes one status numbered 16 holding both the exception's message and the
    // job's context, with the instrument in error and one notification.
    QCOMPARE(error.number(), 16);
    QVERIFY2(error.text().contains(QStringLiteral("test seam")) && error.text().contains(context),
             qPrintable(error.text()));
    QCOMPARE(state(), int(InstrumentStatus::DeviceError));
    QCOMPARE(rig.recorder.count(kNotification), 1);

    // The next job runs.
    rig.workflow->worker()->setWorkstepHook(nullptr);
    setState(InstrumentStatus::DeviceReady);
    // A calibration that starts and finishes after the failure shows the worker thread lived on.
    QVERIFY(rig.workflow->startCalibration());
    QVERIFY(rig.recorder.waitFor(kCalibrationFinished));
}

QTEST_MAIN(TestMeasurementWorkflowJobs)
#include "tst_measurementworkflowjobs.moc"
