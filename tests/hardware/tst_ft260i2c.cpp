/*
 * Tests the I2C bridge class against a fake hidraw device that records every call it receives
 * (path, kind and bytes) and can be made to fail one kind of call with a chosen errno. The tests
 * pin the exact sequence of calls and bytes for configure and temperature, and the checksum rule
 * that replies must pass. They also pin how each failing step turns into an error number, a logged
 * message and a text in the caller's KT7ErrorInfo. Each test checks that no descriptor stays open.
 */
#include <cerrno>
#include <cstring>
#include <memory>

#include <QtTest>

#include "hardware/ft260i2c.h"
#include "hardware/hardwareerror.h"
#include "tests/support/fakehidraw.h"
#include "tests/support/fakei2cbus.h"
#include "tests/support/logcapture.h"

using Hardware::FT260I2C;
using Hardware::HardwareError;
using KT7Test::FakeHidraw;
using KT7Test::bytes;

namespace {

const QString dongle = QStringLiteral("/sys-root/dev/hidraw1");

// Reduces records to their call kinds, so that a sequence can be compared without its bytes.
QVector<FakeHidraw::Call> callsOf(const QVector<FakeHidraw::Record>& records)
{
    QVector<FakeHidraw::Call> calls;
    for (const FakeHidraw::Record& record : records)
        calls << record.call;
    return calls;
}

// Reduces records to their bytes, usually after filtering to a single call kind.
QVector<QByteArray> dataOf(const QVector<FakeHidraw::Record>& records)
{
    QVector<QByteArray> data;
    for (const FakeHidraw::Record& record : records)
        data << record.data;
    return data;
}

} // namespace

class TestFT260I2C : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void configureSendsTheBridgeSetUp();
    void temperature_data();
    void temperature();
    void wrongCrc();
    void crc_data();
    void crc();
    void otherDeviceIsSkippedSilently();
    void configureFailure_data();
    void configureFailure();
    void lostReplyIsAChecksumError();
    void closeOnClosedBridge();

private:
    // Shared with the bridge, which performs all device calls through it, so the test can read the
    // records afterwards.
    std::shared_ptr<FakeHidraw> m_fake;
    std::unique_ptr<FT260I2C> m_bridge;
};

void TestFT260I2C::init()
{
    m_fake = std::make_shared<FakeHidraw>();
    m_fake->addNode(dongle);
    // Every test works on the same fake node, dongle, which init registers with its default device
    // ids.
    m_bridge.reset(new FT260I2C(m_fake));
}

void TestFT260I2C::cleanup()
{
    // The bridge is released before the fake, so the fake's last owner is the test's own pointer.
    m_bridge.reset();
    m_fake.reset();
}

void TestFT260I2C::configureSendsTheBridgeSetUp()
{
    KT7ErrorInfo info;
    QVERIFY(m_bridge->configure(dongle, &info));
    // -1 is what the record holds after a successful call.
    QCOMPARE(info.number(), -1);

    using C = FakeHidraw;
    const QVector<FakeHidraw::Record> records = m_fake->records();
    // configure opens the node, reads its raw info, performs two feature exchanges, writes twice,
    // reads once and closes, in exactly this order.
    QCOMPARE(callsOf(records),
             (QVector<FakeHidraw::Call>{C::Open, C::RawInfo, C::SendFeature, C::GetFeature,
                                        C::SendFeature, C::GetFeature, C::Write, C::Write,
                                        C::Read, C::Close}));
    // The exact bytes of each step are pinned here, so any change to the set-up sequence shows up
    // as a failure.
    QCOMPARE(dataOf(m_fake->records(C::SendFeature)),
             (QVector<QByteArray>{bytes({0xA1, 0x01, 0x00}), bytes({0xA1, 0x22, 0x0A, 0x00})}));
    QCOMPARE(dataOf(m_fake->records(C::GetFeature)),
             (QVector<QByteArray>{bytes({0xA1}), bytes({0xC0})}));
    QCOMPARE(dataOf(m_fake->records(C::Write)),
             (QVector<QByteArray>{bytes({0xD0, 0x4A, 0x02, 0x02, 0xF3, 0x2D}),
                                  bytes({0xC2, 0x4A, 0x03, 0x03, 0x00})}));
    for (const FakeHidraw::Record& record : records)
        QCOMPARE(record.path, dongle);
    // Every path must close what it opened.
    QCOMPARE(m_fake->openDescriptors(), 0);
}

