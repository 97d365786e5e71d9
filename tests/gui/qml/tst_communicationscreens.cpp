/*
 * Drives the Network, Connect and Security screens through ScreenKit with real view models: it
 * taps controls, types on the on-screen keyboard and checks the notice numbers, view-model
 * signals, the networkd files and the GUI settings file on disk. Before each test, init rewrites
 * both network files so every case starts from the same static address. saveOnFullCard opens the
 * screens in the program's window and fills the card so that a save finds no room, or room for
 * only its first key, and then checks that nothing was stored. backAndHome changes the
 * press-and-hold interval and restores it on every exit.
 */
#include <QGuiApplication>
#include <QQuickItem>
#include <QScopeGuard>
#include <QStyleHints>
#include <QtTest>

#include "common/guisettings.h"
#include "common/kt7settings.h"
#include "common/networkdfile.h"
#include "common/settings_system.h"
#include "gui/viewmodels/system/connectviewmodel.h"
#include "gui/viewmodels/system/networkviewmodel.h"
#include "gui/viewmodels/system/securityviewmodel.h"
#include "servicecollection/servicecollection.h"
#include "tests/gui/qml/screentest.h"
#include "tests/support/blockedge/blockedge.h"
#include "tests/support/fullpartition/fullpartition.h"
#include "tests/support/hosttls/hosttlsserver.h"
#include "tests/support/inifiletext.h"
#include "tests/support/screencontext/screencontexttest.h"
#include "tests/support/statewait.h"

using KT7Test::ScreenContext;
using KT7Test::ScreenKit;

namespace {

const QByteArray kStatic("[Match]\nName=eth0\n\n[Network]\nAddress=10.20.30.40/16\nGateway=10.20.0.1\nDHCP=no\n");
// DHCP file with DHCP=no so the switch starts off; networkDhcp overwrites it with DHCP=yes before
// loading its model.
const QByteArray kDhcp("[Match]\nName=eth0\n\n[Network]\nDHCP=no\n");
// Bound for a loaded machine, not a timing.
const int kWait = KT7Test::kStateWaitMs;

// Inner item named "input" of a field; fieldText reads its text and typeInto waits for its focus.
QQuickItem* input(QQuickItem* field)
{
    return ScreenKit::child(field, "input");
}

// Returns kit.problem() when the field isn't found, so a failed QCOMPARE shows the reason rather
// than an empty text.
QString fieldText(ScreenKit& kit, const QString& field)
{
    QQuickItem* item = kit.find(field);
    return item ? input(item)->property("text").toString() : kit.problem();
}

// Touches the field, takes back what it holds and types text on the keyboard.
bool typeInto(ScreenKit& kit, const QString& field, const QString& text)
{
    QQuickItem* item = kit.find(field);
    if (!item)
        return false;
    const int held = input(item)->property("text").toString().size();
    kit.tap(item);
    return QTest::qWaitFor([item] { return input(item)->hasActiveFocus(); }, KT7Test::kStateWaitMs) && kit.erase(held)
           && kit.type(text);
}

// Callers pass kit.problem() as the failure message when this is false.
bool shown(ScreenKit& kit, const QString& name)
{
    return kit.find(name) != nullptr;
}

} // namespace

// Each slot loads one screen against the shared context() the base class sets up.
class TestCommunicationScreens : public KT7Test::ScreenContextTest
{
    Q_OBJECT
private slots:
    void init();
    void networkStatic();
    void networkDhcp();
    void connectSwitchedOff();
    void connectTypedAndTested();
    void security();
    void saveOnFullCard_data();
    void saveOnFullCard();
    void backAndHome_data();
    void backAndHome();

private:
    // How much room the card has for a save.
    enum CardRoom { NoRoom, RoomForTheFirstKey, RoomToSpare };
    // The values the screen saves when the controls were touched from the
    // stored values: its first key first.
    KT7Test::BlockEdge::Values savedTogether(const QStringList& controls);
    // Settings system from the context's service collection; it supplies the paths of both network
    // files.
    SettingsSystem* system() { return context().collection().settings()->settingsSystem(); }
    // Reads a [Network] key back from the static file; "(none)" for a missing key and "(unread)"
    // for a failed load make a mismatch readable.
    QString staticValue(const QString& key)
    {
        Kt7Util::NetworkdFile file(system()->getStaticIpFilePath());
        return file.load() ? file.value("Network", key, "(none)") : QStringLiteral("(unread)");
    }
    // Reads the GUI settings file on disk rather than the in-memory object, so a check proves the
    // save was written through.
    QByteArray guiOnDisk(const char* key)
    {
        return KT7Test::iniValueOnDisk(context().gui().filePath(), QLatin1String(key));
    }
};

