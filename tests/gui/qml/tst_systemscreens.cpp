/*
 * Checks the system menus and status screens in the program's window provided by
 * ProgramWindowTest, whose kit() opens a chart state together with its screen. Its context() gives
 * access to the role, the event log, the recorded tool calls and the devices. Table-driven cases
 * check titles, captions, enabled state and translation, where each menu button and the back
 * button lead, and that questions answered No change nothing. The remaining cases cover the lab
 * user's limit, the device information rows and the temperature dongle. prepare hooks the system
 * settings' address source to m_address and prepareCase clears it, so deviceInformation can change
 * the address the info screen shows.
 */
#include <QQmlContext>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

#include "common/guisettings.h"
#include "common/kt7settings.h"
#include "common/settings_system.h"
#include "gui/viewmodels/system/connectstatusviewmodel.h"
#include "hardware/externaltemperatuesensor.h"
#include "servicecollection/servicecollection.h"
#include "tests/gui/qml/screentest.h"
#include "tests/support/dongleplug.h"
#include "tests/support/fakehidraw.h"
#include "tests/support/screenkit/programwindowtest.h"
#include "tests/support/statewait.h"

using KT7Test::PseudoTranslator;
using KT7Test::ScreenContext;
using KT7Test::ScreenKit;

namespace {

// A role for which the admin area entry is disabled, as the settings-labuser row and
// labUserCannotEnterAdminArea both expect.
const QString kLabUser = QStringLiteral("Lab user");

// "objectName|caption" pairs of a screen's controls and rows.
using Captions = QStringList;

} // namespace

// The system side's menus and status screens in the program's window,
// driven by taps as the operator would.
class TestSystemScreens : public KT7Test::ProgramWindowTest
{
    Q_OBJECT

private slots:
    void screens_data();
    void screens();
    void textsAreTranslated_data();
    void textsAreTranslated();
    void menuButtons_data();
    void menuButtons();
    void backAndHoldBack_data();
    void backAndHoldBack();
    void questionsAnsweredNo_data();
    void questionsAnsweredNo();
    void statusTitleOpensMessagesOnWindowsOnly_data();
    void statusTitleOpensMessagesOnWindowsOnly();
    void labUserCannotEnterAdminArea();
    void deviceInformation();
    void temperature_data();
    void temperature();

private:
    void prepare(ScreenContext& context) override
    {
        // The lambda captures this and reads m_address on every call, so a case that changes the
        // member changes what the settings report without registering again.
        context.collection().settings()->settingsSystem()->setAddressSource([this] { return m_address; });
    }
    // Empties the address, so the info screen starts out "disconnected".
    void prepareCase(ScreenContext&) override { m_address.clear(); }
    QString text(const QString& objectName)
    {
        QQuickItem* item = kit().find(objectName);
        // For a missing item, returns the kit's problem in angle brackets, so a failed compare
        // shows why the lookup failed.
        return item ? item->property("text").toString() : QStringLiteral("<%1>").arg(kit().problem());
    }
    bool tapAndWait(const QString& objectName, const QString& state);

    QString m_address;
};

// Returns false without tapping when the item is not found. Otherwise returns whether the chart
// reached the given state after the tap.
bool TestSystemScreens::tapAndWait(const QString& objectName, const QString& state)
{
    QQuickItem* item = kit().find(objectName);
    if (!item)
        return false;
    kit().tap(item);
    return kit().waitForState(state);
}

