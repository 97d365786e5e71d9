/*
 * Tests the network settings view model against real static-address and DHCP files in the test
 * context. `init` writes a known pair of files before each test or data row. Each test builds a
 * `NetworkViewModel` on that context and calls `saveNetworkSettings`. It then checks four things:
 * the one notification and its number, the `back` signal, the file contents read back through
 * `NetworkdFile`, and the commands the fake tools record. On a refused save, both files must stay
 * byte for byte as they were and no restart may start.
 */
#include <QSignalSpy>
#include <QtTest>

#include "common/kt7settings.h"
#include "common/networkdfile.h"
#include "common/settings_system.h"
#include "gui/viewmodels/system/networkviewmodel.h"
#include "servicecollection/servicecollection.h"
#include "tests/support/inifiletext.h"
#include "tests/support/refusedwrites.h"
#include "tests/support/screencontext/screencontexttest.h"
#include "tests/support/statewait.h"

using KT7Test::ScreenContext;

namespace {

const QByteArray kStatic("[Match]\nName=eth0\n\n[Network]\nAddress=10.20.30.40/16\nGateway=10.20.0.1\nDHCP=no\n");
// DHCP file written before each test, holding `DHCP=no` so entry starts with DHCP off.
const QByteArray kDhcp("[Match]\nName=eth0\n\n[Network]\nDHCP=no\n");
// The exact order the fake tools must record after one successful save.
const QStringList kRestart{"systemctl restart systemd-networkd", "systemctl restart systemd-resolved",
                           "ifconfig eth0 down", "ifconfig eth0 up"};

// Returns the key from the `[Network]` section, "(none)" when the key is absent and "(unread)"
// when the file does not load, so a lost key and a lost file compare differently.
QString networkValue(const QString& path, const QString& key)
{
    Kt7Util::NetworkdFile file(path);
    return file.load() ? file.value(QStringLiteral("Network"), key, QStringLiteral("(none)")) : QStringLiteral("(unread)");
}

} // namespace

class TestNetworkViewModel : public KT7Test::ScreenContextTest
{
    Q_OBJECT
private slots:
    void init();
    void entryShowsTheStoredSet();
    void entryWithoutPrefixShowsEmptyFields();
    void save_data();
    void save();
    void refusedWriteRestartsNothing();
    void failedDhcpFileKeepsTheStaticFile_data();
    void failedDhcpFileKeepsTheStaticFile();
    void withoutServicesDoesNothing();

private:
    SettingsSystem* system() { return context().collection().settings()->settingsSystem(); }
    QString staticFile() { return system()->getStaticIpFilePath(); }
    QString dhcpFile() { return system()->getDhcpFilePath(); }
    // Joins both files with "|" so one comparison catches a change to either of them.
    QByteArray files() { return KT7Test::readTextFile(staticFile()) + "|" + KT7Test::readTextFile(dhcpFile()); }
};

// The base `init` runs first so the context and its paths exist; both files are then rewritten, so
// every data row starts from the same pair.
void TestNetworkViewModel::init()
{
    ScreenContextTest::init();
    QVERIFY(KT7Test::writeTextFile(staticFile(), kStatic));
    QVERIFY(KT7Test::writeTextFile(dhcpFile(), kDhcp));
}

void TestNetworkViewModel::entryShowsTheStoredSet()
{
    NetworkViewModel model;
    // Spy made before `init` so any emission during entry is counted; entry must emit none.
    QSignalSpy locale(&model, &NetworkViewModel::keyboardLocaleChanged);
    model.init(&context());
    QCOMPARE(model.getIpAddress(), QStringLiteral("10.20.30.40"));
    QCOMPARE(model.getSubnet(), QStringLiteral("16"));
    QCOMPARE(model.getGateway(), QStringLiteral("10.20.0.1"));
    QCOMPARE(model.getIsDhcpActive(), false);
    QCOMPARE(model.getKeyboardLocale(), QStringLiteral("en_GB"));
    QCOMPARE(locale.count(), 0);
    // Only the DHCP file now says yes while the static file still says `DHCP=no`; re-entry must
    // report DHCP on, so the flag is taken from the DHCP file.
    QVERIFY(KT7Test::writeTextFile(dhcpFile(), "[Network]\nDHCP=yes\n"));
    model.deinit();
    model.init(&context());
    QVERIFY(model.getIsDhcpActive());
}

