/*
 * Tests the instrument's system settings: the IPv4 address check, the networkd file editor, static
 * address and DHCP writes with their background service restart, the network reset, address
 * read-back and the backlight brightness file. Each test builds a Fixture, which holds a temporary
 * sysroot seeded with two network files, fake command-line tools that record their calls, and a
 * SettingsSystem whose ini file lives inside that sysroot. Writes are checked by reading the files
 * back byte for byte. Restarts are checked by waiting for networkServicesRestarted and comparing
 * the recorded tool calls with kRestartOrder. A refused or failed write must leave the files as
 * they were, start no restart and call no tool.
 */
#include <QSignalSpy>
#include <QtTest>

#include "common/backlightcontrol.h"
#include "common/ipv4validator.h"
#include "common/networkdfile.h"
#include "common/settings_system.h"
#include "tests/support/faketools.h"
#include "tests/support/inifiletext.h"
#include "tests/support/processlist.h"
#include "tests/support/refusedwrites.h"
#include "tests/support/statewait.h"
#include "tests/support/testsysroot.h"

using KT7Test::FakeTools;
using KT7Test::TestSysroot;

namespace {

// Sysroot-relative paths: root.writeFile, root.readFile and root.path map them under the temporary
// directory, so the code under test sees the same layout as on the instrument.
const QString kStaticFile = QStringLiteral("/lib/systemd/network/10-eth0.network");
const QString kDhcpFile = QStringLiteral("/lib/systemd/network/90-dhcp-default.network");
const QString kBacklightFile = QStringLiteral("/sys/class/backlight/backlight/brightness");

// Seed static file with both comment styles, two DNS keys and a second section, so a test fails if
// a write touches anything beyond the Address, Gateway or DHCP line it targets. Its Address,
// Gateway and DHCP values are also what ResetNetworkSettings writes back.
const QByteArray kStaticContent = "# Fixed address of the instrument\n"
                                  "[Match]\n"
                                  "Name=eth0\n"
                                  "\n"
                                  "[Network]\n"
                                  "DHCP=ipv4\n"
                                  "Address=192.168.3.11/24\n"
                                  "Gateway=0.0.0.0\n"
                                  "DNS=10.1.1.1\n"
                                  "DNS=10.1.1.2\n"
                                  "; keep this comment\n"
                                  "\n"
                                  "[Route]\n"
                                  "Metric=10\n";

// Seed DHCP file: DHCP=yes here is what setDhcp(false) turns into DHCP=no.
const QByteArray kDhcpContent = "[Match]\n"
                                "Name=eth*\n"
                                "\n"
                                "[Network]\n"
                                "# DHCP on by default\n"
                                "DHCP=yes\n";

// The four commands the fake tools record after each successful save, in this exact order.
// restartFailureIsReported shows the two ifconfig steps still run when systemctl fails.
const QStringList kRestartOrder{"systemctl restart systemd-networkd",
                                "systemctl restart systemd-resolved", "ifconfig eth0 down",
                                "ifconfig eth0 up"};

// The instrument's network files in a sysroot, tool fakes and the object.
struct Fixture
{
    TestSysroot root;
    // Fakes the FakeTools::destructiveTools() set plus cat and uname, so tests can set exit codes
    // and delays and read back each call.
    FakeTools tools{FakeTools::destructiveTools() << QStringLiteral("cat") << QStringLiteral("uname")};
    SettingsSystem system;

    // Returns false rather than using QVERIFY, because QVERIFY can only return from a void
    // function; each test wraps the call in QVERIFY. The files are written before init so init
    // reads the seeded content, and the call log is cleared afterwards so callOrder holds only
    // calls made by the code under test.
    bool setUp()
    {
        if (!root.isValid() || !tools.isValid())
            return false;
        if (!root.writeFile(kStaticFile, kStaticContent) || !root.writeFile(kDhcpFile, kDhcpContent))
            return false;
        system.setFilePath(root.path("/settings/kt7_system.ini"));
        system.init();
        tools.clearCalls();
        return true;
    }

