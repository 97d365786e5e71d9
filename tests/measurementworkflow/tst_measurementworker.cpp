/*
 * Runs MeasurementWorker jobs on the simulated instrument through MeasurementFixture and checks
 * what they signal, store and report. sceneOf and methodOf turn a kind name into a scene or method
 * variant. protocolErrorOf yields the error the protocol handling gives for a code text.
 * StepAtTheEnd records the worker's workstep at the moment a job ends. The tests cover a full
 * reference run, the other job types, a table of failing and succeeding variants, and runs that
 * end with warnings yet are stored.
 */
#include <QtTest>

#include <atomic>
#include <stdexcept>

#include <opencv2/core.hpp>

#include "common/hardwaresettings.h"
#include "common/kt7settings.h"
#include "common/settings_calibration.h"
#include "common/settingsdevice.h"
#include "datahandling/protocol/protocolhandling.h"
#include "tests/measurementworkflow/workerchecks.h"
#include "tests/support/simcamera/camerabench.h"
#include "tests/support/measurement/measurementfixture.h"
#include "tests/support/statewait.h"

using namespace KT7Test;
using Exit = MeasurementSharedData::ProcessStepExit;

namespace {

// Signal names as the recorder lists them; the failure rows build their expected sequences from
// these.
const QString kIncubationStart = QStringLiteral("incubationStart");
const QString kIncubationReady = QStringLiteral("incubationReady");
const QString kStatus = QStringLiteral("status");
const QString kProcessReady = QStringLiteral("processReady");

// An empty or unknown kind gives the fixture's default scene unchanged.
Simulation::CassetteScene sceneOf(const QString& kind)
{
    Simulation::CassetteScene scene = MeasurementFixture::scene();
    if (kind == QLatin1String("drawer open")) {
        scene.drawDisc = false;
    } else if (kind == QLatin1String("turned")) {
        scene.cassetteAngle = 180.0;
    } else if (kind == QLatin1String("other lot")) {
        scene = MeasurementFixture::scene(QStringLiteral("L43"));
    } else if (kind == QLatin1String("no cassette code")) {
        // For this text, the failure row expects the same error that protocolErrorOf gives when it
        // parses it.
        scene.codes.at(0).text = "KT7-0001-LOT42";
    } else if (kind == QLatin1String("no T line")) {
        // Drops the first line of the first lane; the table expects the run to succeed with a
        // NEGATIVE method result.
        scene.lanes.at(0).lines.erase(scene.lanes.at(0).lines.begin());
    }
    return scene;
}

// Kinds not named here, such as "throws", leave the fixture's method 0 as it is.
Method methodOf(const QString& kind)
{
    Method method = MeasurementFixture::method(0);
    if (kind == QLatin1String("no samples")) {
        method.sampleList().clear();
    } else if (kind == QLatin1String("missing ipm")) {
        // The renamed sample has no IPM on the device, which the failure row expects as error 7
        // naming S9.
        method.sampleList()[0].setSampleName(QStringLiteral("S9"));
    } else if (kind == QLatin1String("roi without curve")) {
        // The IPM comes with the method and measures R1 only.
        method.protocolInfoList().clear();
        method.sampleList()[0].setIpmText(QString::fromUtf8(MeasurementFixture::ipm()));
        // The scan now asks for R2, which the IPM does not measure, giving error 15 after the
        // reading.
        method.scanList()[0].setRoiId(QStringLiteral("R2"));
    }
    return method;
}

// Parses the text with a fresh handler and returns a copy of the error it records.
KT7ErrorInfo protocolErrorOf(const QString& text)
{
    ProtocolHandling handler;
    handler.init(QString());
    handler.analyse(text, true);
    return *handler.lastError();
}

double meanOf(const cv::Mat& frame, const cv::Rect& roi)
{
    // Mean of the first channel inside roi; roi must lie inside the frame.
    return cv::mean(frame(roi))[0];
}

// The worker's step as it signals the end of a job, read on its own thread.
// The fixture's recorder was connected first, so the end can reach the test
// before the step is read: a test waits for the step, not only for the end.
class StepAtTheEnd
{
public:
    explicit StepAtTheEnd(MeasurementWorker& worker)
    {
        // Runs on the thread that emits the end signal, so the workstep is read before emit
        // returns.
        const auto read = [this, &worker] { m_step = worker.sharedData()->workstep(); };
        m_connections
            << QObject::connect(&worker, &MeasurementWorker::processReady, &worker, read, Qt::DirectConnection)
            << QObject::connect(&worker, &MeasurementWorker::processCalibrationCheckReady, &worker, read,
                                Qt::DirectConnection);
    }
    // Disconnects so the lambdas, which hold this, cannot run after the object is gone.
    ~StepAtTheEnd()
    {
        for (const QMetaObject::Connection& connection : qAsConst(m_connections))
            QObject::disconnect(connection);
    }
    // Copies are barred because the connections capture this.
    StepAtTheEnd(const StepAtTheEnd&) = delete;
    StepAtTheEnd& operator=(const StepAtTheEnd&) = delete;

