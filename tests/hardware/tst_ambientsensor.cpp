/*
 * Drives the ambient sensor driver over a fake I2C bus and checks the values it returns, the bus
 * messages it sends and the errors it records. init() gives each test a sensor already initialised
 * at 0x40, with canned replies for the temperature, humidity and user-register commands. Each test
 * then changes a reply or makes a bus call fail, and checks the result, the ok flag and
 * lastError(). On failure the reads return fixed values: -300 for temperature, -1 for humidity and
 * 0 for the user register.
 */
#include <cerrno>
#include <memory>

#include <QtTest>

#include "hardware/ambientsensor.h"
#include "tests/support/concurrentrounds.h"
#include "tests/support/fakebusfixture.h"

using Hardware::AmbientSensor;
using KT7Test::FakeI2cBus;
using KT7Test::bytes;

namespace {

// The sensor's bus address; 0x40 is 64 in decimal, which is how the error texts below name it.
const unsigned short sensor = 0x40;

} // namespace

class TestAmbientSensor : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void measurements_data();
    void measurements();
    void badChecksum_data();
    void badChecksum();
    void busFailure();
    void checkCrc_data();
    void checkCrc();
    void userRegister();
    void setUserRegister();
    void initFollowsUserRegister();
    void withoutBus();
    void failingReadsFromTwoThreads();

private:
    // The fake serves the reply set for each command and records every message, so tests can check
    // the traffic.
    KT7Test::FakeBusFixture m_i2c;
    std::unique_ptr<AmbientSensor> m_sensor;
};

void TestAmbientSensor::init()
{
    QVERIFY(m_i2c.setUp());
    // The replies are set before init() because init() already talks to the sensor; the
    // user-register reply decides whether it succeeds (see initFollowsUserRegister).
    m_i2c.fake->setReply(sensor, 0xE3, bytes({0x60, 0x00, 0x55}));
    m_i2c.fake->setReply(sensor, 0xE5, bytes({0x90, 0x00, 0x4D}));
    m_i2c.fake->setReply(sensor, 0xE7, bytes({0x3A, 0x1E}));
    m_sensor.reset(new AmbientSensor());
    QVERIFY(m_sensor->init(m_i2c.bus.get(), sensor));
    // Drops init()'s own traffic, so message counts in the tests start at zero.
    m_i2c.fake->clearMessages();
}

void TestAmbientSensor::cleanup()
{
    // The sensor goes before the bus it points to.
    m_sensor.reset();
    m_i2c.tearDown();
}

void TestAmbientSensor::measurements_data()
{
    QTest::addColumn<bool>("humidity");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<double>("expected");

    // Expected values are linear in the raw word: zero gives -46.85 and 0x6000 gives 19.045, a
    // rise of 65.895.
    QTest::newRow("temperature 0x6000") << false << bytes({0x60, 0x00, 0x55}) << 19.045;
    // 0x6003 must read as 0x6000: the two lowest bits are cleared before scaling, so the result
    // matches the row above.
    QTest::newRow("temperature status bits cleared") << false << bytes({0x60, 0x03, 0x06}) << 19.045;
    QTest::newRow("temperature zero") << false << bytes({0x00, 0x00, 0x00}) << -46.85;
    // Humidity scales the same way: 0x8000 gives 56.5 and 0x9000 gives 64.3125, which is 7.8125
    // more per 0x1000.
    QTest::newRow("humidity 0x9000") << true << bytes({0x90, 0x00, 0x4D}) << 64.3125;
    QTest::newRow("humidity 0x8000") << true << bytes({0x80, 0x00, 0x23}) << 56.5;
    QTest::newRow("humidity 0xFFFC") << true << bytes({0xFF, 0xFC, 0x7E}) << 118.9924;
    // 0xFFFF with its two low bits cleared is 0xFFFC, hence the same 118.9924.
    QTest::newRow("humidity status bits cleared") << true << bytes({0xFF, 0xFF, 0x2D}) << 118.9924;
}

