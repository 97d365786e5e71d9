/*
 * Drives I2C_Communication against a FakeI2cBus that records each call and message and can fail
 * chosen calls with a given errno, then checks what reached the wire and the number and text left
 * in lastError(). init() makes a new fake and bus for each test and cleanup() drops them, bus
 * first, so the bus's destructor still closes its descriptor through the fake. A few tests build a
 * bus without the fake and open real paths, with KT7_SYSROOT either unset or pointed at a
 * temporary root. A read is one combined transfer, and a write is an address selection followed by
 * a write; the threaded test checks that these two steps are never split by another thread.
 */
#include <cerrno>
#include <cstring>
#include <memory>

#include <QtTest>

#include <linux/i2c.h>

#include "hardware/i2c_communication.h"
#include "tests/support/concurrentrounds.h"
#include "tests/support/fakei2cbus.h"
#include "tests/support/testsysroot.h"

using Hardware::I2C_Communication;
using KT7Test::FakeI2cBus;
using KT7Test::bytes;

Q_DECLARE_METATYPE(FakeI2cBus::Call)

namespace {

// Gives the same strerror text that the bus puts into its error messages, so expected strings
// match on any libc locale text.
QString reason(int error)
{
    return QString::fromLatin1(std::strerror(error));
}

// Keeps KT7_SYSROOT away from tests that open real paths directly.
class SysrootUnset
{
public:
    // Keeps both the value and whether the variable was set at all, so a variable that was set to
    // an empty value is put back as well.
    SysrootUnset()
        : m_saved(qgetenv("KT7_SYSROOT"))
        , m_wasSet(qEnvironmentVariableIsSet("KT7_SYSROOT"))
    {
        qunsetenv("KT7_SYSROOT");
    }
    ~SysrootUnset()
    {
        // A variable that was unset before the test stays unset after it.
        if (m_wasSet)
            qputenv("KT7_SYSROOT", m_saved);
    }

private:
    QByteArray m_saved;
    bool m_wasSet;
};

} // namespace

class TestI2cCommunication : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startsWithNoError();
    void openTwiceThenAnotherPath();
    void failedOpenStaysClosed();
    void closeReleasesDescriptor();

    void capability_data();
    void capability();
    void capabilityOnRealNonI2cFile_data();
    void capabilityOnRealNonI2cFile();
    void realOpenResolvesUnderSysroot();
    void info();

    void reads_data();
    void reads();
    void failedReadLeavesOutputs_data();
    void failedReadLeavesOutputs();

    void writeOnTheWire();
    void writeFailures_data();
    void writeFailures();
    void failedSelectionSendsNothing();
    void writeOnClosedBus();
    void writeToRealRegularFileIsNotSent();

    void threadsDoNotMixTransfers();

private:
    std::shared_ptr<FakeI2cBus> m_fake;
    std::unique_ptr<I2C_Communication> m_bus;
};

void TestI2cCommunication::init()
{
    // Each test starts with a fake that has recorded no calls or messages, so the counts checked
    // below start at zero.
    m_fake = std::make_shared<FakeI2cBus>();
    m_bus.reset(new I2C_Communication(m_fake));
}

void TestI2cCommunication::cleanup()
{
    // The bus goes first: its destructor closes the descriptor through the fake, which must still
    // be alive.
    m_bus.reset();
    m_fake.reset();
}

void TestI2cCommunication::startsWithNoError()
{
    const KT7ErrorInfo error = m_bus->lastError();
    QCOMPARE(error.moduleId(), QStringLiteral("XERA10-SF-0009"));
    // Number 1 with empty text is the state before any failure; the text stays empty even though
    // getMsg(1) would give "No error ".
    QCOMPARE(error.number(), 1);
    QCOMPARE(error.text(), QString());

    // Successes leave the record alone.
    QVERIFY(m_bus->openDevice(QStringLiteral("/dev/i2c-0")));
    QVERIFY(m_bus->setValue(0x69, 2, 7));
    QCOMPARE(m_bus->lastError().number(), 1);
}

