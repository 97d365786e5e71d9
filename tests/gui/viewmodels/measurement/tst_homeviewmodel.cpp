/*
 * Drives HomeViewModel through the ScreenContext that ScreenContextTest gives each test. The tests
 * check the clock, the user and rights it settles at init, the host connection status it follows
 * through ConnectHandling, the log-out path and the start of the measuring flow through the
 * ScreenController chart. Each test calls init before reading values and ends with deinit, and
 * several check that nothing reaches the screen after deinit. The host test starts a HostTlsServer
 * on the context and sets the result each command gets, so every status cycle has a known answer.
 */
#include <QtTest>

#include <QRegularExpression>

#include "common/guisettings.h"
#include "datahandling/model/rundata.h"
#include "gui/controller/screencontroller.h"
#include "gui/viewmodels/measurement/homeviewmodel.h"
#include "gui/viewmodels/measurement/selecttestviewmodel.h"
#include "network/connecthandling.h"
#include "tests/support/chartpaths.h"
#include "tests/support/hosttls/hosttlsserver.h"
#include "tests/support/screencontext/screencontexttest.h"
#include "tests/support/statewait.h"

using KT7Connectivity::ConnectHandling;
using KT7Test::HostReply;
using KT7Test::ScreenContext;

namespace {

const QString kOnline = QStringLiteral("/Kt7/IsServerOnline");
const QString kAvailable = QStringLiteral("/Kt7/IsUpdateFileAvailable");

// One host status cycle now, as the loop's timer would run it.
void runStatusCycle(ConnectHandling* link)
{
    // invokeMethod calls the slot by name through the meta-object system, so a cycle runs at once
    // instead of waiting for the loop's timer; it returns false when no such invokable member
    // exists.
    QVERIFY(QMetaObject::invokeMethod(link, "onConnectUpdateStatus"));
}

} // namespace

class TestHomeViewModel : public KT7Test::ScreenContextTest
{
    Q_OBJECT
private slots:
    void dateAndTime();
    void user_data();
    void user();
    void withoutDataModel();
    void hostLinkOff();
    void hostStatusFollowsAnswers();
    void logout();
    void startWorkflowReachesFastTrack();

};

void TestHomeViewModel::dateAndTime()
{
    ScreenContext& context = this->context();
    // The format is set before init so the first date the screen builds already uses it.
    context.gui().setDateFormat("dd.MM.yyyy");
    HomeViewModel home;
    QSignalSpy ticks(&home, &HomeViewModel::currentDateTimeChanged);
    home.init(&context);
    // init emits one change at once, before any timer tick.
    QCOMPARE(ticks.count(), 1);
    QVERIFY2(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4}$").match(home.getDate()).hasMatch(), qPrintable(home.getDate()));
    // Yesterday is accepted too, because init may run just before midnight and this check just
    // after it.
    QVERIFY(home.getDate() == QDate::currentDate().toString("dd.MM.yyyy")
            || home.getDate() == QDate::currentDate().addDays(-1).toString("dd.MM.yyyy"));
    QVERIFY2(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(home.getTime()).hasMatch(), qPrintable(home.getTime()));
    // The clock ticks while the screen is shown, and not after.
    QVERIFY(ticks.wait(KT7Test::kStateWaitMs));
    home.deinit();
    const int seen = ticks.count();
    // After deinit a wait that times out is the pass: it shows the clock no longer emits.
    QVERIFY(!ticks.wait(1500)); // short: nothing may come
    QCOMPARE(ticks.count(), seen);
}

void TestHomeViewModel::user_data()
{
    QTest::addColumn<QVariant>("uac");
    QTest::addColumn<QString>("storedUser");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("logOutEnabled");
    // No one signed in: no rights, whatever the file held.
    QTest::newRow("access control by default, nobody stored") << QVariant() << "" << "ADMIN" << "" << true;
    QTest::newRow("access control by default, user stored") << QVariant() << "anna" << "anna" << "Lab user" << true;
    // With access control off the stored user gives way to ADMIN with the Administrator role, and
    // getUacActive reports false.
    QTest::newRow("access control off") << QVariant(false) << "anna" << "ADMIN" << "Administrator" << false;
}

