/*
 * Tests the temperature sensor driver against a fake I2C bus from the shared fixture. Before each
 * test, init serves two bytes at register 0 of the sensor address, initialises a fresh sensor
 * there and empties the bus's message log, so each check on messages sees only the test's own
 * traffic. Reads set a bool through the pointer given, which may be null. A failed read returns
 * -300.0 for temperature and 0 for configuration.
 */
#include <cerrno>
#include <memory>

#include <QtTest>

#include "hardware/temperatuesensor.h"
#include "tests/support/fakebusfixture.h"

using Hardware::TemperatureSensor;
using KT7Test::FakeI2cBus;
using KT7Test::bytes;

namespace {

// The fake bus serves this address. In decimal it is 73, the number the bus error text names.
const unsigned short sensor = 0x49;

} // namespace

class TestTemperatureSensor : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void temperature_data();
    void temperature();
    void busFailure();
    void configuration();
    void setConfiguration();
    void initResult();

private:
    KT7Test::FakeBusFixture m_i2c;
    std::unique_ptr<TemperatureSensor> m_sensor;
};

void TestTemperatureSensor::init()
{
    QVERIFY(m_i2c.setUp());
    // Register 0 is filled before init runs and init must succeed, so init talks to the device;
    // the message log is cleared after it.
    m_i2c.fake->setRegisters(sensor, 0, bytes({0x19, 0xA0}));
    m_sensor.reset(new TemperatureSensor());
    QVERIFY(m_sensor->init(m_i2c.bus.get(), sensor));
    m_i2c.fake->clearMessages();
}

void TestTemperatureSensor::cleanup()
{
    // The sensor holds a raw pointer to the fixture's bus, so it is destroyed before the fixture
    // tears the bus down.
    m_sensor.reset();
    m_i2c.tearDown();
}

// The rows read the two bytes as a signed 16-bit value whose top 12 bits count sixteenths of a
// degree. For example, 0x19A0 is 6560, shifting right by 4 gives 410, and 410 / 16 = 25.625;
// 0xFF00 gives -16 / 16 = -1.
void TestTemperatureSensor::temperature_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<double>("expected");

    QTest::newRow("25.625") << bytes({0x19, 0xA0}) << 25.625;
    QTest::newRow("low bits ignored") << bytes({0x19, 0x0F}) << 25.0;
    QTest::newRow("every fraction bit") << bytes({0x00, 0xF0}) << 0.9375;
    QTest::newRow("largest") << bytes({0x7F, 0xF0}) << 127.9375;
    QTest::newRow("-1") << bytes({0xFF, 0x00}) << -1.0;
    QTest::newRow("-25") << bytes({0xE7, 0x00}) << -25.0;
    QTest::newRow("-0.5") << bytes({0xFF, 0x80}) << -0.5;
    QTest::newRow("-0.0625") << bytes({0xFF, 0xF0}) << -0.0625;
    QTest::newRow("lowest") << bytes({0x80, 0x00}) << -128.0;
}

void TestTemperatureSensor::temperature()
{
    QFETCH(QByteArray, reply);
    QFETCH(double, expected);

    m_i2c.fake->setRegisters(sensor, 0, reply);
    bool ok = false;
    QCOMPARE(m_sensor->temperature(&ok), expected);
    QVERIFY(ok);
    // Two reads give four messages: each read writes register pointer 0 and then reads two bytes.
    // Only the first pair is checked.
    QCOMPARE(m_sensor->temperature(nullptr), expected);

    const QVector<FakeI2cBus::Message> messages = m_i2c.fake->messages();
    QCOMPARE(messages.size(), 4);
    QCOMPARE(messages[0].address, sensor);
    QCOMPARE(messages[0].data, bytes({0x00}));
    QVERIFY(messages[1].read);
    QCOMPARE(messages[1].address, sensor);
    QCOMPARE(messages[1].data, reply);
}

void TestTemperatureSensor::busFailure()
{
    // From here every transfer to the sensor fails with EREMOTEIO.
    m_i2c.fake->failCall(FakeI2cBus::Transfer, EREMOTEIO, sensor);
    bool ok = true;
    QCOMPARE(m_sensor->temperature(&ok), -300.0);
    QVERIFY(!ok);
    QCOMPARE(m_sensor->lastError().number(), 12);
    QVERIFY(m_sensor->lastError().text().contains(QStringLiteral("address 73")));

    ok = true;
    QCOMPARE(m_sensor->configuration(&ok), 0);
    QVERIFY(!ok);
    QCOMPARE(m_sensor->configuration(nullptr), 0);

    // A sensor never given a bus fails the same way, without touching the fake.
    TemperatureSensor fresh;
    QCOMPARE(fresh.temperature(&ok), -300.0);
    QVERIFY(!ok);
    QVERIFY(!fresh.setConfiguration(0));
}

void TestTemperatureSensor::configuration()
{
    m_i2c.fake->setRegister(sensor, 1, 0x60);
    bool ok = false;
    QCOMPARE(m_sensor->configuration(&ok), 0x60);
    QVERIFY(ok);
    // Register 1 written, then two bytes read; the first is the value.
    const QVector<FakeI2cBus::Message> messages = m_i2c.fake->messages();
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages[0].data, bytes({0x01}));
    QVERIFY(messages[1].read);
    QCOMPARE(messages[1].address, sensor);
    QCOMPARE(messages[1].data.size(), 2);
}

void TestTemperatureSensor::setConfiguration()
{
    QVERIFY(m_sensor->setConfiguration(0x60));
    QCOMPARE(m_i2c.fake->messages().size(), 1);
    QCOMPARE(m_i2c.fake->messages().first().data, bytes({0x01, 0x60}));
    // The write carries the register number and then the value, and the fake stores the value in
    // register 1.
    QCOMPARE(int(m_i2c.fake->registerValue(sensor, 1)), 0x60);
}

void TestTemperatureSensor::initResult()
{
    TemperatureSensor absent;
    // init returns false and sets lastError when the address does not answer.
    QVERIFY(!absent.init(m_i2c.bus.get(), 0x48)); // nobody answers there
    QCOMPARE(absent.lastError().number(), 12);
}

QTEST_GUILESS_MAIN(TestTemperatureSensor)
#include "tst_temperatuesensor.moc"
