/*
 * Tests two system menu viewmodels on a started SystemRig. SettingsViewModel sets its admin flag
 * at init from the current role, matching "Administrator" exactly; a role written only into the
 * GUI settings file does not count, and requestAdminArea checks the role again before it opens the
 * area. SystemViewModel's openCleanMode shows a warning and logs 2040, while startCleanMode ends
 * the application's event loop with code 0, emits backToHome and runs no shutdown or poweroff
 * tool. Without services or a context, both viewmodels refuse.
 */
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "common/guisettings.h"
#include "common/settingsfilepath.h"
#include "common/systempath.h"
#include "gui/viewmodels/system/settingsviewmodel.h"
#include "gui/viewmodels/system/systemviewmodel.h"
#include "tests/gui/viewmodels/system/systemrig.h"
#include "tests/support/statewait.h"

using KT7Test::SystemRig;

class TestMenuViewModels : public QObject
{
    Q_OBJECT

private slots:
    // Registered once so the spies can store and return this type.
    void initTestCase() { qRegisterMetaType<Global::NotificationType>(); }
    void init();
    void cleanup();

    void adminFlagFollowsTheRoleExactly_data();
    void adminFlagFollowsTheRoleExactly();
    void adminFlagWithoutSettingsStaysTrue();

    void cleanModeQuestionIsLoggedAndNoChangesNothing();
    void cleanModeEndsTheEventLoopWithoutPowerOff_data();
    void cleanModeEndsTheEventLoopWithoutPowerOff();
    void cleanModeWithoutContextDoesNothing();

private:
    GuiSettings* gui() { return m_rig->services->settings()->guiSettings(); }
    // The clean mode marker path as resolved on this system.
    QString marker() const { return Kt7Util::SystemPath::resolve(SystemViewModel::cleanModeMarker); }

    std::unique_ptr<SystemRig> m_rig;
};

void TestMenuViewModels::init()
{
    m_rig = std::make_unique<SystemRig>();
    QVERIFY(m_rig->start());
}

void TestMenuViewModels::cleanup()
{
    m_rig.reset();
}

void TestMenuViewModels::adminFlagFollowsTheRoleExactly_data()
{
    // Signed in with the role; otherwise only the GUI settings file names it.
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("admin");
    QTest::newRow("Administrator") << true << "Administrator" << true;
    QTest::newRow("lower case") << true << "administrator" << false;
    QTest::newRow("Lab user") << true << "Lab user" << false;
    QTest::newRow("empty") << true << "" << false;
    QTest::newRow("Administrator only in the file") << false << "Administrator" << false;
}

void TestMenuViewModels::adminFlagFollowsTheRoleExactly()
{
    QFETCH(bool, signedIn);
    QFETCH(QString, role);
    QFETCH(bool, admin);
    SettingsViewModel model;
    QSignalSpy opened(&model, &SettingsViewModel::openAdminArea);
    QSignalSpy changed(&model, &SettingsViewModel::uacActiveChanged);
    // Another role first, so that the entry has to refresh the flag.
    gui()->setCurrentRole(admin ? QStringLiteral("Lab user") : QStringLiteral("Administrator"));
    model.init(m_rig->context.get());
    QCOMPARE(model.getIsAdmin(), !admin);
    model.deinit();
    if (signedIn) {
        gui()->setCurrentRole(role);
    } else {
        // The role is cleared in memory and written only into the GUI file; sync and status make
        // sure it is on disk before init.
        gui()->setCurrentRole(QString());
        QSettings file(m_rig->services->settings()->settingsFilePath()->filePathGui(), QSettings::IniFormat);
        file.setValue(QStringLiteral("CurrentRole"), role);
        file.sync();
        QCOMPARE(file.status(), QSettings::NoError);
    }
    model.init(m_rig->context.get());
    QCOMPARE(model.getIsAdmin(), admin);
    QCOMPARE(model.property("isAdmin").toBool(), admin);
    // The flag is set at entry without uacActiveChanged.
    QCOMPARE(changed.count(), 0);

    // The entry checks the role itself, whatever the screen's button allowed.
    model.requestAdminArea();
    // E.g. "administrator" in lower case opens nothing.
    QCOMPARE(opened.count(), admin ? 1 : 0);
    model.deinit();
}

