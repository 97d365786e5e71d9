/*
 * Tests the Login screen bound to a LoginViewModel, which has two steps: a user id field, then a
 * password field, each closed with the confirm button. prepare stores a user "anna" in the
 * database. typeInto taps a field, waits for its inner input to take focus, then erases and types.
 * The cases read the inner input's properties and spy on next and showNotification. They cover the
 * fields' defaults and input hints, a wrong then a right password with the current user, role and
 * event log afterwards, a confirm after the user id alone, and pseudo-translated texts.
 */
#include <QQuickItem>
#include <QtTest>

#include "common/guisettings.h"
#include "common/user.h"
#include "datahandling/database/databaseuser.h"
#include "gui/viewmodels/system/loginviewmodel.h"
#include "servicecollection/servicecollection.h"
#include "tests/gui/qml/screentest.h"
#include "tests/support/screencontext/screencontexttest.h"
#include "tests/support/statewait.h"

using KT7Test::PseudoTranslator;
using KT7Test::ScreenContext;
using KT7Test::ScreenKit;

namespace {

// The built-in administrator's password of the device settings.
const QString kAdminPassword = QStringLiteral("9517");

QQuickItem* input(QQuickItem* field)
{
    // Returns the editor inside a field item; text, echo mode, display text and focus are read
    // from it, not from the field.
    return ScreenKit::child(field, "input");
}

// Touches the field, takes back erase characters and types text.
bool typeInto(ScreenKit& kit, const QString& field, int erase, const QString& text)
{
    // Returns false when the field is missing or its input takes no focus within kStateWaitMs.
    // Erasing and typing run only after focus arrives, so the keys reach this field.
    QQuickItem* item = kit.find(field);
    if (!item)
        return false;
    kit.tap(item);
    return QTest::qWaitFor([item] { return input(item)->hasActiveFocus(); }, KT7Test::kStateWaitMs) && kit.erase(erase)
           && kit.type(text);
}

} // namespace

class TestLoginScreen : public KT7Test::ScreenContextTest
{
    Q_OBJECT
private slots:
    void fields();
    void wrongThenRightPassword();
    void confirmAfterUserIdChecksNothing();
    void textsAreTranslated();

private:
    void prepare(ScreenContext& context) override
    {
        // Puts user anna into the database before the cases run, and the insert must succeed.
        QVERIFY(context.collection().databaseUser()->insertUserToDb(User("anna", "Lab user", false, nullptr), "x7"));
    }
};

void TestLoginScreen::fields()
{
    LoginViewModel login;
    login.init(&context());
    ScreenKit kit(&context());
    QVERIFY2(kit.load("Login", &login), qPrintable(kit.problem()));
    QVERIFY(KT7_FIND(kit, "title"));
    QVERIFY(KT7_FIND(kit, "userIdCaption"));
    QVERIFY(KT7_FIND(kit, "passwordCaption"));
    QQuickItem* userId = KT7_FIND(kit, "userIdField");
    QQuickItem* password = KT7_FIND(kit, "passwordField");
    QVERIFY(userId && password);
    // With no current user set, the user id field offers ADMIN.
    QCOMPARE(input(userId)->property("text").toString(), QStringLiteral("ADMIN"));
    QVERIFY(input(password)->property("text").toString().isEmpty());
    // Masked, and nothing learnt or capitalised from what is typed.
    QCOMPARE(input(password)->property("echoMode").toInt(), 2); // TextInput.Password
    const int passwordHints = input(password)->property("inputMethodHints").toInt();
    for (Qt::InputMethodHint hint : {Qt::ImhSensitiveData, Qt::ImhNoPredictiveText, Qt::ImhNoAutoUppercase})
        QVERIFY(passwordHints & hint);
    const int userHints = input(userId)->property("inputMethodHints").toInt();
    QVERIFY(userHints & Qt::ImhNoPredictiveText);
    QVERIFY(userHints & Qt::ImhNoAutoUppercase);
    // No way back, no keyboard before a field is touched.
    QVERIFY(!kit.find("confirmButton"));
    QVERIFY(!kit.find("keyboard"));
    QVERIFY2(kit.screenshot("login"), qPrintable(kit.problem()));
    QCOMPARE(kit.warnings(), QStringList());
}