// Columns: the state to open, its QML screen name, the role set before opening, the expected
// title, the "name|caption" pairs, and the names expected to be disabled. Any listed control not
// named under disabled must be enabled.
void TestSystemScreens::screens_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("title");
    QTest::addColumn<Captions>("captions");
    QTest::addColumn<QStringList>("disabled");
    const QString admin = QStringLiteral("Administrator");
    QTest::newRow("system") << "system" << "System" << admin << "SYSTEM"
                            << Captions{"statusButton|Status", "updateTestsButton|Update Tests",
                                        "settingsButton|Settings", "maintenanceButton|Maintenance"}
                            << QStringList();
    QTest::newRow("status") << "status" << "Status" << admin << "STATUS"
                            << Captions{"infoMenuButton|Info Menu", "eventLogButton|Show Event Log",
                                        "tempMenuButton|Temperature Menu"}
                            << QStringList();
    QTest::newRow("settings") << "settings" << "Settings" << admin << "SETTINGS"
                              << Captions{"preferencesButton|Preferences", "adminAreaButton|Admin Area"}
                              << QStringList();
    // The same screen under the lab user role: identical captions, but the admin area button must
    // be disabled.
    QTest::newRow("settings-labuser") << "settings" << "Settings" << kLabUser << "SETTINGS"
                                      << Captions{"preferencesButton|Preferences", "adminAreaButton|Admin Area"}
                                      << QStringList{"adminAreaButton"};
    QTest::newRow("preferences") << "preferences" << "Preferences" << admin << "PREFERENCES"
                                 << Captions{"brightnessButton|Brightness", "languageButton|Language"}
                                 << QStringList();
    QTest::newRow("communication") << "communicationSettings" << "CommunicationSettings" << admin
                                   << "Communication Settings"
                                   << Captions{"networkButton|Network", "connectButton|Connect",
                                               "securityButton|Security"}
                                   << QStringList();
    QTest::newRow("managedata") << "manageData" << "ManageData" << admin << "Manage Data"
                                << Captions{"deleteMethodsButton|Delete Methods",
                                            "deleteEventLogButton|Delete Event Log",
                                            "deleteResultsButton|Delete Results",
                                            "exportRawDataButton|Export Raw Data",
                                            "deleteUnsentButton|Delete Unsent Results"}
                                << QStringList();
    QTest::newRow("adminarea") << "adminarea" << "AdminArea" << admin << "ADMIN AREA"
                               << Captions{"dateTimeButton|Date & Time", "orderModeButton|Cassette Settings",
                                           "manageDataButton|Manage Data", "resetButton|Manufacturer Reset",
                                           "uacButton|User Management",
                                           "communicationButton|Communication Settings",
                                           "updateSoftwareButton|Update Software",
                                           "shutDownButton|Shutdown Settings"}
                               << QStringList();
    QTest::newRow("infomenu") << "infomenu" << "InfoMenu" << admin << "INFO"
                              << Captions{"ipCaption|IP :", "deviceNameCaption|Device Name :",
                                          "deviceIdCaption|Device ID :", "serialNoCaption|Serial No. :",
                                          "iswIdCaption|ISW ID :", "iswVersionCaption|ISW Version :",
                                          "languageVersionCaption|Language Version :",
                                          "osVersionCaption|OS Version :"}
                              << QStringList();
    // Only the dongle line is checked here, and it expects the dongle connected. temperature plugs
    // the dongle back in after its disconnected row.
    QTest::newRow("tempmenu") << "tempmenu" << "TemprMenu" << admin << "Temperature"
                              << Captions{"dongleLine|Temperature dongle: connected"} << QStringList();
}

void TestSystemScreens::screens()
{
    QFETCH(QString, state);
    QFETCH(QString, screen);
    QFETCH(QString, role);
    QFETCH(QString, title);
    QFETCH(Captions, captions);
    QFETCH(QStringList, disabled);
    // The role is set before the screen is opened, so the screen is built for that role.
    context().gui().setCurrentRole(role);
    QVERIFY2(kit().open(state, screen), qPrintable(kit().problem()));
    QCOMPARE(text("title"), title);
    QVERIFY(KT7_FIND(kit(), "backButton"));
    for (const QString& caption : captions) {
        // section('|', 0, 0) gives the object name and section('|', 1) the rest. For example,
        // "ipCaption|IP :" gives "ipCaption" and "IP :".
        const QString name = caption.section('|', 0, 0);
        QQuickItem* item = KT7_FIND(kit(), name);
        QVERIFY(item);
        QCOMPARE(item->property("text").toString(), caption.section('|', 1));
        QCOMPARE(item->isEnabled(), !disabled.contains(name));
    }
    // The screenshot is named after the data tag, for example "system-settings-labuser".
    QVERIFY2(kit().screenshot("system-" + QString(QTest::currentDataTag())), qPrintable(kit().problem()));
}