// Base init first, then both files are rewritten so a save in an earlier test cannot leak into the
// next one.
void TestCommunicationScreens::init()
{
    ScreenContextTest::init();
    QVERIFY(KT7Test::writeTextFile(system()->getStaticIpFilePath(), kStatic));
    QVERIFY(KT7Test::writeTextFile(system()->getDhcpFilePath(), kDhcp));
}

void TestCommunicationScreens::networkStatic()
{
    NetworkViewModel model;
    model.init(&context());
    ScreenKit kit(&context());
    QVERIFY2(kit.load("Network", &model), qPrintable(kit.problem()));
    for (const char* name : {"backButton", "title", "dhcpSwitch", "addressCaption", "subnetCaption",
                             "gatewayCaption", "saveButton"})
        QVERIFY2(shown(kit, name), qPrintable(kit.problem()));
    QCOMPARE(KT7Test::shownProperty(kit, "dhcpSwitch", "checked").toBool(), false);
    QCOMPARE(KT7Test::shownProperty(kit, "dhcpLabel", "text").toString(), QStringLiteral("DHCP Off"));
    QCOMPARE(fieldText(kit, "addressField"), QStringLiteral("10.20.30.40"));
    QCOMPARE(fieldText(kit, "subnetField"), QStringLiteral("16"));
    QCOMPARE(fieldText(kit, "gatewayField"), QStringLiteral("10.20.0.1"));
    // The keyboard is absent until a field is touched.
    QVERIFY(!kit.find("keyboard"));
    QVERIFY2(kit.screenshot("network-static"), qPrintable(kit.problem()));

    // While the keyboard is open, the other fields, Save and the DHCP switch are gone and only the
    // confirm button is offered.
    QVERIFY2(typeInto(kit, "addressField", "192.168.10.5"), qPrintable(kit.problem()));
    QVERIFY2(shown(kit, "keyboard") && shown(kit, "confirmButton"), qPrintable(kit.problem()));
    QVERIFY(!kit.find("subnetField") && !kit.find("saveButton") && !kit.find("dhcpSwitch"));
    QVERIFY2(kit.screenshot("network-keyboard"), qPrintable(kit.problem()));
    KT7_TAP(kit, "confirmButton");
    // The next field cannot be found while the keyboard covers the screen, so this waits for it to
    // close.
    QTRY_VERIFY_WITH_TIMEOUT(!kit.find("keyboard"), KT7Test::kStateWaitMs);
    QVERIFY2(typeInto(kit, "subnetField", "24"), qPrintable(kit.problem()));
    KT7_TAP(kit, "confirmButton");
    QVERIFY2(typeInto(kit, "gatewayField", "192.168.10.1"), qPrintable(kit.problem()));
    KT7_TAP(kit, "confirmButton");
    // Save only comes back once the keyboard from the last field has closed.
    QTRY_VERIFY_WITH_TIMEOUT(kit.find("saveButton"), KT7Test::kStateWaitMs);

    // Spies are made before the tap so the signals from this save are counted.
    QSignalSpy notified(&model, &NetworkViewModel::showNotification);
    QSignalSpy back(&model, &NetworkViewModel::back);
    QSignalSpy restarted(system(), &SettingsSystem::networkServicesRestarted);
    KT7_TAP(kit, "saveButton");
    QTRY_COMPARE_WITH_TIMEOUT(notified.count(), 1, KT7Test::kStateWaitMs);
    // The second argument of showNotification carries the notice number.
    QCOMPARE(notified.first().at(1).toInt(), 3009);
    QCOMPARE(back.count(), 1);
    // What was typed reached the files unchanged.
    QCOMPARE(staticValue("Address"), QStringLiteral("192.168.10.5/24"));
    QCOMPARE(staticValue("Gateway"), QStringLiteral("192.168.10.1"));
    // Waits up to kWait for the restart signal, after the files were checked.
    QVERIFY(restarted.wait(kWait));
    // No QML warnings were raised during the whole test.
    QCOMPARE(kit.warnings(), QStringList());
}

