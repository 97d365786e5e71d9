/*
 * Tests the view model for the host connection settings: the address and port stored in the GUI
 * settings file, saving them with the link switched on or off, and a one-off test request against
 * a local TLS host. Each case uses the fixture's context(), checks the notification number, the
 * bytes on disk and the URL and client of the test-connect link, and often what remains after
 * deinit. guiFile, onDisk, link and target are readers over that context.
 */
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include "common/guisettings.h"
#include "gui/viewmodels/system/connectviewmodel.h"
#include "network/connecthandling.h"
#include "tests/support/hosttls/hosttlsserver.h"
#include "tests/support/inifiletext.h"
#include "tests/support/screencontext/screencontexttest.h"
#include "tests/support/statewait.h"

using KT7Test::HostReply;
using KT7Test::HostTlsServer;
using KT7Test::ScreenContext;

namespace {

// Path whose requests the host records; the connection test asks it.
const QString kOnline = QStringLiteral("/Kt7/IsServerOnline");
// Bound for a loaded machine, not a timing.
const int kWait = KT7Test::kStateWaitMs;

// A port on 127.0.0.1 where nobody listens.
int closedPort()
{
    QTcpServer server;
    // The server closes on return, leaving a port nobody listens on; 1 if listening failed.
    return server.listen(QHostAddress::LocalHost) ? server.serverPort() : 1;
}

} // namespace

class TestConnectViewModel : public KT7Test::ScreenContextTest
{
    Q_OBJECT
private slots:
    void entryShowsTheStoredSettings();
    void refusedSave_data();
    void refusedSave();
    void saveSwitchedOffKeepsTheFields();
    void saveSwitchedOnAddressesTheHost();
    void testAgainstRunningHost_data();
    void testAgainstRunningHost();
    void testWithoutHost();
    void testedHostIsNotKeptAfterLeaving();
    void answerAfterLeavingShowsNothing();

private:
    QString guiFile() { return context().gui().filePath(); }
    QByteArray onDisk(const char* key) { return KT7Test::iniValueOnDisk(guiFile(), QLatin1String(key)); }
    KT7Connectivity::ConnectHandling& link() { return *context().testConnectServer(); }
    QString target() { return link().createCommand("X").toString(); }
};

void TestConnectViewModel::entryShowsTheStoredSettings()
{
    ConnectViewModel model;
    QSignalSpy address(&model, &ConnectViewModel::ipAddressChanged);
    model.init(&context());
    QCOMPARE(model.getIsConnectDisable(), true);
    QCOMPARE(model.getIpAddress(), QStringLiteral("127.0.0.1"));
    QCOMPARE(model.getPort(), QStringLiteral("55154"));
    QCOMPARE(model.getKeyboardLocale(), QStringLiteral("en_GB"));
    // Filling the fields from settings on init emits no ipAddressChanged.
    QCOMPARE(address.count(), 0);
    model.deinit();

    // Changed settings are read again on the next init.
    context().gui().setConnectDisabled(false);
    context().gui().setConnectIp("lims.lab");
    context().gui().setConnectPort(8443);
    model.init(&context());
    QCOMPARE(model.getIsConnectDisable(), false);
    QCOMPARE(model.getIpAddress(), QStringLiteral("lims.lab"));
    QCOMPARE(model.getPort(), QStringLiteral("8443"));
    model.deinit();
}

void TestConnectViewModel::refusedSave_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    // Ports that are not numbers or lie outside 1 to 65535, and addresses with a blank or a URL
    // form.
    QTest::newRow("letters") << "10.0.0.5" << "abc";
    QTest::newRow("0") << "10.0.0.5" << "0";
    QTest::newRow("65536") << "10.0.0.5" << "65536";
    QTest::newRow("-1") << "10.0.0.5" << "-1";
    QTest::newRow("blank in address") << "a b" << "443";
    QTest::newRow("url as address") << "http://x/" << "443";
}

void TestConnectViewModel::refusedSave()
{
    QFETCH(QString, address);
    QFETCH(QString, port);
    context().gui().setConnectIp("10.9.9.9");
    const QByteArray before = KT7Test::readTextFile(guiFile());
    QVERIFY(!before.isEmpty());
    const QString linkBefore = target();

    ConnectViewModel model;
    model.init(&context());
    QSignalSpy shown(&model, &ConnectViewModel::showNotification);
    QSignalSpy back(&model, &ConnectViewModel::back);
    // Refused save: notification 2038, no back, settings file unchanged to the byte, link target
    // unchanged and no client made.
    model.saveConnectSettings(false, address, port);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().at(1).toInt(), 2038);
    QCOMPARE(back.count(), 0);
    QCOMPARE(KT7Test::readTextFile(guiFile()), before);
    QCOMPARE(target(), linkBefore);
    QVERIFY(!link().client());
    // The screen made anew after the overlay shows the stored values.
    QCOMPARE(model.getIpAddress(), QStringLiteral("10.9.9.9"));
    QCOMPARE(model.getPort(), QStringLiteral("55154"));
    model.deinit();
}

