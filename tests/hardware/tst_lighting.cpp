/*
 * Tests the lighting driver against a fake I2C bus. Each test gets a fresh bus fixture and
 * Lighting from init(), and cleanup() destroys them with the lighting first. The helpers turn the
 * fake's recorded messages into plain writes, wire lines or read-back register lists, which the
 * tests compare with fixed expectations. These pin down the register layout: mode register 0,
 * set-up registers 20 to 22, and groups at 2 to 13 in green, red, blue order. They also pin down
 * that every step still runs after a failure, which error number ends up in getLastError(), and
 * how the lighting acts without a bus or after losing it.
 */
#include <cerrno>
#include <memory>

#include <QtTest>

#include "hardware/lighting.h"
#include "tests/support/fakebusfixture.h"
#include "tests/support/logcapture.h"
#include "tests/support/testsysroot.h"

using Hardware::Lighting;
using KT7Test::FakeI2cBus;
using KT7Test::bytes;

namespace {

// Bus address the lighting is initialised with; wire() marks messages to any other address.
const unsigned short driver = 0x69;

// The plain register writes to the driver, as (register, value) pairs.
QVector<QByteArray> writes(const FakeI2cBus& fake)
{
    QVector<QByteArray> result;
    for (const FakeI2cBus::Message& message : fake.messages(driver)) {
        // Two-byte writes are register and value; a one-byte write only selects a register for the
        // read after it, so it is left out (e.g. "w 02 0b" is kept, "w 02" before "r 2" is not).
        if (!message.read && message.data.size() == 2)
            result.append(message.data);
    }
    return result;
}

// Everything on the wire, one line per message: "w" and the bytes written,
// or "r" and the number of bytes read; "@" and the address when it is not the driver's.
QStringList wire(const FakeI2cBus& fake)
{
    QStringList result;
    for (const FakeI2cBus::Message& message : fake.messages()) {
        // For example, a write of 0x14 then 0xff gives "w 14 ff", and a two-byte read gives "r 2".
        QString line = message.read ? QStringLiteral("r %1").arg(message.data.size())
                                    : QStringLiteral("w ") + QString::fromLatin1(message.data.toHex(' '));
        if (message.address != driver)
            line += QStringLiteral(" @%1").arg(message.address, 0, 16);
        result.append(line);
    }
    return result;
}

// Reads of the given registers, each as the register written, then two bytes read.
QStringList readsOf(std::initializer_list<int> registers)
{
    QStringList result;
    for (int reg : registers)
        result << QStringLiteral("w %1").arg(reg, 2, 16, QLatin1Char('0')) << QStringLiteral("r 2");
    return result;
}

// The registers read back, in order.
QVector<int> readRegisters(const FakeI2cBus& fake)
{
    QVector<int> result;
    const QVector<FakeI2cBus::Message> messages = fake.messages(driver);
    // The loop stops one short of the end because each match looks at the following message; a
    // register select with no read after it is not counted.
    for (int i = 0; i + 1 < messages.size(); ++i) {
        if (!messages[i].read && messages[i].data.size() == 1 && messages[i + 1].read)
            result.append(static_cast<unsigned char>(messages[i].data.at(0)));
    }
    return result;
}

} // namespace

class TestLighting : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void initProgramsDriver();
    void initWithoutBus();
    void initWriteFailures_data();
    void initWriteFailures();
    void initReadFailure();
    void initOpensInstrumentBus_data();
    void initOpensInstrumentBus();

    void switchOnWritesGroupsInOrder();
    void switchOffKeepsOnValues();
    void resetClearsEverything();
    void readBackMismatch();
    void readBackFailure();
    void switchFailureReachesLighting();
    void notInitialized();
    void secondLightingDestroyed();
    void busDestroyedFirst();

    void setOnValue_data();
    void setOnValue();
    void groupsAndColours();

private:
    void initLighting();
    void setOnValues(Lighting::Group group, int red, int green, int blue);

    // Owns the real bus object over the fake, which records every message and can be told to fail
    // chosen calls.
    KT7Test::FakeBusFixture m_i2c;
    std::unique_ptr<Lighting> m_lighting;
};

void TestLighting::init()
{
    // The fixture must be up before a lighting exists, because cleanup() relies on this order in
    // reverse.
    QVERIFY(m_i2c.setUp());
    m_lighting.reset(new Lighting());
}

void TestLighting::cleanup()
{
    // Owner order: the lighting goes before its bus.
    m_lighting.reset();
    m_i2c.tearDown();
}