void TestCommunicationScreens::networkDhcp()
{
    // Written before the model's init so the model reads DHCP on.
    QVERIFY(KT7Test::writeTextFile(system()->getDhcpFilePath(), "[Network]\nDHCP=yes\n"));
    NetworkViewModel model;
    model.init(&context());
    ScreenKit kit(&context());
    QVERIFY2(kit.load("Network", &model), qPrintable(kit.problem()));
    QCOMPARE(KT7Test::shownProperty(kit, "dhcpSwitch", "checked").toBool(), true);
    QCOMPARE(KT7Test::shownProperty(kit, "dhcpLabel", "text").toString(), QStringLiteral("DHCP On"));
    // With DHCP on, the three address fields are hidden but Save stays.
    QVERIFY(!kit.find("addressField") && !kit.find("subnetField") && !kit.find("gatewayField"));
    QVERIFY2(shown(kit, "saveButton"), qPrintable(kit.problem()));
    QVERIFY2(kit.screenshot("network-dhcp"), qPrintable(kit.problem()));
    // Off shows the fields.
    KT7_TAP(kit, "dhcpSwitch");
    // The label follows the switch; the fields appear only once it reads Off.
    QTRY_COMPARE_WITH_TIMEOUT(KT7Test::shownProperty(kit, "dhcpLabel", "text").toString(), QStringLiteral("DHCP Off"),
                              KT7Test::kStateWaitMs);
    QVERIFY2(shown(kit, "addressField"), qPrintable(kit.problem()));
    QCOMPARE(kit.warnings(), QStringList());
}

void TestCommunicationScreens::connectSwitchedOff()
{
    ConnectViewModel model;
    model.init(&context());
    ScreenKit kit(&context());
    QVERIFY2(kit.load("Connect", &model), qPrintable(kit.problem()));
    for (const char* name : {"backButton", "title", "connectSwitch", "saveButton"})
        QVERIFY2(shown(kit, name), qPrintable(kit.problem()));
    // Here a checked switch goes with the link disabled: checked shows the label "Off".
    QCOMPARE(KT7Test::shownProperty(kit, "connectSwitch", "checked").toBool(), true);
    QCOMPARE(KT7Test::shownProperty(kit, "connectLabel", "text").toString(), QStringLiteral("Off"));
    QVERIFY(!kit.find("addressField") && !kit.find("portField") && !kit.find("testButton"));
    QVERIFY2(kit.screenshot("connect-off"), qPrintable(kit.problem()));

    // Saved while off: the hidden fields go with it as they stand.
    QSignalSpy notified(&model, &ConnectViewModel::showNotification);
    KT7_TAP(kit, "saveButton");
    QTRY_COMPARE_WITH_TIMEOUT(notified.count(), 1, KT7Test::kStateWaitMs);
    QCOMPARE(notified.first().at(1).toInt(), 3010);
    // After the save, the disabled flag and the address and port as they stood in the settings are
    // on disk.
    QCOMPARE(guiOnDisk("ConnectDisabled"), QByteArray("true"));
    QCOMPARE(guiOnDisk("ConnectIp"), QByteArray("127.0.0.1"));
    QCOMPARE(guiOnDisk("ConnectPort"), QByteArray("55154"));
    QCOMPARE(kit.warnings(), QStringList());
}

