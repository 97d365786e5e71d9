/*
 * Exercises the external temperature sensor against a fake hidraw backend, with dongle nodes
 * placed under a fresh test sysroot's /dev. The sensor scans the nodes for the dongle and does its
 * readings on a worker thread. It reports each reading through its temperature signal (value,
 * unit, ok) and the dongle's presence through dongleConnected, while the fake records every open
 * and write. The tests cover single readings, failure with no dongle, hot-plugging, series and
 * their pauses, stopping a series, and shutdown while the worker waits in a pause.
 */
#include <memory>

#include <QtTest>

#include "hardware/externaltemperatuesensor.h"
#include "hardware/externaltemperatuesensorworker.h"
#include "hardware/hardwareerror.h"
#include "hardware/stoppablewait.h"
#include "tests/support/dongleplug.h"
#include "tests/support/fakehidraw.h"
#include "tests/support/fakei2cbus.h"
#include "tests/support/logcapture.h"
#include "tests/support/statewait.h"
#include "tests/support/testsysroot.h"

using Hardware::ExternalTemperatureSensor;
using Hardware::HardwareError;
using KT7Test::FakeHidraw;

namespace {

// A reading takes about 0.9 s (two exchanges and the settle time).
const int readingTimeoutMs = KT7Test::kStateWaitMs;

} // namespace

class TestExternalTemperatureSensor : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void initTwice();
    void noDongle();
    void readingFromTheDongleAmongOtherNodes();
    void resetHidesTheOldReading();
    void hotPlug();
    void series_data();
    void series();
    void endlessSeriesStops();
    void stopEndsASeriesStillQueued();
    void shutdownDuringASeries_data();
    void shutdownDuringASeries();
    void shutdownCutsThePausesOfAReading_data();
    void shutdownCutsThePausesOfAReading();

private:
    ExternalTemperatureSensor* makeSensor(unsigned long minimumWaitMs);
    bool plugIn(const QString& name, int vendor = KT7Test::DonglePlug::dongleVendor);
    void unplug(const QString& name);

    std::unique_ptr<KT7Test::TestSysroot> m_root;
    // Shared by the plug and the sensor, so both act on the same fake.
    std::shared_ptr<FakeHidraw> m_fake;
    std::unique_ptr<KT7Test::DonglePlug> m_plug;
    std::unique_ptr<ExternalTemperatureSensor> m_sensor;
};

void TestExternalTemperatureSensor::init()
{
    // A fresh root for each test, so nodes plugged by one test never show in the next.
    m_root.reset(new KT7Test::TestSysroot());
    QVERIFY(m_root->isValid());
    QVERIFY(m_root->mkpath(QStringLiteral("/dev")));
    m_fake = std::make_shared<FakeHidraw>();
    m_plug.reset(new KT7Test::DonglePlug(*m_root, m_fake));
}

void TestExternalTemperatureSensor::cleanup()
{
    // The sensor goes first, since its worker may still use the fake and the nodes; then the plug,
    // the fake and the root.
    m_sensor.reset();
    m_plug.reset();
    m_fake.reset();
    m_root.reset();
}

ExternalTemperatureSensor* TestExternalTemperatureSensor::makeSensor(unsigned long minimumWaitMs)
{
    // Owned by m_sensor; the returned pointer stays valid until the next makeSensor or cleanup.
    // minimumWaitMs is the least pause between readings of a series.
    m_sensor.reset(new ExternalTemperatureSensor(m_fake, minimumWaitMs));
    return m_sensor.get();
}

bool TestExternalTemperatureSensor::plugIn(const QString& name, int vendor)
{
    // vendor defaults to the dongle's id; any other id gives a node the scan must pass over.
    return m_plug->plugIn(name, vendor);
}

void TestExternalTemperatureSensor::unplug(const QString& name)
{
    m_plug->unplug(name);
}

void TestExternalTemperatureSensor::initTwice()
{
    ExternalTemperatureSensor* sensor = makeSensor(50);
    QVERIFY(sensor->init());
    // A second init on the same sensor is refused.
    QVERIFY(!sensor->init());
}