void TestLoginScreen::wrongThenRightPassword()
{
    // Makes anna the current user, so the user id field starts as "anna" and the four erased
    // characters below remove exactly that name.
    context().gui().setCurrentUser("anna");
    LoginViewModel login;
    login.init(&context());
    ScreenKit kit(&context());
    QVERIFY2(kit.load("Login", &login), qPrintable(kit.problem()));
    QSignalSpy next(&login, &LoginViewModel::next);
    QSignalSpy shown(&login, &LoginViewModel::showNotification);

    // The user id: anna becomes ADMIN.
    QVERIFY2(typeInto(kit, "userIdField", 4, "ADMIN"), qPrintable(kit.problem()));
    QQuickItem* userId = KT7_FIND(kit, "userIdField");
    QCOMPARE(input(userId)->property("text").toString(), QStringLiteral("ADMIN"));
    // While the user id is typed the password field is hidden, and confirming the id alone emits
    // neither signal.
    QVERIFY(!ScreenKit::child(kit.screen(), "passwordField")->isVisible());
    QVERIFY2(kit.screenshot("login-typing-user"), qPrintable(kit.problem()));
    kit.tap(KT7_FIND(kit, "confirmButton"));
    QCOMPARE(next.count() + shown.count(), 0);

    // A wrong password first.
    QVERIFY2(typeInto(kit, "passwordField", 0, "1234"), qPrintable(kit.problem()));
    QQuickItem* password = KT7_FIND(kit, "passwordField");
    QVERIFY(!ScreenKit::child(kit.screen(), "userIdField")->isVisible());
    QCOMPARE(input(password)->property("text").toString(), QStringLiteral("1234"));
    // The display text must be four copies of one mask character, none of them the typed digit.
    const QString bullets = input(password)->property("displayText").toString();
    QCOMPARE(bullets.size(), 4);
    QCOMPARE(bullets, QString(4, bullets.at(0)));
    QVERIFY(bullets.at(0) != QLatin1Char('1'));
    QVERIFY2(kit.screenshot("login-typing-password"), qPrintable(kit.problem()));
    kit.tap(KT7_FIND(kit, "confirmButton"));
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, KT7Test::kStateWaitMs);
    // The notification's second argument must be 2025. The failed attempt neither emits next nor
    // changes the current user.
    QCOMPARE(shown.first().at(1).toInt(), 2025);
    QCOMPARE(next.count(), 0);
    QCOMPARE(context().gui().currentUser(), QStringLiteral("anna"));

    // Then the right one. The screen is made anew after the overlay and
    // offers the current user again.
    QVERIFY(kit.reload());
    userId = KT7_FIND(kit, "userIdField");
    // The rebuilt screen offers anna again, so four characters are erased before ADMIN is typed.
    QCOMPARE(input(userId)->property("text").toString(), QStringLiteral("anna"));
    QVERIFY2(typeInto(kit, "userIdField", 4, "ADMIN"), qPrintable(kit.problem()));
    kit.tap(KT7_FIND(kit, "confirmButton"));
    QVERIFY2(typeInto(kit, "passwordField", 0, kAdminPassword), qPrintable(kit.problem()));
    password = KT7_FIND(kit, "passwordField");
    QCOMPARE(input(password)->property("text").toString(), kAdminPassword);
    kit.tap(KT7_FIND(kit, "confirmButton"));
    QTRY_COMPARE_WITH_TIMEOUT(next.count(), 1, KT7Test::kStateWaitMs);
    // A successful login makes ADMIN the current user with role Administrator, and the event log
    // ends with row 5002.
    QCOMPARE(context().gui().currentUser(), QStringLiteral("ADMIN"));
    QCOMPARE(context().gui().currentRole(), QStringLiteral("Administrator"));
    QCOMPARE(context().eventLog().last().number, 5002);
    QCOMPARE(kit.warnings(), QStringList());
}

void TestLoginScreen::confirmAfterUserIdChecksNothing()
{
    LoginViewModel login;
    login.init(&context());
    ScreenKit kit(&context());
    QVERIFY2(kit.load("Login", &login), qPrintable(kit.problem()));
    QSignalSpy next(&login, &LoginViewModel::next);
    QSignalSpy shown(&login, &LoginViewModel::showNotification);
    // Records the event log size before typing; confirming the user id must add no row.
    const int logged = context().eventLog().size();
    QVERIFY2(typeInto(kit, "userIdField", 0, "x"), qPrintable(kit.problem()));
    QQuickItem* userId = ScreenKit::child(kit.screen(), "userIdField");
    kit.tap(KT7_FIND(kit, "confirmButton"));
    // Confirm moves focus out of the user id, hides the confirm button and shows the password
    // field. No signal and no log row follow, so the id is not checked at this step.
    QTRY_VERIFY_WITH_TIMEOUT(!input(userId)->hasActiveFocus(), KT7Test::kStateWaitMs);
    QVERIFY(!kit.find("confirmButton"));
    QVERIFY(KT7_FIND(kit, "passwordField"));
    QCOMPARE(next.count() + shown.count(), 0);
    QCOMPARE(context().eventLog().size(), logged);
    QCOMPARE(kit.warnings(), QStringList());
}

void TestLoginScreen::textsAreTranslated()
{
    // Kept alive for the whole case; isLoaded must be true before the screen is loaded.
    KT7Test::PseudoLanguage pseudo;
    QVERIFY(pseudo.isLoaded());
    LoginViewModel login;
    login.init(&context());
    ScreenKit kit(&context());
    QVERIFY2(kit.load("Login", &login), qPrintable(kit.problem()));
    QQuickItem* userId = KT7_FIND(kit, "userIdField");
    kit.tap(userId);
    // The confirm button appears only once a field has been touched, so the texts are read after
    // it shows.
    QTRY_VERIFY_WITH_TIMEOUT(kit.find("confirmButton"), KT7Test::kStateWaitMs);
    const QStringList texts = kit.shownTexts();
    for (const char* text : {"Login", "User ID: ", "Confirm"})
        QVERIFY2(texts.contains(PseudoTranslator::mark(text)), qPrintable(texts.join('|')));
    kit.tap(KT7_FIND(kit, "confirmButton"));
    // The password caption appears only after the user id step is confirmed.
    QTRY_VERIFY_WITH_TIMEOUT(kit.shownTexts().contains(PseudoTranslator::mark("Password: ")), KT7Test::kStateWaitMs);
    QVERIFY2(kit.screenshot("login-pseudo-language"), qPrintable(kit.problem()));
    QCOMPARE(kit.warnings(), QStringList());
}

KT7_SHELL_TEST_MAIN(TestLoginScreen)
#include "tst_loginscreen.moc"
