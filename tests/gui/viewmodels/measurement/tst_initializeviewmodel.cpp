/*
 * Tests InitializeViewModel, the start-up screen, against the per-test ScreenContext. init starts
 * the reader check through the workflow and logs the start. It also reads and removes the last
 * update's result file, writes cassette check defaults, may stop the SSH service, applies the
 * stored brightness and turns a progress ring. The check's outcome arrives as the workflow's
 * calibrationFinished signal, and the view model answers with openLogin or next and, on failure, a
 * notification that also goes to the event log. The StartUp helper bundles the view model with
 * spies on its signals, so each test reads navigation, shown numbers and logged numbers the same
 * way.
 */
#include <QtTest>

#include <memory>

#include "common/guisettings.h"
#include "common/kt7errorinfo.h"
#include "common/kt7settings.h"
#include "common/notification.h"
#include "common/settings_system.h"
#include "common/settingsdevice.h"
#include "gui/viewmodels/measurement/initializeviewmodel.h"
#include "servicecollection/servicecollection.h"
#include "servicecollection/systemactions.h"
#include "tests/support/screencontext/screencontexttest.h"
#include "tests/support/statewait.h"

using KT7Test::ScreenContext;

namespace {

// Device path of the update result file, written under the test root; init is expected to remove
// it whenever it exists.
const char kUpdateResult[] = "/opt/Device/tmp/updateResult.cfg";

// A start-up screen on the context, its signals recorded.
struct StartUp
{
    // Keeps only a reference, so the context, which belongs to the test case, must outlive the
    // helper.
    explicit StartUp(ScreenContext& context)
        : context(context)
    {
    }

    // The navigation signals as "openLogin(true)" or "next(false)".
    QStringList navigation() const
    {
        // openLogin calls are listed first and next calls after them, so the order between the two
        // kinds is lost; each row here expects at most one call.
        QStringList calls;
        for (const QList<QVariant>& call : login)
            calls << QStringLiteral("openLogin(%1)").arg(call.at(0).toBool() ? "true" : "false");
        for (const QList<QVariant>& call : next)
            calls << QStringLiteral("next(%1)").arg(call.at(0).toBool() ? "true" : "false");
        return calls;
    }
    QList<int> shownNumbers() const
    {
        QList<int> numbers;
        // Each showNotificationComplete call carries a Notification as its first argument, and
        // only its number is kept.
        for (const QList<QVariant>& call : shown)
            numbers << call.at(0).value<Notification>().number();
        return numbers;
    }
    QList<int> loggedNumbers() const
    {
        QList<int> numbers;
        // Reads the event log as it is at the time of the call, so the result includes every row
        // written up to then.
        for (const KT7Test::EventLogEntry& row : context.eventLog())
            numbers << row.number;
        return numbers;
    }

    ScreenContext& context;
    // Declared before the spies, so it is built first and destroyed last; each spy connects to it
    // in its initializer and needs it alive.
    InitializeViewModel viewModel;
    QSignalSpy login{&viewModel, &InitializeViewModel::openLogin};
    QSignalSpy next{&viewModel, &InitializeViewModel::next};
    QSignalSpy shown{&viewModel, &InitializeViewModel::showNotificationComplete};
    // The tests expect this plain signal never to fire, since notifications go out through
    // showNotificationComplete.
    QSignalSpy plainShown{&viewModel, &InitializeViewModel::showNotification};
};

QVariant errorRecord(const QString& module, int number)
{
    // Builds an error record in the form calibrationFinished carries it: a module, a number and a
    // text, with mode set to initialization, wrapped in a QVariant.
    KT7ErrorInfo error(module, number, QStringLiteral("check failed"));
    error.setMode(Global::initialization);
    return QVariant::fromValue(error);
}

} // namespace

class TestInitializeViewModel : public KT7Test::ScreenContextTest
{
    Q_OBJECT
private slots:
    void outcome_data();
    void outcome();
    void checkNotStarted_data();
    void checkNotStarted();
    void updateReport_data();
    void updateReport();
    void recordLeftOverIsReported();
    void cassetteChecks_data();
    void cassetteChecks();
    void sshStop_data();
    void sshStop();
    void brightnessApplied();
    void ring_data();
    void ring();
    void ringTurnsWhileChecking();
    void deinitStopsListening();
    void withoutContext();

};

