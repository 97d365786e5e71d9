#include <QtTest>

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

// Starts the run on the held clock and returns once its sample waits on it.
bool startAndWaitForTheWait(MeasurementFixture& fixture, const Method& method)
{
    fixture.clock().setMode(SimulatedClock::Held);
    fixture.start(method);
    // Only a sample's incubation waits on the clock.
    return fixture.clock().waitForWaiter();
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
    QVERIFY(startAndWaitForTheWait(fixture, method));
    const qint64 waitStarted = fixture.clock().now();
    fixture.shared().setEndIncubation(MeasurementSharedData::StepEndEarly);
    if (!allowed) {
        // The wait still looks at the clock after the skip: a look with 2 ms
        // left may have read the flag before the skip, the one after it not.
        fixture.clock().advance(leftMs - 2);
        QVERIFY(fixture.clock().waitForWaiter(2));
        fixture.clock().advance(1);
        QVERIFY(fixture.clock().waitForWaiter(1));
        QVERIFY(!fixture.recorder().names().contains(QStringLiteral("processReady")));
        fixture.clock().advance(1);
    }
    QVERIFY(fixture.recorder().waitForProcessReady());

    // After the wait the cassette is checked again, its code read in spite
    // of the skip that cancelled the image processing of that moment.
    QVERIFY(lastProcessReady(fixture.recorder()));
    QCOMPARE(fixture.recorder().names(), successSignals());
    QCOMPARE(waitsStarted(log), QList<int> {int(leftMs)});
    QCOMPARE(cassetteChecks(log), 2);
    // A skip the sample allows ends the wait with the time it had left.
    QCOMPARE(fixture.clock().now() - waitStarted, allowed ? 0 : leftMs);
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