    // Waits up to kStateWaitMs for one networkServicesRestarted signal and stores its success flag
    // in *ok. It returns false on a timeout or when more than one signal has arrived. The spy only
    // sees signals emitted after it is made, so callers invoke this right after the setter, while
    // the restart is still running.
    bool waitForRestart(bool* ok)
    {
        QSignalSpy spy(&system, &SettingsSystem::networkServicesRestarted);
        if (!spy.wait(KT7Test::kStateWaitMs) || spy.count() != 1)
            return false;
        *ok = spy.first().first().toBool();
        return true;
    }
};

// The writers of the backlight and network files.
enum class Writer { Backlight, StaticAddress, Dhcp };

} // namespace

// Registers Writer with the meta-type system so it can serve as a QTest column type and be read by
// QFETCH.
Q_DECLARE_METATYPE(Writer)

class TestSettingsSystemNetwork : public QObject
{
    Q_OBJECT
private slots:
    void ipv4Validator_data();
    void ipv4Validator();
    void networkdFileSetValue_data();
    void networkdFileSetValue();
    void networkdFileRefusedWrite();
    void setIpAddress_data();
    void setIpAddress();
    void setIpAddressRefused_data();
    void setIpAddressRefused();
    void setIpAddressWriteFailure();
    void setDhcp_data();
    void setDhcp();
    void setDhcpWriteFailure();
    void restartFailureIsReported();
    void restartRequestsDoNotOverlap();
    void resetNetworkSettings();
    void isDhcpActive_data();
    void isDhcpActive();
    void addressAll();
    void backlightRead_data();
    void backlightRead();
    void backlightRoundTrip();
    void backlightWriteFailure();
    void writerLeavesOtherFiles_data();
    void writerLeavesOtherFiles();
};

// Accepted text is exactly four dot-separated decimal octets from 0 to 255. The rejected rows
// cover a leading zero, a surrounding blank, a sign, an embedded line break, host names, IPv6, an
// empty string and a whole address written as one number.
void TestSettingsSystemNetwork::ipv4Validator_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("plain") << "192.168.3.11" << true;
    QTest::newRow("zeros") << "0.0.0.0" << true;
    QTest::newRow("max") << "255.255.255.255" << true;
    QTest::newRow("octet 256") << "192.168.3.256" << false;
    QTest::newRow("three parts") << "192.168.3" << false;
    QTest::newRow("five parts") << "1.2.3.4.5" << false;
    QTest::newRow("single number") << "3232236299" << false;
    QTest::newRow("leading zero") << "192.168.03.11" << false;
    QTest::newRow("blank") << " 192.168.3.11" << false;
    QTest::newRow("host name") << "instrument.local" << false;
    // Text after the line break would become a separate key line if it were written into a
    // networkd file.
    QTest::newRow("line feed") << "1.2.3.4\nDNS=6.6.6.6" << false;
    QTest::newRow("sign") << "+1.2.3.4" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("ipv6") << "::1" << false;
}

void TestSettingsSystemNetwork::ipv4Validator()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(Kt7Util::Ipv4Validator::isAddress(text), valid);
}

