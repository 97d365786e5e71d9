#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include "common/guisettings.h"
#include "common/kt7settings.h"
#include "common/settings_system.h"
#include "gui/viewmodels/system/connectstatusviewmodel.h"
#include "servicecollection/servicecollection.h"
#include "tests/support/chartpaths.h"
#include "tests/support/dongleplug.h"
#include "tests/support/scpibench/scpibench.h"
#include "tests/support/servicebench/fakeinstrumentdevices.h"
#include "tests/support/shellscene/shellscene.h"

using KT7Test::pathTo;
using KT7Test::ScpiBench;
using KT7Test::ShellScene;

// The system side's menus and status screens in the program's window,
// driven by taps as the operator would.
class TestSystemScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void menuButtons_data();
    void menuButtons();
    void backAndHoldBack_data();
    void backAndHoldBack();
    void statusTitleDoesNothingOffWindows();
    void labUserSeesNoAdminArea();
    void deviceInformation();
    void temperature_data();
    void temperature();

private:
    void show(const QString& state, const QString& name);
    QQuickItem* item(const QString& objectName);
    QString text(const QString& objectName) { return item(objectName)->property("text").toString(); }
    void holdAndWait(QQuickItem* target, const QString& state);
    GuiSettings* gui() { return m_bench->services().settings()->guiSettings(); }

    std::unique_ptr<ScpiBench> m_bench;
    std::unique_ptr<ShellScene> m_scene;
    QString m_address;
};

void TestSystemScreens::initTestCase()
{
    m_bench = std::make_unique<ScpiBench>();
    QVERIFY(m_bench->isValid());
    m_bench->logNotifications();
    m_bench->services().settings()->settingsSystem()->setAddressSource([this] { return m_address; });
}

void TestSystemScreens::cleanupTestCase()
{
    m_bench.reset();
}

void TestSystemScreens::init()
{
    gui()->setCurrentRole(QStringLiteral("Administrator"));
    m_address.clear();
    m_scene = std::make_unique<ShellScene>(m_bench->context());
    QCOMPARE(m_scene->initResult(), 0);
    QVERIFY(m_scene->waitForScreen("Initialize"));
}

void TestSystemScreens::cleanup()
{
    const QString warnings = m_scene->warningText();
    m_scene.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

void TestSystemScreens::show(const QString& state, const QString& name)
{
    m_scene->submit(pathTo(state));
    QVERIFY(m_scene->chart()->isActive(state));
    QVERIFY2(m_scene->waitForScreen(name), qPrintable(m_scene->screenName()));
}

QQuickItem* TestSystemScreens::item(const QString& objectName)
{
    QQuickItem* found = m_scene->find(objectName);
    if (!found)
        qWarning() << "no item" << objectName;
    return found;
}

void TestSystemScreens::holdAndWait(QQuickItem* target, const QString& state)
{
    const QPoint point = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    QTest::mousePress(m_scene->window(), Qt::LeftButton, Qt::NoModifier, point);
    QTRY_VERIFY_WITH_TIMEOUT(m_scene->chart()->isActive(state), 10000);
    QTest::mouseRelease(m_scene->window(), Qt::LeftButton, Qt::NoModifier, point);
}

void TestSystemScreens::menuButtons_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("target");
    const QList<std::array<const char*, 5>> rows{
        {"system", "System", "statusButton", "Status", "status"},
        {"system", "System", "updateTestsButton", "Update Tests", "updatetest"},
        {"system", "System", "settingsButton", "Settings", "settings"},
        {"status", "Status", "infoMenuButton", "Info Menu", "infomenu"},
        {"status", "Status", "eventLogButton", "Show Event Log", "eventlog"},
        {"status", "Status", "tempMenuButton", "Temperature Menu", "tempmenu"},
        {"settings", "Settings", "preferencesButton", "Preferences", "preferences"},
        {"settings", "Settings", "adminAreaButton", "Admin Area", "adminarea"},
        {"preferences", "Preferences", "brightnessButton", "Brightness", "brightness"},
        {"preferences", "Preferences", "languageButton", "Language", "language"},
        {"communicationSettings", "CommunicationSettings", "networkButton", "Network", "network"},
        {"communicationSettings", "CommunicationSettings", "connectButton", "Connect", "connect"},
        {"communicationSettings", "CommunicationSettings", "securityButton", "Security", "security"},
        {"manageData", "ManageData", "deleteMethodsButton", "Delete Methods", "deleteMethods"},
        {"manageData", "ManageData", "deleteEventLogButton", "Delete Event Log", "deleteEventlog"},
        {"manageData", "ManageData", "deleteResultsButton", "Delete Results", "deleteResults"},
        {"manageData", "ManageData", "exportRawDataButton", "Export Raw Data", "connectstatus"},
        {"manageData", "ManageData", "deleteUnsentButton", "Delete Unsent Results", "unsentResults"},
        {"adminarea", "AdminArea", "dateTimeButton", "Date & Time", "datetime"},
        {"adminarea", "AdminArea", "orderModeButton", "Cassette Settings", "ordermode"},
        {"adminarea", "AdminArea", "manageDataButton", "Manage Data", "manageData"},
        {"adminarea", "AdminArea", "uacButton", "User Management", "uac"},
        {"adminarea", "AdminArea", "communicationButton", "Communication Settings", "communicationSettings"},
        {"adminarea", "AdminArea", "updateSoftwareButton", "Update Software", "updatesoftware"},
        {"adminarea", "AdminArea", "shutDownButton", "Shutdown Settings", "shutDown"},
        // The question comes up over the menu, which stays.
        {"adminarea", "AdminArea", "resetButton", "Manufacturer Reset", "adminarea"},
        {"system", "System", "maintenanceButton", "Maintenance", "system"}};
    for (const auto& row : rows)
        QTest::newRow(qPrintable(QString("%1 %2").arg(row[0], row[2]))) << row[0] << row[1] << row[2] << row[3] << row[4];
}