void TestI2cCommunication::openTwiceThenAnotherPath()
{
    QVERIFY(m_bus->openDevice(QStringLiteral("/dev/i2c-0")));
    // Opening the same path again succeeds without a second Open call, so the device is not opened
    // twice.
    QVERIFY(m_bus->openDevice(QStringLiteral("/dev/i2c-0")));
    QCOMPARE(m_fake->openDescriptors(), 1);
    QCOMPARE(m_fake->calls().count(FakeI2cBus::Open), 1);

    // Opening a different path while one is open is refused with number 15, and the text names
    // descriptor 3, the one the fake gave for the first open.
    QVERIFY(!m_bus->openDevice(QStringLiteral("/dev/i2c-1")));
    const KT7ErrorInfo error = m_bus->lastError();
    QCOMPARE(error.number(), 15);
    QCOMPARE(error.text(), QStringLiteral("Descriptor 3 is already opened for device /dev/i2c-0. "
                                          "Can not open device /dev/i2c-1."));
    // The open bus is still the one in use.
    QCOMPARE(m_fake->openDescriptors(), 1);
    // The refused open did not close or replace the first device, so writes still go through.
    QVERIFY(m_bus->setValue(0x69, 2, 1));
}

void TestI2cCommunication::failedOpenStaysClosed()
{
    m_fake->failCall(FakeI2cBus::Open, ENOENT, FakeI2cBus::Any, FakeI2cBus::Any, 1);
    QVERIFY(!m_bus->openDevice(QStringLiteral("/dev/i2c-0")));
    QCOMPARE(m_bus->lastError().number(), 10);
    QCOMPARE(m_bus->lastError().text(),
             QStringLiteral("Open device /dev/i2c-0 failed. Reason: %1 %2").arg(ENOENT).arg(reason(ENOENT)));

    unsigned char value = 0x5A;
    // Because the failed open left no descriptor, the read fails with EBADF, and the path in the
    // text is empty, which shows as two spaces before "address"; 105 is 0x69 in decimal.
    QVERIFY(!m_bus->getValue(0x69, 2, value));
    QCOMPARE(m_bus->lastError().number(), 12);
    QCOMPARE(m_bus->lastError().text(),
             QStringLiteral("Read value from I2C bus  address 105 failed. Reason: %1 %2").arg(EBADF).arg(reason(EBADF)));

    // A later open of another path is not refused: nothing is open.
    QVERIFY(m_bus->openDevice(QStringLiteral("/dev/i2c-1")));
}

void TestI2cCommunication::closeReleasesDescriptor()
{
    QVERIFY(m_bus->openDevice(QStringLiteral("/dev/i2c-0")));
    m_bus->closeDevice();
    QCOMPARE(m_fake->openDescriptors(), 0);
    // A second close does nothing: only one Close call reaches the fake.
    m_bus->closeDevice();
    QCOMPARE(m_fake->calls().count(FakeI2cBus::Close), 1);

    QVERIFY(m_bus->openDevice(QStringLiteral("/dev/i2c-0")));
    // Destroying the bus closes a device that is still open.
    m_bus.reset();
    QCOMPARE(m_fake->openDescriptors(), 0);
}

void TestI2cCommunication::capability_data()
{
    QTest::addColumn<unsigned long>("mask");
    QTest::addColumn<int>("queryError");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");

    // With both bits set the check passes and the error record stays at number 1 with empty text.
    QTest::newRow("plain I2C") << static_cast<unsigned long>(I2C_FUNC_I2C | I2C_FUNC_SMBUS_EMUL) << 0
                               << true << 1 << QString();
    // Without I2C_FUNC_I2C the check fails with number 14, and the "address" slot in the text
    // holds the funcs mask in decimal.
    QTest::newRow("SMBus only") << static_cast<unsigned long>(I2C_FUNC_SMBUS_EMUL) << 0 << false << 14
                                << QStringLiteral("Function I2C is not available at device /dev/i2c-0 address %1 ")
                                       .arg(I2C_FUNC_SMBUS_EMUL);
    // When the query itself fails the mask does not matter: number 13 with the errno number and
    // its text.
    QTest::newRow("query fails") << static_cast<unsigned long>(I2C_FUNC_I2C) << EIO << false << 13
                                 << QStringLiteral("Get funcs 0 at device /dev/i2c-0 failed Reason: %1 %2")
                                        .arg(EIO).arg(reason(EIO));
}