// Each row sets the key in [Network] to X, saves, and compares the whole file with after, byte for
// byte.
void TestSettingsSystemNetwork::networkdFileSetValue_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("after");

    // The first assignment is replaced where it stands, and the comment and the DNS lines keep
    // their order.
    QTest::newRow("replace in place")
        << QByteArray("[Network]\n# c\nAddress=1.1.1.1/8\nDNS=1.1.1.1\nDNS=2.2.2.2\n") << "Address"
        << QByteArray("[Network]\n# c\nAddress=X\nDNS=1.1.1.1\nDNS=2.2.2.2\n");
    // Later assignments of the same key in the section are removed, so only one Address line
    // remains.
    QTest::newRow("later duplicates dropped")
        << QByteArray("[Network]\nAddress=1.1.1.1/8\nDNS=1.1.1.1\nAddress=2.2.2.2/8\n") << "Address"
        << QByteArray("[Network]\nAddress=X\nDNS=1.1.1.1\n");
    // Gateway in [Route] is left alone. The new key goes after the last non-blank line of
    // [Network], so the blank line before [Route] stays in place.
    QTest::newRow("same key elsewhere kept")
        << QByteArray("[Address]\nAddress=5.5.5.5\n[Network]\nDNS=1.1.1.1\n\n[Route]\nGateway=9.9.9.9\n")
        << "Gateway"
        << QByteArray("[Address]\nAddress=5.5.5.5\n[Network]\nDNS=1.1.1.1\nGateway=X\n\n[Route]\n"
                      "Gateway=9.9.9.9\n");
    // Without a [Network] section, one is appended after a blank line. The missing final newline
    // after Name=eth0 is added first.
    QTest::newRow("section added")
        << QByteArray("[Match]\nName=eth0") << "DHCP"
        << QByteArray("[Match]\nName=eth0\n\n[Network]\nDHCP=X\n");
    // A null before means no file is created (see the test), and an empty file gives the same
    // result.
    QTest::newRow("missing file") << QByteArray() << "DHCP" << QByteArray("[Network]\nDHCP=X\n");
    QTest::newRow("empty file") << QByteArray("") << "DHCP" << QByteArray("[Network]\nDHCP=X\n");
    // Blanks around the key and the equals sign still match, and the line is rewritten as DHCP=X.
    QTest::newRow("blanks around equals")
        << QByteArray("[Network]\n  DHCP = no\n") << "DHCP" << QByteArray("[Network]\nDHCP=X\n");
    // A commented line does not count as the key, so a new assignment is added after it.
    QTest::newRow("commented key untouched")
        << QByteArray("[Network]\n#DHCP=yes\n") << "DHCP"
        << QByteArray("[Network]\n#DHCP=yes\nDHCP=X\n");
}

// load must succeed even when the file does not exist (the missing-file row). value is read before
// save to show that setValue changes the loaded content.
void TestSettingsSystemNetwork::networkdFileSetValue()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("x.network");
    if (!before.isNull())
        QVERIFY(KT7Test::writeTextFile(path, before));
    Kt7Util::NetworkdFile networkd(path);
    QVERIFY(networkd.load());
    networkd.setValue("Network", key, "X");
    QCOMPARE(networkd.value("Network", key, "default"), QStringLiteral("X"));
    QVERIFY(networkd.save());
    QCOMPARE(KT7Test::readTextFile(path), after);
}

// A failed save must keep the old bytes and leave no extra file in the folder; the entryList check
// catches a leftover temporary or partial file.
void TestSettingsSystemNetwork::networkdFileRefusedWrite()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("10-eth0.network");
    const QByteArray before = "[Network]\nAddress=10.0.0.5/24\n";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(before), qint64(before.size()));
    }

    Kt7Util::NetworkdFile networkd(path);
    QVERIFY(networkd.load());
    networkd.setValue("Network", "Address", "10.0.0.6/24");
    {
        // A full disk: the bytes are refused only when the buffer is flushed.
        KT7Test::RefusedWrites refused;
        // Scoping refused to this block ends the refusal before the file is read back below.
        QVERIFY(refused.isValid());
        QVERIFY(!networkd.save());
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"10-eth0.network"});
}

// Prefixes from 8 to 30 are written as given. The numbers 7, 32 and 0 fall outside that range and
// are written as 24.
void TestSettingsSystemNetwork::setIpAddress_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("written");

    QTest::newRow("16") << "16" << "16";
    QTest::newRow("lowest 8") << "8" << "8";
    QTest::newRow("highest 30") << "30" << "30";
    QTest::newRow("7 becomes 24") << "7" << "24";
    QTest::newRow("32 becomes 24") << "32" << "24";
    QTest::newRow("0 becomes 24") << "0" << "24";
}

