/*
 * A GUI walk that runs the instrument program inside a Walk and drives it as two users: ADMIN logs
 * in, adds a lab user and logs out; the lab user logs in, finds the admin area disabled and reads
 * both logins in the event log; ADMIN then clears the event log. steps() runs each stage only
 * while no check has failed, and each stage ends on Login or Home, where the next one starts. The
 * helpers wrap Walk's bool methods in QVERIFY2, so a failure reports Walk::problem(). m_walk
 * points at the Walk on users()'s stack and is valid only while that call runs.
 */
#include <QtTest>

#include <QQuickItem>

#include "common/contextbase.h"
#include "common/guisettings.h"
#include "common/kt7settings.h"
#include "common/servicecollectionbase.h"
#include "common/settingsdevice.h"
#include "datahandling/database/databaseeventlog.h"
#include "datahandling/database/databaseuser.h"
#include "gui/controller/screencontroller.h"
#include "gui/shell/notificationviewmodel.h"
#include "tests/gui/walks/walkkit.h"
#include "tests/support/screencontext/screencontext.h"
#include "tests/support/statewait.h"

using KT7Test::ScreenDriver;
using KT7Test::Walk;

namespace {

// Expected number of the newest event-log entry after each login, checked in logIn().
const int kLoggedIn = 5002;
// Both the notification id after clearing the event log and the number of the only entry left in
// the log afterwards.
const int kDeleted = 3005;
const QString kLabUser = QStringLiteral("lab1");
const QString kLabPassword = QStringLiteral("lab7pw");

} // namespace

// The administrator adds a lab user, who logs in, finds the admin area
// closed and reads the logins in the event log; the administrator then
// clears the event log.
class TestWalkUsers : public QObject
{
    Q_OBJECT

private slots:
    void users();

private:
    void steps();
    void addLabUser();
    void labUserLooksRound();
    void deleteEventLog();
    void logIn(const QString& user, const QString& password);
    void logOut();
    // Touches the field, takes back what it holds and types text.
    void typeInto(const QString& field, const QString& text);
    // A failed QVERIFY2 returns only from this helper, so the calling stage keeps going; steps()
    // checks QTest::currentTestFailed() only between stages.
    void tapTo(const QString& control, const QString& screen)
    {
        QVERIFY2(m_walk->tapTo(control, screen), qPrintable(m_walk->problem()));
    }
    // Holding the back button leads straight to Home from any depth, as Walk::holdBackHome waits
    // for that screen and pictures it.
    void holdBackHome() { QVERIFY2(m_walk->holdBackHome(), qPrintable(m_walk->problem())); }
    GuiSettings* gui() { return m_walk->context().services()->settings()->guiSettings(); }
    // Read fresh from the event-log database on each call, in the order eventLogEntries returns.
    QList<KT7Test::EventLogEntry> events()
    {
        return KT7Test::eventLogEntries(*m_walk->context().services()->databaseEventLog());
    }

    // Set in users() to a Walk on its stack; dangling once users() returns.
    Walk* m_walk = nullptr;
};

void TestWalkUsers::users()
{
    Walk walk("users");
    // Must be set before KT7_WALK, because steps() reaches the walk only through this pointer.
    m_walk = &walk;
    KT7_WALK(walk, [this] { steps(); });
}

void TestWalkUsers::steps()
{
    QVERIFY2(m_walk->waitFor("Login"), qPrintable(m_walk->problem()));
    // ADMIN's password is the device default from the settings, so no user has to exist
    // beforehand.
    logIn("ADMIN", m_walk->context().services()->settings()->settingsDevice()->getDefaultAdminPassword());
    if (!QTest::currentTestFailed())
        addLabUser();
    if (!QTest::currentTestFailed())
        labUserLooksRound();
    if (!QTest::currentTestFailed())
        deleteEventLog();
}

// The user id is confirmed before the password field is typed into; the role list appears only
// after the password is confirmed, which is why roleEntry1 is waited for.
void TestWalkUsers::addLabUser()
{
    tapTo("systemButton", "System");
    tapTo("settingsButton", "Settings");
    tapTo("adminAreaButton", "AdminArea");
    tapTo("uacButton", "ReviewUser");
    tapTo("newButton", "EditUser");
    typeInto("userIdField", kLabUser);
    KT7_TAP(m_walk->driver(), "confirmButton");
    typeInto("passwordField", kLabPassword);
    QVERIFY2(m_walk->shot(), qPrintable(m_walk->problem()));
    KT7_TAP(m_walk->driver(), "confirmButton");
    QTRY_VERIFY_WITH_TIMEOUT(m_walk->driver().find("roleEntry1"), KT7Test::kStateWaitMs);
    KT7_TAP(m_walk->driver(), "roleEntry1");
    QVERIFY2(m_walk->shot(), qPrintable(m_walk->problem()));
    tapTo("saveButton", "ReviewUser");
    // The new user is expected as the second tile, index 1, identified by its testName property.
    QTRY_VERIFY_WITH_TIMEOUT(m_walk->driver().find("userTile1"), KT7Test::kStateWaitMs);
    QCOMPARE(m_walk->driver().find("userTile1")->property("testName").toString(), kLabUser);
    tapTo("backButton", "AdminArea");
    holdBackHome();
    logOut();
}

