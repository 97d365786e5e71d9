/*
 * Tours the system screens as the administrator: the status screens with the instrument's identity
 * and the temperature dongle, the settings and admin menus, the stored tests searched and one
 * deleted, then the clean-mode and factory-reset questions, both declined. m_walk points at the
 * Walk on system()'s stack, and every helper works through it. tapTo, holdBackHome and answerNo
 * bundle the tap, the wait for the next screen and the shot. steps() runs each section only while
 * nothing has failed. After the walk, system() checks that the tool fake recorded no sync and no
 * reboot call.
 */
#include <QtTest>

#include <QFile>
#include <QQuickItem>
#include <QRegularExpression>

#include "common/contextbase.h"
#include "common/guisettings.h"
#include "common/kt7settings.h"
#include "common/servicecollectionbase.h"
#include "common/settingsdevice.h"
#include "common/settingsfilepath.h"
#include "datahandling/database/databaseeventlog.h"
#include "datahandling/database/databasemethod.h"
#include "datahandling/model/method.h"
#include "gui/controller/screencontroller.h"
#include "gui/shell/notificationviewmodel.h"
#include "tests/gui/walks/walkkit.h"
#include "tests/support/statewait.h"

using KT7Test::ScreenDriver;
using KT7Test::Walk;

namespace {

// Notification ids; both questions are also expected, by number, in the event log.
const int kCleanModeQuestion = 2040;
const int kResetQuestion = 2033;
// Id of the notification shown after a test is deleted.
const int kDeleted = 3005;

QString textOf(ScreenDriver& driver, const QString& objectName)
{
    QQuickItem* item = driver.find(objectName);
    // For a missing item, returns the driver's problem in angle brackets, so a failed comparison
    // shows why the find failed.
    return item ? item->property("text").toString() : QStringLiteral("<%1>").arg(driver.problem());
}

// The names on the installed tests' tiles, tile by tile.
QStringList testNames(ScreenDriver& driver)
{
    QStringList names;
    // Looks up testTile0, testTile1 and so on until one is missing, so only tiles numbered without
    // a gap are read.
    while (QQuickItem* tile = driver.find(QStringLiteral("testTile%1").arg(names.size())))
        names << tile->property("testName").toString();
    return names;
}

} // namespace

// The system side as a newcomer looks round it: the menus, who the
// instrument is, the temperature dongle, the administrator's menus, the
// installed tests searched and one of them deleted, and the two questions
// that end the program or reset the instrument, both declined.
class TestWalkSystem : public QObject
{
    Q_OBJECT

private slots:
    void system();

private:
    void steps();
    void logIn();
    void statusScreens();
    void settingsMenus();
    void installedTests();
    void deleteTest();
    void declinedQuestions();
    // Taps the control and waits for the screen it leads to, then pictures it.
    void tapTo(const QString& control, const QString& screen);
    void holdBackHome();
    void answerNo(int question, const QString& screen);
    // Settings device of the walk's context; it gives the admin password and the identity shown on
    // InfoMenu.
    SettingsDevice* device() { return m_walk->context().services()->settings()->settingsDevice(); }
    QList<int> eventNumbers() { return m_walk->eventNumbers(); }

    // Set in system() before the walk starts; it dangles once system() returns.
    Walk* m_walk = nullptr;
};

void TestWalkSystem::system()
{
    Walk walk("system");
    m_walk = &walk;
    KT7_WALK(walk, [this] { steps(); });
    // Nothing destructive ran: no restart, no reset's sync.
    QCOMPARE(walk.tools().calls("sync"), QList<QStringList>());
    QCOMPARE(walk.tools().calls("reboot"), QList<QStringList>());
}

void TestWalkSystem::steps()
{
    // Each later section runs only if every earlier one passed, since a failed check returns only
    // from its own helper.
    logIn();
    if (!QTest::currentTestFailed())
        statusScreens();
    if (!QTest::currentTestFailed())
        settingsMenus();
    if (!QTest::currentTestFailed())
        installedTests();
    if (!QTest::currentTestFailed())
        deleteTest();
    if (!QTest::currentTestFailed())
        declinedQuestions();
}