// The call rewrites only the static file and returns while the restart is still running. The
// restart then reports success once, runs the four commands in order and clears the running flag,
// and addressAll reads back the values just written.
void TestSettingsSystemNetwork::setIpAddress()
{
    QFETCH(QString, prefix);
    QFETCH(QString, written);
    Fixture fx;
    QVERIFY(fx.setUp());

    QVERIFY(fx.system.setIpAddress("10.20.30.40", prefix, "10.20.0.1"));
    // The restart runs in the background: the call has returned before it ends.
    QVERIFY(fx.system.isRestartingNetworkServices());

    // Expected bytes are the seed with only the Address and Gateway lines swapped, so any other
    // change to the file fails the compare.
    QByteArray expected = kStaticContent;
    expected.replace("Address=192.168.3.11/24", "Address=10.20.30.40/" + written.toLatin1());
    expected.replace("Gateway=0.0.0.0", "Gateway=10.20.0.1");
    QCOMPARE(fx.root.readFile(kStaticFile), expected);
    QCOMPARE(fx.root.readFile(kDhcpFile), kDhcpContent);

    bool ok = false;
    QVERIFY(fx.waitForRestart(&ok));
    QVERIFY(ok);
    // Compared only after the signal, because the tools are still being called while the restart
    // runs.
    QCOMPARE(fx.tools.callOrder(), kRestartOrder);
    QVERIFY(!fx.system.isRestartingNetworkServices());

    QString address, readPrefix, gateway;
    fx.system.addressAll(address, readPrefix, gateway);
    QCOMPARE(address, QStringLiteral("10.20.30.40"));
    QCOMPARE(readPrefix, written);
    QCOMPARE(gateway, QStringLiteral("10.20.0.1"));
}

// Unlike the numeric out-of-range prefixes in setIpAddress_data, which become 24, these are
// refused outright: a dotted netmask, a signed, blank-padded, empty or overlong prefix, host
// names, bad addresses, and line breaks in the gateway or prefix.
void TestSettingsSystemNetwork::setIpAddressRefused_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("gateway");

    QTest::newRow("netmask as prefix") << "10.0.0.5" << "255.255.0.0" << "10.0.0.1";
    QTest::newRow("host name address") << "instrument" << "24" << "10.0.0.1";
    QTest::newRow("host name gateway") << "10.0.0.5" << "24" << "router.local";
    QTest::newRow("octet too large") << "10.0.0.256" << "24" << "10.0.0.1";
    QTest::newRow("short address") << "10.0.5" << "24" << "10.0.0.1";
    QTest::newRow("negative prefix") << "10.0.0.5" << "-1" << "10.0.0.1";
    QTest::newRow("prefix with blank") << "10.0.0.5" << " 24" << "10.0.0.1";
    QTest::newRow("empty prefix") << "10.0.0.5" << "" << "10.0.0.1";
    QTest::newRow("huge prefix") << "10.0.0.5" << "99999999999" << "10.0.0.1";
    // A line break inside a value is refused, so the file cannot gain an extra key line or
    // section.
    QTest::newRow("injected line") << "10.0.0.5" << "24" << "10.0.0.1\nDNS=6.6.6.6";
    QTest::newRow("injected prefix") << "10.0.0.5" << "24\n[Match]" << "10.0.0.1";
}

// Refusal comes before any side effect: both files are unchanged, no restart is flagged, no child
// process exists and no tool was called.
void TestSettingsSystemNetwork::setIpAddressRefused()
{
    QFETCH(QString, address);
    QFETCH(QString, prefix);
    QFETCH(QString, gateway);
    Fixture fx;
    QVERIFY(fx.setUp());

    QVERIFY(!fx.system.setIpAddress(address, prefix, gateway));
    QVERIFY(!fx.system.isRestartingNetworkServices());
    QCOMPARE(fx.root.readFile(kStaticFile), kStaticContent);
    QCOMPARE(fx.root.readFile(kDhcpFile), kDhcpContent);
    QCOMPARE(KT7Test::childProcesses(), QList<qint64>());
    QVERIFY(fx.tools.callOrder().isEmpty());
}