void TestConnectViewModel::saveSwitchedOffKeepsTheFields()
{
    QVERIFY(context().startHost());
    QVERIFY(link().client());
    ConnectViewModel model;
    model.init(&context());
    QCOMPARE(model.getIsConnectDisable(), false);
    QSignalSpy shown(&model, &ConnectViewModel::showNotification);
    QSignalSpy back(&model, &ConnectViewModel::back);
    // Switching off still stores the typed address and port, answers 3010, goes back, drops the
    // link's client and logs 3010.
    model.saveConnectSettings(true, "10.1.2.3", "8443");
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().at(1).toInt(), 3010);
    QCOMPARE(back.count(), 1);
    QCOMPARE(onDisk("ConnectDisabled"), QByteArray("true"));
    QCOMPARE(onDisk("ConnectIp"), QByteArray("10.1.2.3"));
    QCOMPARE(onDisk("ConnectPort"), QByteArray("8443"));
    QVERIFY(!link().client());
    QCOMPARE(context().eventLog().last().number, 3010);
    model.deinit();
}

void TestConnectViewModel::saveSwitchedOnAddressesTheHost()
{
    ConnectViewModel model;
    model.init(&context());
    QSignalSpy shown(&model, &ConnectViewModel::showNotification);
    model.saveConnectSettings(false, "fe80::1", "65535");
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().at(1).toInt(), 3010);
    QCOMPARE(onDisk("ConnectDisabled"), QByteArray("false"));
    QCOMPARE(onDisk("ConnectIp"), QByteArray("fe80::1"));
    QCOMPARE(onDisk("ConnectPort"), QByteArray("65535"));
    // An IPv6 address is put in brackets in the link's URL.
    QCOMPARE(target(), QStringLiteral("https://[fe80::1]:65535/Kt7/X"));
    model.deinit();
}

void TestConnectViewModel::testAgainstRunningHost_data()
{
    QTest::addColumn<bool>("storedOff");
    QTest::newRow("link on") << false;
    // The test makes a client for its request only.
    QTest::newRow("link off") << true;
}

void TestConnectViewModel::testAgainstRunningHost()
{
    QFETCH(bool, storedOff);
    HostTlsServer* host = context().startHost();
    QVERIFY(host);
    if (storedOff) {
        context().gui().setConnectDisabled(true);
        link().enable(false);
    }
    const QByteArray before = KT7Test::readTextFile(guiFile());
    ConnectViewModel model;
    model.init(&context());
    QSignalSpy shown(&model, &ConnectViewModel::showNotification);
    // The test asks the host exactly once, answers 3011 and leaves the settings file untouched.
    model.testConnectSettings("127.0.0.1", QString::number(host->port()));
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, kWait);
    QCOMPARE(shown.first().at(1).toInt(), 3011);
    QCOMPARE(host->requests(kOnline).size(), 1);
    QCOMPARE(KT7Test::readTextFile(guiFile()), before);
    model.deinit();
    // After leaving, a client is left only when the stored setting has the link on.
    QCOMPARE(link().client() != nullptr, !storedOff);
}

void TestConnectViewModel::testWithoutHost()
{
    HostTlsServer* host = context().startHost();
    QVERIFY(host);
    const QString port = QString::number(host->port());
    // The host is stopped so the port refuses the test.
    context().stopHost();
    ConnectViewModel model;
    model.init(&context());
    QSignalSpy shown(&model, &ConnectViewModel::showNotification);
    model.testConnectSettings("127.0.0.1", port);
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, kWait);
    QCOMPARE(shown.first().at(1).toInt(), 2039);
    const QString information = shown.first().at(4).toString();
    bool isNumber = false;
    // 2039 carries a positive number as information, and the same text is logged.
    QVERIFY2(information.toInt(&isNumber) > 0 && isNumber, qPrintable(information));
    QCOMPARE(context().eventLog().last().number, 2039);
    QCOMPARE(context().eventLog().last().info, information);
    model.deinit();
}

void TestConnectViewModel::testedHostIsNotKeptAfterLeaving()
{
    HostTlsServer* host = context().startHost();
    QVERIFY(host);
    const QString stored = target();
    ConnectViewModel model;
    model.init(&context());
    QSignalSpy shown(&model, &ConnectViewModel::showNotification);
    // A closed port: the test fails with 2039 and the running host is never asked.
    model.testConnectSettings("127.0.0.1", QString::number(closedPort()));
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, kWait);
    QCOMPARE(shown.first().at(1).toInt(), 2039);
    // While the screen is open, the link addresses the tested host.
    QVERIFY(target() != stored);
    QCOMPARE(host->requests(kOnline).size(), 0);
    model.deinit();

    // The host loop's next round asks the stored host.
    QCOMPARE(target(), stored);
    QSignalSpy tested(&link(), &KT7Connectivity::ConnectHandling::endTestConnection);
    link().startConnectUpdateStatus();
    link().stopConnectUpdateStatus();
    QVERIFY(tested.wait(kWait));
    QCOMPARE(tested.first().at(0).toBool(), true);
    QCOMPARE(host->requests(kOnline).size(), 1);
}

void TestConnectViewModel::answerAfterLeavingShowsNothing()
{
    HostTlsServer* host = context().startHost();
    QVERIFY(host);
    HostReply late = HostReply::commandResult(100);
    // The reply comes 300 ms late, after the screen is already left.
    late.delay = 300;
    host->setReply(kOnline, late);
    ConnectViewModel model;
    model.init(&context());
    QSignalSpy shown(&model, &ConnectViewModel::showNotification);
    QSignalSpy tested(&link(), &KT7Connectivity::ConnectHandling::endTestConnection);
    model.testConnectSettings("127.0.0.1", QString::number(host->port()));
    model.deinit();
    QVERIFY(tested.wait(kWait));
    QCOMPARE(tested.first().at(0).toBool(), true);
    // The test still completes, yet the left screen shows nothing.
    QCOMPARE(shown.count(), 0);
}

QTEST_MAIN(TestConnectViewModel)
#include "tst_connectviewmodel.moc"