void TestI2cCommunication::capability()
{
    QFETCH(unsigned long, mask);
    QFETCH(int, queryError);
    QFETCH(bool, expected);
    QFETCH(int, number);
    QFETCH(QString, text);

    m_fake->setFunctions(mask);
    // A queryError of 0 in the row means the query succeeds.
    if (queryError)
        m_fake->failCall(FakeI2cBus::Functions, queryError);
    QVERIFY(m_bus->openDevice(QStringLiteral("/dev/i2c-0")));
    QCOMPARE(m_bus->checkCabability(), expected);
    QCOMPARE(m_bus->lastError().number(), number);
    QCOMPARE(m_bus->lastError().text(), text);
}

void TestI2cCommunication::capabilityOnRealNonI2cFile_data()
{
    QTest::addColumn<bool>("regularFile");
    QTest::newRow("character device /dev/null") << false;
    QTest::newRow("regular file") << true;
}

void TestI2cCommunication::capabilityOnRealNonI2cFile()
{
    QFETCH(bool, regularFile);
    // The bus opens real paths here, so the sysroot variable must not redirect them; the guard
    // puts it back when the test ends.
    const SysrootUnset noSysroot;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = QStringLiteral("/dev/null");
    if (regularFile) {
        path = dir.filePath(QStringLiteral("i2c-0"));
        // An empty file is enough, and it is closed again when the QFile leaves the block.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    I2C_Communication bus;
    // Opening succeeds on a file that is not an I2C device; only the funcs query, which fails with
    // ENOTTY, shows the mismatch.
    QVERIFY(bus.openDevice(path));
    QVERIFY(!bus.checkCabability());
    QCOMPARE(bus.lastError().number(), 13);
    QCOMPARE(bus.lastError().text(), QStringLiteral("Get funcs 0 at device %1 failed Reason: %2 %3")
                                         .arg(path).arg(ENOTTY).arg(reason(ENOTTY)));

    unsigned char value = 0;
    // Reads on such a file fail as well, with the read number 12.
    QVERIFY(!bus.getValue(0x69, 2, value));
    QCOMPARE(bus.lastError().number(), 12);
}

void TestI2cCommunication::realOpenResolvesUnderSysroot()
{
    const KT7Test::TestSysroot root;
    QVERIFY(root.isValid());

    I2C_Communication missing;
    // With the temporary root in place the default path is looked up under it, so it is missing
    // until it is written. The text still names /dev/i2c-0 and not the path under the root.
    QVERIFY(!missing.openDevice(I2C_Communication::defaultDevicePath()));
    QCOMPARE(missing.lastError().number(), 10);
    QCOMPARE(missing.lastError().text(), QStringLiteral("Open device /dev/i2c-0 failed. Reason: %1 %2")
                                             .arg(ENOENT).arg(reason(ENOENT)));

    // An empty regular file at /dev/i2c-0 under the root lets the open succeed, but the capability
    // check then fails with 13, as it does for any file that is not an I2C device.
    QVERIFY(root.writeFile(QStringLiteral("/dev/i2c-0"), QByteArray()));
    I2C_Communication bus;
    QVERIFY(bus.openDevice(I2C_Communication::defaultDevicePath()));
    QVERIFY(!bus.checkCabability());
    QCOMPARE(bus.lastError().number(), 13);
}

void TestI2cCommunication::info()
{
    m_fake->setFunctions(I2C_FUNC_I2C | I2C_FUNC_SMBUS_WRITE_BYTE | I2C_FUNC_SMBUS_PEC
                         | I2C_FUNC_SMBUS_READ_WORD_DATA);
    QVERIFY(m_bus->openDevice(QStringLiteral("/dev/i2c-0")));
    QString text;
    QTextStream stream(&text);
    QVERIFY(m_bus->info(stream));
    stream.flush();
    // info() lists the functions in its own fixed order, not in the order the bits are written
    // above: PEC comes last although it is set third.
    QCOMPARE(text, QStringLiteral("I2C, SMBus Write Byte, SMBus Read Word, SMBus PEC"));

    m_fake->failCall(FakeI2cBus::Functions, EIO);
    // The same stream is used again; a failed query makes info() return false with number 13.
    QVERIFY(!m_bus->info(stream));
    QCOMPARE(m_bus->lastError().number(), 13);
}

void TestI2cCommunication::reads_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("inOrder");
    QTest::addColumn<QByteArray>("expected");

    // Registers 0x10.. hold 0xA1 0xB2 0xC3.
    QTest::newRow("byte") << 1 << true << bytes({0xA1});
    QTest::newRow("word in order") << 2 << true << bytes({0xA1, 0xB2});
    QTest::newRow("word swapped") << 2 << false << bytes({0xB2, 0xA1});
    QTest::newRow("three bytes in order") << 3 << true << bytes({0xA1, 0xB2, 0xC3});
    QTest::newRow("three bytes swapped") << 3 << false << bytes({0xB2, 0xA1, 0xC3});
}