void TestLighting::initLighting()
{
    QVERIFY(m_lighting->init(m_i2c.bus.get(), driver));
    // Init traffic is cleared so that each test sees only the messages its own steps cause.
    m_i2c.fake->clearMessages();
}

void TestLighting::setOnValues(Lighting::Group group, int red, int green, int blue)
{
    // Fails the test if any of the three on-values is refused; setting them sends nothing to the
    // bus.
    Lighting::LEDGroup* led = m_lighting->getGroup(group);
    QVERIFY(led->setOnValue(Global::Red, red));
    QVERIFY(led->setOnValue(Global::Green, green));
    QVERIFY(led->setOnValue(Global::Blue, blue));
}

void TestLighting::initProgramsDriver()
{
    // Registers 2 to 4 are preloaded with 9 to show that init's read-back leaves the driver
    // unchanged and does not copy into the on-values.
    m_i2c.fake->setRegisters(driver, 2, bytes({9, 9, 9}));
    QVERIFY(m_lighting->init(m_i2c.bus.get(), driver));

    // Register 0 = 1, registers 20 to 22 = 255, then each group's green, red
    // and blue register read back; nothing else, and only to the driver.
    const QStringList expected = QStringList{QStringLiteral("w 00 01"), QStringLiteral("w 14 ff"),
                                             QStringLiteral("w 15 ff"), QStringLiteral("w 16 ff")}
                                 + readsOf({2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    QCOMPARE(wire(*m_i2c.fake), expected);
    // Reading does not change what the driver holds, nor the on-values.
    QCOMPARE(int(m_i2c.fake->registerValue(driver, 3)), 9);
    QCOMPARE(m_lighting->getGroup(Lighting::Group1)->getOnValue(Global::Red), 0);
}

void TestLighting::initWithoutBus()
{
    m_i2c.fake->clearMessages();
    const KT7Test::LogCapture log;
    // A null bus fails init with one critical log and no bus call; switching later fails the same
    // way.
    QVERIFY(!m_lighting->init(nullptr, driver));
    QVERIFY(m_i2c.fake->calls().isEmpty());
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("Lighting is not initialized")), 1);
    QVERIFY(!m_lighting->switchOnOff(true));
    QVERIFY(m_i2c.fake->calls().isEmpty());
}

void TestLighting::initWriteFailures_data()
{
    QTest::addColumn<int>("failingRegister");
    QTest::addColumn<bool>("expected");

    // A failed write to mode register 0 still lets init succeed, while a failure on set-up
    // register 20 or 22 makes it return false.
    QTest::newRow("mode register does not count") << 0 << true;
    QTest::newRow("set-up register 20") << 20 << false;
    QTest::newRow("set-up register 22") << 22 << false;
}

void TestLighting::initWriteFailures()
{
    QFETCH(int, failingRegister);
    QFETCH(bool, expected);

    m_i2c.fake->failCall(FakeI2cBus::Write, EIO, driver, failingRegister);
    QCOMPARE(m_lighting->init(m_i2c.bus.get(), driver), expected);
    // Every step runs even after a failure.
    QCOMPARE(writes(*m_i2c.fake).size(), 3);
    // Three writes: the failed one is not recorded among the four init writes, yet all twelve
    // read-backs (four groups of three) still run.
    QCOMPARE(readRegisters(*m_i2c.fake).size(), 12);
    if (!expected) {
        // The owner learns the reason from the lighting's record.
        QCOMPARE(m_lighting->getLastError().number(), 16);
        QCOMPARE(m_lighting->getLastError().moduleId(), QStringLiteral("XERA10-SF-0009"));
    }
}

void TestLighting::initReadFailure()
{
    // Failing the transfer at register 7 (group 2's blue) drops that one read from the count, and
    // a failed read is reported as error 12.
    m_i2c.fake->failCall(FakeI2cBus::Transfer, EREMOTEIO, driver, 7, 1);
    QVERIFY(!m_lighting->init(m_i2c.bus.get(), driver));
    QCOMPARE(readRegisters(*m_i2c.fake).size(), 11);
    QCOMPARE(m_lighting->getLastError().number(), 12);
}

void TestLighting::initOpensInstrumentBus_data()
{
    QTest::addColumn<bool>("deviceExists");
    QTest::addColumn<int>("number");
    // No device node gives error 10; an empty plain file where the node should be gives 13, since
    // it is not an I2C adapter.
    QTest::newRow("no bus device") << false << 10;
    QTest::newRow("not an I2C adapter") << true << 13;
}