// An `Address` with no "/prefix" leaves both address and subnet empty, while the gateway is still
// read.
void TestNetworkViewModel::entryWithoutPrefixShowsEmptyFields()
{
    NetworkViewModel model;
    model.init(&context());
    QVERIFY(KT7Test::writeTextFile(staticFile(), "[Network]\nAddress=10.1.1.1\nGateway=10.1.1.254\n"));
    model.deinit();
    model.init(&context());
    QCOMPARE(model.getIpAddress(), QString());
    QCOMPARE(model.getSubnet(), QString());
    QCOMPARE(model.getGateway(), QStringLiteral("10.1.1.254"));
}

void TestNetworkViewModel::save_data()
{
    QTest::addColumn<bool>("dhcp");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<int>("number");
    // Static file's Address and DHCP, the DHCP file's DHCP; empty when the files stay as they were.
    QTest::addColumn<QStringList>("written");

    // The first four rows save. With DHCP on, the static file gets `DHCP=ipv4` and the DHCP file
    // `DHCP=yes`, while address and gateway are still written.
    QTest::newRow("static set") << false << "192.168.10.5" << "24" << "192.168.10.1" << 3009
                                << QStringList{"192.168.10.5/24", "192.168.10.1", "no", "no"};
    QTest::newRow("prefix 8") << false << "10.0.0.2" << "8" << "10.0.0.1" << 3009
                              << QStringList{"10.0.0.2/8", "10.0.0.1", "no", "no"};
    QTest::newRow("prefix 30") << false << "10.0.0.2" << "30" << "10.0.0.1" << 3009
                               << QStringList{"10.0.0.2/30", "10.0.0.1", "no", "no"};
    QTest::newRow("dhcp on") << true << "172.16.0.9" << "12" << "172.16.0.1" << 3009
                             << QStringList{"172.16.0.9/12", "172.16.0.1", "ipv4", "yes"};
    // Every row from here is refused with 2037 and writes nothing: a dotted mask, prefixes 4, 31
    // and "+24" (8 and 30 pass above), a bad gateway even with DHCP on, malformed addresses, an
    // empty address, and a gateway holding a line break.
    QTest::newRow("dotted mask") << false << "192.168.10.5" << "255.255.255.0" << "192.168.10.1" << 2037
                                 << QStringList();
    QTest::newRow("prefix 4") << false << "192.168.10.5" << "4" << "192.168.10.1" << 2037 << QStringList();
    QTest::newRow("prefix 31") << false << "192.168.10.5" << "31" << "192.168.10.1" << 2037 << QStringList();
    QTest::newRow("prefix signed") << false << "192.168.10.5" << "+24" << "192.168.10.1" << 2037 << QStringList();
    QTest::newRow("dhcp on, bad gateway") << true << "192.168.10.5" << "24" << "gateway" << 2037 << QStringList();
    QTest::newRow("octet 256") << false << "192.168.1.256" << "24" << "192.168.1.1" << 2037 << QStringList();
    QTest::newRow("three octets") << false << "1.2.3" << "24" << "1.2.3.1" << 2037 << QStringList();
    QTest::newRow("leading zero") << false << "01.2.3.4" << "24" << "1.2.3.1" << 2037 << QStringList();
    QTest::newRow("empty") << false << "" << "24" << "1.2.3.1" << 2037 << QStringList();
    QTest::newRow("line in gateway") << false << "10.0.0.2" << "24" << "10.0.0.1\nDNS=1.1.1.1" << 2037
                                     << QStringList();
}

void TestNetworkViewModel::save()
{
    QFETCH(bool, dhcp);
    QFETCH(QString, address);
    QFETCH(QString, prefix);
    QFETCH(QString, gateway);
    QFETCH(int, number);
    QFETCH(QStringList, written);

    // Snapshot taken before the model exists, so a refused save can be checked against the
    // untouched bytes.
    const QByteArray before = files();
    NetworkViewModel model;
    model.init(&context());
    // Spies attach after `init`, so only the signals of the save are counted.
    QSignalSpy shown(&model, &NetworkViewModel::showNotification);
    QSignalSpy back(&model, &NetworkViewModel::back);
    QSignalSpy restarted(system(), &SettingsSystem::networkServicesRestarted);
    model.saveNetworkSettings(dhcp, address, prefix, gateway);

    // Both outcomes give exactly one notification; its argument 1 is the number, which must also
    // be the last event-log entry.
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().at(1).toInt(), number);
    QCOMPARE(context().eventLog().last().number, number);
    if (written.isEmpty()) {
        QCOMPARE(back.count(), 0);
        QCOMPARE(files(), before);
        QVERIFY(!system()->isRestartingNetworkServices());
        QCOMPARE(context().tools().callOrder(), QStringList());
        return;
    }
    QCOMPARE(back.count(), 1);
    // Values are read back through `NetworkdFile`, so the check covers what a parser sees and not
    // just raw bytes.
    QCOMPARE((QStringList{networkValue(staticFile(), "Address"), networkValue(staticFile(), "Gateway"),
                          networkValue(staticFile(), "DHCP"), networkValue(dhcpFile(), "DHCP")}),
             written);
    // One save, one restart.
    QVERIFY(restarted.wait(KT7Test::kStateWaitMs));
    // The restart is reported asynchronously; its first argument must be true, and the tools must
    // have run the four commands in order.
    QCOMPARE(restarted.first().at(0).toBool(), true);
    QCOMPARE(context().tools().callOrder(), kRestart);
}

