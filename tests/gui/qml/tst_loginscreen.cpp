#include <QQuickItem>
#include <QtTest>

#include "common/guisettings.h"
#include "common/user.h"
#include "datahandling/database/databaseuser.h"
#include "gui/viewmodels/system/loginviewmodel.h"
#include "servicecollection/servicecollection.h"
#include "tests/gui/qml/screentest.h"
#include "tests/support/screencontext/screencontext.h"

using KT7Test::PseudoTranslator;
using KT7Test::ScreenContext;
using KT7Test::ScreenKit;

namespace {

// The built-in administrator's password of the device settings.
const QString kAdminPassword = QStringLiteral("9517");

QQuickItem* input(QQuickItem* field)
{
    return ScreenKit::child(field, "input");
}

} // namespace

class TestLoginScreen : public QObject
{
    Q_OBJECT
public:
    static void initMain() { ScreenKit::initMain(); }

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void fields();
    void wrongThenRightPassword();
    void confirmAfterUserIdChecksNothing();
    void textsAreTranslated();

private:
    std::unique_ptr<ScreenContext> m_context;
};

void TestLoginScreen::initTestCase()
{
    qRegisterMetaType<Global::NotificationType>();
    m_context = std::make_unique<ScreenContext>();
    QVERIFY(m_context->isValid());
    QVERIFY(m_context->collection().databaseUser()->insertUserToDb(User("anna", "Lab user", false, nullptr), "x7"));
}

void TestLoginScreen::init()
{
    QVERIFY(m_context->reset());
}

void TestLoginScreen::cleanupTestCase()
{
    m_context.reset();
}

void TestLoginScreen::fields()
{
    LoginViewModel login;
    login.init(m_context.get());
    ScreenKit kit(m_context.get());
    QVERIFY2(kit.load("Login", &login), qPrintable(kit.problem()));
    QVERIFY(KT7_FIND(kit, "title"));
    QVERIFY(KT7_FIND(kit, "userIdCaption"));
    QVERIFY(KT7_FIND(kit, "passwordCaption"));
    QQuickItem* userId = KT7_FIND(kit, "userIdField");
    QQuickItem* password = KT7_FIND(kit, "passwordField");
    QVERIFY(userId && password);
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
    m_context->gui().setCurrentUser("anna");
    LoginViewModel login;
    login.init(m_context.get());
    ScreenKit kit(m_context.get());
    QVERIFY2(kit.load("Login", &login), qPrintable(kit.problem()));
    QSignalSpy next(&login, &LoginViewModel::next);
    QSignalSpy shown(&login, &LoginViewModel::showNotification);

    // The user id: anna becomes ADMIN.
    QQuickItem* userId = KT7_FIND(kit, "userIdField");
    kit.tap(userId);
    QTRY_VERIFY(input(userId)->hasActiveFocus());
    QVERIFY2(kit.erase(4), qPrintable(kit.problem()));
    QVERIFY2(kit.type("ADMIN"), qPrintable(kit.problem()));
    QCOMPARE(input(userId)->property("text").toString(), QStringLiteral("ADMIN"));
    QVERIFY(!ScreenKit::child(kit.screen(), "passwordField")->isVisible());
    QVERIFY2(kit.screenshot("login-typing-user"), qPrintable(kit.problem()));
    kit.tap(KT7_FIND(kit, "confirmButton"));
    QCOMPARE(next.count() + shown.count(), 0);

    // A wrong password first.
    QQuickItem* password = KT7_FIND(kit, "passwordField");
    kit.tap(password);
    QTRY_VERIFY(input(password)->hasActiveFocus());
    QVERIFY(!ScreenKit::child(kit.screen(), "userIdField")->isVisible());
    QVERIFY2(kit.type("1234"), qPrintable(kit.problem()));
    QCOMPARE(input(password)->property("text").toString(), QStringLiteral("1234"));
    const QString bullets = input(password)->property("displayText").toString();
    QCOMPARE(bullets.size(), 4);
    QCOMPARE(bullets, QString(4, bullets.at(0)));
    QVERIFY(bullets.at(0) != QLatin1Char('1'));
    QVERIFY2(kit.screenshot("login-typing-password"), qPrintable(kit.problem()));
    kit.tap(KT7_FIND(kit, "confirmButton"));
    QTRY_COMPARE(shown.count(), 1);
    QCOMPARE(shown.first().at(1).toInt(), 2025);
    QCOMPARE(next.count(), 0);
    QCOMPARE(m_context->gui().currentUser(), QStringLiteral("anna"));

    // Then the right one. The screen is made anew after the overlay and
    // offers the current user again.
    QVERIFY(kit.reload());
    userId = KT7_FIND(kit, "userIdField");
    QCOMPARE(input(userId)->property("text").toString(), QStringLiteral("anna"));
    kit.tap(userId);
    QTRY_VERIFY(input(userId)->hasActiveFocus());
    QVERIFY2(kit.erase(4), qPrintable(kit.problem()));
    QVERIFY2(kit.type("ADMIN"), qPrintable(kit.problem()));
    kit.tap(KT7_FIND(kit, "confirmButton"));
    password = KT7_FIND(kit, "passwordField");
    kit.tap(password);
    QTRY_VERIFY(input(password)->hasActiveFocus());
    QVERIFY2(kit.type(kAdminPassword), qPrintable(kit.problem()));
    QCOMPARE(input(password)->property("text").toString(), kAdminPassword);
    kit.tap(KT7_FIND(kit, "confirmButton"));
    QTRY_COMPARE(next.count(), 1);
    QCOMPARE(m_context->gui().currentUser(), QStringLiteral("ADMIN"));
    QCOMPARE(m_context->gui().currentRole(), QStringLiteral("Administrator"));
    QCOMPARE(m_context->eventLog().last().number, 5002);
    QCOMPARE(kit.warnings(), QStringList());
}