void TestI2cCommunication::reads()
{
    QFETCH(int, length);
    QFETCH(bool, inOrder);
    QFETCH(QByteArray, expected);

    // The fake holds 0xA1, 0xB2 and 0xC3 in registers 0x10 to 0x12 of device 0x49.
    m_fake->setRegisters(0x49, 0x10, bytes({0xA1, 0xB2, 0xC3}));
    QVERIFY(m_bus->openDevice(QStringLiteral("/dev/i2c-0")));

    // The array has room for the longest read; only the first length bytes are compared.
    unsigned char out[3] = {0, 0, 0};
    bool ok = false;
    if (length == 1)
        ok = m_bus->getValue(0x49, 0x10, out[0]);
    else if (length == 2)
        ok = m_bus->getValueWord(0x49, 0x10, out[0], out[1], inOrder);
    else
        ok = m_bus->getValue3Byte(0x49, 0x10, out[0], out[1], out[2], inOrder);
    QVERIFY(ok);
    // A swapped read exchanges only the first two bytes, so with three bytes it gives B2 A1 C3 and
    // the third byte stays last.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(out), length), expected);

    // One combined transfer: the register, then the reply; a byte read fetches two.
    QCOMPARE(m_fake->calls(), (QVector<FakeI2cBus::Call>{FakeI2cBus::Open, FakeI2cBus::Transfer}));
    const QVector<FakeI2cBus::Message> messages = m_fake->messages();
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages[0].address, static_cast<unsigned short>(0x49));
    QVERIFY(!messages[0].read);
    QCOMPARE(messages[0].data, bytes({0x10}));
    QCOMPARE(messages[1].address, static_cast<unsigned short>(0x49));
    QVERIFY(messages[1].read);
    // A byte read still asks for two bytes, so the reply size is qMax(length, 2): 2 for a byte or
    // a word, 3 for three bytes.
    QCOMPARE(messages[1].data.size(), qMax(length, 2));
}

void TestI2cCommunication::failedReadLeavesOutputs_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("error");
    QTest::newRow("transfer fails") << 0x49 << EREMOTEIO;
    QTest::newRow("nobody at the address") << 0x50 << ENXIO;
}