void TestNetworkViewModel::refusedWriteRestartsNothing()
{
    const QByteArray before = files();
    NetworkViewModel model;
    model.init(&context());
    QSignalSpy shown(&model, &NetworkViewModel::showNotification);
    QSignalSpy back(&model, &NetworkViewModel::back);
    {
        // Writes are refused only inside this block; `isValid` makes the test fail if refusal
        // could not be set up, instead of passing without it.
        KT7Test::RefusedWrites refused;
        QVERIFY(refused.isValid());
        model.saveNetworkSettings(false, "192.168.10.5", "24", "192.168.10.1");
    }
    QCOMPARE(shown.count(), 1);
    // A refused write gives the same number, 2037, as malformed input.
    QCOMPARE(shown.first().at(1).toInt(), 2037);
    QCOMPARE(back.count(), 0);
    QCOMPARE(files(), before);
    QVERIFY(!system()->isRestartingNetworkServices());
    QCOMPARE(context().tools().callOrder(), QStringList());
}

// Runs once with the static file present and once without it, since putting it back means
// restoring bytes in one case and removing the file in the other.
void TestNetworkViewModel::failedDhcpFileKeepsTheStaticFile_data()
{
    QTest::addColumn<bool>("staticFileExists");
    QTest::newRow("static file there") << true;
    QTest::newRow("no static file yet") << false;
}

void TestNetworkViewModel::failedDhcpFileKeepsTheStaticFile()
{
    QFETCH(bool, staticFileExists);
    // The second row starts with no static file, so afterwards the file must again not exist.
    if (!staticFileExists)
        QVERIFY(QFile::remove(staticFile()));
    const QByteArray before = KT7Test::readTextFile(staticFile());
    // A plain file where the DHCP file's folder should be: the static file is written first.
    const QString blocked = QFileInfo(staticFile()).absolutePath() + QStringLiteral("/blocked");
    QVERIFY(KT7Test::writeTextFile(blocked, "not a folder"));
    const QString dhcp = dhcpFile();
    // The DHCP path lives in the shared settings, so the guard restores it even when a check
    // returns early.
    const auto putBack = qScopeGuard([this, dhcp] { system()->setDhcpFilePath(dhcp); });
    system()->setDhcpFilePath(blocked + QStringLiteral("/90-dhcp-default.network"));
    NetworkViewModel model;
    model.init(&context());
    QSignalSpy shown(&model, &NetworkViewModel::showNotification);
    QSignalSpy back(&model, &NetworkViewModel::back);

    model.saveNetworkSettings(true, "192.168.10.5", "24", "192.168.10.1");
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().at(1).toInt(), 2037);
    QCOMPARE(back.count(), 0);
    QCOMPARE(KT7Test::readTextFile(staticFile()), before);
    QCOMPARE(QFile::exists(staticFile()), staticFileExists);
    QVERIFY(!system()->isRestartingNetworkServices());
    // Gives any late restart time to appear before the empty call order is checked.
    QTest::qWait(200); // short: nothing may come
    QCOMPARE(context().tools().callOrder(), QStringList());
}

// A context with no services: the save emits neither signal and entry leaves the fields empty.
void TestNetworkViewModel::withoutServicesDoesNothing()
{
    KT7Test::StubContext empty;
    NetworkViewModel model;
    model.init(&empty);
    QSignalSpy shown(&model, &NetworkViewModel::showNotification);
    QSignalSpy back(&model, &NetworkViewModel::back);
    model.saveNetworkSettings(false, "192.168.10.5", "24", "192.168.10.1");
    QCOMPARE(shown.count() + back.count(), 0);
    QCOMPARE(model.getIpAddress(), QString());
}

QTEST_MAIN(TestNetworkViewModel)
#include "tst_networkviewmodel.moc"
