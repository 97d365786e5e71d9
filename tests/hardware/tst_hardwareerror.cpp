/*
 * Checks the hardware error table through HardwareError: the module identity and table size,
 * message lookup by number, including numbers that have no row, and error(), which fills a
 * KT7ErrorInfo with the number, the module id and the text with its arguments put in. Each test
 * builds its own HardwareError, so no state is carried from one test to the next.
 */
#include <cstring>

#include <QtTest>

#include "hardware/hardwareerror.h"

using Hardware::HardwareError;

class TestHardwareError : public QObject
{
    Q_OBJECT
private slots:
    void identity();
    void getMsg_data();
    void getMsg();
    void raiseReadError();
    void raiseWithoutArguments();
};

void TestHardwareError::identity()
{
    QCOMPARE(Hardware::HardwareInfo::ModuleId(), "XERA10-SF-0009");
    QCOMPARE(Hardware::HardwareInfo::Version(), "1.4.0");
    QCOMPARE(HardwareError::mMsgTableSize, 27);
}

void TestHardwareError::getMsg_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");

    // Row 0 gives the same text as a number that has no row, so a caller cannot tell this row from
    // a miss.
    QTest::newRow("fallback row itself") << 0 << "Msg is not found";
    QTest::newRow("no error") << 1 << "No error ";
    QTest::newRow("gap 2") << 2 << "Msg is not found";
    QTest::newRow("gap 33") << 33 << "Msg is not found";
    // A row that exists but has empty text returns an empty string, not the not-found text, so an
    // empty result does not mean a miss.
    QTest::newRow("empty row is found") << 26 << "";
    QTest::newRow("final line feed kept") << 19 << "Do not have access to %1. (Running as root instead?).\n";
    QTest::newRow("last row") << 35 << "Exteral temperature sensor not connected";
    QTest::newRow("above highest") << 36 << "Msg is not found";
}

void TestHardwareError::getMsg()
{
    QFETCH(int, number);
    QFETCH(QString, expected);
    QCOMPARE(HardwareError().getMsg(number), expected);
}

void TestHardwareError::raiseReadError()
{
    KT7ErrorInfo info;
    char* reason = std::strerror(5);
    // In the call, the errno number and its text come before the path and the address, but in the
    // expected text they come after them.
    HardwareError().error(&info, HardwareError::ReadI2cFailed, 5, reason,
                          QStringLiteral("/dev/i2c-0"), static_cast<unsigned short>(64));
    QCOMPARE(info.number(), 12);
    QCOMPARE(info.moduleId(), QStringLiteral("XERA10-SF-0009"));
    QCOMPARE(info.text(), QStringLiteral("Read value from I2C bus /dev/i2c-0 address 64 failed. Reason: 5 %1")
                              .arg(QString::fromLatin1(reason)));
}

void TestHardwareError::raiseWithoutArguments()
{
    KT7ErrorInfo info;
    // With no arguments the row's text is taken as it stands, and the number is that of the last
    // row in getMsg_data.
    HardwareError().error(&info, HardwareError::ExternalSensorNotConnected);
    QCOMPARE(info.number(), 35);
    QCOMPARE(info.text(), QStringLiteral("Exteral temperature sensor not connected"));
}

QTEST_GUILESS_MAIN(TestHardwareError)
#include "tst_hardwareerror.moc"