void TestCommunicationScreens::connectTypedAndTested()
{
    // The context's TLS host; its port is whatever it bound, so it is typed from host->port().
    KT7Test::HostTlsServer* host = context().startHost();
    QVERIFY(host);
    // Stored as disabled so the switch starts off and one tap turns it on.
    context().gui().setConnectDisabled(true);
    ConnectViewModel model;
    model.init(&context());
    ScreenKit kit(&context());
    QVERIFY2(kit.load("Connect", &model), qPrintable(kit.problem()));
    KT7_TAP(kit, "connectSwitch");
    QTRY_COMPARE_WITH_TIMEOUT(KT7Test::shownProperty(kit, "connectLabel", "text").toString(), QStringLiteral("On"),
                              KT7Test::kStateWaitMs);
    for (const char* name : {"addressCaption", "addressField", "portCaption", "portField", "testButton"})
        QVERIFY2(shown(kit, name), qPrintable(kit.problem()));
    QVERIFY2(kit.screenshot("connect-on"), qPrintable(kit.problem()));

    // The running host, typed on the keyboard, answers the test.
    QVERIFY2(typeInto(kit, "addressField", "127.0.0.1"), qPrintable(kit.problem()));
    QVERIFY2(kit.screenshot("connect-keyboard"), qPrintable(kit.problem()));
    KT7_TAP(kit, "confirmButton");
    QVERIFY2(typeInto(kit, "portField", QString::number(host->port())), qPrintable(kit.problem()));
    KT7_TAP(kit, "confirmButton");
    // The test button returns once the keyboard has closed.
    QTRY_VERIFY_WITH_TIMEOUT(kit.find("testButton"), KT7Test::kStateWaitMs);
    QSignalSpy notified(&model, &ConnectViewModel::showNotification);
    KT7_TAP(kit, "testButton");
    // kWait allows for the round trip to the host.
    QTRY_COMPARE_WITH_TIMEOUT(notified.count(), 1, kWait);
    QCOMPARE(notified.first().at(1).toInt(), 3011);
    // The model holds the typed port after the test.
    QCOMPARE(model.getPort(), QString::number(host->port()));

    // Rebuilt after the overlay: the tested values, the toggle from the settings.
    QVERIFY(kit.reload());
    QCOMPARE(KT7Test::shownProperty(kit, "connectSwitch", "checked").toBool(), true);
    KT7_TAP(kit, "connectSwitch");
    QTRY_VERIFY_WITH_TIMEOUT(kit.find("portField"), KT7Test::kStateWaitMs);
    // The port field keeps the tested port across the reload.
    QCOMPARE(fieldText(kit, "portField"), QString::number(host->port()));
    QVERIFY2(typeInto(kit, "addressField", "lims-2.lab"), qPrintable(kit.problem()));
    KT7_TAP(kit, "confirmButton");
    QTRY_VERIFY_WITH_TIMEOUT(kit.find("saveButton"), KT7Test::kStateWaitMs);
    KT7_TAP(kit, "saveButton");
    // The spy still holds the test's notice, so the save's notice is the second, at(1).
    QTRY_COMPARE_WITH_TIMEOUT(notified.count(), 2, KT7Test::kStateWaitMs);
    QCOMPARE(notified.at(1).at(1).toInt(), 3010);
    // The save writes the link on and the typed host name and port.
    QCOMPARE(guiOnDisk("ConnectDisabled"), QByteArray("false"));
    QCOMPARE(guiOnDisk("ConnectIp"), QByteArray("lims-2.lab"));
    QCOMPARE(guiOnDisk("ConnectPort"), QByteArray::number(host->port()));
    QCOMPARE(kit.warnings(), QStringList());
}