    // -1 before the end.
    int step() const { return m_step; }

private:
    // Atomic because the worker thread writes it while the test thread polls it.
    std::atomic<int> m_step {-1};
    QList<QMetaObject::Connection> m_connections;
};

} // namespace

// The measurement run on the worker's own thread, on the simulated instrument.
class TestMeasurementWorker : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fullRun();
    void otherJobsEndInTheirFinalState_data();
    void otherJobsEndInTheirFinalState();
    void failures_data();
    void failures();
    void linearityWarningOfEachSample();
    void warningCountReached();
};

void TestMeasurementWorker::initTestCase()
{
    quietSearches();
}

void TestMeasurementWorker::fullRun()
{
    MeasurementFixture fixture;
    QVERIFY(fixture.isValid());
    const StepAtTheEnd end(fixture.worker());
    QVERIFY(fixture.run(MeasurementFixture::method(2)));
    // Stops after a failed reference check so the later waits do not add to the failure.
    checkReferenceRun(fixture, 2);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(end.step() != -1, kStateWaitMs);
    QCOMPARE(end.step(), int(MeasurementSharedData::WorkstepDone));
    // The facade takes the record over from the shared data.
    QVERIFY(fixture.shared().runInfo());
    RunInfo stored;
    QVERIFY(fixture.storedRun(stored));
    const RawDataSample& sample = stored.rawData()->samples().at(0);
    // The stored sample carries the temperatures and humidity the fixture's services report; board
    // temperature is compared exactly, the ambient values within 1e-3.
    QCOMPARE(sample.temperature(), MeasurementServiceCollection::BoardTemperature);
    compareNear(sample.temperatureAmbient(), MeasurementServiceCollection::AmbientTemperature, 1e-3);
    compareNear(sample.relativeHumidityAmbient(), MeasurementServiceCollection::Humidity, 1e-3);
    // The cassette code's header joined the method's protocol list.
    const QList<ProtocolBase>& protocols = stored.methodData()->protocolInfoList();
    // Looks for a protocol header numbered 11 among the stored method's protocols.
    QVERIFY(std::any_of(protocols.cbegin(), protocols.cend(), [](const ProtocolBase& header) {
        return header.number() == 11;
    }));
}

void TestMeasurementWorker::otherJobsEndInTheirFinalState_data()
{
    // Each row starts one non-measurement job, and each job must end with the workstep
    // WorkstepDone.
    QTest::addColumn<QString>("job");

    QTest::newRow("studio raw data") << "raw data";
    QTest::newRow("calibration check") << "calibration check";
    QTest::newRow("method card") << "method card";
}

void TestMeasurementWorker::otherJobsEndInTheirFinalState()
{
    QFETCH(QString, job);

    MeasurementFixture fixture;
    QVERIFY(fixture.isValid());
    const StepAtTheEnd end(fixture.worker());
    const Method method = MeasurementFixture::method(0);
    // The method is set in the shared data before any of the three jobs starts.
    fixture.shared().setMethod(&method);
    // The job is started by its name as a string, with Q_ARG-wrapped arguments.
    if (job == QLatin1String("raw data"))
        fixture.startJob("startRawDataRetieval", Q_ARG(QVariant, QVariant::fromValue(MeasurementFixture::runData())),
                         Q_ARG(int, 1));
    else if (job == QLatin1String("calibration check"))
        fixture.startJob("processCalibrationCheck", Q_ARG(bool, false));
    else
        fixture.startJob("processMethodBarcodeCardDetection", Q_ARG(QString, MeasurementFixture::UserId));
    QTRY_VERIFY_WITH_TIMEOUT(end.step() != -1, kStateWaitMs);
    QCOMPARE(end.step(), int(MeasurementSharedData::WorkstepDone));
}