void TestLighting::initOpensInstrumentBus()
{
    QFETCH(bool, deviceExists);
    QFETCH(int, number);

    const KT7Test::TestSysroot root;
    QVERIFY(root.isValid());
    if (deviceExists)
        QVERIFY(root.writeFile(QStringLiteral("/dev/i2c-0"), QByteArray()));

    Lighting lighting;
    // init() with no arguments uses /dev/i2c-0 under the test sysroot, and the error text names
    // that path.
    QVERIFY(!lighting.init());
    QCOMPARE(lighting.getLastError().number(), number);
    QVERIFY(lighting.getLastError().text().contains(QStringLiteral("/dev/i2c-0")));
    // An existing empty file stays empty, so the failed init wrote nothing into it.
    QVERIFY(!deviceExists || root.readFile(QStringLiteral("/dev/i2c-0")).isEmpty());
}

void TestLighting::switchOnWritesGroupsInOrder()
{
    initLighting();
    setOnValues(Lighting::Group1, 10, 11, 12);
    setOnValues(Lighting::Group2, 20, 21, 22);
    setOnValues(Lighting::Group3, 30, 31, 32);
    setOnValues(Lighting::Group4, 40, 41, 42);
    QVERIFY(m_i2c.fake->messages().isEmpty()); // on-values live in memory only

    // Base register b = 3 + 3 × (group − 1). Group 1 red 10 goes to 3 as 0a, green 11 to 2 as 0b
    // and blue 12 to 4 as 0c; group 2 uses 5 to 7, and so on.
    QVERIFY(m_lighting->switchOnOff(true));
    // Groups 1 to 4, each green (b-1), red (b), blue (b+1); nothing else on the wire.
    QCOMPARE(wire(*m_i2c.fake), (QStringList{
                                    "w 02 0b", "w 03 0a", "w 04 0c",
                                    "w 05 15", "w 06 14", "w 07 16",
                                    "w 08 1f", "w 09 1e", "w 0a 20",
                                    "w 0b 29", "w 0c 28", "w 0d 2a"}));

    // The read-back goes through the same registers in the same order.
    m_i2c.fake->clearMessages();
    // isSwitchedOn() reads back all twelve registers and compares them with the on-values.
    QVERIFY(m_lighting->isSwitchedOn());
    QCOMPARE(wire(*m_i2c.fake), readsOf({2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));

    // One group alone touches only its own registers.
    m_i2c.fake->clearMessages();
    // Switching one group off writes zeros to its three registers only, here 8 to 10 for group 3.
    QVERIFY(m_lighting->getGroup(Lighting::Group3)->switchOnOff(false));
    QCOMPARE(wire(*m_i2c.fake), (QStringList{"w 08 00", "w 09 00", "w 0a 00"}));
}

void TestLighting::switchOffKeepsOnValues()
{
    initLighting();
    setOnValues(Lighting::Group2, 100, 50, 25);

    // Off writes zero to all twelve group registers, but the on-values in memory stay as set.
    QVERIFY(m_lighting->switchOnOff(false));
    const QVector<QByteArray> off = writes(*m_i2c.fake);
    QCOMPARE(off.size(), 12);
    for (const QByteArray& write : off)
        QCOMPARE(int(write.at(1)), 0);
    QCOMPARE(m_lighting->getGroup(Lighting::Group2)->getOnValue(Global::Red), 100);
    QVERIFY(!m_lighting->isSwitchedOn());
    // After switching off, the read-back no longer matches the on-values, so isSwitchedOn() fails
    // with the mismatch number 18.
    QCOMPARE(m_lighting->getLastError().number(), 18);

    // Switching on again restores group 2 from memory: green 50 to register 5, red 100 to 6, blue
    // 25 to 7.
    QVERIFY(m_lighting->switchOnOff(true));
    QCOMPARE(int(m_i2c.fake->registerValue(driver, 5)), 50);
    QCOMPARE(int(m_i2c.fake->registerValue(driver, 6)), 100);
    QCOMPARE(int(m_i2c.fake->registerValue(driver, 7)), 25);
    QVERIFY(m_lighting->isSwitchedOn());
}

void TestLighting::resetClearsEverything()
{
    initLighting();
    setOnValues(Lighting::Group1, 1, 2, 3);
    setOnValues(Lighting::Group4, 4, 5, 6);
    QVERIFY(m_lighting->switchOnOff(true));

    // reset() zeroes both the on-values and the registers, so the read-back matches and
    // isSwitchedOn() is true.
    QVERIFY(m_lighting->reset());
    for (Lighting::Group group : {Lighting::Group1, Lighting::Group2, Lighting::Group3, Lighting::Group4}) {
        for (Global::Color color : {Global::Red, Global::Green, Global::Blue})
            QCOMPARE(m_lighting->getGroup(group)->getOnValue(color), 0);
    }
    for (unsigned char reg = 2; reg <= 13; ++reg)
        QCOMPARE(int(m_i2c.fake->registerValue(driver, reg)), 0);
    QVERIFY(m_lighting->isSwitchedOn());
}

void TestLighting::readBackMismatch()
{
    initLighting();
    setOnValues(Lighting::Group2, 0, 100, 0);
    QVERIFY(m_lighting->switchOnOff(true));
    // Clears group 2's green register (5) behind the lighting's back, so it no longer holds 100.
    m_i2c.fake->setRegister(driver, 5, 0);
    m_i2c.fake->clearMessages();

    QVERIFY(!m_lighting->isSwitchedOn());
    // The groups after the mismatching one are still read.
    QCOMPARE(readRegisters(*m_i2c.fake), (QVector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    // Mismatch error 18 comes with a fixed text and the same module id as other lighting errors.
    QCOMPARE(m_lighting->getLastError().number(), 18);
    QCOMPARE(m_lighting->getLastError().text(), QStringLiteral("LED has wrong intensity"));
    QCOMPARE(m_lighting->getLastError().moduleId(), QStringLiteral("XERA10-SF-0009"));
}

void TestLighting::readBackFailure()
{
    initLighting();
    // Fails the read of register 12 (group 4's red).
    m_i2c.fake->failCall(FakeI2cBus::Transfer, EREMOTEIO, driver, 12, 1);
    QVERIFY(!m_lighting->isSwitchedOn());
    // The failed read, not the mismatch it causes, is what is reported.
    QCOMPARE(m_lighting->getLastError().number(), 12);
}

void TestLighting::switchFailureReachesLighting()
{
    initLighting();
    setOnValues(Lighting::Group1, 1, 1, 1);
    // The write to register 3 (group 1's red) fails and gives error 16; the other eleven group
    // writes still go out.
    m_i2c.fake->failCall(FakeI2cBus::Write, EIO, driver, 3, 1);
    QVERIFY(!m_lighting->switchOnOff(true));
    QCOMPARE(m_lighting->getLastError().number(), 16);
    // The other writes were all made.
    QCOMPARE(writes(*m_i2c.fake).size(), 11);
}

void TestLighting::notInitialized()
{
    // A lighting that went away takes its bus with it; a new one starts without.
    initLighting();
    // Replacing the lighting destroys the initialised one before the new one exists.
    m_lighting.reset(new Lighting());
    m_i2c.fake->clearMessages();
    const KT7Test::LogCapture log;
    QVERIFY(!m_lighting->switchOnOff(true));
    // Each of the four groups says so.
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("Lighting is not initialized")), 4);
    QVERIFY(!m_lighting->isSwitchedOn());
    // The read-back is silent.
    QCOMPARE(log.count(QtCriticalMsg), 4);
    // reset() is refused as well, and not one of these calls reaches the bus.
    QVERIFY(!m_lighting->reset());
    QVERIFY(m_i2c.fake->calls().isEmpty());
}

void TestLighting::secondLightingDestroyed()
{
    initLighting();
    setOnValues(Lighting::Group1, 10, 11, 12);
    {
        Lighting other;
        // A second lighting on the same bus and address; its destruction must not disturb
        // m_lighting.
        QVERIFY(other.init(m_i2c.bus.get(), driver));
    }
    // The live lighting keeps its bus when another one goes.
    m_i2c.fake->clearMessages();
    QVERIFY(m_lighting->switchOnOff(true));
    QCOMPARE(int(m_i2c.fake->registerValue(driver, 3)), 10);
    QVERIFY(m_lighting->isSwitchedOn());
}

void TestLighting::busDestroyedFirst()
{
    initLighting();
    // The bus goes away while the lighting is still alive; from then on the lighting acts as if
    // never initialised, with one critical log per group and no messages.
    m_i2c.bus.reset();
    const KT7Test::LogCapture log;
    QVERIFY(!m_lighting->switchOnOff(true));
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("Lighting is not initialized")), 4);
    QVERIFY(!m_lighting->isSwitchedOn());
    QVERIFY(!m_lighting->reset());
    QVERIFY(m_i2c.fake->messages().isEmpty());
}