void TestSystemScreens::textsAreTranslated_data()
{
    // Reuses the screens table. The role and disabled columns are not fetched, so each screen is
    // opened under whatever role is current.
    screens_data();
}

void TestSystemScreens::textsAreTranslated()
{
    QFETCH(QString, state);
    QFETCH(QString, screen);
    QFETCH(QString, title);
    QFETCH(Captions, captions);
    // The pseudo language stays loaded for the scope of the case. Each expected text must appear
    // in the form PseudoTranslator::mark gives it.
    KT7Test::PseudoLanguage pseudo;
    QVERIFY(pseudo.isLoaded());
    QVERIFY2(kit().open(state, screen), qPrintable(kit().problem()));
    const QStringList shown = kit().shownTexts();
    // The expected texts are the title followed by the caption half of each pair.
    QStringList texts{title};
    for (const QString& caption : captions)
        texts << caption.section('|', 1);
    // The dongle's line is made of two texts.
    if (state == "tempmenu")
        texts = QStringList{title, "Temperature dongle: ", "connected"};
    for (const QString& text : texts) {
        const QString marked = PseudoTranslator::mark(text);
        // A text counts as shown if it is one whole shown string, or if it appears inside the
        // '|'-joined list, which covers a text that is part of a longer item.
        QVERIFY2(shown.contains(marked) || shown.join('|').contains(marked),
                 qPrintable(text + " not translated: " + shown.join('|')));
    }
    QVERIFY2(kit().screenshot("system-pseudo-" + QString(QTest::currentDataTag())), qPrintable(kit().problem()));
}

void TestSystemScreens::menuButtons_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("target");
    // Each row gives the state, its screen, the button tapped and the state expected afterwards.
    // The rows whose target equals their own state are buttons that raise a question.
    const QList<std::array<const char*, 4>> rows{
        {"system", "System", "statusButton", "status"},
        {"system", "System", "updateTestsButton", "updatetest"},
        {"system", "System", "settingsButton", "settings"},
        {"status", "Status", "infoMenuButton", "infomenu"},
        {"status", "Status", "eventLogButton", "eventlog"},
        {"status", "Status", "tempMenuButton", "tempmenu"},
        {"settings", "Settings", "preferencesButton", "preferences"},
        {"settings", "Settings", "adminAreaButton", "adminarea"},
        {"preferences", "Preferences", "brightnessButton", "brightness"},
        {"preferences", "Preferences", "languageButton", "language"},
        {"communicationSettings", "CommunicationSettings", "networkButton", "network"},
        {"communicationSettings", "CommunicationSettings", "connectButton", "connect"},
        {"communicationSettings", "CommunicationSettings", "securityButton", "security"},
        {"manageData", "ManageData", "deleteMethodsButton", "deleteMethods"},
        {"manageData", "ManageData", "deleteEventLogButton", "deleteEventlog"},
        {"manageData", "ManageData", "deleteResultsButton", "deleteResults"},
        {"manageData", "ManageData", "exportRawDataButton", "connectstatus"},
        {"manageData", "ManageData", "deleteUnsentButton", "unsentResults"},
        {"adminarea", "AdminArea", "dateTimeButton", "datetime"},
        {"adminarea", "AdminArea", "orderModeButton", "ordermode"},
        {"adminarea", "AdminArea", "manageDataButton", "manageData"},
        {"adminarea", "AdminArea", "uacButton", "uac"},
        {"adminarea", "AdminArea", "communicationButton", "communicationSettings"},
        {"adminarea", "AdminArea", "updateSoftwareButton", "updatesoftware"},
        {"adminarea", "AdminArea", "shutDownButton", "shutDown"},
        // The question comes up over the menu, which stays.
        {"adminarea", "AdminArea", "resetButton", "adminarea"},
        {"system", "System", "maintenanceButton", "system"}};
    // The tag is the state and the button, for example "system statusButton".
    for (const auto& row : rows)
        QTest::newRow(qPrintable(QString("%1 %2").arg(row[0], row[2]))) << row[0] << row[1] << row[2] << row[3];
}

