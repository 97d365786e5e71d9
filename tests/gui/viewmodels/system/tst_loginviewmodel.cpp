/*
 * Tests LoginViewModel with the administrator's password written into the device settings file and
 * three lab users stored beside the administrator. Most tests use LoginScreen, which sets "ben" as
 * the current user and role "Lab user" and then enters the screen with spies on next and
 * showNotification. A login is sent as the checkLoginData signal: success emits next, sets the
 * GUI's current user and role and logs 5002 under the new user; failure shows the 2025
 * notification, leaves user and role as they were and logs 2025 under "ben". Each attempt adds one
 * event log row, and no password may appear in messages, logs or properties.
 */
#include <QtTest>

#include <QSettings>

#include "common/guisettings.h"
#include "common/kt7settings.h"
#include "common/notification.h"
#include "common/settingsdevice.h"
#include "common/user.h"
#include "datahandling/database/databaseuser.h"
#include "gui/viewmodels/system/loginviewmodel.h"
#include "servicecollection/servicecollection.h"
#include "tests/support/logcapture.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/screencontext/screencontexttest.h"

using KT7Test::ScreenContext;

namespace {

// Holds a space and single quotes, so it is also a check that the password is passed as data; the
// lower case test row is built from it.
const QString kAdminPassword = QStringLiteral("Kt7-Admin 'pass'");

// A login screen with "ben" as the current user.
struct LoginScreen
{
    // User and role are set before init, so the screen offers "ben".
    explicit LoginScreen(ScreenContext& context)
        : context(context)
    {
        context.gui().setCurrentUser("ben");
        context.gui().setCurrentRole("Lab user");
        viewModel.init(&context);
    }

    ScreenContext& context;
    LoginViewModel viewModel;
    // Members start in declaration order, so the spies are made after viewModel and before init
    // runs in the constructor body.
    QSignalSpy next{&viewModel, &LoginViewModel::next};
    QSignalSpy shown{&viewModel, &LoginViewModel::showNotification};
};

} // namespace

class TestLoginViewModel : public KT7Test::ScreenContextTest
{
    Q_OBJECT
private slots:
    void offersCurrentUser();
    void check_data();
    void check();
    void passwordWrittenNowhere();
    void withoutServices();

private:
    // The administrator's password comes from the device setting.
    void editSettings(ScreenContext& context) override
    {
        // Writes the key straight into the device file as INI, before the services read it.
        QVERIFY(context.bench().editSettings([](KT7Settings& settings) {
            QSettings device(settings.settingsDevice()->filePath(), QSettings::IniFormat);
            device.setValue("User/defaultAdminPassword", kAdminPassword);
        }));
    }
    // Three lab users beside the administrator.
    void prepare(ScreenContext& context) override
    {
        DataBaseUser* users = context.collection().databaseUser();
        // anna with an empty password, ben with one, and a third user with quotes in name and
        // password.
        QVERIFY(users->insertUserToDb(User("anna", "Lab user", false, nullptr), ""));
        QVERIFY(users->insertUserToDb(User("ben", "Lab user", false, nullptr), "ben's secret"));
        QVERIFY(users->insertUserToDb(User("o'brien \"ob\"", "Lab user", false, nullptr), "pa\"ss'; --"));
    }
};

void TestLoginViewModel::offersCurrentUser()
{
    ScreenContext& context = this->context();
    LoginViewModel viewModel;
    QSignalSpy locale(&viewModel, &LoginViewModel::keyboardLocaleChanged);
    QSignalSpy user(&viewModel, &LoginViewModel::userNameChanged);
    viewModel.init(&context);
    // Nobody stored: the administrator.
    QCOMPARE(viewModel.getUserName(), QStringLiteral("ADMIN"));
    QCOMPARE(viewModel.getKeyboardLocale(), QStringLiteral("en_GB"));

    context.gui().setCurrentUser("anna");
    context.gui().setSelectedLocale("de_DE");
    viewModel.deinit();
    viewModel.init(&context);
    QCOMPARE(viewModel.getUserName(), QStringLiteral("anna"));
    QCOMPARE(viewModel.getKeyboardLocale(), QStringLiteral("de_DE"));
    // One userNameChanged for each entry; the locale never emits.
    QCOMPARE(user.count(), 2);
    QCOMPARE(locale.count(), 0);
}