void TestHomeViewModel::user()
{
    QFETCH(QVariant, uac);
    QFETCH(QString, storedUser);
    QFETCH(QString, user);
    QFETCH(QString, role);
    QFETCH(bool, logOutEnabled);
    ScreenContext& context = this->context();
    if (uac.isValid())
        context.gui().setUacActive(uac.toBool());
    if (!storedUser.isEmpty()) {
        context.gui().setCurrentUser(storedUser);
        context.gui().setCurrentRole("Lab user");
    }
    HomeViewModel home;
    QSignalSpy uacChanged(&home, &HomeViewModel::uacActiveChanged);
    home.init(&context);
    // The name is read back from the view model, the settings and the current run data, so init
    // writes the settled user to all three.
    QCOMPARE(home.getUserName(), user);
    QCOMPARE(home.getUacActive(), logOutEnabled);
    // init sets the access control state without announcing it as a change.
    QCOMPARE(uacChanged.count(), 0);
    QCOMPARE(context.gui().currentUser(), user);
    QCOMPARE(context.gui().currentRole(), role);
    QCOMPARE(context.dataModel().currentRunData()->userId(), user);
    home.deinit();
}

void TestHomeViewModel::withoutDataModel()
{
    // StubContext has no data model, so every getter keeps its empty or zero value, and init and
    // deinit must still return normally.
    KT7Test::StubContext bare;
    HomeViewModel home;
    home.init(&bare);
    QVERIFY(home.getUserName().isEmpty());
    QVERIFY(home.getDate().isEmpty());
    QVERIFY(!home.getUacActive());
    QCOMPARE(home.getConnectStatus(), 0);
    home.deinit();
}

void TestHomeViewModel::hostLinkOff()
{
    ScreenContext& context = this->context();
    HomeViewModel home;
    home.init(&context);
    // The default context starts no host, so the status stays 0 and init leaves the loop stopped.
    QCOMPARE(home.getConnectStatus(), 0);
    QVERIFY(!context.testConnectServer()->isStatusLoopRunning());
    home.deinit();
}