void TestExternalTemperatureSensor::noDongle()
{
    // A plain file named like a node is no device and is not tried.
    QVERIFY(m_root->writeFile(QStringLiteral("/dev/hidraw9"), "x"));
    ExternalTemperatureSensor* sensor = makeSensor(50);
    QSignalSpy temperatures(sensor, &ExternalTemperatureSensor::temperature);
    QSignalSpy connected(sensor, &ExternalTemperatureSensor::dongleConnected);
    QVERIFY(sensor->init());
    QVERIFY(sensor->startTemperatureMeasurement(1, 1.0, false));

    QVERIFY(temperatures.wait(readingTimeoutMs));
    // The failure signal carries -300, an empty unit and ok false.
    QCOMPARE(temperatures.first().at(0).toDouble(), -300.0);
    QCOMPARE(temperatures.first().at(1).toString(), QString());
    QCOMPARE(temperatures.first().at(2).toBool(), false);
    QVERIFY(!connected.isEmpty());
    QCOMPARE(connected.last().at(0).toBool(), false);
    QCOMPARE(sensor->lastError().number(), int(HardwareError::ExternalSensorNotConnected));
    QCOMPARE(sensor->lastError().text(), QStringLiteral("Exteral temperature sensor not connected"));
    // No open was recorded, so the plain file at /dev/hidraw9 was never tried.
    QVERIFY(m_fake->records(FakeHidraw::Open).isEmpty());

    double value = 0.0;
    QString unit = QStringLiteral("x");
    // With no reading on record the getter returns false and overwrites both outputs: the value
    // becomes -300 and the preset unit "x" becomes empty.
    QVERIFY(!sensor->getLastMeasuredTemperature(value, unit));
    QCOMPARE(value, -300.0);
    QCOMPARE(unit, QString());
}

void TestExternalTemperatureSensor::readingFromTheDongleAmongOtherNodes()
{
    // hidraw0 has another vendor's id and hidraw1 the dongle's; only the second may be used.
    QVERIFY(plugIn(QStringLiteral("hidraw0"), 0x046D));
    QVERIFY(plugIn(QStringLiteral("hidraw1")));
    ExternalTemperatureSensor* sensor = makeSensor(50);
    QSignalSpy temperatures(sensor, &ExternalTemperatureSensor::temperature);
    QVERIFY(sensor->init());
    QVERIFY(sensor->startTemperatureMeasurement(1, 1.0, false));

    QVERIFY(temperatures.wait(readingTimeoutMs));
    QCOMPARE(temperatures.size(), 1);
    QCOMPARE(temperatures.first().at(0).toDouble(), 25.0);
    QCOMPARE(temperatures.first().at(1).toString(), QStringLiteral("°C"));
    QCOMPARE(temperatures.first().at(2).toBool(), true);

    double value = 0.0;
    QString unit;
    QVERIFY(sensor->getLastMeasuredTemperature(value, unit));
    QCOMPARE(value, 25.0);
    QCOMPARE(unit, QStringLiteral("°C"));
    QVERIFY(sensor->getDongleConnected());
    // After a good reading the error number is -1.
    QCOMPARE(sensor->lastError().number(), -1);

    const QString dongle = m_root->path(QStringLiteral("/dev/hidraw1"));
    bool measured = false;
    // Every write must go to hidraw1, and one of them must be the expected measurement request.
    for (const FakeHidraw::Record& write : m_fake->records(FakeHidraw::Write)) {
        QCOMPARE(write.path, dongle);
        measured = measured || write.data == KT7Test::bytes({0xD0, 0x4A, 0x06, 0x02, 0x24, 0x00});
    }
    QVERIFY(measured);
}

void TestExternalTemperatureSensor::resetHidesTheOldReading()
{
    QVERIFY(plugIn(QStringLiteral("hidraw0")));
    ExternalTemperatureSensor* sensor = makeSensor(50);
    QSignalSpy temperatures(sensor, &ExternalTemperatureSensor::temperature);
    QVERIFY(sensor->init());
    sensor->startTemperatureMeasurement(1, 0.5, false);
    QVERIFY(temperatures.wait(readingTimeoutMs));

    m_fake->setMeasurementReply(FakeHidraw::sensorReply(0x00, 0x00));
    // With true as the third argument the stored reading is reset inside the call itself: the
    // getter right after it already reports nothing, before the worker reads.
    sensor->startTemperatureMeasurement(1, 0.5, true);
    double value = 0.0;
    QString unit;
    QVERIFY(!sensor->getLastMeasuredTemperature(value, unit));
    QCOMPARE(value, -300.0);
    QCOMPARE(unit, QString());

    QVERIFY(temperatures.wait(readingTimeoutMs));
    QVERIFY(sensor->getLastMeasuredTemperature(value, unit));
    QCOMPARE(value, -45.0);
}

void TestExternalTemperatureSensor::hotPlug()
{
    ExternalTemperatureSensor* sensor = makeSensor(50);
    QSignalSpy connected(sensor, &ExternalTemperatureSensor::dongleConnected);
    QVERIFY(sensor->init());
    QVERIFY(!sensor->getDongleConnected());

    // A dongle plugged after init is noticed without any reading being asked for; QTRY polls until
    // the last signal reports true.
    QVERIFY(plugIn(QStringLiteral("hidraw3")));
    QTRY_VERIFY_WITH_TIMEOUT(!connected.isEmpty() && connected.last().at(0).toBool(),
                             readingTimeoutMs);
    QVERIFY(sensor->getDongleConnected());

    unplug(QStringLiteral("hidraw3"));
    // Unplugging turns the last signal to false and records the not-connected error.
    QTRY_VERIFY_WITH_TIMEOUT(!connected.last().at(0).toBool(), readingTimeoutMs);
    QVERIFY(!sensor->getDongleConnected());
    QCOMPARE(sensor->lastError().number(), int(HardwareError::ExternalSensorNotConnected));
}

