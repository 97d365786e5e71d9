#include <QtTest>

#include <QDate>
#include <QQuickItem>
#include <QRegularExpression>

#include "common/contextbase.h"
#include "common/guisettings.h"
#include "common/kt7settings.h"
#include "common/servicecollectionbase.h"
#include "common/settingsdevice.h"
#include "gui/controller/screencontroller.h"
#include "gui/shell/notificationviewmodel.h"
#include "tests/gui/walks/walkkit.h"
#include "tests/support/statewait.h"

using KT7Test::ScreenDriver;
using KT7Test::Walk;

namespace {

const int kWrongLogin = 2025;

QString textOf(QQuickItem* item)
{
    QQuickItem* label = item ? ScreenDriver::child(item, "label") : nullptr;
    return label ? label->property("text").toString() : QString();
}

QQuickItem* input(QQuickItem* field)
{
    return field ? ScreenDriver::child(field, "input") : nullptr;
}

} // namespace

// The instrument's first start, as a newcomer meets it: the start-up screen,
// a mistyped password, the administrator's login, home, log-out and the next
// login.
class TestWalkFirstStart : public QObject
{
    Q_OBJECT

private slots:
    void firstStart();

private:
    void steps(Walk& walk);
    // Touches the field, takes back erase characters, types text and shows it.
    void typeInto(Walk& walk, const QString& field, int erase, const QString& text);
    void confirm(Walk& walk);
    void logIn(Walk& walk, const QString& password);
    void homeShowsUser(Walk& walk, const QString& user);
};

void TestWalkFirstStart::firstStart()
{
    Walk walk("firststart");
    KT7_WALK(walk, [this, &walk] { steps(walk); });
}

void TestWalkFirstStart::steps(Walk& walk)
{
    // The start-up screen came first, while the instrument checked itself.
    QCOMPARE(walk.pictures(), QStringList{"01-Initialize"});

    // The check passes; user access control is on: the login offers ADMIN.
    QVERIFY2(walk.waitFor("Login"), qPrintable(walk.problem()));
    QCOMPARE(input(KT7_FIND(walk.driver(), "userIdField"))->property("text").toString(), QStringLiteral("ADMIN"));
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));

    // A guessed password: told so, and the overlay's close button leads back.
    typeInto(walk, "passwordField", 0, "1234");
    if (QTest::currentTestFailed())
        return;
    confirm(walk);
    QVERIFY2(walk.waitFor("Notification"), qPrintable(walk.problem()));
    QCOMPARE(walk.parts().controller.getNotificationViewModel()->getId(), kWrongLogin);
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));
    walk.driver().tap(KT7_FIND(walk.driver(), "closeButton"));
    QVERIFY2(walk.waitFor("Login"), qPrintable(walk.problem()));

    // ADMIN typed anew, then the password the instrument's settings give it.
    const QString password = walk.context().services()->settings()->settingsDevice()->getDefaultAdminPassword();
    typeInto(walk, "userIdField", 5, "ADMIN");
    if (QTest::currentTestFailed())
        return;
    confirm(walk);
    logIn(walk, password);
    if (QTest::currentTestFailed())
        return;
    homeShowsUser(walk, "ADMIN");
    if (QTest::currentTestFailed())
        return;

    // Log out, and in again: the login offers the user of before.
    walk.driver().tap(KT7_FIND(walk.driver(), "logoutButton"));
    QVERIFY2(walk.waitFor("Login"), qPrintable(walk.problem()));
    QCOMPARE(input(KT7_FIND(walk.driver(), "userIdField"))->property("text").toString(), QStringLiteral("ADMIN"));
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));
    logIn(walk, password);
    if (QTest::currentTestFailed())
        return;
    homeShowsUser(walk, "ADMIN");
}

void TestWalkFirstStart::typeInto(Walk& walk, const QString& field, int erase, const QString& text)
{
    QQuickItem* item = KT7_FIND(walk.driver(), field);
    QVERIFY(item);
    walk.driver().tap(item);
    QTRY_VERIFY_WITH_TIMEOUT(input(item)->hasActiveFocus(), KT7Test::kStateWaitMs);
    QVERIFY2(walk.driver().erase(erase), qPrintable(walk.driver().problem()));
    QVERIFY2(walk.driver().type(text), qPrintable(walk.driver().problem()));
    QCOMPARE(input(item)->property("text").toString(), text);
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));
}

void TestWalkFirstStart::confirm(Walk& walk)
{
    walk.driver().tap(KT7_FIND(walk.driver(), "confirmButton"));
}

void TestWalkFirstStart::logIn(Walk& walk, const QString& password)
{
    typeInto(walk, "passwordField", 0, password);
    if (QTest::currentTestFailed())
        return;
    // Bullets, never the password.
    const QString shown = input(KT7_FIND(walk.driver(), "passwordField"))->property("displayText").toString();
    QCOMPARE(shown.size(), password.size());
    QVERIFY(!shown.contains(password));
    confirm(walk);
    QVERIFY2(walk.waitFor("Home"), qPrintable(walk.problem()));
}

void TestWalkFirstStart::homeShowsUser(Walk& walk, const QString& user)
{
    ScreenDriver& driver = walk.driver();
    QCOMPARE(textOf(KT7_FIND(driver, "userName")), user);
    QCOMPARE(walk.context().services()->settings()->guiSettings()->currentUser(), user);
    // Today's date in the instrument's format (the day before, should
    // midnight have passed since) and the clock.
    const QString format = walk.context().services()->settings()->guiSettings()->dateFormat();
    const QString date = textOf(KT7_FIND(driver, "date"));
    const QDate today = QDate::currentDate();
    QVERIFY2(date == today.toString(format) || date == today.addDays(-1).toString(format), qPrintable(date));
    QVERIFY2(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(textOf(KT7_FIND(driver, "time"))).hasMatch(),
             qPrintable(textOf(driver.find("time"))));
    QVERIFY2(walk.shot(), qPrintable(walk.problem()));
}

// The program makes its own application object.
int main(int argc, char** argv)
{
    TestWalkFirstStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_walk_firststart.moc"