void TestInitializeViewModel::outcome_data()
{
    QTest::addColumn<bool>("uacOff");
    QTest::addColumn<bool>("status");
    QTest::addColumn<QVariant>("error");
    QTest::addColumn<QStringList>("navigation");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("text");

    // A passed check shows nothing, and access control decides between openLogin and next, both
    // with true.
    QTest::newRow("passed, access control by default") << false << true << QVariant() << QStringList{"openLogin(true)"} << 0 << "";
    QTest::newRow("passed, access control off") << true << true << QVariant() << QStringList{"next(true)"} << 0 << "";
    const QString clean("Clean internal reference materials before next measurement or device restart");
    // Number 14 of this module still lets the flow go on with true, but it shows and logs
    // notification 2011.
    QTest::newRow("maintenance recommended") << false << false << errorRecord("XERA10-SF-0030", 14)
                                             << QStringList{"openLogin(true)"} << 2011 << clean;
    QTest::newRow("maintenance recommended, access control off") << true << false << errorRecord("XERA10-SF-0030", 14)
                                                                 << QStringList{"next(true)"} << 2011 << clean;
    // Number 33 of the same module counts as a failure: navigation with false and notification
    // 1001.
    QTest::newRow("other mapped failure") << false << false << errorRecord("XERA10-SF-0030", 33)
                                          << QStringList{"openLogin(false)"} << 1001 << "Call service.";
    QTest::newRow("other mapped failure, access control off") << true << false << errorRecord("XERA10-SF-0030", 33)
                                                              << QStringList{"next(false)"} << 1001 << "Call service.";
    // A record without a mapping puts its own module, number and mode into the text of
    // notification 2000.
    QTest::newRow("unmapped failure") << false << false << errorRecord("XERA10-SF-0099", 7)
                                      << QStringList{"openLogin(false)"} << 2000 << "XERA10-SF-0099 Number:7 Mode:1";
    // An empty QVariant stops the flow: there is no navigation at all, only notification 1003.
    QTest::newRow("no error record") << false << false << QVariant() << QStringList() << 1003 << "Restart device.";
    // A QVariant holding an integer reads as a default error record, with an empty module and
    // number -1, so it takes the unmapped path with false.
    QTest::newRow("an integer is no error record") << false << false << QVariant(17) << QStringList{"openLogin(false)"}
                                                   << 2000 << " Number:-1 Mode:0";
}

void TestInitializeViewModel::outcome()
{
    QFETCH(bool, uacOff);
    QFETCH(bool, status);
    QFETCH(QVariant, error);
    QFETCH(QStringList, navigation);
    QFETCH(int, shown);
    QFETCH(QString, text);
    StartUp startUp(context());
    if (uacOff)
        startUp.context.gui().setUacActive(false);
    startUp.viewModel.init(&startUp.context);
    // init starts the check once and logs 5001 before any outcome; navigation waits for
    // calibrationFinished.
    QCOMPARE(startUp.context.workflow().calls("startCalibration"), 1);
    QCOMPARE(startUp.loggedNumbers(), QList<int>{5001});
    QVERIFY(startUp.navigation().isEmpty());

    emit startUp.context.workflow().calibrationFinished(status, error);

    QCOMPARE(startUp.navigation(), navigation);
    QCOMPARE(startUp.plainShown.count(), 0);
    // A passed check leaves only the start row in the event log.
    if (!shown) {
        QCOMPARE(startUp.shown.count(), 0);
        QCOMPARE(startUp.loggedNumbers(), QList<int>{5001});
        return;
    }
    QCOMPARE(startUp.shownNumbers(), QList<int>{shown});
    const Notification notification = startUp.shown.first().first().value<Notification>();
    QCOMPARE(notification.text(), text);
    // The shown number is logged after the start row, with the notification's text as its message.
    QCOMPARE(startUp.loggedNumbers(), (QList<int>{5001, shown}));
    QCOMPARE(startUp.context.eventLog().last().message, text);
}