void TestWalkSystem::logIn()
{
    // User access control is on: the login offers ADMIN, whose password the settings give.
    QVERIFY2(m_walk->waitFor("Login"), qPrintable(m_walk->problem()));
    ScreenDriver& driver = m_walk->driver();
    QQuickItem* password = KT7_FIND(driver, "passwordField");
    QVERIFY(password);
    driver.tap(password);
    QTRY_VERIFY_WITH_TIMEOUT(ScreenDriver::child(password, "input")->hasActiveFocus(), KT7Test::kStateWaitMs);
    QVERIFY2(driver.type(device()->getDefaultAdminPassword()), qPrintable(driver.problem()));
    QVERIFY2(m_walk->shot(), qPrintable(m_walk->problem()));
    driver.tap(KT7_FIND(driver, "confirmButton"));
    QVERIFY2(m_walk->waitFor("Home"), qPrintable(m_walk->problem()));
    // After login the current role must be Administrator.
    QCOMPARE(m_walk->context().services()->settings()->guiSettings()->currentRole(),
             QStringLiteral("Administrator"));
    QVERIFY2(m_walk->shot(), qPrintable(m_walk->problem()));
}

void TestWalkSystem::statusScreens()
{
    ScreenDriver& driver = m_walk->driver();
    tapTo("systemButton", "System");
    tapTo("statusButton", "Status");

    // Who the instrument is, and its address or "disconnected".
    tapTo("infoMenuButton", "InfoMenu");
    // The run data give the simulated instrument its identity.
    QVERIFY(!device()->serialNo().isEmpty());
    QCOMPARE(textOf(driver, "serialNoText"), device()->serialNo());
    QCOMPARE(textOf(driver, "deviceNameText"), device()->deviceName());
    QCOMPARE(textOf(driver, "iswVersionText"), device()->iswVersion());
    QCOMPARE(textOf(driver, "languageVersionText"), device()->languageVersion());
    // Either the literal "disconnected" or four dot-separated digit groups; the groups are not
    // range-checked.
    const QString address = textOf(driver, "ipText");
    QVERIFY2(address == "disconnected" || QRegularExpression("^\\d+\\.\\d+\\.\\d+\\.\\d+$").match(address).hasMatch(),
             qPrintable(address));
    tapTo("backButton", "Status");

    // The simulated dongle is plugged in: its reading arrives.
    driver.tap(KT7_FIND(driver, "tempMenuButton"));
    QVERIFY2(m_walk->waitFor("TemprMenu"), qPrintable(m_walk->problem()));
    QCOMPARE(textOf(driver, "dongleLine"), QStringLiteral("Temperature dongle: connected"));
    // The reading has an optional minus, two decimals and the °C unit, for example "Current
    // temperature: 36.50 °C".
    const QRegularExpression reading("^Current temperature: -?\\d+\\.\\d\\d °C$");
    // The reading arrives after the screen opens, so it is polled, and the failure message shows
    // the last text.
    QTRY_VERIFY2_WITH_TIMEOUT(reading.match(textOf(driver, "temperatureLine")).hasMatch(),
                              qPrintable(textOf(driver, "temperatureLine")), KT7Test::kStateWaitMs);
    QVERIFY2(m_walk->shot(), qPrintable(m_walk->problem()));
    tapTo("backButton", "Status");
    tapTo("backButton", "System");
}

void TestWalkSystem::settingsMenus()
{
    tapTo("settingsButton", "Settings");
    tapTo("preferencesButton", "Preferences");
    tapTo("backButton", "Settings");
    tapTo("adminAreaButton", "AdminArea");
    tapTo("communicationButton", "CommunicationSettings");
    tapTo("backButton", "AdminArea");
    // A long press on back goes straight to Home from AdminArea.
    holdBackHome();
}

void TestWalkSystem::installedTests()
{
    // Update Tests: the stored tests by name, searched on the on-screen keyboard.
    QVERIFY2(m_walk->storeTests(), qPrintable(m_walk->problem()));
    ScreenDriver& driver = m_walk->driver();
    tapTo("systemButton", "System");
    tapTo("updateTestsButton", "UpdateTest");
    QCOMPARE(testNames(driver), (QStringList{"CRP", "HbA1c"}));
    KT7_TAP(driver, "searchField");
    QTRY_VERIFY_WITH_TIMEOUT(driver.find("keyboard"), KT7Test::kStateWaitMs);
    // Typing "hba" and continuing must leave HbA1c as the only tile.
    QVERIFY2(driver.type("hba"), qPrintable(driver.problem()));
    QVERIFY2(m_walk->shot(), qPrintable(m_walk->problem()));
    KT7_TAP(driver, "continueButton");
    QTRY_VERIFY_WITH_TIMEOUT(driver.find("testGrid"), KT7Test::kStateWaitMs);
    QCOMPARE(testNames(driver), QStringList{"HbA1c"});
    QVERIFY2(m_walk->shot(), qPrintable(m_walk->problem()));
    tapTo("backButton", "System");
}