void TestExternalTemperatureSensor::series_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("interval");
    QTest::addColumn<int>("minimumWaitMs");
    // leastGapMs is the least time between two arrivals; the first row uses 0, since a 0 s
    // interval leaves only the 50 ms minimum.
    QTest::addColumn<int>("leastGapMs");

    // A reading alone takes about 900 ms, so the gaps below tell the waits apart.
    QTest::newRow("three readings") << 3 << 0.0 << 50 << 0;
    // 0.2 s is 200 ms, below the 1500 ms minimum, so the gaps must be at least 1500 ms.
    QTest::newRow("short interval raised to the minimum") << 2 << 0.2 << 1500 << 1500;
    // 1.6 s is 1600 ms, above the 50 ms minimum, so the interval is kept.
    QTest::newRow("longer interval kept") << 2 << 1.6 << 50 << 1600;
}

void TestExternalTemperatureSensor::series()
{
    QFETCH(int, count);
    QFETCH(double, interval);
    QFETCH(int, minimumWaitMs);
    QFETCH(int, leastGapMs);

    QVERIFY(plugIn(QStringLiteral("hidraw0")));
    ExternalTemperatureSensor* sensor = makeSensor(ulong(minimumWaitMs));
    QVERIFY(sensor->init());
    QVector<qint64> arrivals;
    QElapsedTimer clock;
    clock.start();
    // A QVERIFY inside the lambda only returns from the lambda, but it still marks the test
    // failed.
    connect(sensor, &ExternalTemperatureSensor::temperature, this,
            [&](double value, const QString&, bool ok) {
                QVERIFY(ok);
                QCOMPARE(value, 25.0);
                arrivals << clock.elapsed();
            });
    sensor->startTemperatureMeasurement(count, interval, false);

    QTRY_COMPARE_WITH_TIMEOUT(arrivals.size(), count, count * readingTimeoutMs);
    // Each gap between consecutive arrivals is checked, not just the total time.
    for (int i = 1; i < arrivals.size(); ++i)
        QVERIFY2(arrivals[i] - arrivals[i - 1] >= leastGapMs, qPrintable(QString::number(arrivals[i] - arrivals[i - 1])));
    // The series has ended: no further reading comes.
    QTest::qWait(minimumWaitMs + 1500); // short: nothing may come
    // The wait is the minimum pause plus 1500 ms, longer than one reading takes, so a series still
    // running would have sent another reading.
    QCOMPARE(arrivals.size(), count);
}

void TestExternalTemperatureSensor::endlessSeriesStops()
{
    QVERIFY(plugIn(QStringLiteral("hidraw0")));
    ExternalTemperatureSensor* sensor = makeSensor(400);
    QSignalSpy temperatures(sensor, &ExternalTemperatureSensor::temperature);
    QVERIFY(sensor->init());
    // Count -1 asks for an endless series; two readings must arrive before the stop.
    sensor->startTemperatureMeasurement(-1, 2.0, false);
    QVERIFY(temperatures.wait(readingTimeoutMs));
    QVERIFY(temperatures.wait(readingTimeoutMs));

    QVERIFY(!sensor->stopTemperatureMeasurement());
    // A reading in progress may still arrive; then the series is over.
    int afterStop = 0;
    // Each wait allows 2500 ms; the loop ends at the first silent wait or after three readings,
    // and at most one may come.
    while (temperatures.wait(2500) && ++afterStop < 3) {
    }
    QVERIFY2(afterStop <= 1, qPrintable(QString::number(afterStop)));

    // The thread is free for the next request.
    sensor->startTemperatureMeasurement(1, 0.5, false);
    // A reading asked for after the stop must arrive, so the worker is not stuck.
    QVERIFY(temperatures.wait(readingTimeoutMs));
}