void TestCommunicationScreens::security()
{
    SecurityViewModel model;
    model.init(&context());
    ScreenKit kit(&context());
    QVERIFY2(kit.load("Security", &model), qPrintable(kit.problem()));
    for (const char* name : {"backButton", "title", "sshRadio", "studioRadio", "saveButton"})
        QVERIFY2(shown(kit, name), qPrintable(kit.problem()));
    // Both radios start unchecked; sshRadio drives getSshActive and studioRadio drives
    // getUsbActive.
    QCOMPARE(KT7Test::shownProperty(kit, "sshRadio", "checked").toBool(), false);
    QCOMPARE(KT7Test::shownProperty(kit, "studioRadio", "checked").toBool(), false);
    KT7_TAP(kit, "sshRadio");
    QTRY_VERIFY_WITH_TIMEOUT(model.getSshActive(), KT7Test::kStateWaitMs);
    QCOMPARE(KT7Test::shownProperty(kit, "sshRadio", "checked").toBool(), true);
    QCOMPARE(model.getUsbActive(), false);
    QVERIFY2(kit.screenshot("security"), qPrintable(kit.problem()));
    // A second touch takes it back.
    KT7_TAP(kit, "sshRadio");
    QTRY_VERIFY_WITH_TIMEOUT(!model.getSshActive(), KT7Test::kStateWaitMs);
    // Only the studio radio is ticked when Save is pressed.
    KT7_TAP(kit, "studioRadio");
    QTRY_VERIFY_WITH_TIMEOUT(model.getUsbActive(), KT7Test::kStateWaitMs);

    QSignalSpy notified(&model, &SecurityViewModel::showNotification);
    QSignalSpy home(&model, &SecurityViewModel::home);
    KT7_TAP(kit, "saveButton");
    QTRY_COMPARE_WITH_TIMEOUT(notified.count(), 1, KT7Test::kStateWaitMs);
    QCOMPARE(notified.first().at(1).toInt(), 3008);
    QCOMPARE(home.count(), 1);
    // The ticked studio link is saved as not disabled; SSH, touched twice, as disabled.
    QCOMPARE(guiOnDisk("SshServiceDisabled"), QByteArray("true"));
    QCOMPARE(guiOnDisk("StudioCommunicationDisabled"), QByteArray("false"));
    // The model asks for a restart after this save.
    QVERIFY(model.isRestartPending());
    QCOMPARE(kit.warnings(), QStringList());
}

void TestCommunicationScreens::saveOnFullCard_data()
{
    // state and screen name what kit.open goes to; room holds a CardRoom value as an int; notice
    // is the number the screen must show.
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("screen");
    // The controls touched before Save, the key the first changes and
    // whether they show checked for the stored values.
    QTest::addColumn<QStringList>("controls");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("checkedWhenStored");
    QTest::addColumn<int>("room");
    QTest::addColumn<int>("notice");
    // Connect rows expect a checked switch for the stored link-off state; security rows expect
    // unchecked radios.
    const QStringList link{"connectSwitch"};
    const QStringList ssh{"sshRadio"};
    // SSH ticked and the studio link switched: two keys the screen saves together.
    const QStringList sshAndStudio{"sshRadio", "studioRadio"};
    QTest::newRow("connect, card full") << "connect" << "Connect" << link << "ConnectDisabled" << true
                                        << int(NoRoom) << 2038;
    // The link switched on: its switch, address and port saved together.
    QTest::newRow("connect, room for the first key only")
        << "connect" << "Connect" << link << "ConnectDisabled" << true << int(RoomForTheFirstKey) << 2038;
    QTest::newRow("connect, room") << "connect" << "Connect" << link << "ConnectDisabled" << true << int(RoomToSpare)
                                   << 3010;
    QTest::newRow("security, card full") << "security" << "Security" << ssh << "SshServiceDisabled" << false
                                         << int(NoRoom) << 2000;
    QTest::newRow("security, room for the first key only") << "security" << "Security" << sshAndStudio
                                                           << "SshServiceDisabled" << false
                                                           << int(RoomForTheFirstKey) << 2000;
    QTest::newRow("security, room") << "security" << "Security" << ssh << "SshServiceDisabled" << false
                                    << int(RoomToSpare) << 3008;
    QTest::newRow("security, both, room") << "security" << "Security" << sshAndStudio << "SshServiceDisabled"
                                          << false << int(RoomToSpare) << 3008;
}