// A plain file named blocked stands where the folder should be, so the network file cannot be
// created under it. ignoreMessage also fails the test if the critical message is never logged.
void TestSettingsSystemNetwork::setIpAddressWriteFailure()
{
    Fixture fx;
    QVERIFY(fx.setUp());
    // A plain file where the network folder should be.
    QVERIFY(fx.root.writeFile("/blocked", "not a folder"));
    // Only the static file path is redirected; the DHCP file keeps its seeded location.
    fx.system.setStaticIpFilePath("/blocked/10-eth0.network");

    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Cannot write network file"));
    QVERIFY(!fx.system.setIpAddress("10.0.0.5", "24", "10.0.0.1"));
    QVERIFY(!fx.system.isRestartingNetworkServices());
    QCOMPARE(KT7Test::childProcesses(), QList<qint64>());
    QVERIFY(fx.tools.callOrder().isEmpty());
}

// Turning DHCP on writes yes to the DHCP file and ipv4 to the static file. Turning it off writes
// no to both.
void TestSettingsSystemNetwork::setDhcp_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QByteArray>("dhcpValue");
    QTest::addColumn<QByteArray>("staticValue");

    QTest::newRow("on") << true << QByteArray("yes") << QByteArray("ipv4");
    QTest::newRow("off") << false << QByteArray("no") << QByteArray("no");
}

// Both files change only on their DHCP line. isDhcpActive follows the new DHCP file at once,
// before the restart ends.
void TestSettingsSystemNetwork::setDhcp()
{
    QFETCH(bool, on);
    QFETCH(QByteArray, dhcpValue);
    QFETCH(QByteArray, staticValue);
    Fixture fx;
    QVERIFY(fx.setUp());

    QVERIFY(fx.system.setDhcp(on));

    QByteArray expectedDhcp = kDhcpContent;
    expectedDhcp.replace("DHCP=yes", "DHCP=" + dhcpValue);
    QByteArray expectedStatic = kStaticContent;
    expectedStatic.replace("DHCP=ipv4", "DHCP=" + staticValue);
    QCOMPARE(fx.root.readFile(kDhcpFile), expectedDhcp);
    QCOMPARE(fx.root.readFile(kStaticFile), expectedStatic);
    QCOMPARE(fx.system.isDhcpActive(), on);

    bool ok = false;
    QVERIFY(fx.waitForRestart(&ok));
    QVERIFY(ok);
    QCOMPARE(fx.tools.callOrder(), kRestartOrder);
}

// The DHCP path is blocked; the failing call must also leave the static file unchanged and start
// no restart.
void TestSettingsSystemNetwork::setDhcpWriteFailure()
{
    Fixture fx;
    QVERIFY(fx.setUp());
    QVERIFY(fx.root.writeFile("/blocked", "not a folder"));
    fx.system.setDhcpFilePath("/blocked/90-dhcp-default.network");

    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Cannot write network file"));
    QVERIFY(!fx.system.setDhcp(false));
    QVERIFY(!fx.system.isRestartingNetworkServices());
    QCOMPARE(fx.root.readFile(kStaticFile), kStaticContent);
    QCOMPARE(KT7Test::childProcesses(), QList<qint64>());
    QVERIFY(fx.tools.callOrder().isEmpty());
}