void TestSystemScreens::menuButtons()
{
    QFETCH(QString, state);
    QFETCH(QString, screen);
    QFETCH(QString, button);
    QFETCH(QString, target);
    QVERIFY2(kit().open(state, screen), qPrintable(kit().problem()));
    // The spy is connected before the tap, so it catches the export type that the raw data button
    // sets on the connect status view model.
    QSignalSpy exportType(kit().controller().getConnectStatusViewModel(), &ConnectStatusViewModel::exportTypeChanged);
    QVERIFY2(tapAndWait(button, target), qPrintable(kit().problem()));
    // The chart stays in the menu's state, and the notification screen must come up over it.
    if (target == state) {
        // The overlay's question, with the menu below it.
        QVERIFY2(kit().waitForScreen("Notification"), qPrintable(kit().problem()));
        QVERIFY2(kit().screenshot("system-question-" + button), qPrintable(kit().problem()));
    }
    // The first emission's first argument must be export type 2.
    if (button == "exportRawDataButton")
        QCOMPARE(exportType.value(0).value(0).toInt(), 2);
    // The screen may still be null or loading, so the wait also checks that it exists before
    // reading onlyUnsentResults.
    if (button == "deleteUnsentButton")
        QTRY_VERIFY_WITH_TIMEOUT(kit().screen() && kit().screen()->property("onlyUnsentResults").toBool(),
                                 KT7Test::kStateWaitMs);
}

// The parent is the state that a plain tap on back leads to from each screen.
void TestSystemScreens::backAndHoldBack_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("parent");
    QTest::newRow("system") << "system" << "System" << "home";
    QTest::newRow("status") << "status" << "Status" << "system";
    QTest::newRow("settings") << "settings" << "Settings" << "system";
    QTest::newRow("preferences") << "preferences" << "Preferences" << "settings";
    QTest::newRow("communicationSettings") << "communicationSettings" << "CommunicationSettings" << "adminarea";
    QTest::newRow("manageData") << "manageData" << "ManageData" << "adminarea";
    QTest::newRow("adminarea") << "adminarea" << "AdminArea" << "settings";
    QTest::newRow("infomenu") << "infomenu" << "InfoMenu" << "status";
    QTest::newRow("tempmenu") << "tempmenu" << "TemprMenu" << "status";
}

// Opens the screen twice: a tap on back goes one level up to the parent, and after reopening,
// holding back goes straight home at any depth.
void TestSystemScreens::backAndHoldBack()
{
    QFETCH(QString, state);
    QFETCH(QString, screen);
    QFETCH(QString, parent);
    QVERIFY2(kit().open(state, screen), qPrintable(kit().problem()));
    QVERIFY2(tapAndWait("backButton", parent), qPrintable(kit().problem()));
    QVERIFY2(kit().open(state, screen), qPrintable(kit().problem()));
    QQuickItem* back = KT7_FIND(kit(), "backButton");
    QVERIFY(back);
    kit().hold(back);
    QVERIFY2(kit().waitForState("home"), qPrintable(kit().problem()));
    // Holding is no tap as well: home stays.
    QVERIFY2(kit().waitForScreen("Home"), qPrintable(kit().problem()));
    // The chart is still at home after the Home screen is shown.
    QVERIFY(kit().chart()->isActive("home"));
}