// In the program's window: a save the card has no room for, in whole or in
// part, is never announced, stores nothing, the screen shows what is stored
// and the next start finds it.
void TestCommunicationScreens::saveOnFullCard()
{
    QFETCH(QString, state);
    QFETCH(QString, screen);
    QFETCH(QStringList, controls);
    QFETCH(QString, key);
    QFETCH(bool, checkedWhenStored);
    QFETCH(int, room);
    QFETCH(int, notice);
    // The stored values: link off, SSH off, studio link off.
    context().gui().setConnectDisabled(true);
    context().gui().setSshServiceDisabled(true);
    // The settings file is what BlockEdge sizes against, what FullPartition fills next to, and
    // what is compared byte for byte.
    const QString file = context().gui().filePath();
    ScreenKit kit(&context(), ScreenKit::Window::Program);
    QVERIFY2(kit.open(state, screen), qPrintable(kit.problem()));
    // What the screen saves together, its first key first.
    const KT7Test::BlockEdge::Values whole = savedTogether(controls);
    // Only the first pair of the whole set, for sizing room that fits it alone.
    const KT7Test::BlockEdge::Values first{whole.front()};
    // Guards that the data row names the key the screen saves first.
    QCOMPARE(whole.front().first, key);
    // Built only for RoomForTheFirstKey; left null, the partition below is given a room of 0.
    std::unique_ptr<KT7Test::BlockEdge> edge;
    if (room == RoomForTheFirstKey) {
        // Built from the file, a key named Padding and both value sets; its room() is what the
        // partition is left with.
        edge = std::make_unique<KT7Test::BlockEdge>(file, QStringLiteral("Padding"), first, whole);
        QVERIFY2(edge->isValid(), qPrintable(edge->problem()));
        // The premise: with this room a save of the first key alone lands, the whole one does not.
        QVERIFY(KT7Test::BlockEdge::landsWith(file, first, edge->room()));
        QVERIFY(!KT7Test::BlockEdge::landsWith(file, whole, edge->room()));
    }
    // As the start-up left it.
    const QByteArray stored = KT7Test::readTextFile(file);
    // Each control must start as stored and flip on its tap; this happens before the card is
    // filled, so only the save meets a full card.
    for (const QString& control : controls) {
        QCOMPARE(KT7Test::shownProperty(kit, control, "checked").toBool(), checkedWhenStored);
        KT7_TAP(kit, control);
        QTRY_COMPARE_WITH_TIMEOUT(KT7Test::shownProperty(kit, control, "checked").toBool(), !checkedWhenStored,
                                  KT7Test::kStateWaitMs);
    }
    {
        // The partition lives only in this scope, over the Save tap and the notice check, and ends
        // before the checks below.
        std::unique_ptr<KT7Test::FullPartition> full;
        if (room != RoomToSpare)
            full = std::make_unique<KT7Test::FullPartition>(QFileInfo(file).absolutePath(),
                                                            edge ? edge->room() : 0);
        KT7_TAP(kit, "saveButton");
        QCOMPARE(KT7Test::shownNotice(kit), notice);
    }
    // Each saved pair must be on disk, e.g. for connect ConnectDisabled as "false" plus the
    // address and port from the settings, and the event log must hold exactly one success row,
    // with the notice.
    if (room == RoomToSpare) {
        // Link on, SSH on, and what was saved with them.
        for (const auto& [savedKey, value] : whole)
            QCOMPARE(guiOnDisk(qPrintable(savedKey)), value.toString().toLatin1());
        QCOMPARE(KT7Test::successRows(context().eventLog()), QList<int>{notice});
        return;
    }
    // e.g. "security-not-saved-room-for-one-key".
    const QString shot = room == NoRoom ? QStringLiteral("%1-not-saved") : QStringLiteral("%1-not-saved-room-for-one-key");
    QVERIFY2(kit.screenshot(shot.arg(state)), qPrintable(kit.problem()));
    // Byte-identical: even with room for the first key, that key was not written.
    QCOMPARE(KT7Test::readTextFile(file), stored);
    QCOMPARE(KT7Test::successRows(context().eventLog()), QList<int>());
    // The last log entry carries the notice number and a non-empty info text.
    QCOMPARE(context().eventLog().last().number, notice);
    QVERIFY(!context().eventLog().last().info.isEmpty());
    // The link stays off, nothing restarts.
    QVERIFY(!context().testConnectServer()->client());
    // No restart is pending after the failed save, and the state chart is still in the opened
    // state.
    QVERIFY(!kit.controller().getSecurityViewModel()->isRestartPending());
    QVERIFY(kit.chart()->isActive(state));
    // Once the notice is closed, each control shows the stored value again.
    QVERIFY2(KT7Test::closeNotice(kit, screen), qPrintable(kit.problem()));
    for (const QString& control : controls)
        QCOMPARE(KT7Test::shownProperty(kit, control, "checked").toBool(), checkedWhenStored);

    // The next start: a fresh settings object and a fresh screen read what was stored.
    GuiSettings fresh;
    fresh.init(file);
    // All three keys read back as disabled, as they stood before the save.
    QCOMPARE(fresh.connectDisabled(), true);
    QCOMPARE(fresh.sshServiceDisabled(), true);
    QCOMPARE(fresh.studioCommunicationDisabled(), true);
    // A fresh model of the screen that failed reads the same stored values; deinit comes before
    // the checks end.
    if (state == "connect") {
        ConnectViewModel model;
        model.init(&context());
        QCOMPARE(model.getIsConnectDisable(), true);
        model.deinit();
    } else {
        SecurityViewModel model;
        model.init(&context());
        QCOMPARE(model.getSshActive(), false);
        QCOMPARE(model.getUsbActive(), false);
        model.deinit();
    }
    QCOMPARE(kit.warnings(), QStringList());
}