void TestMeasurementWorker::failures_data()
{
    QTest::addColumn<QString>("scene");
    QTest::addColumn<QString>("method");
    // compareOption sets the cassette barcode compare options; stored is the expected count of
    // stored runs.
    QTest::addColumn<int>("compareOption");
    QTest::addColumn<QStringList>("signalNames");
    QTest::addColumn<QString>("module");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    // -1: not looked at.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("stored");

    // late holds a second incubationReady; the rows failing with a missing curve or at evaluation
    // use it.
    const QStringList early {kIncubationStart, kIncubationReady, kStatus, kProcessReady};
    const QStringList late {kIncubationStart, kIncubationReady, kIncubationReady, kStatus, kProcessReady};
    const QString imageProcessing = QStringLiteral("XERA10-SF-0030");
    const QString measurement = QStringLiteral("XERA10-SF-0005");
    // Parsed here so the row compares with whatever the protocol handling reports for this code
    // text.
    const KT7ErrorInfo noCode = protocolErrorOf(QStringLiteral("KT7-0001-LOT42"));

    // The drawer and turned rows fail in module XERA10-SF-0030 with mode 2 and store nothing.
    QTest::newRow("drawer open") << "drawer open" << "" << 0 << early << imageProcessing << 3
                                 << "Drawer is not completely inserted!" << 2 << 0;
    QTest::newRow("cassette turned") << "turned" << "" << 0 << early << imageProcessing << 10 << "" << 2 << 0;
    // Under option 0 the other lot fails in module XERA10-SF-0005 with number 10.
    QTest::newRow("other lot, compare product and lot")
        << "other lot" << "" << 0 << early << measurement << 10 << "" << 2 << 0;
    // With compare option 1 the other lot passes and the run is stored.
    QTest::newRow("other lot, compare product") << "other lot" << "" << 1 << successSignals() << "" << 0 << ""
                                                << -1 << 1;
    QTest::newRow("no protocol-11 code") << "no cassette code" << "" << 0 << early << noCode.moduleId()
                                         << noCode.number() << noCode.text() << 2 << 0;
    // Without samples no status is sent, and the error record stays at number 0 with text NoError.
    QTest::newRow("no samples") << "" << "no samples" << 0
                                << QStringList {kIncubationStart, kIncubationReady, kProcessReady} << measurement
                                << 0 << "NoError" << 2 << 0;
    QTest::newRow("IPM file missing") << "" << "missing ipm" << 0 << early << measurement << 7
                                      << "Image processing method S9 with rois R1 is not available (device)" << 2
                                      << 0;
    QTest::newRow("ROI without curve") << "" << "roi without curve" << 0 << late << measurement << 15
                                       << "Raw data for scan R2 - 1 of sample S1 - 1 is not in peak list" << 3 << 1;
    QTest::newRow("T line removed") << "no T line" << "" << 0 << successSignals() << "" << 0 << "" << -1 << 1;
    // The hook throws at WorkstepEvaluation, and the error text carries the exception's message.
    QTest::newRow("exception") << "" << "throws" << 0 << late << measurement << 16
                               << "Exception test seam Exception during measurement run" << 3 << 0;
}

void TestMeasurementWorker::failures()
{
    QFETCH(QString, scene);
    QFETCH(QString, method);
    QFETCH(int, compareOption);
    QFETCH(QStringList, signalNames);
    QFETCH(QString, module);
    QFETCH(int, number);
    QFETCH(QString, text);
    QFETCH(int, mode);
    QFETCH(int, stored);

    // A run that fails before its first capture has no use for the camera.
    const bool captures = method != QLatin1String("no samples") && method != QLatin1String("missing ipm");
    MeasurementFixture fixture(sceneOf(scene), captures ? MeasurementFixture::Simulated : MeasurementFixture::NoCamera);
    QVERIFY(fixture.isValid());
    // Option 0 makes the other-lot row fail, and option 1 lets it pass.
    fixture.bench().settings().settingsDevice()->setCassetteBarcodeCompareOptions(compareOption);
    if (method == QLatin1String("throws")) {
        fixture.worker().setWorkstepHook([](MeasurementSharedData::WorkstepType step) {
            if (step == MeasurementSharedData::WorkstepEvaluation)
                throw std::runtime_error("test seam");
        });
    }
    QVERIFY(fixture.run(methodOf(method)));

    const WorkerRecorder& recorder = fixture.recorder();
    QCOMPARE(recorder.names(), signalNames);
    // A run counts as successful when its signals match successSignals exactly; the last event's
    // flag must agree.
    const bool success = signalNames == successSignals();
    QCOMPARE(recorder.events().last().first.toBool(), success);
    QCOMPARE(fixture.storedRuns(), stored);
    if (method == QLatin1String("no samples")) {
        // For the run without samples, the first event carries 0 and false.
        QCOMPARE(recorder.events().at(0).first.toInt(), 0);
        QCOMPARE(recorder.events().at(0).second.toBool(), false);
    }
    if (scene == QLatin1String("no T line")) {
        RunInfo run;
        QVERIFY(fixture.storedRun(run));
        QCOMPARE(run.resultData()->MethodResult(), QStringLiteral("NEGATIVE"));
    }
    // Successful rows stop here, so their module, number, text and mode are not checked.
    if (success)
        return;
    // On failure the last incubationReady carries false.
    QCOMPARE(recorder.events().at(recorder.names().lastIndexOf(kIncubationReady)).first.toBool(), false);
    // The job has ended: its record may be read.
    const KT7ErrorInfo error = fixture.worker().lastError();
    QCOMPARE(error.moduleId(), module);
    QCOMPARE(error.number(), number);
    if (!text.isEmpty())
        QCOMPARE(error.text(), text);
    QCOMPARE(int(error.mode()), mode);
    const QList<QPair<int, KT7ErrorInfo>> statuses = recorder.statuses();
    // Rows that fail before any status, such as no samples, send none. Otherwise exactly one
    // StatusError is sent, carrying the row's number and module and the fixture's user.
    if (!statuses.isEmpty()) {
        QCOMPARE(statuses.size(), 1);
        QCOMPARE(statuses.at(0).first, int(MeasurementWorker::StatusError));
        QCOMPARE(statuses.at(0).second.number(), number);
        QCOMPARE(statuses.at(0).second.moduleId(), module);
        QCOMPARE(statuses.at(0).second.user(), MeasurementFixture::UserId);
    }
}