void TestInitializeViewModel::checkNotStarted_data()
{
    QTest::addColumn<bool>("backEndError");
    QTest::addColumn<int>("checks");
    // With a back end error the check is never asked for (0 calls). With a working back end and
    // startCalibration answering false it is asked once. Both cases show and log 1001 and navigate
    // nowhere.
    QTest::newRow("back end failed") << true << 0;
    QTest::newRow("check refused") << false << 1;
}

void TestInitializeViewModel::checkNotStarted()
{
    QFETCH(bool, backEndError);
    QFETCH(int, checks);
    StartUp startUp(context());
    startUp.context.setBackEndError(backEndError);
    startUp.context.workflow().setResult("startCalibration", false);
    QSignalSpy ring(&startUp.viewModel, &InitializeViewModel::testStatusUpdated);

    startUp.viewModel.init(&startUp.context);

    QCOMPARE(startUp.context.workflow().calls("startCalibration"), checks);
    QCOMPARE(startUp.shownNumbers(), QList<int>{1001});
    QCOMPARE(startUp.loggedNumbers(), QList<int>{1001});
    const KT7Test::EventLogEntry row = startUp.context.eventLog().first();
    QCOMPARE(row.action, QStringLiteral("Reader Initialization Check failed."));
    QCOMPARE(row.message, QStringLiteral("Call service."));
    QVERIFY(startUp.navigation().isEmpty());
    // No ring without a check.
    QVERIFY(!ring.wait(1500)); // short: nothing may come
}

void TestInitializeViewModel::updateReport_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("info"); // what the event log's row says beside the header
    const QString unreadable = QStringLiteral("result of the last update could not be read");
    // The first line's fields after "version" are joined, so "P;1.2" becomes "P1.2". A second line
    // of 1 means success, logged as 3006 with no info.
    QTest::newRow("success") << true << QByteArray("version;P;1.2\n1\n") << 3006
                             << "SW update performed successfully to P1.2" << QString();
    // Blanks around both lines are trimmed before parsing.
    QTest::newRow("blanks around the line") << true << QByteArray("  version;P;1.2 \n 1 \n") << 3006
                                            << "SW update performed successfully to P1.2" << QString();
    // A second line of 0 is logged as 2027, and the info names the version that failed.
    QTest::newRow("failed update") << true << QByteArray("version;P;1.2\n0\n") << 2027 << "Update error."
                                   << "updater reported the update to P1.2 as failed";
    QTest::newRow("garbage") << true << QByteArray("no version here\nyes\n") << 2027 << "Update error."
                             << unreadable;
    QTest::newRow("empty file") << true << QByteArray() << 2027 << "Update error." << unreadable;
    // 16 bytes of valid content plus 4096 newlines exceed the 512-byte limit, so the file is
    // rejected even though its first lines parse.
    QTest::newRow("a file too long") << true << QByteArray("version;P;1.2\n1\n") + QByteArray(4096, '\n') << 2027
                                     << "Update error." << "is longer than 512 bytes";
    // Without a file nothing is logged beyond the start row.
    QTest::newRow("no file") << false << QByteArray() << 0 << "" << QString();
}

void TestInitializeViewModel::updateReport()
{
    QFETCH(bool, present);
    QFETCH(QByteArray, content);
    QFETCH(int, number);
    QFETCH(QString, header);
    QFETCH(QString, info);
    StartUp startUp(context());
    if (present)
        QVERIFY(startUp.context.root().writeFile(kUpdateResult, content));

    startUp.viewModel.init(&startUp.context);

    // The file is gone after init in every row that wrote one, and the report only goes to the
    // event log, not to a notification.
    QVERIFY(!startUp.context.root().exists(kUpdateResult));
    QCOMPARE(startUp.shown.count(), 0);
    const QList<KT7Test::EventLogEntry> rows = startUp.context.eventLog();
    if (!number) {
        QCOMPARE(startUp.loggedNumbers(), QList<int>{5001});
        return;
    }
    QCOMPARE(startUp.loggedNumbers(), (QList<int>{5001, number}));
    QCOMPARE(rows.last().action, header);
    if (info.isEmpty())
        QCOMPARE(rows.last().info, QString());
    else
        QVERIFY2(rows.last().info.contains(info), qPrintable(rows.last().info));
}