void TestWalkUsers::labUserLooksRound()
{
    logIn(kLabUser, kLabPassword);
    // roleEntry1 picked in addLabUser must give this role.
    QCOMPARE(gui()->currentRole(), QStringLiteral("Lab user"));
    tapTo("systemButton", "System");
    tapTo("settingsButton", "Settings");
    QVERIFY(!KT7_FIND(m_walk->driver(), "adminAreaButton")->isEnabled());
    tapTo("backButton", "System");
    tapTo("statusButton", "Status");
    tapTo("eventLogButton", "EventLog");
    // Newest first: lab1's login, then ADMIN's.
    QTRY_VERIFY_WITH_TIMEOUT(m_walk->driver().find("eventRow1"), KT7Test::kStateWaitMs);
    // Shown texts are joined into one string, so their positions give the order on screen. If
    // ADMIN's line is missing, indexOf gives -1 and the comparison fails.
    const QString shown = m_walk->driver().shownTexts().join('|');
    const int labLogin = shown.indexOf(QStringLiteral("User %1 logged in").arg(kLabUser));
    QVERIFY2(labLogin >= 0 && labLogin < shown.indexOf(QStringLiteral("User ADMIN logged in")), qPrintable(shown));
    holdBackHome();
    logOut();
}

void TestWalkUsers::deleteEventLog()
{
    logIn("ADMIN", m_walk->context().services()->settings()->settingsDevice()->getDefaultAdminPassword());
    tapTo("systemButton", "System");
    tapTo("settingsButton", "Settings");
    tapTo("adminAreaButton", "AdminArea");
    tapTo("manageDataButton", "ManageData");
    // This button opens the EventLog screen, whose deleteButton raises the notification.
    tapTo("deleteEventLogButton", "EventLog");
    tapTo("deleteButton", "Notification");
    QCOMPARE(m_walk->parts().controller.getNotificationViewModel()->getId(), kDeleted);
    const QList<KT7Test::EventLogEntry> rows = events();
    // Exactly one entry remains: the deletion itself, so ADMIN's last login is gone as well.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().number, kDeleted);
    tapTo("closeButton", "ManageData");
    holdBackHome();
}

// Every login appends an event, so the newest one must be kLoggedIn.
void TestWalkUsers::logIn(const QString& user, const QString& password)
{
    QVERIFY2(m_walk->waitFor("Login"), qPrintable(m_walk->problem()));
    typeInto("userIdField", user);
    KT7_TAP(m_walk->driver(), "confirmButton");
    typeInto("passwordField", password);
    QVERIFY2(m_walk->shot(), qPrintable(m_walk->problem()));
    KT7_TAP(m_walk->driver(), "confirmButton");
    QVERIFY2(m_walk->waitFor("Home"), qPrintable(m_walk->problem()));
    QCOMPARE(gui()->currentUser(), user);
    QCOMPARE(events().last().number, kLoggedIn);
    QVERIFY2(m_walk->shot(), qPrintable(m_walk->problem()));
}

void TestWalkUsers::logOut()
{
    tapTo("logoutButton", "Login");
}

// Whatever the input holds is erased character by character before typing. For example, "ADMIN"
// left from earlier means 5 erasures; then the text must match exactly.
void TestWalkUsers::typeInto(const QString& field, const QString& text)
{
    ScreenDriver& driver = m_walk->driver();
    QQuickItem* item = KT7_FIND(driver, field);
    QVERIFY(item);
    QQuickItem* input = ScreenDriver::child(item, "input");
    driver.tap(item);
    QTRY_VERIFY_WITH_TIMEOUT(input->hasActiveFocus(), KT7Test::kStateWaitMs);
    QVERIFY2(driver.erase(input->property("text").toString().size()), qPrintable(driver.problem()));
    QVERIFY2(driver.type(text), qPrintable(driver.problem()));
    QCOMPARE(input->property("text").toString(), text);
}

// The program makes its own application object.
int main(int argc, char** argv)
{
    TestWalkUsers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_walk_users.moc"