void TestLighting::setOnValue_data()
{
    QTest::addColumn<int>("color");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("expected");

    // Accepted values run from 0 to 255, and only Red, Green and Blue are accepted; Green2 is
    // refused.
    QTest::newRow("red 0") << int(Global::Red) << 0 << true;
    QTest::newRow("green 255") << int(Global::Green) << 255 << true;
    QTest::newRow("blue 128") << int(Global::Blue) << 128 << true;
    QTest::newRow("red 256") << int(Global::Red) << 256 << false;
    QTest::newRow("red -1") << int(Global::Red) << -1 << false;
    QTest::newRow("second green") << int(Global::Green2) << 10 << false;
}

void TestLighting::setOnValue()
{
    QFETCH(int, color);
    QFETCH(int, value);
    QFETCH(bool, expected);

    initLighting();
    Lighting::LEDGroup* group = m_lighting->getGroup(Lighting::Group2);
    setOnValues(Lighting::Group2, 7, 8, 9);

    const Global::Color colour = static_cast<Global::Color>(color);
    QCOMPARE(group->setOnValue(colour, value), expected);
    // Only the colour that was set takes the new value when accepted. For example, "green 255"
    // expects red 7, green 255 and blue 9, and a refused value leaves 7, 8, 9.
    const int red = expected && colour == Global::Red ? value : 7;
    const int green = expected && colour == Global::Green ? value : 8;
    const int blue = expected && colour == Global::Blue ? value : 9;
    QCOMPARE(group->getOnValue(Global::Red), red);
    QCOMPARE(group->getOnValue(Global::Green), green);
    QCOMPARE(group->getOnValue(Global::Blue), blue);
    QVERIFY(m_i2c.fake->messages().isEmpty());
    if (!expected) {
        // A refused value leaves the bus's record in the lighting's.
        QCOMPARE(m_lighting->getLastError().moduleId(), m_i2c.bus->lastError().moduleId());
        QCOMPARE(m_lighting->getLastError().number(), m_i2c.bus->lastError().number());
    }
}