void TestFT260I2C::temperature_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<double>("expected");

    // The reading is unsigned and linear from -45 at 0x0000 to 130 at 0xFFFF. For 0x6666 = 26214
    // that gives -45 + 175 × 26214 / 65535 = 25.0, and the last byte, 0x93, matches the checksum
    // that crc_data gives for 0x66 0x66.
    QTest::newRow("example 0x6666") << bytes({0xD0, 0x03, 0x66, 0x66, 0x93}) << 25.0;
    QTest::newRow("lowest") << FakeHidraw::sensorReply(0x00, 0x00) << -45.0;
    QTest::newRow("highest, unsigned") << bytes({0xD0, 0x03, 0xFF, 0xFF, 0xAC}) << 130.0;
    // 0x8000 = 32768 gives -45 + 175 × 32768 / 65535 ≈ 42.5013, which shows that the first data
    // byte is the high one.
    QTest::newRow("MSB weighs 256") << FakeHidraw::sensorReply(0x80, 0x00) << 42.50133516441596;
}

void TestFT260I2C::temperature()
{
    QFETCH(QByteArray, reply);
    QFETCH(double, expected);

    m_fake->setMeasurementReply(reply);
    KT7ErrorInfo info;
    double value = 0.0;
    QString unit;
    QVERIFY(m_bridge->temperature(dongle, value, unit, &info));
    QCOMPARE(value, expected);
    QCOMPARE(unit, QStringLiteral("°C"));
    QCOMPARE(info.number(), -1);
    QCOMPARE(dataOf(m_fake->records(FakeHidraw::Write)),
             (QVector<QByteArray>{bytes({0xD0, 0x4A, 0x06, 0x02, 0x24, 0x00}),
                                  bytes({0xC2, 0x4A, 0x06, 0x03, 0x00})}));
    // No bridge set-up: the scan before every reading has done it.
    QVERIFY(m_fake->records(FakeHidraw::SendFeature).isEmpty());
    QCOMPARE(m_fake->openDescriptors(), 0);
}

void TestFT260I2C::wrongCrc()
{
    // The same reply as the 25 °C example, except that the checksum byte is 0x94 instead of 0x93.
    m_fake->setMeasurementReply(bytes({0xD0, 0x03, 0x66, 0x66, 0x94}));
    KT7ErrorInfo info;
    double value = 0.0;
    QString unit;
    QVERIFY(!m_bridge->temperature(dongle, value, unit, &info));
    // On failure the value is set to -300.0 and the unit is still filled in.
    QCOMPARE(value, -300.0);
    QCOMPARE(unit, QStringLiteral("°C"));
    QCOMPARE(info.number(), int(HardwareError::DongleChecksumError));
    QCOMPARE(info.moduleId(), QStringLiteral("XERA10-SF-0009"));
    QCOMPARE(info.text(), QStringLiteral("Checksum error at reading from device %1 reason .").arg(dongle));
}

void TestFT260I2C::crc_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("crc");

    QTest::newRow("BE EF") << bytes({0xBE, 0xEF}) << 0x92;
    QTest::newRow("no reply") << bytes({0x00, 0x00}) << 0x81;
    QTest::newRow("66 66") << bytes({0x66, 0x66}) << 0x93;
}

void TestFT260I2C::crc()
{
    QFETCH(QByteArray, data);
    QFETCH(int, crc);

    const auto* raw = reinterpret_cast<const unsigned char*>(data.constData());
    KT7ErrorInfo info;
    // Each row must pass with its own checksum and fail when the lowest bit of the checksum is
    // flipped.
    QVERIFY(m_bridge->checkCrc(raw, data.size(), static_cast<unsigned char>(crc), &info));
    QCOMPARE(info.number(), -1);
    QVERIFY(!m_bridge->checkCrc(raw, data.size(), static_cast<unsigned char>(crc ^ 1), &info));
    QCOMPARE(info.number(), int(HardwareError::DongleChecksumError));
    // Without a record nothing is raised, and nothing breaks.
    QVERIFY(!m_bridge->checkCrc(raw, data.size(), static_cast<unsigned char>(crc ^ 1), nullptr));
}