void TestI2cCommunication::failedReadLeavesOutputs()
{
    QFETCH(int, address);
    QFETCH(int, error);

    // Only the 0x49 row injects a failure; in the other row the fake itself answers ENXIO, because
    // nothing was set up at 0x50.
    if (address == 0x49)
        m_fake->failCall(FakeI2cBus::Transfer, error, 0x49);
    QVERIFY(m_bus->openDevice(QStringLiteral("/dev/i2c-0")));

    // These marker values show whether a failed read wrote to any of its outputs.
    unsigned char first = 0x11, second = 0x22, third = 0x33;
    const unsigned short target = static_cast<unsigned short>(address);
    QVERIFY(!m_bus->getValue(target, 0, first));
    QVERIFY(!m_bus->getValueWord(target, 0, first, second, true));
    // Even the swapped three-byte read leaves all its outputs alone when the transfer fails.
    QVERIFY(!m_bus->getValue3Byte(target, 0, first, second, third, false));
    QCOMPARE(int(first), 0x11);
    QCOMPARE(int(second), 0x22);
    QCOMPARE(int(third), 0x33);
    // All three reads leave the same record, number 12 with the address in decimal, for example 73
    // for 0x49.
    QCOMPARE(m_bus->lastError().number(), 12);
    QCOMPARE(m_bus->lastError().text(), QStringLiteral("Read value from I2C bus /dev/i2c-0 address %1 failed. "
                                                       "Reason: %2 %3")
                                            .arg(address).arg(error).arg(reason(error)));
}

void TestI2cCommunication::writeOnTheWire()
{
    QVERIFY(m_bus->openDevice(QStringLiteral("/dev/i2c-0")));
    // A write is a SelectAddress call and then a Write of the register and value bytes; it never
    // uses Transfer.
    QVERIFY(m_bus->setValue(0x69, 0x05, 0x64));
    QCOMPARE(m_fake->calls(), (QVector<FakeI2cBus::Call>{FakeI2cBus::Open, FakeI2cBus::SelectAddress,
                                                          FakeI2cBus::Write}));
    const QVector<FakeI2cBus::Message> messages = m_fake->messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].address, static_cast<unsigned short>(0x69));
    QVERIFY(!messages[0].read);
    QCOMPARE(messages[0].data, bytes({0x05, 0x64}));
    // The fake applies the write to its register, so a later read of 0x69 register 5 gives 0x64.
    QCOMPARE(int(m_fake->registerValue(0x69, 0x05)), 0x64);
}

void TestI2cCommunication::writeFailures_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("writeLimit");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");

    // A failed write gives number 16 with the errno; 64 in the text is 0x40 in decimal.
    QTest::newRow("write fails") << EIO << -1 << 16
                                 << QStringLiteral("Write value to I2C bus /dev/i2c-0 address 64 failed. "
                                                   "Reason: %1 %2").arg(EIO).arg(reason(EIO));
    // In the short-write row the fake takes only 1 of the 2 bytes, which gives number 17 with no
    // errno part.
    QTest::newRow("short write") << 0 << 1 << 17
                                 << QStringLiteral("Write complete value from I2C bus /dev/i2c-0 address 64 failed.");
}

void TestI2cCommunication::writeFailures()
{
    QFETCH(int, error);
    QFETCH(int, writeLimit);
    QFETCH(int, number);
    QFETCH(QString, text);

    // An error of 0 means that no call is failed, so only the write limit acts.
    if (error)
        m_fake->failCall(FakeI2cBus::Write, error, 0x40);
    m_fake->setWriteLimit(writeLimit);
    QVERIFY(m_bus->openDevice(QStringLiteral("/dev/i2c-0")));
    QVERIFY(!m_bus->setValue(0x40, 0xE6, 0x3A));
    QCOMPARE(m_bus->lastError().number(), number);
    QCOMPARE(m_bus->lastError().text(), text);
}