void TestLighting::groupsAndColours()
{
    Lighting::LEDGroup* first = m_lighting->getGroup(Lighting::Group1);
    // Group numbers outside 1 to 4, here 0 and 5, fall back to group 1's object.
    QCOMPARE(m_lighting->getGroup(static_cast<Lighting::Group>(0)), first);
    QCOMPARE(m_lighting->getGroup(static_cast<Lighting::Group>(5)), first);
    QVERIFY(m_lighting->getGroup(Lighting::Group4) != first);

    // isGroup() accepts exactly 1 to 4 among the values tried.
    QVERIFY(!Lighting::isGroup(0));
    QVERIFY(Lighting::isGroup(1));
    QVERIFY(Lighting::isGroup(4));
    QVERIFY(!Lighting::isGroup(5));
    {
        const KT7Test::LogCapture log;
        QCOMPARE(Lighting::numberOfGroup(Lighting::Group3), 3);
        QCOMPARE(log.count(QtCriticalMsg), 0);
        // An unknown group gives -1 and one critical log; a valid one logs nothing.
        QCOMPARE(Lighting::numberOfGroup(static_cast<Lighting::Group>(7)), -1);
        QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("group number does not exists")), 1);
    }

    // Green2 has no on-value, so -1 comes back; isColor() accepts 2 but not 3 or -1, and Blue's
    // index is 2.
    QCOMPARE(first->getOnValue(Global::Green2), -1);
    QVERIFY(Lighting::LEDGroup::isColor(2));
    QVERIFY(!Lighting::LEDGroup::isColor(3));
    QVERIFY(!Lighting::LEDGroup::isColor(-1));
    // The value limit is inclusive at 255.
    QVERIFY(Lighting::LEDGroup::isValueWithinItsLimit(255));
    QVERIFY(!Lighting::LEDGroup::isValueWithinItsLimit(256));
    QCOMPARE(Lighting::LEDGroup::numberOfColor(Global::Blue), 2);
    QCOMPARE(Lighting::LEDGroup::numberOfColor(Global::Green2), -1);
}

QTEST_GUILESS_MAIN(TestLighting)
#include "tst_lighting.moc"