void TestSystemScreens::questionsAnsweredNo_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("question");
    // The question ids are expected from the notification view model and as the number of the one
    // new event log entry.
    QTest::newRow("clean mode") << "system" << "System" << "maintenanceButton" << 2040;
    QTest::newRow("factory reset") << "adminarea" << "AdminArea" << "resetButton" << 2033;
}

void TestSystemScreens::questionsAnsweredNo()
{
    QFETCH(QString, state);
    QFETCH(QString, screen);
    QFETCH(QString, button);
    QFETCH(int, question);
    QVERIFY2(kit().open(state, screen), qPrintable(kit().problem()));
    // The log size before the tap, so that exactly one new entry can be counted.
    const int logged = context().eventLog().size();
    QVERIFY2(tapAndWait(button, state), qPrintable(kit().problem()));
    QVERIFY2(kit().waitForScreen("Notification"), qPrintable(kit().problem()));
    QCOMPARE(kit().controller().getNotificationViewModel()->getId(), question);
    // The question goes away and the chart stays in the menu's state.
    QVERIFY2(tapAndWait("noButton", state), qPrintable(kit().problem()));
    QVERIFY2(kit().waitForScreen(screen), qPrintable(kit().problem()));
    // Only the question was logged; the program runs on and nothing was reset or restarted.
    QTRY_COMPARE_WITH_TIMEOUT(context().eventLog().size(), logged + 1, KT7Test::kStateWaitMs);
    QCOMPARE(context().eventLog().last().number, question);
    // Neither a shutdown request nor a "shutdown" or "sync" tool call has been recorded.
    QVERIFY(context().shutdownRequests().isEmpty());
    QCOMPARE(context().tools().calls(QStringLiteral("shutdown")), QList<QStringList>());
    QCOMPARE(context().tools().calls(QStringLiteral("sync")), QList<QStringList>());
}

void TestSystemScreens::statusTitleOpensMessagesOnWindowsOnly_data()
{
    QTest::addColumn<bool>("windows");
    QTest::newRow("instrument") << false;
    QTest::newRow("windows") << true;
}

void TestSystemScreens::statusTitleOpensMessagesOnWindowsOnly()
{
    QFETCH(bool, windows);
    // The WIN32 context property is set only for the windows row, on the engine's root context,
    // before the screen is opened.
    if (windows)
        kit().scene().engine().rootContext()->setContextProperty("WIN32", true);
    QVERIFY2(kit().open("status", "Status"), qPrintable(kit().problem()));
    QQuickItem* title = KT7_FIND(kit(), "titleArea");
    QVERIFY(title);
    kit().tap(title);
    if (windows) {
        // On Windows, the title leads to the messageview state, and the case ends there.
        QVERIFY2(kit().waitForState("messageview"), qPrintable(kit().problem()));
        return;
    }
    // Had the title led anywhere, the chart would have gone there before it goes back.
    QVERIFY2(tapAndWait("backButton", "system"), qPrintable(kit().problem()));
    // On the instrument, MessageView was never loaded.
    QVERIFY(!kit().scene().loadedScreens().contains("MessageView"));
}

void TestSystemScreens::labUserCannotEnterAdminArea()
{
    // The role is set before opening, so Settings is built with the admin area entry disabled.
    context().gui().setCurrentRole(kLabUser);
    QVERIFY2(kit().open("settings", "Settings"), qPrintable(kit().problem()));
    QQuickItem* admin = KT7_FIND(kit(), "adminAreaButton");
    QVERIFY(admin);
    QVERIFY(!admin->isEnabled());
    // Enabled behind the program's back, the entry still refuses.
    admin->setEnabled(true);
    kit().tap(admin);
    // Reaching preferences from here shows the chart was still at settings after the forced tap,
    // and AdminArea was never loaded.
    QVERIFY2(tapAndWait("preferencesButton", "preferences"), qPrintable(kit().problem()));
    QVERIFY(!kit().scene().loadedScreens().contains("AdminArea"));
}