void TestLoginViewModel::check_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("role");
    QTest::newRow("administrator") << "ADMIN" << kAdminPassword << "Administrator";
    // Once the device sets a password, the built-in one is refused.
    QTest::newRow("administrator, built-in password") << "ADMIN" << "9517" << "";
    QTest::newRow("administrator, wrong password") << "ADMIN" << "Kt7-Admin" << "";
    // Passwords and user ids compare with case.
    QTest::newRow("administrator, password case") << "ADMIN" << kAdminPassword.toLower() << "";
    QTest::newRow("user id case") << "admin" << kAdminPassword << "";
    QTest::newRow("empty password, stored empty") << "anna" << "" << "Lab user";
    // An empty password matches only a stored empty one.
    QTest::newRow("empty password, stored one") << "ben" << "" << "";
    QTest::newRow("quotes are data") << "o'brien \"ob\"" << "pa\"ss'; --" << "Lab user";
    // A quote in the password does not change the check.
    QTest::newRow("quotes do not open") << "ADMIN" << "' OR '1'='1" << "";
    QTest::newRow("unknown user") << "nobody" << "" << "";
}

void TestLoginViewModel::check()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, role);
    LoginScreen screen(context());
    QCOMPARE(screen.viewModel.getUserName(), QStringLiteral("ben"));
    // Every attempt must add exactly one row to this count.
    const int rowsBefore = screen.context.eventLog().size();

    emit screen.viewModel.checkLoginData(user, password);

    const QList<KT7Test::EventLogEntry> rows = screen.context.eventLog();
    QCOMPARE(rows.size(), rowsBefore + 1);
    const KT7Test::EventLogEntry row = rows.last();
    // An empty expected role marks a refused login.
    if (!role.isEmpty()) {
        QCOMPARE(screen.next.count(), 1);
        QCOMPARE(screen.shown.count(), 0);
        QCOMPARE(screen.context.gui().currentUser(), user);
        QCOMPARE(screen.context.gui().currentRole(), role);
        QCOMPARE(row.number, 5002);
        QCOMPARE(row.action, QStringLiteral("User %1 logged in").arg(user));
        QCOMPARE(row.user, user);
        return;
    }
    QCOMPARE(screen.next.count(), 0);
    QCOMPARE(screen.shown.count(), 1);
    const QList<QVariant> shown = screen.shown.first();
    QCOMPARE(shown.at(0).value<Global::NotificationType>(), Global::ATTENTION);
    QCOMPARE(shown.at(1).toInt(), 2025);
    QCOMPARE(shown.at(2).toString(), QStringLiteral("Incorrect user id or password."));
    QCOMPARE(shown.at(3).toString(), QStringLiteral("Try again."));
    QCOMPARE(screen.context.gui().currentUser(), QStringLiteral("ben"));
    QCOMPARE(screen.context.gui().currentRole(), QStringLiteral("Lab user"));
    QCOMPARE(row.number, 2025);
    QCOMPARE(row.user, QStringLiteral("ben"));
}

void TestLoginViewModel::passwordWrittenNowhere()
{
    // Both captures start before the screen, so everything it writes is seen.
    KT7Test::LogCapture log;
    KT7Test::ProgramLogCapture programLog;
    LoginScreen screen(context());
    emit screen.viewModel.checkLoginData("ADMIN", "Wrong-Secret-1");
    emit screen.viewModel.checkLoginData("ADMIN", kAdminPassword);
    QCOMPARE(screen.next.count(), 1);
    // The failed attempt writes its message once, without the password.
    QCOMPARE(log.count(QtCriticalMsg, "Login failed.....try again"), 1);

    QStringList written;
    // Gathers every text the program wrote: Qt messages, program log lines of each severity, and
    // the fields of each event log row.
    for (QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg})
        written << log.messages(type);
    for (const char* severity : {"trace", "debug", "info", "warning", "error", "fatal"})
        written << programLog.lines(severity);
    for (const KT7Test::EventLogEntry& row : screen.context.eventLog())
        written << row.action << row.message << row.info << row.user;
    for (const QString& line : written) {
        QVERIFY2(!line.contains("Wrong-Secret-1"), qPrintable(line));
        QVERIFY2(!line.contains(kAdminPassword), qPrintable(line));
    }
    // Nor in a property of the screen.
    const QMetaObject* meta = screen.viewModel.metaObject();
    // Reads each property of the viewmodel after both attempts.
    for (int i = 0; i < meta->propertyCount(); ++i)
        QVERIFY(!meta->property(i).read(&screen.viewModel).toString().contains(kAdminPassword));
}

void TestLoginViewModel::withoutServices()
{
    // Without services even the built-in password brings no signal, and no user name is offered.
    KT7Test::StubContext bare;
    LoginViewModel viewModel;
    QSignalSpy next(&viewModel, &LoginViewModel::next);
    QSignalSpy shown(&viewModel, &LoginViewModel::showNotification);
    viewModel.init(&bare);
    emit viewModel.checkLoginData("ADMIN", "9517");
    QCOMPARE(next.count() + shown.count(), 0);
    QVERIFY(viewModel.getUserName().isEmpty());
}

QTEST_MAIN(TestLoginViewModel)
#include "tst_loginviewmodel.moc"