// Both systemctl calls exit with 1, and each must log a warning matching its pattern. The signal
// then carries false even though the interface steps ran.
void TestSettingsSystemNetwork::restartFailureIsReported()
{
    Fixture fx;
    QVERIFY(fx.setUp());
    fx.tools.setExitCode("systemctl", 1);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("systemctl restart systemd-networkd.*failed"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("systemctl restart systemd-resolved.*failed"));
    QVERIFY(fx.system.setDhcp(true));
    bool ok = true;
    QVERIFY(fx.waitForRestart(&ok));
    QVERIFY(!ok);
    // A failing tool does not keep the interface from being cycled.
    QCOMPARE(fx.tools.callOrder(), kRestartOrder);
}

// systemctl is delayed by 0.2 s so that the second save arrives while the first restart is still
// running. The spy is made before the first call so that it cannot miss the signal.
void TestSettingsSystemNetwork::restartRequestsDoNotOverlap()
{
    Fixture fx;
    QVERIFY(fx.setUp());
    fx.tools.setDelaySeconds("systemctl", 0.2);

    QSignalSpy spy(&fx.system, &SettingsSystem::networkServicesRestarted);
    QVERIFY(fx.system.setIpAddress("10.0.0.5", "16", "10.0.0.1"));
    QVERIFY(fx.system.setDhcp(false));
    // The second save came while the first restart ran: one more full round, one report.
    QVERIFY(spy.wait(KT7Test::kStateWaitMs));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toBool(), true);
    // Two complete rounds back to back, not interleaved: the second round starts only after the
    // first round's four commands.
    QCOMPARE(fx.tools.callOrder(), kRestartOrder + kRestartOrder);
    QVERIFY(!fx.system.isRestartingNetworkServices());
}

void TestSettingsSystemNetwork::resetNetworkSettings()
{
    Fixture fx;
    QVERIFY(fx.setUp());
    QVERIFY(fx.root.writeFile(kStaticFile, "[Match]\nName=eth0\n[Network]\nDHCP=no\n"
                                           "Address=10.0.0.5/16\nGateway=10.0.0.1\nDNS=10.0.0.2\n"));
    QVERIFY(fx.root.writeFile(kDhcpFile, "[Network]\nDHCP=no\n"));

    QVERIFY(fx.system.ResetNetworkSettings());

    QCOMPARE(fx.root.readFile(kStaticFile),
             QByteArray("[Match]\nName=eth0\n[Network]\nDHCP=ipv4\nAddress=192.168.3.11/24\n"
                        "Gateway=0.0.0.0\nDNS=10.0.0.2\n"));
    QCOMPARE(fx.root.readFile(kDhcpFile), QByteArray("[Network]\nDHCP=yes\n"));
    QVERIFY(fx.system.isDhcpActive());
    QVERIFY(!fx.system.isRestartingNetworkServices());
    QCOMPARE(KT7Test::childProcesses(), QList<qint64>());
    QVERIFY(fx.tools.callOrder().isEmpty());
}

// DHCP counts as active when the file or key is missing, or when the last DHCP line in [Network]
// is exactly yes. The comparison is case-sensitive, ipv4 counts as inactive, and a DHCP key in
// another section is ignored.
void TestSettingsSystemNetwork::isDhcpActive_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("active");

    QTest::newRow("missing file") << QByteArray() << true;
    QTest::newRow("missing key") << QByteArray("[Network]\nDNS=1.1.1.1\n") << true;
    QTest::newRow("yes") << QByteArray("[Network]\nDHCP=yes\n") << true;
    QTest::newRow("capital Yes") << QByteArray("[Network]\nDHCP=Yes\n") << false;
    QTest::newRow("ipv4") << QByteArray("[Network]\nDHCP=ipv4\n") << false;
    QTest::newRow("no") << QByteArray("[Network]\nDHCP=no\n") << false;
    QTest::newRow("last assignment wins") << QByteArray("[Network]\nDHCP=no\nDHCP=yes\n") << true;
    QTest::newRow("other section") << QByteArray("[DHCPv4]\nDHCP=no\n") << true;
}