void TestInitializeViewModel::recordLeftOverIsReported()
{
    StartUp startUp(context());
    const KT7Test::TestSysroot& root = startUp.context.root();
    const QString record = QStringLiteral("/opt/Device/tmp/updateInProgress.cfg");
    QVERIFY(root.writeFile(QStringLiteral("/opt/Device/isw/bin/KT7Main"), "installed program"));
    // A record naming the program as a temporary path is not followed.
    QVERIFY(root.writeFile(record, "result\t" + QFile::encodeName(root.path(kUpdateResult)) + "\ntemporary\t"
                                       + QFile::encodeName(root.path(QStringLiteral("/opt/Device/isw"))) + '\n'));

    startUp.viewModel.init(&startUp.context);

    // The record is reported as 2027, and its info says the rollback failed.
    QCOMPARE(startUp.loggedNumbers(), (QList<int>{5001, 2027}));
    QVERIFY2(startUp.context.eventLog().last().info.contains(QStringLiteral("could not be rolled back")),
             qPrintable(startUp.context.eventLog().last().info));
    // The record is left in place, and the program file under the named directory keeps its
    // content.
    QVERIFY(root.exists(record));
    QCOMPARE(root.readFile(QStringLiteral("/opt/Device/isw/bin/KT7Main")), QByteArray("installed program"));
    QVERIFY(!root.exists(kUpdateResult));
}

void TestInitializeViewModel::cassetteChecks_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("barcode");
    QTest::addColumn<bool>("orientationKey");
    // Without a stored barcode key, init writes it as false and also writes
    // OrientationCheckEnabled as false.
    QTest::newRow("no key: both written off") << QVariant() << false << true;
    // A stored barcode key of either value stays as it is, and the orientation key stays absent.
    QTest::newRow("key off: untouched") << QVariant(false) << false << false;
    QTest::newRow("key on: untouched") << QVariant(true) << true << false;
}

void TestInitializeViewModel::cassetteChecks()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, barcode);
    QFETCH(bool, orientationKey);
    StartUp startUp(context());
    GuiSettings& gui = startUp.context.gui();
    if (stored.isValid())
        gui.setCheckCassetteBarcode(stored.toBool());
    // The orientation key must be absent before init, or the first row could not show that init
    // wrote it.
    QVERIFY(!gui.containsKey("OrientationCheckEnabled"));

    startUp.viewModel.init(&startUp.context);

    QVERIFY(gui.containsKey("CassetteBarcodeCheckEnabled"));
    QCOMPARE(gui.getCheckCassetteBarcode(), barcode);
    QCOMPARE(gui.containsKey("OrientationCheckEnabled"), orientationKey);
    if (orientationKey)
        QVERIFY(!gui.getOrientationCheckEnabled());
}

void TestInitializeViewModel::sshStop_data()
{
    QTest::addColumn<QString>("serialNo");
    QTest::addColumn<QVariant>("disabled");
    QTest::addColumn<bool>("stopped");
    // The stop runs only with a serial number set and the SSH key absent or true; an enabled key
    // or an empty serial number leaves the service running.
    QTest::newRow("serial number, key absent") << "KT7-0042" << QVariant() << true;
    QTest::newRow("serial number, disabled") << "KT7-0042" << QVariant(true) << true;
    QTest::newRow("serial number, enabled") << "KT7-0042" << QVariant(false) << false;
    QTest::newRow("no serial number, disabled") << "" << QVariant(true) << false;
}

