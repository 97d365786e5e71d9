/*
 * Checks HostAddressValidator's two static functions with data-driven Qt tests. isHost is run
 * against a table of strings, each paired with whether it must be accepted. parsePort is run
 * against strings paired with the port it must yield, where -1 marks a string that must be
 * rejected. Each *_data method builds rows whose column names must match the QFETCH names in the
 * test method of the same name.
 */
#include <QtTest>

#include "common/hostaddressvalidator.h"

using Kt7Util::HostAddressValidator;

class TestHostAddressValidator : public QObject
{
    Q_OBJECT
private slots:
    void host_data();
    void host();
    void port_data();
    void port();
};

void TestHostAddressValidator::host_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("ipv4") << "192.168.1.20" << true;
    QTest::newRow("ipv6") << "fe80::1" << true;
    QTest::newRow("ipv6 full") << "2001:db8:0:0:0:0:0:1" << true;
    QTest::newRow("name") << "lab-host" << true;
    QTest::newRow("dotted name") << "lims.lab.example" << true;
    QTest::newRow("digits then name") << "10.lab" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank inside") << "a b" << false;
    QTest::newRow("url") << "http://x/" << false;
    QTest::newRow("with port") << "host:443" << false;
    QTest::newRow("short ipv4") << "1.2.3" << false;
    QTest::newRow("ipv4 out of range") << "192.168.1.256" << false;
    QTest::newRow("leading hyphen") << "-host" << false;
    QTest::newRow("empty label") << "a..b" << false;
    QTest::newRow("trailing dot") << "host." << false;
    QTest::newRow("scope id") << "fe80::1%eth0" << false;
    QTest::newRow("path") << "host/x" << false;
    // A single label of 64 characters must be rejected, one past the 63-character DNS label limit.
    QTest::newRow("label too long") << QString(64, 'a') << false;
}

void TestHostAddressValidator::host()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(HostAddressValidator::isHost(text), valid);
}

void TestHostAddressValidator::port_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("port");
    QTest::newRow("1") << "1" << 1;
    QTest::newRow("55154") << "55154" << 55154;
    QTest::newRow("65535") << "65535" << 65535;
    // Rows with -1 must make parsePort return false; 0 and 65536 pin the accepted range to
    // 1..65535.
    QTest::newRow("0") << "0" << -1;
    QTest::newRow("65536") << "65536" << -1;
    QTest::newRow("negative") << "-1" << -1;
    QTest::newRow("plus") << "+80" << -1;
    QTest::newRow("letters") << "abc" << -1;
    QTest::newRow("blank") << " 80" << -1;
    QTest::newRow("empty") << "" << -1;
    // "000080" has the value 80 but is six characters long, so it must fail on length and not only
    // on value.
    QTest::newRow("long") << "000080" << -1;
}

void TestHostAddressValidator::port()
{
    QFETCH(QString, text);
    QFETCH(int, port);
    // parsed starts at -1, so rejected rows prove the output is left untouched and accepted rows
    // prove it was written.
    int parsed = -1;
    // port > 0 turns the expected port into the expected return value.
    QCOMPARE(HostAddressValidator::parsePort(text, &parsed), port > 0);
    QCOMPARE(parsed, port);
}

QTEST_APPLESS_MAIN(TestHostAddressValidator)
#include "tst_hostaddressvalidator.moc"