void TestSettingsSystemNetwork::isDhcpActive()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, active);
    Fixture fx;
    QVERIFY(fx.setUp());
    // The seeded file is removed first, so a null row tests a missing file rather than the seed.
    QVERIFY(QFile::remove(fx.root.path(kDhcpFile)));
    if (!content.isNull())
        QVERIFY(fx.root.writeFile(kDhcpFile, content));
    QCOMPARE(fx.system.isDhcpActive(), active);
}

// An Address without a slash and prefix leaves both the address and prefix outputs untouched,
// while the gateway is still updated.
void TestSettingsSystemNetwork::addressAll()
{
    Fixture fx;
    QVERIFY(fx.setUp());
    QString address = "kept", prefix = "kept", gateway = "replaced";

    QVERIFY(fx.root.writeFile(kStaticFile, "[Network]\nAddress=10.0.0.5\nGateway=10.0.0.1\n"));
    fx.system.addressAll(address, prefix, gateway);
    QCOMPARE(address, QStringLiteral("kept"));
    QCOMPARE(prefix, QStringLiteral("kept"));
    QCOMPARE(gateway, QStringLiteral("10.0.0.1"));

    QVERIFY(QFile::remove(fx.root.path(kStaticFile)));
    fx.system.addressAll(address, prefix, gateway);
    QCOMPARE(address, QStringLiteral("192.168.3.11"));
    QCOMPARE(prefix, QStringLiteral("24"));
    QCOMPARE(gateway, QStringLiteral("0.0.0.0"));
}

// The first number on the first line is read, so leading blanks and surrounding words are allowed
// (120 from level 120 of 255). A first line without digits, a number too large, an empty file and
// a missing file all give 80.
void TestSettingsSystemNetwork::backlightRead_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("value");

    QTest::newRow("blanks and line break") << QByteArray("  57\n") << 57;
    QTest::newRow("text around") << QByteArray("level 120 of 255\n") << 120;
    // The first line is empty, so 42 on the second line is not used and the default applies.
    QTest::newRow("second line ignored") << QByteArray("\n42\n") << 80;
    QTest::newRow("empty") << QByteArray("") << 80;
    QTest::newRow("no digits") << QByteArray("off\n") << 80;
    QTest::newRow("too large") << QByteArray("99999999999\n") << 80;
    QTest::newRow("missing file") << QByteArray() << 80;
}

void TestSettingsSystemNetwork::backlightRead()
{
    QFETCH(QByteArray, content);
    QFETCH(int, value);
    Fixture fx;
    QVERIFY(fx.setUp());
    if (!content.isNull())
        QVERIFY(fx.root.writeFile(kBacklightFile, content));
    QCOMPARE(fx.system.getBrightnessTarget(), value);
}

// Values are written as bare decimals without a newline, and both ends of the range, 0 and 255,
// are accepted.
void TestSettingsSystemNetwork::backlightRoundTrip()
{
    Fixture fx;
    QVERIFY(fx.setUp());
    QVERIFY(fx.root.writeFile(kBacklightFile, "57\n"));

    QVERIFY(fx.system.setBrightnessTarget(0));
    QCOMPARE(fx.root.readFile(kBacklightFile), QByteArray("0"));
    QCOMPARE(fx.system.getBrightnessTarget(), 0);

    QVERIFY(fx.system.setBrightnessTarget(255));
    QCOMPARE(fx.root.readFile(kBacklightFile), QByteArray("255"));
    QCOMPARE(fx.system.getBrightnessTarget(), 255);

    // A backlight file set through the property is used from then on.
    QVERIFY(fx.system.setProperty("brightnessFilePath", "/sys/class/backlight/lcd/brightness"));
    // The folder must exist first; backlightWriteFailure shows the writer does not create it.
    QVERIFY(fx.root.mkpath("/sys/class/backlight/lcd"));
    QVERIFY(fx.system.setBrightnessTarget(33));
    QCOMPARE(fx.root.readFile("/sys/class/backlight/lcd/brightness"), QByteArray("33"));
    // The old file keeps 255, so the new path replaced the old one rather than being written
    // alongside it.
    QCOMPARE(fx.root.readFile(kBacklightFile), QByteArray("255"));
}