// Builds the pairs the screen saves in one write, first key first. Connect gives ConnectDisabled
// false (the switch was turned on) and the current address and port. Otherwise both security keys
// are given, SSH first, each false only when its radio was touched, e.g. {"sshRadio"} gives
// SshServiceDisabled false and StudioCommunicationDisabled true.
KT7Test::BlockEdge::Values TestCommunicationScreens::savedTogether(const QStringList& controls)
{
    const GuiSettings& gui = context().gui();
    if (controls.contains("connectSwitch"))
        return {{"ConnectDisabled", false}, {"ConnectIp", gui.connectIp()}, {"ConnectPort", gui.connectPort()}};
    return {{"SshServiceDisabled", !controls.contains("sshRadio")},
            {"StudioCommunicationDisabled", !controls.contains("studioRadio")}};
}

void TestCommunicationScreens::backAndHome_data()
{
    QTest::addColumn<int>("holdMs");
    // The interval the style hints hold when the test starts.
    QTest::newRow("the usual hold time") << QGuiApplication::styleHints()->mousePressAndHoldInterval();
    // A loaded machine may take longer over the frame a press starts than this.
    QTest::newRow("a hold time shorter than a frame") << 1;
}

// A tap on Back emits back once; after a reload, a hold emits home and leaves back at one, so a
// hold is not also taken as a back.
void TestCommunicationScreens::backAndHome()
{
    QFETCH(int, holdMs);
    QStyleHints* hints = QGuiApplication::styleHints();
    const int usualHoldMs = hints->mousePressAndHoldInterval();
    // The guard restores the interval on every exit, including a failed check's early return, so
    // later tests see the usual value.
    const auto restore = qScopeGuard([hints, usualHoldMs] { hints->setMousePressAndHoldInterval(usualHoldMs); });
    hints->setMousePressAndHoldInterval(holdMs);
    SecurityViewModel model;
    model.init(&context());
    ScreenKit kit(&context());
    QVERIFY2(kit.load("Security", &model), qPrintable(kit.problem()));
    QSignalSpy back(&model, &SecurityViewModel::back);
    QSignalSpy home(&model, &SecurityViewModel::home);
    KT7_TAP(kit, "backButton");
    QTRY_COMPARE_WITH_TIMEOUT(back.count(), 1, KT7Test::kStateWaitMs);
    QVERIFY(kit.reload());
    QQuickItem* button = KT7_FIND(kit, "backButton");
    QVERIFY(button);
    kit.hold(button);
    QTRY_COMPARE_WITH_TIMEOUT(home.count(), 1, KT7Test::kStateWaitMs);
    QCOMPARE(back.count(), 1);
    QCOMPARE(kit.warnings(), QStringList());
}

KT7_SHELL_TEST_MAIN(TestCommunicationScreens)
#include "tst_communicationscreens.moc"