void TestInitializeViewModel::sshStop()
{
    QFETCH(QString, serialNo);
    QFETCH(QVariant, disabled);
    QFETCH(bool, stopped);
    StartUp startUp(context());
    startUp.context.collection().settings()->settingsDevice()->setSerialNo(serialNo);
    if (disabled.isValid())
        startUp.context.gui().setSshServiceDisabled(disabled.toBool());
    // Drops tool calls recorded while the context was set up, so only calls made from init count.
    startUp.context.tools().clearCalls();

    startUp.viewModel.init(&startUp.context);
    // The stop runs detached; a marker started after it shows when it would have run.
    QVERIFY(Services::SystemActions::startDetached("systemctl", {"marker"}));

    QTRY_VERIFY_WITH_TIMEOUT(startUp.context.tools().callOrder().contains("systemctl marker"), KT7Test::kStateWaitMs);
    QStringList expected{"systemctl marker"};
    if (stopped)
        QTRY_COMPARE_WITH_TIMEOUT(startUp.context.tools().calls("systemctl").size(), 2, KT7Test::kStateWaitMs);
    QStringList calls = startUp.context.tools().callOrder().filter("systemctl");
    // Sorting makes the comparison independent of which detached process was recorded first;
    // "systemctl marker" sorts before "systemctl stop sshd*".
    calls.sort();
    if (stopped)
        expected << "systemctl stop sshd*";
    QCOMPARE(calls, expected);
}

void TestInitializeViewModel::brightnessApplied()
{
    StartUp startUp(context());
    SettingsSystem* system = startUp.context.collection().settings()->settingsSystem();
    // The backlight file and the target both start at 20, so a change to the stored 55 can only
    // come from init.
    QVERIFY(startUp.context.root().writeFile("/sys/class/backlight/backlight/brightness", "20\n"));
    QVERIFY(system->setBrightnessTarget(20));
    startUp.context.gui().setBrightness(55);

    startUp.viewModel.init(&startUp.context);

    // init takes the brightness from the GUI settings and makes it the system's target.
    QCOMPARE(system->getBrightnessTarget(), 55);
}

void TestInitializeViewModel::ring_data()
{
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("value");
    // Each tick adds 10 up to 110, and the twelfth tick wraps to 0: 13 ticks give 10, 23 give 110
    // and 24 give 0 again.
    QTest::newRow("1") << 1 << 10;
    QTest::newRow("10") << 10 << 100;
    QTest::newRow("11") << 11 << 110;
    QTest::newRow("12") << 12 << 0;
    QTest::newRow("13") << 13 << 10;
    QTest::newRow("23") << 23 << 110;
    QTest::newRow("24") << 24 << 0;
}

void TestInitializeViewModel::ring()
{
    QFETCH(int, ticks);
    QFETCH(int, value);
    // No context and no init: only the direct calls below move the value.
    InitializeViewModel viewModel;
    QSignalSpy updates(&viewModel, &InitializeViewModel::testStatusUpdated);
    for (int i = 0; i < ticks; ++i)
        QVERIFY(QMetaObject::invokeMethod(&viewModel, "statusUpdate"));
    QCOMPARE(viewModel.getProgressInPercent(), value);
    QCOMPARE(updates.count(), ticks);
    QCOMPARE(updates.last().first().toInt(), value);
}

void TestInitializeViewModel::ringTurnsWhileChecking()
{
    StartUp startUp(context());
    QSignalSpy updates(&startUp.viewModel, &InitializeViewModel::testStatusUpdated);
    startUp.viewModel.init(&startUp.context);
    QVERIFY(updates.wait(KT7Test::kStateWaitMs));
    // The first tick after init carries 10.
    QCOMPARE(updates.first().first().toInt(), 10);
    // deinit stops the ring, so no update may arrive within the short wait that follows.
    startUp.viewModel.deinit();
    const int seen = updates.count();
    QVERIFY(!updates.wait(1500)); // short: nothing may come
    QCOMPARE(updates.count(), seen);
}

void TestInitializeViewModel::deinitStopsListening()
{
    StartUp startUp(context());
    startUp.viewModel.init(&startUp.context);
    startUp.viewModel.deinit();
    // An outcome that arrives after deinit must not navigate.
    emit startUp.context.workflow().calibrationFinished(true, QVariant());
    QVERIFY(startUp.navigation().isEmpty());
}

void TestInitializeViewModel::withoutContext()
{
    InitializeViewModel viewModel;
    QSignalSpy shown(&viewModel, &InitializeViewModel::showNotificationComplete);
    // Neither a null context nor a bare one may lead to a notification.
    viewModel.init(nullptr);
    KT7Test::StubContext bare;
    viewModel.init(&bare);
    QCOMPARE(shown.count(), 0);
}

QTEST_MAIN(TestInitializeViewModel)
#include "tst_initializeviewmodel.moc"