// With no backlight folder the write fails, no file is created, and reading falls back to
// BacklightControl::DefaultBrightness.
void TestSettingsSystemNetwork::backlightWriteFailure()
{
    Fixture fx;
    QVERIFY(fx.setUp());
    // No backlight folder: nothing to open.
    QVERIFY(!fx.system.setBrightnessTarget(50));
    QVERIFY(!fx.root.exists(kBacklightFile));
    QCOMPARE(fx.system.getBrightnessTarget(), BacklightControl::DefaultBrightness);
}

// Each row puts a file of another kind in the data folder on the card and points one writer at it.
// Some rows give the file a network unit name, so the name alone must not let the write through.
void TestSettingsSystemNetwork::writerLeavesOtherFiles_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    // Database bytes: a 16-byte header, including its final zero byte, followed by 100 bytes of
    // 0x01.
    const QByteArray database = QByteArray("SQLite format 3\0", 16) + QByteArray(100, '\x01');
    const QByteArray settings = "[General]\nserialNo=KT7-0042\n";
    QTest::newRow("backlight onto a database") << Writer::Backlight << "result.db" << database;
    QTest::newRow("backlight onto settings") << Writer::Backlight << "kt7_device.ini" << settings;
    // Even a file named brightness whose content is a 20-digit number must not be overwritten.
    QTest::newRow("backlight onto a long number") << Writer::Backlight << "brightness"
                                                  << QByteArray("12345678901234567890\n");
    QTest::newRow("static address onto a database") << Writer::StaticAddress << "result.db" << database;
    QTest::newRow("static address onto settings") << Writer::StaticAddress << "kt7_system.ini" << settings;
    QTest::newRow("static address onto a database named as a unit")
        << Writer::StaticAddress << "10-eth0.network" << database;
    QTest::newRow("DHCP onto settings") << Writer::Dhcp << "Runnumber.cfg" << QByteArray("[General]\nRunNumber=7\n");
    QTest::newRow("DHCP onto a database named as a unit") << Writer::Dhcp << "90-dhcp.network" << database;
}

// A backlight or network path that names a file of another kind: the write
// fails, the file stays as it was, and no network restart follows.
void TestSettingsSystemNetwork::writerLeavesOtherFiles()
{
    QFETCH(Writer, writer);
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    Fixture fx;
    QVERIFY(fx.setUp());
    // The data folder on the card inside the sysroot; writeTextFile is given the full mapped path.
    const QString path = fx.root.path(QStringLiteral("/media/sdcard/kt/data/") + name);
    QVERIFY(KT7Test::writeTextFile(path, content));
    switch (writer) {
    case Writer::Backlight:
        fx.system.setBrightnessFilePath(path);
        QVERIFY(!fx.system.setBrightnessTarget(80));
        break;
    case Writer::StaticAddress:
        fx.system.setStaticIpFilePath(path);
        QVERIFY(!fx.system.setIpAddress(QStringLiteral("10.0.0.5"), QStringLiteral("24"), QStringLiteral("10.0.0.1")));
        break;
    case Writer::Dhcp:
        fx.system.setDhcpFilePath(path);
        QVERIFY(!fx.system.setDhcp(false));
        break;
    }
    QCOMPARE(KT7Test::readTextFile(path), content);
    QVERIFY(!fx.system.isRestartingNetworkServices());
    // Only systemctl calls are checked; a call to it would mean a restart had begun.
    QVERIFY(fx.tools.calls(QStringLiteral("systemctl")).isEmpty());
}

// Runs the tests under a QCoreApplication, which gives QSignalSpy::wait an event loop without a
// GUI. The moc include follows because the Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(TestSettingsSystemNetwork)
#include "tst_settings_system_network.moc"