void TestAmbientSensor::measurements()
{
    QFETCH(bool, humidity);
    QFETCH(QByteArray, reply);
    QFETCH(double, expected);

    const unsigned char command = humidity ? 0xE5 : 0xE3;
    m_i2c.fake->setReply(sensor, command, reply);
    bool ok = false;
    const double value = humidity ? m_sensor->relativeHumidity(&ok) : m_sensor->temperature(&ok);
    QVERIFY(ok);
    // The tolerance absorbs floating-point rounding; on failure the message prints the value to
    // six places.
    QVERIFY2(qAbs(value - expected) < 0.00005, qPrintable(QString::number(value, 'f', 6)));

    // One combined transfer: the command, then data MSB, LSB and CRC.
    const QVector<FakeI2cBus::Message> messages = m_i2c.fake->messages();
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages[0].address, sensor);
    QCOMPARE(messages[0].data, QByteArray(1, static_cast<char>(command)));
    // The read's buffer must be the whole reply, so the driver reads data and CRC in one go.
    QVERIFY(messages[1].read);
    QCOMPARE(messages[1].address, sensor);
    QCOMPARE(messages[1].data, reply);

    // No flag wanted.
    const double again = humidity ? m_sensor->relativeHumidity(nullptr) : m_sensor->temperature(nullptr);
    // The fake's reply is unchanged, so the second reading must equal the first.
    QCOMPARE(again, value);
}

void TestAmbientSensor::badChecksum_data()
{
    QTest::addColumn<bool>("humidity");
    QTest::addColumn<double>("failure");
    QTest::newRow("temperature") << false << -300.0;
    QTest::newRow("humidity") << true << -1.0;
}

void TestAmbientSensor::badChecksum()
{
    QFETCH(bool, humidity);
    QFETCH(double, failure);

    // 0x4C is one below the valid CRC 0x4D that init() uses for 0x90 0x00, so the check fails
    // whichever command is asked.
    m_i2c.fake->setReply(sensor, humidity ? 0xE5 : 0xE3, bytes({0x90, 0x00, 0x4C}));
    bool ok = true;
    QCOMPARE(humidity ? m_sensor->relativeHumidity(&ok) : m_sensor->temperature(&ok), failure);
    QVERIFY(!ok);
    const KT7ErrorInfo error = m_sensor->lastError();
    // Every checksum failure in this file reports 28; the "(2)" is the count of data bytes
    // checked.
    QCOMPARE(error.number(), 28);
    QCOMPARE(error.moduleId(), QStringLiteral("XERA10-SF-0009"));
    QCOMPARE(error.text(), QStringLiteral("Checksum error reading from device 64 (2)"));
}

void TestAmbientSensor::busFailure()
{
    // Every transfer to the sensor now fails with EREMOTEIO; the driver records number 12 and
    // names the address.
    m_i2c.fake->failCall(FakeI2cBus::Transfer, EREMOTEIO, sensor);
    bool ok = true;
    QCOMPARE(m_sensor->temperature(&ok), -300.0);
    QVERIFY(!ok);
    QCOMPARE(m_sensor->lastError().number(), 12);
    QVERIFY(m_sensor->lastError().text().contains(QStringLiteral("address 64")));

    ok = true;
    QCOMPARE(m_sensor->relativeHumidity(&ok), -1.0);
    QVERIFY(!ok);
    QCOMPARE(m_sensor->relativeHumidity(nullptr), -1.0);

    ok = true;
    // On a bus failure the register read gives 0, unlike a checksum failure, which still returns
    // the byte.
    QCOMPARE(m_sensor->userRegister(&ok), 0);
    QVERIFY(!ok);
    QCOMPARE(m_sensor->lastError().number(), 12);
}

void TestAmbientSensor::checkCrc_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("crc");
    QTest::addColumn<bool>("expected");

    QTest::newRow("0xBEEF") << bytes({0xBE, 0xEF}) << 0x13 << true;
    QTest::newRow("zeros") << bytes({0x00, 0x00}) << 0x00 << true;
    QTest::newRow("one byte") << bytes({0x3A}) << 0x1E << true;
    // A one-bit change in the CRC or swapped data bytes must fail, so the check covers every bit
    // and the byte order.
    QTest::newRow("one bit off") << bytes({0xBE, 0xEF}) << 0x12 << false;
    QTest::newRow("bytes swapped") << bytes({0xEF, 0xBE}) << 0x13 << false;
}

void TestAmbientSensor::checkCrc()
{
    QFETCH(QByteArray, data);
    QFETCH(int, crc);
    QFETCH(bool, expected);

    // checkCrc takes a raw pointer and a length, so the QByteArray's buffer is passed as unsigned
    // bytes.
    QCOMPARE(m_sensor->checkCrc(reinterpret_cast<unsigned char*>(data.data()), data.size(),
                                static_cast<unsigned char>(crc)),
             expected);
    // Only a failed check records the error, and its count follows the data length.
    if (!expected) {
        QCOMPARE(m_sensor->lastError().number(), 28);
        QCOMPARE(m_sensor->lastError().text(),
                 QStringLiteral("Checksum error reading from device 64 (%1)").arg(data.size()));
    }
}

