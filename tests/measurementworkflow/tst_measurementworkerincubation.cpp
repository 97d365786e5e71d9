#include <QtTest>

#include <atomic>
#include <memory>

#include <QElapsedTimer>
#include <QRegularExpression>

#include "tests/measurementworkflow/workerchecks.h"
#include "tests/support/logcapture.h"
#include "tests/support/measurement/measurementfixture.h"

using namespace KT7Test;

namespace {

// The time each sample's wait started with, from the worker's log.
QList<int> waitsStarted(const LogCapture& log)
{
    QList<int> waits;
    const QRegularExpression pattern(QStringLiteral("incubation time started\\s+(\\d+)\\s+msec"));
    for (const QString& line : log.messages(QtDebugMsg)) {
        const QRegularExpressionMatch match = pattern.match(line);
        if (match.hasMatch())
            waits << match.captured(1).toInt();
    }
    return waits;
}

int cassetteChecks(const LogCapture& log)
{
    return log.count(QtDebugMsg, QStringLiteral("cassetteOrientationCheck: start capture image"));
}

// Set by the worker thread once a sample's wait is under way.
struct WaitWatch
{
    std::atomic<bool> measuring {false};
    std::atomic<bool> waiting {false};
};

// Starts the run and returns once its sample waits (give or take a moment).
bool startAndWaitForTheWait(MeasurementFixture& fixture, const Method& method)
{
    // Shared with the hook, which may outlive this call on a failed test.
    auto watch = std::make_shared<WaitWatch>();
    fixture.worker().setWorkstepHook([watch](MeasurementSharedData::WorkstepType step) {
        if (step == MeasurementSharedData::WorkstepMeasurement)
            watch->measuring = true;
        else if (step == MeasurementSharedData::WorkstepIncubation && watch->measuring)
            watch->waiting = true;
    });
    fixture.start(method);
    QElapsedTimer clock;
    clock.start();
    while (!watch->waiting) {
        if (clock.elapsed() > 60000)
            return false;
        QTest::qWait(10);
    }
    // The wait computes its deadline right after the step is set.
    QTest::qWait(1000);
    return true;
}

} // namespace

// The incubation: the countdown, the waits of the samples, skips and stops.
class TestMeasurementWorkerIncubation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void twoSamplesWaitOnce();
    void skip_data();
    void skip();
    void stopDuringALongWait();
    void repeatedCassetteCheck_data();
    void repeatedCassetteCheck();
};

void TestMeasurementWorkerIncubation::initTestCase()
{
    quietSearches();
}

void TestMeasurementWorkerIncubation::twoSamplesWaitOnce()
{
    MeasurementFixture fixture;
    QVERIFY(fixture.isValid());
    LogCapture log;
    QVERIFY(fixture.run(MeasurementFixture::method({3, 3})));
    QVERIFY(lastProcessReady(fixture.recorder()));
    QCOMPARE(fixture.recorder().events().at(0).first.toInt(), 3);
    // Both count from the start of the run: the second has nothing left.
    const QList<int> waits = waitsStarted(log);
    QCOMPARE(waits.size(), 2);
    QCOMPARE(waits.at(1), 0);
    QCOMPARE(fixture.storedRuns(), 1);
}

void TestMeasurementWorkerIncubation::skip_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<int>("incubation");

    // The skip ends the wait at once; the long wait would outlast the test.
    QTest::newRow("sample allows a skip") << true << 60;
    // The skip is ignored: the wait runs to its end.
    QTest::newRow("sample does not allow it") << false << 3;
}

void TestMeasurementWorkerIncubation::skip()
{
    QFETCH(bool, allowed);
    QFETCH(int, incubation);

    MeasurementFixture fixture;
    QVERIFY(fixture.isValid());
    // However long the checks take, the wait starts with all but 500 ms left.
    const qint64 leftMs = incubation * 1000 - 500;
    fixture.worker().setRunClock([] { return qint64(500); });
    Method method = MeasurementFixture::method(incubation);
    method.sampleList()[0].setIncubationSwitchOffAllowed(allowed);
    LogCapture log;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(startAndWaitForTheWait(fixture, method));
    fixture.shared().setEndIncubation(MeasurementSharedData::StepEndEarly);
    QVERIFY(fixture.recorder().waitForProcessReady(40000));

    // After the wait the cassette is checked again, its code read in spite
    // of the skip that cancelled the image processing of that moment.
    QVERIFY(lastProcessReady(fixture.recorder()));
    QCOMPARE(fixture.recorder().names(), successSignals());
    QCOMPARE(waitsStarted(log), QList<int> {int(leftMs)});
    QCOMPARE(cassetteChecks(log), 2);
    if (!allowed)
        QVERIFY(clock.elapsed() >= leftMs);
    QCOMPARE(fixture.recorder().json().object().value("IncubationInput").toBool(), true);
    QCOMPARE(fixture.storedRuns(), 1);
}

void TestMeasurementWorkerIncubation::stopDuringALongWait()
{
    MeasurementFixture fixture;
    QVERIFY(fixture.isValid());
    QVERIFY(startAndWaitForTheWait(fixture, MeasurementFixture::method(60)));
    QElapsedTimer clock;
    clock.start();
    fixture.shared().setStopMeasurement(MeasurementSharedData::StepUserStop);
    QVERIFY(fixture.recorder().waitForProcessReady(30000));
    QVERIFY(clock.elapsed() < 30000);

    const WorkerRecorder& recorder = fixture.recorder();
    QVERIFY(!recorder.names().contains(QStringLiteral("status")));
    QVERIFY(!recorder.names().contains(QStringLiteral("newJsonResult")));
    QCOMPARE(recorder.events().last().first.toBool(), false);
    QCOMPARE(recorder.events().at(recorder.names().lastIndexOf(QStringLiteral("incubationReady"))).first.toBool(),
             false);
    QCOMPARE(fixture.storedRuns(), 0);
}

void TestMeasurementWorkerIncubation::repeatedCassetteCheck_data()
{
    QTest::addColumn<int>("remainingMs");
    QTest::addColumn<int>("checks");

    QTest::newRow("101 ms left: checked again") << 101 << 2;
    QTest::newRow("100 ms left: not again") << 100 << 1;
}

void TestMeasurementWorkerIncubation::repeatedCassetteCheck()
{
    QFETCH(int, remainingMs);
    QFETCH(int, checks);

    MeasurementFixture fixture;
    QVERIFY(fixture.isValid());
    // The run's clock stands still that far before the end of a 1 s incubation.
    fixture.worker().setRunClock([remainingMs] { return qint64(1000 - remainingMs); });
    LogCapture log;
    QVERIFY(fixture.run(MeasurementFixture::method(1)));
    QVERIFY(lastProcessReady(fixture.recorder()));
    QCOMPARE(waitsStarted(log), QList<int> {remainingMs});
    QCOMPARE(cassetteChecks(log), checks);
}

QTEST_GUILESS_MAIN(TestMeasurementWorkerIncubation)
#include "tst_measurementworkerincubation.moc"
