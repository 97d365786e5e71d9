#include <QtTest>

#include "tests/measurementworkflow/workerchecks.h"
#include "tests/support/cameraholder.h"
#include "tests/support/logcapture.h"
#include "tests/support/measurement/measurementfixture.h"
#include "tests/support/simcamera/instrumentbench.h"
#include "tests/support/statewait.h"

using namespace KT7Test;

namespace {

const QString kWaitingForCamera = QStringLiteral("the camera is in use, waiting");
const int kIncubationMs = 10000;

enum class HoldAt { Start, Reading };

// Starts a run on the held clock with the camera held by another thread,
// from the start or from the end of the sample's incubation on, and returns
// once the run waits for the camera.
bool startWhileTheCameraIsHeld(MeasurementFixture& fixture, CameraHolder& studio, const LogCapture& log,
                               HoldAt at, const Method& method, const RunData& data = MeasurementFixture::runData())
{
    fixture.clock().setMode(SimulatedClock::Held);
    if (at == HoldAt::Start && !studio.hold())
        return false;
    fixture.start(method, data);
    if (at == HoldAt::Reading) {
        if (!fixture.clock().waitForWaiter() || !studio.hold())
            return false;
        fixture.clock().advance(fixture.clock().waiterLeft());
    }
    return QTest::qWaitFor([&log] { return log.count(QtInfoMsg, kWaitingForCamera) > 0; }, kStateWaitMs);
}

} // namespace

// A run and a studio message that holds the camera for long: the run's waits
// for the camera end with a stop, and a cassette read later after its
// incubation than its window allows gives no result.
class TestMeasurementWorkerCamera : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void stopWhileWaitingForTheCamera_data();
    void stopWhileWaitingForTheCamera();
    void readingWindow_data();
    void readingWindow();
};

void TestMeasurementWorkerCamera::initTestCase()
{
    quietSearches();
}

void TestMeasurementWorkerCamera::stopWhileWaitingForTheCamera_data()
{
    QTest::addColumn<int>("at");

    QTest::newRow("first capture, in the incubation") << int(HoldAt::Start);
    QTest::newRow("reading, after the incubation") << int(HoldAt::Reading);
}

void TestMeasurementWorkerCamera::stopWhileWaitingForTheCamera()
{
    QFETCH(int, at);

    MeasurementFixture fixture;
    QVERIFY(fixture.isValid());
    CameraHolder studio;
    LogCapture log;
    QVERIFY(startWhileTheCameraIsHeld(fixture, studio, log, HoldAt(at), MeasurementFixture::method(kIncubationMs / 1000)));
    fixture.instrument()->clearFrameStates();

    fixture.shared().setStopMeasurement(MeasurementSharedData::StepUserStop);
    // The run ends while the studio still holds the camera.
    QVERIFY(fixture.recorder().waitForProcessReady(kStateWaitMs));
    QVERIFY(!lastProcessReady(fixture.recorder()));
    QVERIFY(fixture.recorder().statuses().isEmpty());
    studio.release();
    QVERIFY(fixture.instrument()->frameStates().empty());
    QCOMPARE(fixture.storedRuns(), 0);
}

void TestMeasurementWorkerCamera::readingWindow_data()
{
    QTest::addColumn<int>("at");
    QTest::addColumn<bool>("switchedOff");
    QTest::addColumn<int>("heldMs");
    QTest::addColumn<int>("lateBy"); // seconds past the window; 0 for a valid run

    QTest::newRow("checks held far past the incubation") << int(HoldAt::Start) << false << 230000 << 160;
    QTest::newRow("reading held just past the window") << int(HoldAt::Reading) << false << 61000 << 1;
    QTest::newRow("reading held within the window") << int(HoldAt::Reading) << false << 59000 << 0;
    // A switched-off incubation took place before the run started.
    QTest::newRow("switched-off incubation, checks held") << int(HoldAt::Start) << true << 61000 << 1;
}

void TestMeasurementWorkerCamera::readingWindow()
{
    QFETCH(int, at);
    QFETCH(bool, switchedOff);
    QFETCH(int, heldMs);
    QFETCH(int, lateBy);

    MeasurementFixture fixture;
    QVERIFY(fixture.isValid());
    Method method = MeasurementFixture::method(switchedOff ? 600 : kIncubationMs / 1000);
    method.sampleList()[0].setIncubationSwitchOffAllowed(switchedOff);
    RunData data = MeasurementFixture::runData();
    data.setIncuTimeSwitchOff(switchedOff);
    CameraHolder studio;
    LogCapture log;
    QVERIFY(startWhileTheCameraIsHeld(fixture, studio, log, HoldAt(at), method, data));
    fixture.clock().advance(heldMs);
    studio.release();
    QVERIFY(fixture.recorder().waitForProcessReady(kStateWaitMs));

    if (lateBy == 0) {
        QVERIFY(lastProcessReady(fixture.recorder()));
        QCOMPARE(fixture.recorder().json().object().value("FinalResult").toString(), QStringLiteral("POSITIVE"));
        QCOMPARE(fixture.storedRuns(), 1);
        return;
    }
    QVERIFY(!lastProcessReady(fixture.recorder()));
    QVERIFY(!fixture.recorder().names().contains(QStringLiteral("newJsonResult")));
    const QList<QPair<int, KT7ErrorInfo>> statuses = fixture.recorder().statuses();
    QCOMPARE(statuses.size(), 1);
    const KT7ErrorInfo error = statuses.at(0).second;
    QCOMPARE(statuses.at(0).first, int(MeasurementWorker::StatusError));
    QCOMPARE(error.moduleId(), QStringLiteral("XERA10-SF-0005"));
    QCOMPARE(error.number(), 21);
    QCOMPARE(int(error.mode()), int(Global::measurement));
    const int delay = ReadingWindow::AllowedDelayMs / 1000 + lateBy;
    QVERIFY2(error.text().contains(QStringLiteral(" %1 s after").arg(delay)), qPrintable(error.text()));
    QCOMPARE(fixture.storedRuns(), 0);
}

QTEST_GUILESS_MAIN(TestMeasurementWorkerCamera)
#include "tst_measurementworkercamera.moc"