void TestSystemScreens::deviceInformation()
{
    QVERIFY2(kit().open("infomenu", "InfoMenu"), qPrintable(kit().problem()));
    // Object names of the rows. Their captions are the "...Caption" items from screens_data, and
    // their values are the "...Text" items checked below.
    const QStringList rows{"ip", "deviceName", "deviceId", "serialNo", "iswId", "iswVersion", "languageVersion",
                           "osVersion"};
    // The rows one below the other, in that order.
    for (int i = 1; i < rows.size(); ++i)
        QVERIFY(KT7_FIND(kit(), rows[i])->y() > KT7_FIND(kit(), rows[i - 1])->y());
    // With the address cleared, the IP row shows "disconnected". The ISW ID and version come from
    // the bench's start arguments.
    QCOMPARE(text("ipText"), QStringLiteral("disconnected"));
    QCOMPARE(text("iswIdText"), context().bench().startArguments().moduleId);
    QCOMPARE(text("iswVersionText"), context().bench().startArguments().version);
    QVERIFY2(kit().screenshot("system-info-disconnected"), qPrintable(kit().problem()));
    // The new value reaches the screen through the address source hooked in prepare. The screen
    // picks it up later, hence the timed wait.
    m_address = QStringLiteral("192.168.3.11");
    QTRY_COMPARE_WITH_TIMEOUT(text("ipText"), QStringLiteral("192.168.3.11"), KT7Test::kStateWaitMs);
    QVERIFY2(kit().screenshot("system-info-address"), qPrintable(kit().problem()));
}

void TestSystemScreens::temperature_data()
{
    QTest::addColumn<bool>("plugged");
    QTest::newRow("connected") << true;
    QTest::newRow("disconnected") << false;
}

void TestSystemScreens::temperature()
{
    QFETCH(bool, plugged);
    // The plug object gives this case control over whether the dongle is connected.
    KT7Test::DonglePlug plug(context().root(), context().devices().dongleLayer());
    // 0x6424 on the sensor's scale: 23.456 °C.
    context().devices().dongle().setMeasurementReply(KT7Test::FakeHidraw::sensorReply(0x64, 0x24));
    Hardware::ExternalTemperatureSensor* sensor = context().collection().externalTemperatureSensor();
    // For the disconnected row, the case unplugs and then waits until the sensor reports the new
    // state before opening the screen.
    if (!plugged)
        plug.unplug();
    QTRY_COMPARE_WITH_TIMEOUT(sensor->getDongleConnected(), plugged, KT7Test::kStateWaitMs);
    QVERIFY2(kit().open("tempmenu", "TemprMenu"), qPrintable(kit().problem()));
    QCOMPARE(text("title"), QStringLiteral("Temperature"));
    QCOMPARE(text("dongleLine"), plugged ? QStringLiteral("Temperature dongle: connected")
                                         : QStringLiteral("Temperature dongle: disconnected"));
    // The screen shows the reading with two decimals, so 23.456 appears as 23.46. When no dongle
    // is connected, the temperature line does not exist.
    if (plugged)
        QTRY_COMPARE_WITH_TIMEOUT(text("temperatureLine"), QStringLiteral("Current temperature: 23.46 °C"),
                                  KT7Test::kStateWaitMs);
    else
        QVERIFY(!kit().find("temperatureLine"));
    QVERIFY2(kit().screenshot(plugged ? "system-temperature-connected" : "system-temperature-disconnected"),
             qPrintable(kit().problem()));
    QVERIFY2(tapAndWait("backButton", "status"), qPrintable(kit().problem()));
    // The dongle is plugged back in and confirmed connected, so the rows after this one find it in
    // the state screens_data expects.
    if (!plugged) {
        QVERIFY(plug.plugIn());
        QTRY_VERIFY_WITH_TIMEOUT(sensor->getDongleConnected(), KT7Test::kStateWaitMs);
    }
}

KT7_SHELL_TEST_MAIN(TestSystemScreens)
#include "tst_systemscreens.moc"