void TestHomeViewModel::hostStatusFollowsAnswers()
{
    ScreenContext& context = this->context();
    KT7Test::HostTlsServer* host = context.startHost();
    QVERIFY(host);
    // The first check fails: the host answers with an error.
    host->setReply(kOnline, HostReply::commandResult(300));
    ConnectHandling* link = context.testConnectServer();
    QSignalSpy checks(link, &ConnectHandling::endTestConnection);
    QSignalSpy queries(link, &ConnectHandling::endIsIswUpdateAvailable);
    HomeViewModel home;
    QSignalSpy status(&home, &HomeViewModel::connectStatusChanged);
    QSignalSpy update(&home, &HomeViewModel::updateAvailableChanged);

    home.init(&context);
    QVERIFY(link->isStatusLoopRunning());
    // Right after init, before any answer has come, the status reads 2.
    QCOMPARE(home.getConnectStatus(), 2);
    // Each cycle sends one update query and one online check; these are the first pair, started by
    // init.
    QTRY_COMPARE_WITH_TIMEOUT(queries.count(), 1, KT7Test::kStateWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(checks.count(), 1, KT7Test::kStateWaitMs);
    QCOMPARE(home.getConnectStatus(), 2);
    // The default answer offers an update.
    QVERIFY(home.getUpdateAvailable());

    // A result of 100 makes the next check pass, and the status turns to 1.
    host->setReply(kOnline, HostReply::commandResult(100));
    runStatusCycle(link);
    QTRY_COMPARE_WITH_TIMEOUT(checks.count(), 2, KT7Test::kStateWaitMs);
    QCOMPARE(home.getConnectStatus(), 1);

    // With the host gone the next check fails again, and the update query no longer offers an
    // update.
    context.stopHost();
    runStatusCycle(link);
    QTRY_COMPARE_WITH_TIMEOUT(checks.count(), 3, KT7Test::kStateWaitMs);
    QCOMPARE(home.getConnectStatus(), 2);
    // Three cycles so far, the one from init and two from runStatusCycle, give three update
    // queries.
    QTRY_COMPARE_WITH_TIMEOUT(queries.count(), 3, KT7Test::kStateWaitMs);
    QVERIFY(!home.getUpdateAvailable());

    QList<int> seen;
    for (const QList<QVariant>& change : status)
        seen << change.first().toInt();
    // The signal fires only on a change: the status went 2 at init, 2 after the first check, then
    // 1 and 2, and the repeated 2 adds no entry.
    QCOMPARE(seen, (QList<int>{2, 1, 2}));

    home.deinit();
    // deinit also stops the host status loop.
    QVERIFY(!link->isStatusLoopRunning());
    // A late answer no longer reaches the screen.
    emit link->endTestConnection(true, QVariant(), QByteArray());
    QCOMPARE(home.getConnectStatus(), 2);

    // Every entry starts without an update offer.
    home.setUpdateAvailable(true);
    // With connect disabled the next entry keeps the status at 0.
    context.gui().setConnectDisabled(true);
    home.init(&context);
    QVERIFY(!home.getUpdateAvailable());
    QCOMPARE(home.getConnectStatus(), 0);
    home.deinit();
}

void TestHomeViewModel::logout()
{
    ScreenContext& context = this->context();
    context.gui().setCurrentUser("anna");
    context.gui().setCurrentRole("Administrator");
    HomeViewModel home;
    QSignalSpy login(&home, &HomeViewModel::openLogin);
    home.init(&context);
    // logout is emitted on the view model as the screen would emit it; one openLogin must follow.
    emit home.logout();
    QCOMPARE(login.count(), 1);
    // The rights end with the session.
    QCOMPARE(context.gui().currentRole(), QString());
    // Exactly one row is written, and it carries the expected number, the user's name inside the
    // action text and in the user column.
    const QList<KT7Test::EventLogEntry> rows = context.eventLog();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().number, 5003);
    QCOMPARE(rows.first().action, QStringLiteral("User anna logged out"));
    QCOMPARE(rows.first().user, QStringLiteral("anna"));
    // The login screen replaces the user, not the log-out.
    QCOMPARE(context.gui().currentUser(), QStringLiteral("anna"));
    home.deinit();
}

void TestHomeViewModel::startWorkflowReachesFastTrack()
{
    ScreenContext& context = this->context();
    ScreenController controller;
    // The controller builds the view models and the state chart, and init must succeed before the
    // chart can be walked.
    QVERIFY(controller.init(&context));
    Uistatemachine* chart = controller.getStateMachine();
    // The test starts with the chart in its home state.
    QVERIFY(KT7Test::walkTo(*chart, "home"));
    // The start area is open only after a passed check.
    emit controller.getInitializeViewModel()->next(true);
    // next(true) from the initialize view model is what sets the home screen's init check.
    QVERIFY(controller.getHomeViewModel()->getInitCheck());

    // A preselection left from a card read must not survive a start from home.
    SelectTestViewModel* selection = controller.getSelectTestViewModel();
    // Sets a product and lot preselection as a card read would, and checks that it is active.
    selection->setCurrentMethodOnStart("P1", "L1");
    QVERIFY(selection->selectTestOnStartActive());
    emit controller.getHomeViewModel()->startWorkflow();
    // Waits for the switch; selectTest and fasttrack are then active together.
    QTRY_VERIFY_WITH_TIMEOUT(chart->isActive("selectTest"), KT7Test::kStateWaitMs);
    QVERIFY(chart->isActive("fasttrack"));
    // Starting from home clears the preselection flag and both IDs.
    QVERIFY(!selection->selectTestOnStartActive());
    QCOMPARE(selection->getCurProductId(), QString());
    QCOMPARE(selection->getCurLotId(), QString());
}

QTEST_MAIN(TestHomeViewModel)
#include "tst_homeviewmodel.moc"