void TestWalkSystem::deleteTest()
{
    // Delete Methods: a long press starts the selection with the tile held.
    ScreenDriver& driver = m_walk->driver();
    tapTo("settingsButton", "Settings");
    tapTo("adminAreaButton", "AdminArea");
    tapTo("manageDataButton", "ManageData");
    // The delete-methods entry opens the same UpdateTest screen that the search used.
    tapTo("deleteMethodsButton", "UpdateTest");
    QCOMPARE(testNames(driver), (QStringList{"CRP", "HbA1c"}));
    QQuickItem* held = KT7_FIND(driver, "testTile0");
    QVERIFY(held);
    // Holding tile 0 (CRP) starts the selection with that tile chosen and brings up the delete
    // button.
    driver.hold(held);
    QTRY_VERIFY_WITH_TIMEOUT(driver.find("deleteButton"), KT7Test::kStateWaitMs);
    QVERIFY2(m_walk->shot(), qPrintable(m_walk->problem()));

    // The tap on delete leads straight to the deleted notification; no confirmation is asked.
    tapTo("deleteButton", "Notification");
    QCOMPARE(m_walk->parts().controller.getNotificationViewModel()->getId(), kDeleted);
    DataBaseMethod* methods = m_walk->context().services()->databaseMethod();
    Method method;
    // The first key pair must no longer be found in the method database, and the second one must
    // still be there.
    QVERIFY(!methods->methodFromDb("L-100", "CRP1", method));
    QVERIFY(methods->methodFromDb("L-200", "HBA2", method));
    tapTo("closeButton", "UpdateTest");
    // After closing, the screen lists only the remaining test.
    QCOMPARE(testNames(driver), QStringList{"HbA1c"});
    holdBackHome();
}

void TestWalkSystem::declinedQuestions()
{
    // Clean mode, declined: the program runs on.
    tapTo("systemButton", "System");
    // The maintenance button raises the clean-mode question, which answerNo declines back to
    // System.
    m_walk->driver().tap(KT7_FIND(m_walk->driver(), "maintenanceButton"));
    answerNo(kCleanModeQuestion, "System");
    if (QTest::currentTestFailed())
        return;

    // The factory reset, declined: only the question is logged, nothing is deleted.
    const QString guiFile = m_walk->context().services()->settings()->settingsFilePath()->filePathGui();
    // The GUI settings file must exist before and after the declined reset.
    QVERIFY(QFile::exists(guiFile));
    tapTo("settingsButton", "Settings");
    tapTo("adminAreaButton", "AdminArea");
    const QList<int> before = eventNumbers();
    QVERIFY(!before.isEmpty());
    m_walk->driver().tap(KT7_FIND(m_walk->driver(), "resetButton"));
    answerNo(kResetQuestion, "AdminArea");
    if (QTest::currentTestFailed())
        return;
    // Declining appends exactly the reset question's number to the event log and nothing else.
    QCOMPARE(eventNumbers(), before + QList<int>{kResetQuestion});
    QVERIFY(QFile::exists(guiFile));
    // The current user remains ADMIN after the declined reset.
    QCOMPARE(m_walk->context().services()->settings()->guiSettings()->currentUser(), QStringLiteral("ADMIN"));
    holdBackHome();
}

void TestWalkSystem::tapTo(const QString& control, const QString& screen)
{
    // A failed check here returns from tapTo only; steps() then skips the remaining sections.
    QQuickItem* item = KT7_FIND(m_walk->driver(), control);
    QVERIFY(item);
    m_walk->driver().tap(item);
    QVERIFY2(m_walk->waitFor(screen), qPrintable(m_walk->problem()));
    QVERIFY2(m_walk->shot(), qPrintable(m_walk->problem()));
}

void TestWalkSystem::holdBackHome()
{
    QQuickItem* back = KT7_FIND(m_walk->driver(), "backButton");
    QVERIFY(back);
    // A long press on back, unlike a tap, must lead to Home.
    m_walk->driver().hold(back);
    QVERIFY2(m_walk->waitFor("Home"), qPrintable(m_walk->problem()));
    QVERIFY2(m_walk->shot(), qPrintable(m_walk->problem()));
}

void TestWalkSystem::answerNo(int question, const QString& screen)
{
    QVERIFY2(m_walk->waitFor("Notification"), qPrintable(m_walk->problem()));
    // The shown notification must be the expected question before it is answered.
    QCOMPARE(m_walk->parts().controller.getNotificationViewModel()->getId(), question);
    QVERIFY2(m_walk->shot(), qPrintable(m_walk->problem()));
    tapTo("noButton", screen);
    // After declining, the context's doShutdownSystem() must still return true.
    QVERIFY(m_walk->context().doShutdownSystem());
}

// The program makes its own application object.
int main(int argc, char** argv)
{
    TestWalkSystem test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_walk_system.moc"