void TestMeasurementWorker::linearityWarningOfEachSample()
{
    // The references where the patches are, the 5 % one 4.5 gray values below.
    MeasurementFixture fixture;
    QVERIFY(fixture.isValid());
    const cv::Mat frame = fixture.capturedFrame();
    QVERIFY(!frame.empty());
    // The check runs only where the start-up check is on.
    QVERIFY(fixture.bench().settings().settingsDevice()->writeInitCheckOnStartUp(true));
    SettingsCalibration& calibration = fixture.bench().calibration();
    // With the 5 % reference 4.5 below what the frame shows and the others equal, each of the two
    // samples reports warning 14, yet the run is stored.
    QVERIFY(calibration.setGreenFivePercentGrayValueReference(
        float(meanOf(frame, calibration.fivePercentGrayValueRoi()) - 4.5)));
    QVERIFY(calibration.setGreenFiftyPercentGrayValueReference(float(meanOf(frame, calibration.fiftyPercentGrayValueRoi()))));
    QVERIFY(calibration.setGreenNinetyPercentGrayValueReference(
        float(meanOf(frame, calibration.ninetyPercentGrayValueRoi()))));

    // Samples 0 and 1 give two samples and two scans in the stored raw data.
    QVERIFY(fixture.run(MeasurementFixture::method({0, 1})));
    const WorkerRecorder& recorder = fixture.recorder();
    QVERIFY(lastProcessReady(recorder));
    const QList<QPair<int, KT7ErrorInfo>> statuses = recorder.statuses();
    QCOMPARE(statuses.size(), 2);
    for (const auto& status : statuses) {
        QCOMPARE(status.first, int(MeasurementWorker::StatusWarning));
        QCOMPARE(status.second.number(), 14);
        QCOMPARE(status.second.severity(), Global::SeverityWarning);
    }
    QCOMPARE(fixture.storedRuns(), 1);
    RunInfo stored;
    QVERIFY(fixture.storedRun(stored));
    QCOMPARE(stored.rawData()->samples().size(), 2);
    QCOMPARE(stored.rawData()->scans().size(), 2);
}

void TestMeasurementWorker::warningCountReached()
{
    // The third fixture argument is 1 here. With it the single-sample run reports warning 19
    // between incubation and result, yet succeeds and is stored.
    MeasurementFixture fixture(MeasurementFixture::scene(), MeasurementFixture::Simulated, 1);
    QVERIFY(fixture.isValid());
    QVERIFY(fixture.run(MeasurementFixture::method(0)));
    const WorkerRecorder& recorder = fixture.recorder();
    QCOMPARE(recorder.names(), (QStringList {kIncubationStart, kIncubationReady, kStatus,
                                             QStringLiteral("newJsonResult"), kProcessReady}));
    QVERIFY(lastProcessReady(recorder));
    const QPair<int, KT7ErrorInfo> status = recorder.statuses().at(0);
    QCOMPARE(status.first, int(MeasurementWorker::StatusWarning));
    QCOMPARE(status.second.number(), 19);
    QCOMPARE(status.second.severity(), Global::SeverityWarning);
    QCOMPARE(fixture.storedRuns(), 1);
}

QTEST_GUILESS_MAIN(TestMeasurementWorker)
#include "tst_measurementworker.moc"