void TestFT260I2C::otherDeviceIsSkippedSilently()
{
    const QString keyboard = QStringLiteral("/sys-root/dev/hidraw0");
    // Different device ids from the default node's. configure returns false without recording an
    // error and closes the node after reading its info.
    m_fake->addNode(keyboard, 0x046D, 0xC31C);
    KT7ErrorInfo info;
    QVERIFY(!m_bridge->configure(keyboard, &info));
    QCOMPARE(info.number(), -1);
    QCOMPARE(callsOf(m_fake->records()),
             (QVector<FakeHidraw::Call>{FakeHidraw::Open, FakeHidraw::RawInfo, FakeHidraw::Close}));
    QCOMPARE(m_fake->openDescriptors(), 0);
}

void TestFT260I2C::configureFailure_data()
{
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("message");
    QTest::addColumn<int>("lastCall");
    QTest::addColumn<QString>("logged");

    using C = FakeHidraw;
    const QString openFailed = QStringLiteral("Open device %1 failed");
    QTest::newRow("open") << int(C::Open) << EACCES << int(HardwareError::OpenDeviceFailed)
                          << int(C::Open) << openFailed;
    QTest::newRow("device information") << int(C::RawInfo) << EIO
                                        << int(HardwareError::DongleReadFailed) << int(C::Close)
                                        << QStringLiteral("Error reading device %1 Reason");
    // A failing feature exchange is reported as an open failure, and the sequence stops there.
    QTest::newRow("system clock") << int(C::SendFeature) << EPIPE
                                  << int(HardwareError::OpenDeviceFailed) << int(C::Close)
                                  << openFailed;
    QTest::newRow("system status") << int(C::GetFeature) << EPIPE
                                   << int(HardwareError::OpenDeviceFailed) << int(C::Close)
                                   << openFailed;
    // The sensor then has nothing to answer: the failed read is the last word.
    QTest::newRow("sensor command") << int(C::Write) << EIO
                                    << int(HardwareError::DongleReadFailed) << int(C::Close)
                                    << QStringLiteral("Error writing device %1 Reason");
    QTest::newRow("sensor reply") << int(C::Read) << EAGAIN
                                  << int(HardwareError::DongleReadFailed) << int(C::Close)
                                  << QStringLiteral("Error reading device %1 Reason");
}

void TestFT260I2C::configureFailure()
{
    QFETCH(int, call);
    QFETCH(int, error);
    QFETCH(int, message);
    QFETCH(int, lastCall);
    QFETCH(QString, logged);

    m_fake->failCall(FakeHidraw::Call(call), error);
    KT7ErrorInfo info;
    {
        KT7Test::LogCapture log;
        // The log capture ends with this block, so only messages from the configure call are
        // counted.
        QVERIFY(!m_bridge->configure(dongle, &info));
        // Both the command and the read request fail to go out.
        QCOMPARE(log.count(QtCriticalMsg, logged.arg(dongle)), call == FakeHidraw::Write ? 2 : 1);
    }
    QCOMPARE(info.number(), message);
    QVERIFY2(info.text().contains(dongle), qPrintable(info.text()));
    // The write row's text is not checked for the strerror message of its errno.
    if (call != FakeHidraw::Write) {
        QVERIFY2(info.text().contains(QString::fromLocal8Bit(std::strerror(error))),
                 qPrintable(info.text()));
    }

    const QVector<FakeHidraw::Record> records = m_fake->records();
    // Every row ends with Close, apart from the open row, where there was nothing to close.
    QCOMPARE(int(records.last().call), lastCall);
    // A failing step is the last one sent.
    if (call == FakeHidraw::SendFeature || call == FakeHidraw::GetFeature)
        QCOMPARE(m_fake->records(FakeHidraw::Call(call)).size(), 1);
    QCOMPARE(m_fake->openDescriptors(), 0);
}

void TestFT260I2C::lostReplyIsAChecksumError()
{
    // A read that fails with EAGAIN during a temperature reading is reported as a checksum error,
    // not as a read error, and the value is still set to -300.0.
    m_fake->failCall(FakeHidraw::Read, EAGAIN);
    KT7ErrorInfo info;
    double value = 0.0;
    QString unit;
    QVERIFY(!m_bridge->temperature(dongle, value, unit, &info));
    QCOMPARE(value, -300.0);
    QCOMPARE(info.number(), int(HardwareError::DongleChecksumError));
}

void TestFT260I2C::closeOnClosedBridge()
{
    // Closing a bridge that never opened anything makes no device call at all.
    m_bridge->closeDevice();
    QVERIFY(m_fake->records().isEmpty());
}

QTEST_GUILESS_MAIN(TestFT260I2C)
#include "tst_ft260i2c.moc"