void TestAmbientSensor::userRegister()
{
    bool ok = false;
    QCOMPARE(m_sensor->userRegister(&ok), 0x3A);
    QVERIFY(ok);
    const QVector<FakeI2cBus::Message> messages = m_i2c.fake->messages();
    // One write of the command, then one read of two bytes: the register and its CRC.
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages[0].data, bytes({0xE7}));
    QVERIFY(messages[1].read);
    QCOMPARE(messages[1].data.size(), 2);
    QCOMPARE(m_sensor->userRegister(nullptr), 0x3A);

    // A bad checksum still hands back the byte; the flag tells.
    m_i2c.fake->setReply(sensor, 0xE7, bytes({0x3A, 0x00}));
    QCOMPARE(m_sensor->userRegister(&ok), 0x3A);
    QVERIFY(!ok);
    // "(1)": only the single register byte is covered by the CRC.
    QCOMPARE(m_sensor->lastError().text(), QStringLiteral("Checksum error reading from device 64 (1)"));
}

void TestAmbientSensor::setUserRegister()
{
    QVERIFY(m_sensor->setUserRegister(0x3B));
    const QVector<FakeI2cBus::Message> messages = m_i2c.fake->messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].address, sensor);
    // The command 0xE6 and the new value travel in one write, with no read.
    QCOMPARE(messages[0].data, bytes({0xE6, 0x3B}));

    m_i2c.fake->failCall(FakeI2cBus::Write, EIO, sensor);
    QVERIFY(!m_sensor->setUserRegister(0x3B));
    // Writes report through the bus only.
    QCOMPARE(m_i2c.bus->lastError().number(), 16);
    QVERIFY(m_sensor->lastError().number() != 16);
}

void TestAmbientSensor::initFollowsUserRegister()
{
    // A failing temperature transfer leaves error 12 on record, yet init() still returns true, so
    // that read does not decide init().
    AmbientSensor fresh;
    m_i2c.fake->failCall(FakeI2cBus::Transfer, EREMOTEIO, sensor, 0xE3);
    QVERIFY(fresh.init(m_i2c.bus.get(), sensor));
    QCOMPARE(fresh.lastError().number(), 12);

    AmbientSensor broken;
    // A bad CRC on the user-register reply makes init() fail.
    m_i2c.fake->setReply(sensor, 0xE7, bytes({0x3A, 0x00}));
    QVERIFY(!broken.init(m_i2c.bus.get(), sensor));
}

void TestAmbientSensor::withoutBus()
{
    // Never initialised, so there is no bus: each read returns its failure value and the write
    // returns false.
    AmbientSensor fresh;
    bool ok = true;
    QCOMPARE(fresh.temperature(&ok), -300.0);
    QVERIFY(!ok);
    ok = true;
    QCOMPARE(fresh.relativeHumidity(&ok), -1.0);
    QVERIFY(!ok);
    ok = true;
    QCOMPARE(fresh.userRegister(&ok), 0);
    QVERIFY(!ok);
    QVERIFY(!fresh.setUserRegister(1));
}

void TestAmbientSensor::failingReadsFromTwoThreads()
{
    // The worker and the main thread both read a sensor whose bus fails;
    // each failure rewrites the sensor's error record.
    m_i2c.fake->failCall(FakeI2cBus::Transfer, EREMOTEIO, sensor);
    int successes = 0;
    int wrongNumbers = 0;
    // Each read checks the error right after its own failure; since every failure records 12, any
    // other number would mean the record was not kept whole under concurrent use.
    const auto read = [this](int& succeeded, int& wrong) {
        bool ok = true;
        m_sensor->relativeHumidity(&ok);
        succeeded += ok ? 1 : 0;
        wrong += m_sensor->lastError().number() == 12 ? 0 : 1;
    };
    int workerSuccesses = 0;
    int workerWrongNumbers = 0;
    // Each side tallies into its own counters, so the two threads never share a counter.
    QVERIFY(KT7Test::runConcurrently(
        2000, [&](int) { read(workerSuccesses, workerWrongNumbers); }, [&](int) { read(successes, wrongNumbers); }));
    QCOMPARE(workerSuccesses + successes, 0);
    QCOMPARE(workerWrongNumbers + wrongNumbers, 0);
}

QTEST_GUILESS_MAIN(TestAmbientSensor)
#include "tst_ambientsensor.moc"