void TestExternalTemperatureSensor::stopEndsASeriesStillQueued()
{
    QVERIFY(plugIn(QStringLiteral("hidraw0")));
    ExternalTemperatureSensor* sensor = makeSensor(50);
    QSignalSpy temperatures(sensor, &ExternalTemperatureSensor::temperature);
    QVERIFY(sensor->init());
    // The endless series waits in the queue behind the single reading when the stop comes.
    sensor->startTemperatureMeasurement(1, 0.5, false);
    sensor->startTemperatureMeasurement(-1, 0.5, false);
    // The endless request is still queued when the stop comes, so the stop must cancel waiting
    // requests as well as a running one.
    QVERIFY(!sensor->stopTemperatureMeasurement());
    // Each reading takes about 0.9 s: a running series would bring several.
    // The single reading may have begun before the stop.
    QTest::qWait(5000); // short: nothing may come
    const int afterStop = temperatures.size();
    QVERIFY2(afterStop <= 1, qPrintable(QString::number(afterStop)));

    // A series asked for after the stop runs.
    sensor->startTemperatureMeasurement(2, 0.0, false);
    // Two readings beyond those counted so far must arrive.
    QTRY_COMPARE_WITH_TIMEOUT(temperatures.size(), afterStop + 2, 2 * readingTimeoutMs);
}

void TestExternalTemperatureSensor::shutdownDuringASeries_data()
{
    QTest::addColumn<bool>("quitFirst");
    QTest::newRow("quit, then destroy") << true;
    QTest::newRow("destroy only") << false;
}

void TestExternalTemperatureSensor::shutdownDuringASeries()
{
    QFETCH(bool, quitFirst);

    QVERIFY(plugIn(QStringLiteral("hidraw0")));
    // A pause between readings that no test could wait out: the end below
    // returns only if it wakes the worker.
    ExternalTemperatureSensor* sensor = makeSensor(3600UL * 1000UL);
    QSignalSpy temperatures(sensor, &ExternalTemperatureSensor::temperature);
    QVERIFY(sensor->init());
    // After the first reading, the hour-long minimum holds the worker in its pause.
    sensor->startTemperatureMeasurement(-1, 2.0, false);
    QVERIFY(temperatures.wait(readingTimeoutMs));

    // Both endings are tested: emitting quit before destroying, and destroying alone.
    if (quitFirst)
        emit sensor->quit();
    m_sensor.reset();
    // Destruction returned and no descriptor is left open on the fake.
    QCOMPARE(m_fake->openDescriptors(), 0);
}

void TestExternalTemperatureSensor::shutdownCutsThePausesOfAReading_data()
{
    QTest::addColumn<bool>("inExchange");
    QTest::newRow("pause of an exchange") << true;
    QTest::newRow("settle time") << false;
}

void TestExternalTemperatureSensor::shutdownCutsThePausesOfAReading()
{
    QFETCH(bool, inExchange);

    QVERIFY(plugIn(QStringLiteral("hidraw0")));
    // Pauses that no test could wait out: the thread ends only if they are cut.
    const unsigned long hourMs = 3600UL * 1000UL;
    QThread thread;
    // The worker is built directly so the test can reach its sleep control. By row, one of its
    // last two pauses is an hour and the other zero, so only the pause under test can hold the
    // thread.
    auto* worker = new Hardware::ExternalTemperatureSensorWorker(
        m_fake, hourMs, inExchange ? 0 : hourMs, inExchange ? hourMs : 0);
    // Taken before the move, so the main thread can cut the worker's pauses.
    const std::shared_ptr<Hardware::StoppableWait> wait = worker->sleepControl();
    QSignalSpy connected(worker, &Hardware::ExternalTemperatureSensorWorker::sensorConnected);
    worker->moveToThread(&thread);
    // deleteLater on finished destroys the worker once its thread's loop has ended.
    connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    thread.start();
    // A queued call, so the reading runs on the worker's thread while this thread goes on to wait
    // for the pause.
    QMetaObject::invokeMethod(worker, "startTemperatureMeasurement", Qt::QueuedConnection,
                              Q_ARG(int, 1), Q_ARG(double, 0.5));
    if (inExchange) {
        // The status command is written; its pause runs.
        QTRY_VERIFY_WITH_TIMEOUT(!m_fake->records(FakeHidraw::Write).isEmpty(),
                                 KT7Test::kStateWaitMs);
    } else {
        // The scan found the dongle; the settle time runs.
        QTRY_VERIFY_WITH_TIMEOUT(!connected.isEmpty(), KT7Test::kStateWaitMs);
        QCOMPARE(connected.first().first().toBool(), true);
    }

    // The shutdown request comes before quit: the worker is paused inside its slot, and the event
    // loop can only act on quit once that slot returns.
    wait->requestShutdown();
    thread.quit();
    // The wait is bounded, so if the pause were not cut the test fails instead of hanging.
    QVERIFY(thread.wait(KT7Test::kStateWaitMs));
    // No exchange was left half done on an open node.
    QCOMPARE(m_fake->openDescriptors(), 0);
}

QTEST_GUILESS_MAIN(TestExternalTemperatureSensor)
#include "tst_externaltemperatuesensor.moc"