void TestSystemScreens::menuButtons()
{
    QFETCH(QString, state);
    QFETCH(QString, screen);
    QFETCH(QString, button);
    QFETCH(QString, caption);
    QFETCH(QString, target);
    show(state, screen);
    m_scene->grab("system-menu-" + screen);
    QQuickItem* control = item(button);
    QVERIFY(control);
    QCOMPARE(control->property("text").toString(), caption);
    QVERIFY(control->isEnabled());
    QSignalSpy exportType(m_scene->controller().getConnectStatusViewModel(), &ConnectStatusViewModel::exportTypeChanged);
    m_scene->tap(control);
    QTRY_VERIFY_WITH_TIMEOUT(m_scene->chart()->isActive(target), 10000);
    if (target == state) {
        // The overlay's question, with the menu below it.
        QVERIFY(m_scene->waitForScreen("Notification"));
        m_scene->grab("system-question-" + button);
    }
    if (button == "exportRawDataButton")
        QCOMPARE(exportType.value(0).value(0).toInt(), 2);
    if (button == "deleteUnsentButton")
        QVERIFY(m_scene->screen()->property("onlyUnsentResults").toBool());
}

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

void TestSystemScreens::backAndHoldBack()
{
    QFETCH(QString, state);
    QFETCH(QString, screen);
    QFETCH(QString, parent);
    show(state, screen);
    m_scene->tap(item("backButton"));
    QTRY_VERIFY_WITH_TIMEOUT(m_scene->chart()->isActive(parent), 10000);
    show(state, screen);
    holdAndWait(item("backButton"), "home");
}

void TestSystemScreens::statusTitleDoesNothingOffWindows()
{
    show("status", "Status");
    QCOMPARE(text("title"), QStringLiteral("STATUS"));
    m_scene->tap(item("titleArea"));
    QTest::qWait(300);
    QVERIFY(m_scene->chart()->isActive("status"));
}

void TestSystemScreens::labUserSeesNoAdminArea()
{
    gui()->setCurrentRole(QStringLiteral("Lab user"));
    show("settings", "Settings");
    m_scene->grab("system-settings-labuser");
    QQuickItem* admin = item("adminAreaButton");
    QVERIFY(!admin->isEnabled());
    // Enabled behind the program's back, the entry still refuses.
    admin->setEnabled(true);
    m_scene->tap(admin);
    QTest::qWait(300);
    QVERIFY(m_scene->chart()->isActive("settings"));
    m_scene->tap(item("preferencesButton"));
    QTRY_VERIFY_WITH_TIMEOUT(m_scene->chart()->isActive("preferences"), 10000);
}

void TestSystemScreens::deviceInformation()
{
    show("infomenu", "InfoMenu");
    const QStringList captions{"ip", "deviceName", "deviceId", "serialNo", "iswId", "iswVersion", "languageVersion",
                               "osVersion"};
    QStringList shown;
    for (const QString& row : captions)
        shown << text(row + "Caption");
    QCOMPARE(shown, (QStringList{"IP :", "Device Name :", "Device ID :", "Serial No. :", "ISW ID :", "ISW Version :",
                                 "Language Version :", "OS Version :"}));
    // The rows one below the other, in that order.
    for (int i = 1; i < captions.size(); ++i)
        QVERIFY(item(captions[i])->y() > item(captions[i - 1])->y());
    QCOMPARE(text("ipText"), QStringLiteral("disconnected"));
    QCOMPARE(text("iswIdText"), m_bench->bench().startArguments().moduleId);
    QCOMPARE(text("iswVersionText"), m_bench->bench().startArguments().version);
    m_scene->grab("system-info-disconnected");
    m_address = QStringLiteral("192.168.3.11");
    QTRY_COMPARE_WITH_TIMEOUT(text("ipText"), QStringLiteral("192.168.3.11"), 5000);
    m_scene->grab("system-info-address");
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
    KT7Test::DonglePlug plug(m_bench->bench().root(), m_bench->devices().dongleLayer());
    Hardware::ExternalTemperatureSensor* sensor = m_bench->services().externalTemperatureSensor();
    if (!plugged) {
        plug.unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!sensor->getDongleConnected(), 10000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(sensor->getDongleConnected(), plugged, 10000);
    show("tempmenu", "TemprMenu");
    QCOMPARE(text("title"), QStringLiteral("Temperature"));
    QCOMPARE(text("dongleLine"), plugged ? QStringLiteral("Temperature dongle: connected")
                                         : QStringLiteral("Temperature dongle: disconnected"));
    QQuickItem* line = item("temperatureLine");
    QCOMPARE(line->isVisible(), plugged);
    if (plugged)
        QTRY_VERIFY_WITH_TIMEOUT(text("temperatureLine").endsWith(QStringLiteral(" °C")), 10000);
    m_scene->grab(plugged ? "system-temperature-connected" : "system-temperature-disconnected");
    m_scene->tap(item("backButton"));
    QTRY_VERIFY_WITH_TIMEOUT(m_scene->chart()->isActive("status"), 10000);
    if (!plugged) {
        QVERIFY(plug.plugIn());
        QTRY_VERIFY_WITH_TIMEOUT(sensor->getDongleConnected(), 10000);
    }
}

KT7_SHELL_TEST_MAIN(TestSystemScreens)
#include "tst_systemscreens.moc"