void TestI2cCommunication::failedSelectionSendsNothing()
{
    QVERIFY(m_bus->openDevice(QStringLiteral("/dev/i2c-0")));
    // After this write 0x49 is the selected address on the fake.
    QVERIFY(m_bus->setValue(0x49, 1, 0x60));
    m_fake->clearMessages();

    // The write must not land on 0x49, which is still selected.
    m_fake->failCall(FakeI2cBus::SelectAddress, EBUSY, 0x69);
    // When selection fails, setValue stops before writing, so the value cannot reach the device
    // that was selected before.
    QVERIFY(!m_bus->setValue(0x69, 1, 0xFF));
    QCOMPARE(m_bus->lastError().number(), 11);
    QCOMPARE(m_bus->lastError().text(), QStringLiteral("Set i2c address 105 at device /dev/i2c-0 failed reason: "
                                                       "%1 %2").arg(EBUSY).arg(reason(EBUSY)));
    // calls() holds only the failed selection, so clearMessages() has emptied the call list as
    // well.
    QCOMPARE(m_fake->calls(), QVector<FakeI2cBus::Call>{FakeI2cBus::SelectAddress});
    QVERIFY(m_fake->messages().isEmpty());
    // Register 1 of 0x49 still holds the earlier 0x60, so nothing was written to it.
    QCOMPARE(int(m_fake->registerValue(0x49, 1)), 0x60);
}

void TestI2cCommunication::writeOnClosedBus()
{
    // On a bus that was never opened, the failure shows at the selection step (11, EBADF) and no
    // Write is tried.
    QVERIFY(!m_bus->setValue(0x69, 2, 1));
    QCOMPARE(m_bus->lastError().number(), 11);
    QVERIFY(m_bus->lastError().text().contains(reason(EBADF)));
    QVERIFY(!m_fake->calls().contains(FakeI2cBus::Write));
}

void TestI2cCommunication::writeToRealRegularFileIsNotSent()
{
    const SysrootUnset noSysroot;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("i2c-0"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    I2C_Communication bus;
    QVERIFY(bus.openDevice(path));
    // On a regular file setValue fails at address selection with 11, and the file stays at zero
    // bytes, so nothing was written to it.
    QVERIFY(!bus.setValue(0x69, 2, 0x80));
    QCOMPARE(bus.lastError().number(), 11);
    bus.closeDevice();
    QCOMPARE(QFileInfo(path).size(), qint64(0));
}

void TestI2cCommunication::threadsDoNotMixTransfers()
{
    QVERIFY(m_bus->openDevice(QStringLiteral("/dev/i2c-0")));
    // Each side runs 300 rounds; the counts checked at the end must match this.
    const int rounds = 300;

    // The worker writes the sensor while the main thread drives the LEDs;
    // selection and write of one must never be split by the other.
    int failedLedWrites = 0;
    QVERIFY(KT7Test::runConcurrently(
        rounds,
        [this](int) {
            m_bus->setValue(0x40, 0xE6, 0x3A);
            unsigned char a = 0, b = 0, c = 0;
            m_bus->getValue3Byte(0x49, 0, a, b, c, true);
        },
        [&](int i) { failedLedWrites += m_bus->setValue(0x69, 2, static_cast<unsigned char>(i)) ? 0 : 1; }));
    QCOMPARE(failedLedWrites, 0);

    int ledWrites = 0;
    int sensorWrites = 0;
    // A split selection would send an LED payload to 0x40 or a sensor payload to 0x69, and the
    // data checks below would catch it. The register message of the three-byte read is a write to
    // 0x49 and matches neither branch.
    for (const FakeI2cBus::Message& message : m_fake->messages()) {
        if (message.read)
            continue;
        if (message.address == 0x69) {
            QCOMPARE(int(static_cast<unsigned char>(message.data.at(0))), 2);
            ++ledWrites;
        } else if (message.address == 0x40) {
            QCOMPARE(message.data, bytes({0xE6, 0x3A}));
            ++sensorWrites;
        }
    }
    // Exactly one write per round for each address: none was lost or sent to the wrong device.
    QCOMPARE(ledWrites, rounds);
    QCOMPARE(sensorWrites, rounds);
}

QTEST_GUILESS_MAIN(TestI2cCommunication)
#include "tst_i2c_communication.moc"