void TestLoginScreen::confirmAfterUserIdChecksNothing()
{
    LoginViewModel login;
    login.init(m_context.get());
    ScreenKit kit(m_context.get());
    QVERIFY2(kit.load("Login", &login), qPrintable(kit.problem()));
    QSignalSpy next(&login, &LoginViewModel::next);
    QSignalSpy shown(&login, &LoginViewModel::showNotification);
    QQuickItem* userId = KT7_FIND(kit, "userIdField");
    kit.tap(userId);
    QTRY_VERIFY(input(userId)->hasActiveFocus());
    QVERIFY2(kit.type("x"), qPrintable(kit.problem()));
    kit.tap(KT7_FIND(kit, "confirmButton"));
    QTRY_VERIFY(!input(userId)->hasActiveFocus());
    QVERIFY(!kit.find("confirmButton"));
    QVERIFY(KT7_FIND(kit, "passwordField"));
    QCOMPARE(next.count() + shown.count(), 0);
    QCOMPARE(m_context->eventLog().size(), 0);
    QCOMPARE(kit.warnings(), QStringList());
}

void TestLoginScreen::textsAreTranslated()
{
    KT7Test::PseudoLanguage pseudo;
    QVERIFY(pseudo.isLoaded());
    LoginViewModel login;
    login.init(m_context.get());
    ScreenKit kit(m_context.get());
    QVERIFY2(kit.load("Login", &login), qPrintable(kit.problem()));
    QQuickItem* userId = KT7_FIND(kit, "userIdField");
    kit.tap(userId);
    QTRY_VERIFY(KT7_FIND(kit, "confirmButton"));
    const QStringList texts = kit.shownTexts();
    for (const char* text : {"Login", "User ID: ", "Confirm"})
        QVERIFY2(texts.contains(PseudoTranslator::mark(text)), qPrintable(texts.join('|')));
    kit.tap(KT7_FIND(kit, "confirmButton"));
    QTRY_VERIFY(kit.shownTexts().contains(PseudoTranslator::mark("Password: ")));
    QVERIFY2(kit.screenshot("login-pseudo-language"), qPrintable(kit.problem()));
    QCOMPARE(kit.warnings(), QStringList());
}

QTEST_MAIN(TestLoginScreen)
#include "tst_loginscreen.moc"