void TestMenuViewModels::adminFlagWithoutSettingsStaysTrue()
{
    KT7Test::StubContext noServices;
    SettingsViewModel model;
    QSignalSpy opened(&model, &SettingsViewModel::openAdminArea);
    model.init(&noServices);
    // Without services the flag reads true, yet the area does not open.
    QVERIFY(model.getIsAdmin());
    // Nobody is known to be an administrator.
    model.requestAdminArea();
    QCOMPARE(opened.count(), 0);
}

void TestMenuViewModels::cleanModeQuestionIsLoggedAndNoChangesNothing()
{
    QFile::remove(marker());
    SystemViewModel model;
    QSignalSpy shown(&model, &SystemViewModel::showNotification);
    QSignalSpy home(&model, &SystemViewModel::backToHome);
    model.init(m_rig->context.get());
    emit model.openCleanMode();
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().at(0).value<Global::NotificationType>(), Global::WARNINGCLEANMODE);
    QCOMPARE(shown.first().at(1).toInt(), 2040);
    QCOMPARE(shown.first().at(2).toString(), QStringLiteral("Enter mode to clean device?"));
    QCOMPARE(shown.first().at(3).toString(), QStringLiteral("Note: Hard shut down required to exit menu."));
    // The event is polled until it reaches the log.
    QTRY_COMPARE_WITH_TIMEOUT(m_rig->eventNumbers(), QVariantList{2040}, KT7Test::kStateWaitMs);
    // "No" only closes the overlay: nothing reaches the viewmodel.
    QCOMPARE(home.count(), 0);
    // Asking the question neither shuts down nor writes the marker.
    QVERIFY(m_rig->context->doShutdownSystem());
    QVERIFY(!QFile::exists(marker()));
    model.deinit();
}

void TestMenuViewModels::cleanModeEndsTheEventLoopWithoutPowerOff_data()
{
    QTest::addColumn<QByteArray>("before");
    // The marker, if present beforehand, must survive byte for byte.
    QTest::newRow("no marker") << QByteArray();
    QTest::newRow("marker with content") << QByteArray("cleaned on Monday\n");
}

void TestMenuViewModels::cleanModeEndsTheEventLoopWithoutPowerOff()
{
    QFETCH(QByteArray, before);
    QFile::remove(marker());
    if (!before.isEmpty()) {
        // The marker's folder may not exist yet.
        QVERIFY(QDir().mkpath(QFileInfo(marker()).path()));
        QFile file(marker());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    SystemViewModel model;
    QSignalSpy home(&model, &SystemViewModel::backToHome);
    model.init(m_rig->context.get());
    // The overlay's "Yes" while the program's loop runs.
    QTimer::singleShot(0, &model, [&model] { emit model.startCleanMode(); });
    QTimer guard;
    guard.setSingleShot(true);
    bool timedOut = false;
    // After 30 s the guard ends the loop with 1, so a hang fails the test instead of blocking it.
    QObject::connect(&guard, &QTimer::timeout, [&timedOut] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    guard.start(30000);
    const int result = QCoreApplication::exec();
    QVERIFY(!timedOut);
    // The loop ended with 0, not by the guard.
    QCOMPARE(result, 0);
    QCOMPARE(home.count(), 1);
    // Afterwards shutdown of the system is off.
    QVERIFY(!m_rig->context->doShutdownSystem());
    QFile file(marker());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    // The program ends without power-off: no tool ran.
    QTest::qWait(200); // short: nothing may come
    QCOMPARE(m_rig->bench.tools().calls(QStringLiteral("shutdown")), QList<QStringList>());
    QCOMPARE(m_rig->bench.tools().calls(QStringLiteral("poweroff")), QList<QStringList>());
    model.deinit();
}

void TestMenuViewModels::cleanModeWithoutContextDoesNothing()
{
    QFile::remove(marker());
    SystemViewModel model;
    QSignalSpy home(&model, &SystemViewModel::backToHome);
    QSignalSpy shown(&model, &SystemViewModel::showNotification);
    // With no context, both clean mode signals do nothing and no marker appears.
    model.init(nullptr);
    emit model.openCleanMode();
    emit model.startCleanMode();
    QCOMPARE(home.count(), 0);
    QCOMPARE(shown.count(), 0);
    QVERIFY(!QFile::exists(marker()));
}

QTEST_MAIN(TestMenuViewModels)
#include "tst_menuviewmodels.moc"
