/*
 * Qt Test suite that runs a ScreenController on one shared ScpiBench back end and checks how it is
 * built, which QML types it registers, how notifications become overlay states of the UI chart,
 * and which calls and chart events its viewmodels' signals cause. The Screens helper gives each
 * test its own controller, waits for the chart to reach "init", and reduces the captured debug
 * output to a short call list that tests compare with expected sequences. initTestCase must run
 * first: it creates the bench and stores a fixture run whose number the result screens later read.
 * Data-driven tests pass a Raise callable per row that fires one signal or slot on the controller.
 */
#include <QtTest>

#include <memory>

#include <array>
#include <functional>

#include <QLoggingCategory>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QRegularExpression>
#include <QSqlQuery>

#include "common/eventlogmsghandler.h"
#include "common/guisettings.h"
#include "common/kt7settings.h"
#include "common/notification.h"
#include "common/notificationhandler.h"
#include "gui/shell/notificationviewmodel.h"
#include "datahandling/database/databaseeventlog.h"
#include "datahandling/database/databaseresult.h"
#include "gui/controller/screencontroller.h"
#include "gui/viewmodels/system/connectstatusviewmodel.h"
#include "gui/viewmodels/system/eventlogviewmodel.h"
#include "gui/viewmodels/measurement/reviewresultviewmodel.h"
#include "servicecollection/servicecollection.h"
#include "tests/network/linkfixture.h"
#include "tests/support/chartpaths.h"
#include "tests/support/logcapture.h"
#include "tests/support/network/framedclient.h"
#include "tests/support/quickscene.h"
#include "tests/support/resultfixture/resultfixture.h"
#include "tests/support/scpibench/scpibench.h"
#include "tests/support/statewait.h"

using KT7Test::LogCapture;
using KT7Test::ScpiBench;
using KT7Test::ServiceContext;

namespace {

// A controller on the service collection of a running bench, the chart
// started and settled, every stand-in call and flag change in one log.
class Screens
{
public:
    // The order of steps matters. The filter rule is set before init, so the chart's entry and
    // event messages are logged. The flag connection is made before init, so flag changes during
    // start-up reach the log. The home viewmodel can only be connected after init, because every
    // viewmodel getter returns null until then (see constructionState).
    explicit Screens(ScpiBench& bench)
        : bench(bench)
    {
        // The chart names every event it is given.
        QLoggingCategory::setFilterRules("qt.scxml.statemachine.debug=true");
        // Writes "flag true" or "flag false", which calls() copies into its list unchanged.
        QObject::connect(&controller, &ScreenController::currentStateInitializedChanged,
                         [](bool flag) { qDebug().noquote() << "flag" << (flag ? "true" : "false"); });
        // The written running-test screen starts a run on entry.
        bench.workflow().setStartRunAnswer(true);
        // Creates the viewmodels and the chart on the bench's context; after this,
        // getStateMachine() and the viewmodel getters return objects.
        controller.init(&bench.context());
        // The real home screen's flag, in the stand-ins' words.
        QObject::connect(controller.getHomeViewModel(), &HomeViewModel::initCheckChanged, [](bool flag) {
            // The prefix is removed again by calls(), so the list shows only
            // "HomeViewModel::setInitCheck(true)".
            qDebug().noquote() << QString("stand-in HomeViewModel::setInitCheck(%1)").arg(flag ? "true" : "false");
        });
        // The result is stored rather than asserted; goTo and the tests check it with QVERIFY.
        started = reaches("init");
    }

    // Submits the events in order and waits for each to settle. It stops and returns false at the
    // first event that fails; an empty list returns true.
    bool submit(const QStringList& events)
    {
        for (const QString& event : events) {
            // Later events are not sent after a failure, so the chart is left where the failing
            // event found it.
            if (!KT7Test::submitAndSettle(*chart(), event))
                return false;
        }
        return true;
    }
    Uistatemachine* chart() { return controller.getStateMachine(); }
    // isActive lets a test check a state in a parallel region, such as an overlay, while a screen
    // state is also active.
    bool active(const QString& state) { return chart()->isActive(state); }
    // Unlike active(), this waits through KT7Test::reaches, so a transition still running in the
    // event loop can finish first.
    bool reaches(const QString& state) { return KT7Test::reaches(*chart(), state); }
    // The stand-ins' calls, the real viewmodels' init and deinit lines, the
    // flag changes and the submitted chart events since the last clear;
    // without the screens' init and deinit when only hand-overs count.
    QStringList calls(bool withScreens = true) const
    {
        // Static, so the pattern is compiled once for all calls. Group 1 is the verb and group 2
        // is the class, so "doInit - HomeViewModel" becomes "HomeViewModel::doInit()".
        static const QRegularExpression lifecycle(QStringLiteral("^(doInit|deinit) - (\\w+)$"));
        QStringList lines;
        for (const QString& line : log.messages(QtDebugMsg)) {
            // "submitting event" has 16 characters, so mid(event + 16) starts right after the
            // phrase. For a line containing submitting event "next" followed by more text, the
            // quotes are removed, the rest is trimmed and only the first word is kept, giving
            // "event next".
            const int event = line.indexOf("submitting event");
            const QRegularExpressionMatch step = lifecycle.match(line);
            if (event >= 0)
                lines << "event " + line.mid(event + 16).remove('"').trimmed().section(' ', 0, 0);
            else if (line.startsWith("flag ") && withScreens)
                lines << line;
            else if (step.hasMatch() && withScreens)
                lines << step.captured(2) + "::" + step.captured(1) + "()";
            else if (line.startsWith("stand-in ")
                     && (withScreens || !(line.endsWith("doInit()") || line.endsWith("deinit()"))))
                lines << QString(line).remove("stand-in ");
            else if (line.startsWith("hand-over "))
                lines << QString(line).remove("hand-over ");
        }
        // The list is in log order, so tests that compare it check the sequence as well as the
        // set.
        return lines;
    }
    // A QVERIFY failure here returns only from this helper; the calling test carries on but is
    // already marked as failed.
    void goTo(const QString& state)
    {
        QVERIFY2(started, "the chart did not start");
        QVERIFY2(KT7Test::walkTo(*chart(), state), qPrintable(state));
        // Clearing after arrival leaves only what happens after the walk for the test's calls().
        log.clear();
    }
    // Queries through the event log's own named connection. Returns -1 if the query fails or
    // returns no row, so callers can tell a failure apart from an empty table.
    int eventLogRows()
    {
        QSqlQuery query(QSqlDatabase::database(bench.services().databaseEventLog()->connectionName()));
        // COUNT(*) always returns exactly one row, so next() is false only when exec failed.
        return query.exec("SELECT COUNT(*) FROM eventlog") && query.next() ? query.value(0).toInt() : -1;
    }
    // Checks the five overlay states in a fixed order; an empty list means no overlay is active.
    QStringList overlayStates()
    {
        QStringList states;
        // Several states active at once would all be listed, which lets tests assert that exactly
        // one overlay is shown.
        for (const char* state : {"info", "success", "warning", "error", "attention"}) {
            if (active(state))
                states << state;
        }
        return states;
    }

    // Declared first, so it is built before the controller and catches its messages from the
    // start; members are destroyed in reverse order, so it also outlives the controller.
    LogCapture log;
    // A reference: the bench must outlive every Screens object, which the test class ensures by
    // holding the bench for the whole run.
    ScpiBench& bench;
    ScreenController controller;
    // Set in the constructor from whether "init" was reached.
    bool started = false;
};

// The order matters: registrations expects the QML type id of each name to be higher than the one
// before, so this list follows the order in which the controller registers the types.
const QStringList kRegistered{
    "HomeViewModel", "PatientIdViewModel", "CassetteInsertViewModel", "TestViewModel",
    "DetailResultViewModel", "ReviewResultViewModel", "SystemViewModel", "StatusViewModel",
    "SettingsViewModel", "InfoMenuViewModel", "EventLogViewModel", "ConnectStatusViewModel",
    "UpdateTestViewModel", "UpdateSoftwareViewModel", "PreferencesViewModel", "AdminAreaViewModel",
    "NotificationViewModel", "BarcodeInsertViewModel", "ReadBarcodeViewModel", "OrderModeViewModel",
    "SelectTestViewModel", "ManageDataViewModel", "InitializeViewModel", "DateTimeViewModel",
    "LanguageViewModel", "ReviewUserViewModel", "EditUserViewModel", "LoginViewModel",
    "BrightnessViewModel", "CommunicationSettingsViewModel", "ShutDownViewModel", "NetworkViewModel",
    "ConnectViewModel", "SecurityViewModel", "MessageViewModel"};

} // namespace

// QtTest runs the private slots in declaration order, with initTestCase before and cleanupTestCase
// after all of them.
class TestScreenController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void constructionState();
    void registrations();
    void sameFlagEmitsNothing();
    void snapShotGrabsTheProgramWindow();
    void shutDownRequestTwice();
    void notificationSlots_data();
    void notificationSlots();
    void systemHeaderKeepsInformation();
    void variantWithoutNotification();
    void firstScreen();
    void viewModelSignals_data();
    void viewModelSignals();
    void handOversToTheDataTransfer();
    void stateHandlers_data();
    void stateHandlers();
    void resultTakesTheWorkflowsRun();
    void confirmGoesBackThreeTimes();
    void prepareResetKeepsTheState();
    void selectCurrentTest_data();
    void selectCurrentTest();
    void idleWatchdog();
    void studioClientNotices();
    void scpiParseErrorOverlay();
    void scpiScreenshotCommand();

private:
    // One running back end for all controllers: its collection starts slowly.
    std::unique_ptr<ScpiBench> m_bench;
};

// Each later test that builds a Screens object uses this bench, so an invalid bench stops the run
// here.
void TestScreenController::initTestCase()
{
    m_bench = std::make_unique<ScpiBench>();
    QVERIFY(m_bench->isValid());
    // Turns on notification logging on the bench before any test raises a notification.
    m_bench->logNotifications();
    // The result screen shows a stored run: the workflow's and the one the review list opens.
    QVERIFY(m_bench->services().databaseResult()->resultToDb(KT7Test::fixtureRun(m_bench->workflow().runNumber())));
}

void TestScreenController::cleanupTestCase()
{
    // The explicit reset destroys the back end at the end of the test run rather than when the
    // test object itself is destroyed.
    m_bench.reset();
}

// Checks a controller that was never given init: the flag starts true, the shortcut filter already
// exists, and the chart, the context and all ViewModel properties are null.
void TestScreenController::constructionState()
{
    ScreenController controller;
    QVERIFY(controller.getCurrentStateInitialized());
    QVERIFY(controller.getEventListenerFilter());
    const QMetaObject* meta = controller.metaObject();
    int viewModels = 0;
    // Starting at propertyOffset counts only properties declared by ScreenController itself, not
    // inherited ones such as objectName.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QString name = property.name();
        if (!name.endsWith("ViewModel"))
            continue;
        ++viewModels;
        QVERIFY2(!property.read(&controller).value<QObject*>(), qPrintable(name));
    }
    // The count fixes how many ViewModel properties the class exposes, so adding or removing one
    // must update this number.
    QCOMPARE(viewModels, 36);
    QVERIFY(!controller.getStateMachine());
    QVERIFY(!controller.getContext());
}

void TestScreenController::registrations()
{
    ScreenController controller;
    // QML type ids grow with registration order, so rising ids show the order in which types were
    // registered. "Uistatemachine" comes before "Global", then each name in kRegistered, then the
    // ShortcutListener singleton, and finally TempMenuViewModel.
    int previous = qmlTypeId("ViewModel", 1, 0, "Global");
    QVERIFY(qmlTypeId("ViewModel", 1, 0, "Uistatemachine") < previous);
    for (const QString& name : kRegistered) {
        const int id = qmlTypeId("ViewModel", 1, 0, qPrintable(name));
        QVERIFY2(id > previous, qPrintable(name));
        previous = id;
    }
    const int listener = qmlTypeId("App", 1, 0, "ShortcutListener");
    QVERIFY(listener > previous);
    QVERIFY(qmlTypeId("ViewModel", 1, 0, "TempMenuViewModel") > listener);

    QQmlEngine engine;
    // The engine's singleton for ShortcutListener must be the same object as the controller's
    // event filter, not a new one.
    QCOMPARE(engine.singletonInstance<QObject*>(listener),
             static_cast<QObject*>(controller.getEventListenerFilter()));

    QQmlComponent component(&engine);
    // Uistatemachine is registered as not creatable, so instantiating it from QML must fail with
    // the reason the controller gives.
    component.setData("import ViewModel 1.0\nUistatemachine {}\n", QUrl());
    QVERIFY(component.isError());
    QVERIFY2(component.errorString().contains("StateMachine not creatable!"),
             qPrintable(component.errorString()));
}

// The setter emits only on a real change. The flag starts true, so setting it to true emits
// nothing; setting it to false twice emits once, with false.
void TestScreenController::sameFlagEmitsNothing()
{
    ScreenController controller;
    QSignalSpy changed(&controller, &ScreenController::currentStateInitializedChanged);
    controller.setCurrentStateInitialized(true);
    QCOMPARE(changed.count(), 0);
    controller.setCurrentStateInitialized(false);
    controller.setCurrentStateInitialized(false);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toBool(), false);
}

// The scene provides a window to grab. The log is cleared so that only what the snapshot causes is
// left.
void TestScreenController::snapShotGrabsTheProgramWindow()
{
    Screens screens(*m_bench);
    KT7Test::QuickScene scene;
    QVERIFY2(scene.load("import QtQuick 2.0\nRectangle { color: \"steelblue\" }\n"),
             qPrintable(scene.errorString()));
    screens.log.clear();
    // The failure is reported as an attention overlay, not as a return value.
    screens.controller.snapShot();
    // The grab reaches the data transfer viewmodel, which finds no stick here.
    QTRY_COMPARE_WITH_TIMEOUT(screens.overlayStates(), QStringList{"attention"}, KT7Test::kStateWaitMs);
    QCOMPARE(screens.controller.getNotificationViewModel()->getHeader(), QString("Create screenshot failed"));
}

// Each hand-over sets the export type on the data transfer viewmodel: 0 from the review list, 1
// from the event log. QTRY keeps processing events while it polls, so the check also passes if the
// value arrives later.
void TestScreenController::handOversToTheDataTransfer()
{
    Screens screens(*m_bench);
    ConnectStatusViewModel* transfer = screens.controller.getConnectStatusViewModel();
    emit screens.controller.getReviewResultViewModel()->openConnectStatus(0, {4, 5});
    QTRY_COMPARE_WITH_TIMEOUT(transfer->getExportType(), 0, KT7Test::kStateWaitMs);
    emit screens.controller.getEventLogViewModel()->openExport(1);
    QTRY_COMPARE_WITH_TIMEOUT(transfer->getExportType(), 1, KT7Test::kStateWaitMs);
}

// Each request adds one event-log row, so two requests give before + 2. Only a single warning
// overlay is shown, with id 2029 and the shutdown warning type. idleWatchdog uses the absence of
// this id to show that no question was asked.
void TestScreenController::shutDownRequestTwice()
{
    Screens screens(*m_bench);
    const int before = screens.eventLogRows();
    QVERIFY(before >= 0);
    screens.controller.shutDownRequest();
    screens.controller.shutDownRequest();
    QTRY_COMPARE_WITH_TIMEOUT(screens.eventLogRows(), before + 2, KT7Test::kStateWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(screens.overlayStates(), QStringList{"warning"}, KT7Test::kStateWaitMs);
    NotificationViewModel* shown = screens.controller.getNotificationViewModel();
    QCOMPARE(shown->getId(), 2029);
    QCOMPARE(shown->getType(), Global::WARNINGSHUTDOWN);
    QCOMPARE(shown->getHeader(), QString("Do you want to switch off device?"));
}

using Raise = std::function<void(ScreenController&)>;
// Needed so that QTest::addColumn and QFETCH can store and read a std::function in a data row.
Q_DECLARE_METATYPE(Raise)

void TestScreenController::notificationSlots_data()
{
    // Each row gives a raiser and the type, header and overlay expected afterwards; an empty
    // overlay means no overlay state may be entered.
    QTest::addColumn<Raise>("raise");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("overlay");
    // All three helpers send id 7 and the description "text", which notificationSlots checks for
    // every row.
    const auto screen = [](Global::NotificationType type) {
        return Raise([type](ScreenController& c) { c.receivedNotification(type, 7, "head", "text", "info"); });
    };
    const auto system = [](Global::NotificationType type) {
        // For system notifications the header is built from the code and the number, so
        // "XERA10-SF-0007" and 3 give the expected header "XERA10-SF-0007 : 3".
        return Raise([type](ScreenController& c) { c.receivedSystemNotification(type, 7, "XERA10-SF-0007", 3, "text"); });
    };
    const auto complete = [](Global::NotificationType type) {
        return Raise([type](ScreenController& c) {
            c.receivedNotificationComplete(QVariant::fromValue(Notification(type, 7, "head", "text")));
        });
    };
    QTest::newRow("screen info") << screen(Global::INFOTYPE) << int(Global::INFOTYPE) << "head" << "info";
    QTest::newRow("screen success") << screen(Global::SUCCESSTYPE) << int(Global::SUCCESSTYPE) << "head" << "success";
    // Every warning variant (plain, yes/cancel, shutdown, reset, clean mode) uses the same
    // "warning" overlay; fatal shares "error" with plain errors.
    QTest::newRow("screen warning") << screen(Global::WARNINGTYPE) << int(Global::WARNINGTYPE) << "head" << "warning";
    QTest::newRow("screen yes/cancel") << screen(Global::WARNINGYESCANCEL) << int(Global::WARNINGYESCANCEL) << "head" << "warning";
    QTest::newRow("screen shutdown") << screen(Global::WARNINGSHUTDOWN) << int(Global::WARNINGSHUTDOWN) << "head" << "warning";
    QTest::newRow("screen reset") << screen(Global::WARNINGRESET) << int(Global::WARNINGRESET) << "head" << "warning";
    QTest::newRow("screen clean mode") << screen(Global::WARNINGCLEANMODE) << int(Global::WARNINGCLEANMODE) << "head" << "warning";
    QTest::newRow("screen error") << screen(Global::ERRORTYPE) << int(Global::ERRORTYPE) << "head" << "error";
    QTest::newRow("screen fatal") << screen(Global::FATALERRORTYPE) << int(Global::FATALERRORTYPE) << "head" << "error";
    QTest::newRow("screen attention") << screen(Global::ATTENTION) << int(Global::ATTENTION) << "head" << "attention";
    // A value outside the listed types: the fields are still filled in, but no overlay state may
    // be entered.
    QTest::newRow("screen unknown type") << screen(static_cast<Global::NotificationType>(42)) << 42 << "head" << "";
    QTest::newRow("system fatal") << system(Global::FATALERRORTYPE) << int(Global::FATALERRORTYPE) << "XERA10-SF-0007 : 3" << "error";
    QTest::newRow("system attention") << system(Global::ATTENTION) << int(Global::ATTENTION) << "XERA10-SF-0007 : 3" << "attention";
    QTest::newRow("complete error") << complete(Global::ERRORTYPE) << int(Global::ERRORTYPE) << "head" << "error";
    // Signals from viewmodels must lead to the same result as calling the controller's slots
    // directly.
    QTest::newRow("initialize complete") << Raise([](ScreenController& c) {
        emit c.getInitializeViewModel()->showNotificationComplete(
            QVariant::fromValue(Notification(Global::ERRORTYPE, 7, "head", "text")));
    }) << int(Global::ERRORTYPE) << "head" << "error";
    QTest::newRow("viewmodel showNotification") << Raise([](ScreenController& c) {
        emit c.getUpdateSoftwareViewModel()->showNotification(Global::ATTENTION, 7, "head", "text", "");
    }) << int(Global::ATTENTION) << "head" << "attention";
    QTest::newRow("complete success") << complete(Global::SUCCESSTYPE) << int(Global::SUCCESSTYPE) << "head" << "success";
}

// For each row, checks the overlay, the fields the notification viewmodel exposes, and that the
// screen below stays at "init".
void TestScreenController::notificationSlots()
{
    QFETCH(Raise, raise);
    QFETCH(int, type);
    QFETCH(QString, header);
    QFETCH(QString, overlay);
    Screens screens(*m_bench);
    raise(screens.controller);
    NotificationViewModel* shown = screens.controller.getNotificationViewModel();
    // With no overlay expected there is nothing to poll for, so the test waits a fixed 200 ms and
    // then asserts that the list is still empty.
    if (overlay.isEmpty())
        QTest::qWait(200); // short: nothing may come
    else
        QTRY_COMPARE_WITH_TIMEOUT(screens.overlayStates(), QStringList{overlay}, KT7Test::kStateWaitMs);
    QCOMPARE(screens.overlayStates(), overlay.isEmpty() ? QStringList() : QStringList{overlay});
    // The fields are checked even for the unknown type, so they are set whether or not an overlay
    // opens.
    QCOMPARE(int(shown->getType()), type);
    QCOMPARE(shown->getId(), 7);
    QCOMPARE(shown->getHeader(), header);
    QCOMPARE(shown->getDescription(), QString("text"));
    QVERIFY(screens.active("init"));
    if (overlay.isEmpty())
        return;
    // One close brings the screen back and clears all but the type.
    shown->closeNotification();
    QVERIFY(screens.reaches("no_notification"));
    QCOMPARE(int(shown->getType()), type);
    QCOMPARE(shown->getId(), 0);
    QVERIFY(shown->getHeader().isEmpty());
}

// A system error arriving while an attention overlay is open replaces the header and the type but
// keeps the earlier information "studio". The overlay state stays "attention" until the
// notification is closed, and the close also empties the information.
void TestScreenController::systemHeaderKeepsInformation()
{
    Screens screens(*m_bench);
    NotificationViewModel* shown = screens.controller.getNotificationViewModel();
    screens.controller.receivedNotification(Global::ATTENTION, 2035, "Remote control", "", "studio");
    screens.controller.receivedSystemNotification(Global::ERRORTYPE, 4, "XERA10-SF-0041", 4, "parse");
    QVERIFY(screens.reaches("attention"));
    QCOMPARE(shown->getHeader(), QString("XERA10-SF-0041 : 4"));
    QCOMPARE(shown->getInformation(), QString("studio"));
    QCOMPARE(shown->getType(), Global::ERRORTYPE);
    // The first overlay stays; its panel follows the type.
    QCOMPARE(screens.overlayStates(), QStringList{"attention"});
    shown->closeNotification();
    QVERIFY(screens.reaches("no_notification"));
    QVERIFY(shown->getInformation().isEmpty());
}

// A variant that does not hold a Notification still opens the attention overlay, with id 0 and an
// empty header.
void TestScreenController::variantWithoutNotification()
{
    Screens screens(*m_bench);
    screens.controller.receivedNotificationComplete(QVariant(42));
    QVERIFY(screens.reaches("attention"));
    NotificationViewModel* shown = screens.controller.getNotificationViewModel();
    QCOMPARE(shown->getType(), Global::ATTENTION);
    QCOMPARE(shown->getId(), 0);
    QVERIFY(shown->getHeader().isEmpty());
    QCOMPARE(screens.overlayStates(), QStringList{"attention"});
}

// Right after start-up the log holds one InitializeViewModel::doInit() and no flag line, because
// the flag was already true. "init" is entered exactly once.
void TestScreenController::firstScreen()
{
    Screens screens(*m_bench);
    QVERIFY(screens.started);
    // The flag was true from construction: setting it again says nothing.
    QCOMPARE(screens.calls(), QStringList{"InitializeViewModel::doInit()"});
    QCOMPARE(screens.log.count(QtDebugMsg, "entered the init state"), 1);
}

void TestScreenController::viewModelSignals_data()
{
    QTest::addColumn<QString>("viewModel");
    QTest::addColumn<Raise>("raise");
    QTest::addColumn<QStringList>("calls");
    // Adds one row per signal, named "<viewModel> <signal>". The raiser looks up the viewmodel by
    // controller property name and invokes the signal with no arguments; the only expected entry
    // is the event at the same index. events must be at least as long as signalList.
    const auto plain = [](const QString& viewModel, const QStringList& signalList, const QStringList& events) {
        for (int i = 0; i < signalList.size(); ++i) {
            const QByteArray name = signalList.at(i).toLatin1();
            QTest::addRow("%s %s", qPrintable(viewModel), name.constData())
                << viewModel
                << Raise([viewModel, name](ScreenController& c) {
                       QMetaObject::invokeMethod(c.property(qPrintable(viewModel)).value<QObject*>(), name.constData());
                   })
                << QStringList{"event " + events.at(i)};
        }
    };
    // Many screens emit "back" and "home", which the controller turns into the chart events "back"
    // and "backToHome".
    const QStringList backHome{"back", "home"};
    const QStringList backToHome{"back", "backToHome"};
    // Both initialize signals pass their flag to the home viewmodel before the chart event is
    // submitted.
    QTest::newRow("initialize openLogin") << "initializeViewModel"
        << Raise([](ScreenController& c) { emit c.getInitializeViewModel()->openLogin(true); })
        << QStringList{"HomeViewModel::setInitCheck(true)", "event openLogin"};
    QTest::newRow("initialize next") << "initializeViewModel"
        << Raise([](ScreenController& c) { emit c.getInitializeViewModel()->next(true); })
        << QStringList{"HomeViewModel::setInitCheck(true)", "event next"};
    // The hand-overs to the real test selection are checked by their effect (selectCurrentTest).
    QTest::newRow("home startFastTrack") << "homeViewModel"
        << Raise([](ScreenController& c) { emit c.getHomeViewModel()->startFastTrack(); })
        << QStringList{"event startFastTrack"};
    plain("homeViewModel", {"reviewResults", "openSystem", "openLogin"}, {"reviewResult", "openSystem", "openLogin"});
    plain("barcodeInsertViewModel", {"back", "next"}, {"back", "next"});
    plain("selectTestViewModel", {"back", "next", "loadTest"}, {"back", "next", "loadTest"});
    plain("patientIdViewModel", {"back", "next", "backToFastTrackMode"}, {"back", "next", "backToFastTrackMode"});
    // Leaving the cassette or test screen re-allows a new measurement attempt before the event is
    // submitted.
    QTest::newRow("cassette back") << "cassetteInsertViewModel"
        << Raise([](ScreenController& c) { emit c.getCassetteInsertViewModel()->back(); })
        << QStringList{"TestViewModel::setIsTryMeasurementAgainAllowed(true)", "event back"};
    plain("cassetteInsertViewModel", {"next", "onestepback"}, {"next", "onestepback"});
    QTest::newRow("test back") << "testViewModel"
        << Raise([](ScreenController& c) { emit c.getTestViewModel()->back(); })
        << QStringList{"TestViewModel::setIsTryMeasurementAgainAllowed(true)", "event back"};
    QTest::newRow("test next") << "testViewModel"
        << Raise([](ScreenController& c) { emit c.getTestViewModel()->next(); })
        << QStringList{"TestViewModel::setIsTryMeasurementAgainAllowed(true)", "event next"};
    // tryAgain does the opposite: it forbids a further retry and turns on the cassette screen's
    // restart, both before the event.
    QTest::newRow("test tryAgain") << "testViewModel"
        << Raise([](ScreenController& c) { emit c.getTestViewModel()->tryAgain(); })
        << QStringList{"TestViewModel::setIsTryMeasurementAgainAllowed(false)",
                       "CassetteInsertViewModel::setStartMeasurementAgainActive(true)", "event tryAgain"};
    plain("detailResultViewModel", {"sameTestAgain", "backToFastTrackMode", "back"}, {"sameTestAgain", "backToFastTrackMode", "back"});
    plain("reviewResultViewModel", {"back"}, {"back"});
    QTest::newRow("review openConnectStatus") << "reviewResultViewModel"
        << Raise([](ScreenController& c) { emit c.getReviewResultViewModel()->openConnectStatus(1, {4, 5}); })
        << QStringList{"event openConnectStatus"};
    // The result id and the list to print are handed over first; both then move on with the same
    // "next" event.
    QTest::newRow("review openResultDetail") << "reviewResultViewModel"
        << Raise([](ScreenController& c) { emit c.getReviewResultViewModel()->openResultDetail(7); })
        << QStringList{"DetailResultViewModel::setResult(7)", "event next"};
    QTest::newRow("review openBatchPrinting") << "reviewResultViewModel"
        << Raise([](ScreenController& c) { emit c.getReviewResultViewModel()->openBatchPrinting({2, 3}); })
        << QStringList{"DetailResultViewModel::setResultsToPrint([2, 3])", "event next"};
    plain("systemViewModel", {"openStatus", "openUpdateTests", "openSettings", "backToHome"}, {"openStatus", "openUpdateTests", "openSettings", "backToHome"});
    plain("messageViewModel", {"back"}, {"back"});
    plain("statusViewModel", {"openInfoMenu", "openEventLog", "openTempMenu", "openMessageView", "back", "backToHome"},
          {"openInfoMenu", "openEventLog", "openTempMenu", "openMessageView", "back", "backToHome"});
    plain("infomenuViewModel", backHome, backToHome);
    plain("tempmenuViewModel", backHome, backToHome);
    plain("eventlogViewModel", backHome, backToHome);
    QTest::newRow("eventlog openExport") << "eventlogViewModel"
        << Raise([](ScreenController& c) { emit c.getEventLogViewModel()->openExport(1); })
        << QStringList{"event openExport"};
    plain("loginViewModel", {"next"}, {"next"});
    for (const char* viewModel : {"networkViewModel", "connectViewModel", "securityViewModel", "languageViewModel",
                                  "brightnessViewModel", "dateTimeViewModel"})
        plain(viewModel, backHome, backToHome);
    plain("connectstatusViewModel", {"back", "goToEventLog", "goToRawdataExport"}, {"back", "goToEventLog", "goToRawdataExport"});
    plain("updatetestViewModel", {"back", "next", "home"}, {"back", "next", "backToHome"});
    plain("readBarcodeViewModel", {"back"}, {"back"});
    // Only the "back" event shows here; the selection hand-over is checked by its effect in
    // selectCurrentTest.
    QTest::newRow("readBarcode selectCurrentTest") << "readBarcodeViewModel"
        << Raise([](ScreenController& c) { emit c.getReadBarcodeViewModel()->selectCurrentTest("P1", "L2"); })
        << QStringList{"event back"};
    plain("updatesoftwareViewModel", backHome, backToHome);
    plain("settingsViewModel", {"openPreferences", "openAdminArea", "back", "backToHome"}, {"openPreferences", "openAdminArea", "back", "backToHome"});
    plain("preferencesViewModel", {"back", "home", "openLanguage", "openBrightness"}, {"back", "backToHome", "openLanguage", "openBrightness"});
    plain("communicationSettingsViewModel", {"back", "home", "openNetwork", "openConnect", "openSecurity"},
          {"back", "backToHome", "openNetwork", "openConnect", "openSecurity"});
    plain("adminareaViewModel", {"back", "home", "openOrderMode", "openUpdateSoftware", "openManageData", "openDateTime", "openUac",
                                 "openCommunicationSettings", "openShutDown", "prepareReset"},
          {"back", "backToHome", "openOrderMode", "openUpdateSoftware", "openManageData", "openDateTime", "openUac",
           "openCommunicationSettings", "openShutDown", "prepareReset"});
    plain("orderModeViewModel", backHome, backToHome);
    plain("shutDownViewModel", backHome, backToHome);
    plain("editUserViewModel", backHome, backToHome);
    plain("reviewUserViewModel", backHome, backToHome);
    // The password must appear as "<hidden>" in the log; viewModelSignals checks that the raw text
    // is written nowhere.
    QTest::newRow("reviewUser openEditUser") << "reviewUserViewModel"
        << Raise([](ScreenController& c) { emit c.getReviewUserViewModel()->openEditUser("anna", "Admin", "secret", true); })
        << QStringList{"EditUserViewModel::setUserId(anna)", "EditUserViewModel::setRole(Admin)",
                       "EditUserViewModel::setPwd(<hidden>)", "EditUserViewModel::setEditMode(true)", "event next"};
    plain("manageDataViewModel", {"openDeleteMethod", "openDeleteResult", "openDeleteEventlog", "back", "home"},
          {"openDeleteMethod", "openDeleteResult", "openDeleteEventlog", "back", "backToHome"});
    QTest::newRow("manageData openUnsentResults") << "manageDataViewModel"
        << Raise([](ScreenController& c) { emit c.getManageDataViewModel()->openUnsentResults(); })
        << QStringList{"event openUnsentResults"};
    QTest::newRow("manageData openRawdataExport") << "manageDataViewModel"
        << Raise([](ScreenController& c) { emit c.getManageDataViewModel()->openRawdataExport(2); })
        << QStringList{"event openRawdataExport"};
    plain("notificationViewModel", {"close"}, {"close"});
}

// calls(false) drops screen init and deinit lines and flag lines, so each row compares only
// hand-overs and chart events.
void TestScreenController::viewModelSignals()
{
    QFETCH(QString, viewModel);
    QFETCH(Raise, raise);
    QFETCH(QStringList, calls);
    Screens screens(*m_bench);
    // The property name must resolve to an object first, otherwise invokeMethod in a plain row
    // would have no target.
    QVERIFY(screens.controller.property(qPrintable(viewModel)).value<QObject*>());
    screens.log.clear();
    raise(screens.controller);
    QCOMPARE(screens.calls(false), calls);
    // A password handed to the user editor is written nowhere.
    QCOMPARE(screens.log.count(QtDebugMsg, "secret") + screens.log.count(QtInfoMsg, "secret"), 0);
}

// Each entry in the table is (state, viewmodel of the screen, state it is entered from). Entering
// a state must log "flag false", the deinit of the screen it came from, the doInit of the new
// screen and "flag true". For example, "patientId" from "selectTest" expects
// SelectTestViewModel::deinit() and then PatientIdViewModel::doInit().
void TestScreenController::stateHandlers_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("calls");
    // (state, viewmodel of the screen, state it is entered from)
    const QList<std::array<const char*, 3>> screensTable{
        {"home", "HomeViewModel", "init"}, {"login", "LoginViewModel", "init"},
        {"selectTest", "SelectTestViewModel", "home"}, {"patientId", "PatientIdViewModel", "selectTest"},
        {"cassetteInsert", "CassetteInsertViewModel", "patientId"}, {"test", "TestViewModel", "cassetteInsert"},
        {"system", "SystemViewModel", "home"},
        {"status", "StatusViewModel", "system"}, {"infomenu", "InfoMenuViewModel", "status"},
        {"tempmenu", "TempMenuViewModel", "status"}, {"eventlog", "EventLogViewModel", "status"},
        {"network", "NetworkViewModel", "communicationSettings"}, {"connect", "ConnectViewModel", "communicationSettings"},
        {"security", "SecurityViewModel", "communicationSettings"}, {"language", "LanguageViewModel", "preferences"},
        {"brightness", "BrightnessViewModel", "preferences"}, {"datetime", "DateTimeViewModel", "adminarea"},
        {"updatetest", "UpdateTestViewModel", "system"}, {"readbarcode", "ReadBarcodeViewModel", "updatetest"},
        {"loadNewTest", "ReadBarcodeViewModel", "selectTest"}, {"updatesoftware", "UpdateSoftwareViewModel", "adminarea"},
        {"settings", "SettingsViewModel", "system"}, {"preferences", "PreferencesViewModel", "settings"},
        {"communicationSettings", "CommunicationSettingsViewModel", "adminarea"}, {"adminarea", "AdminAreaViewModel", "settings"},
        {"ordermode", "OrderModeViewModel", "adminarea"}, {"shutDown", "ShutDownViewModel", "adminarea"},
        {"reviewUser", "ReviewUserViewModel", "adminarea"}, {"editUser", "EditUserViewModel", "reviewUser"},
        {"manageData", "ManageDataViewModel", "adminarea"}, {"deleteMethods", "UpdateTestViewModel", "manageData"},
        {"deleteResults", "ReviewResultViewModel", "manageData"}, {"unsentResults", "ReviewResultViewModel", "manageData"},
        {"deleteEventlog", "EventLogViewModel", "manageData"}};
    // Maps each state to the viewmodel of its screen. A source state missing from this map would
    // give the empty name "::deinit()".
    QMap<QString, QString> owner{{"init", "InitializeViewModel"}};
    for (const auto& row : screensTable)
        owner.insert(row[0], row[1]);
    for (const auto& row : screensTable) {
        QTest::newRow(row[0]) << row[0]
            << QStringList{"flag false", owner.value(row[2]) + "::deinit()", QString(row[1]) + "::doInit()", "flag true"};
    }
    // The list form: the review list stays initialised below its own screens.
    QTest::newRow("results") << "reviewResult"
        << QStringList{"flag false", "HomeViewModel::deinit()", "ReviewResultViewModel::doInit()", "flag true"};
    QTest::newRow("reviewResultDetail") << "reviewResultDetail"
        << QStringList{"flag false", "DetailResultViewModel::doInit()", "flag true"};
    QTest::newRow("connectstatus") << "connectstatus"
        << QStringList{"flag false", "ReviewResultViewModel::deinit()", "ConnectStatusViewModel::doInit()", "flag true"};
}

// Walks to the state without the final step, clears the log, and only then submits the last event,
// so the comparison covers exactly one transition.
void TestScreenController::stateHandlers()
{
    QFETCH(QString, state);
    QFETCH(QStringList, calls);
    Screens screens(*m_bench);
    QVERIFY(screens.started);
    QList<KT7Test::ChartStep> steps = KT7Test::stepsTo(state);
    const QString last = steps.takeLast().event;
    QVERIFY(KT7Test::walk(*screens.chart(), steps));
    // The detail screen needs a stored result; the workflow's run number matches the run written
    // in initTestCase.
    if (state == "reviewResultDetail")
        screens.controller.getDetailResultViewModel()->setResult(screens.bench.workflow().runNumber());
    screens.log.clear();
    screens.chart()->submitEvent(last);
    QVERIFY(screens.reaches(state));
    QStringList got = screens.calls();
    // The event line itself is removed, so only the flag and lifecycle entries are compared.
    got.removeAll("event " + last);
    QCOMPARE(got, calls);
}

// A result id handed over earlier (7) is replaced when the test screen moves on: setResult
// receives the workflow's run number, between the test screen's deinit and the detail screen's
// doInit.
void TestScreenController::resultTakesTheWorkflowsRun()
{
    Screens screens(*m_bench);
    screens.goTo("test");
    emit screens.controller.getReviewResultViewModel()->openResultDetail(7);
    screens.log.clear();
    emit screens.controller.getTestViewModel()->next();
    QVERIFY(screens.reaches("result"));
    const QString run = QString::number(screens.bench.workflow().runNumber());
    QCOMPARE(screens.calls(),
             (QStringList{"TestViewModel::setIsTryMeasurementAgainAllowed(true)", "event next", "flag false",
                          "TestViewModel::deinit()", "DetailResultViewModel::setResult(" + run + ")",
                          "DetailResultViewModel::doInit()", "flag true"}));
}

// Confirming the cancel warning during a test submits "back" three times to reach home and then
// closes the overlay.
void TestScreenController::confirmGoesBackThreeTimes()
{
    Screens screens(*m_bench);
    screens.goTo("test");
    screens.controller.receivedNotification(Global::WARNINGTYPE, 2013, "Cancel workflow?", "", "");
    QVERIFY(screens.reaches("warning"));
    screens.log.clear();
    screens.controller.getNotificationViewModel()->confirmNotification();
    QVERIFY(screens.reaches("home"));
    QVERIFY(screens.reaches("no_notification"));
    // The close can arrive after home is reached, so the test polls; value(5) returns an empty
    // string while the list is shorter, so the poll never reads past the end.
    QTRY_COMPARE_WITH_TIMEOUT(screens.calls(false).value(5), QString("event close"), KT7Test::kStateWaitMs);
    const QStringList handOvers = screens.calls(false);
    QCOMPARE(handOvers.mid(0, 5),
             (QStringList{"TestViewModel::setIsTryMeasurementAgainAllowed(true)", "event back", "event back",
                          "TestViewModel::setIsTryMeasurementAgainAllowed(true)", "event back"}));
    QCOMPARE(handOvers.value(5), QString("event close"));
}

// The role is set on the shared bench settings before the controller exists, and it stays set for
// the tests that follow.
void TestScreenController::prepareResetKeepsTheState()
{
    // Only an administrator is asked about the reset.
    m_bench->services().settings()->guiSettings()->setCurrentRole(QStringLiteral("Administrator"));
    Screens screens(*m_bench);
    screens.goTo("adminarea");
    emit screens.controller.getAdminAreaViewModel()->prepareReset();
    QVERIFY(screens.reaches("warning"));
    // The warning overlay opens while "adminarea" stays active in its own region, so the screen
    // does not change.
    QVERIFY(screens.active("adminarea"));
    // The viewmodel asks its question first; the event itself changes nothing.
    QCOMPARE(screens.calls(), (QStringList{"event " + NotificationViewModel::chartEvent(Global::WARNINGRESET),
                                           "event prepareReset"}));
}

// Each row gives the barcode screen to start from and the state selectCurrentTest must lead to.
void TestScreenController::selectCurrentTest_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("new test") << "loadNewTest" << "selectTest";
    QTest::newRow("test update") << "readbarcode" << "system";
}

// Checks that the selection values arrive before the test selection screen reports itself
// initialised, and that START from home clears them again.
void TestScreenController::selectCurrentTest()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    Screens screens(*m_bench);
    screens.goTo(from);
    SelectTestViewModel* selection = screens.controller.getSelectTestViewModel();
    // What the selection screen would read when it is created.
    QStringList seen;
    // Records what the selection screen holds each time the flag turns true while "selectTest" is
    // active; a bool printed with arg shows as 1 or 0.
    QObject::connect(&screens.controller, &ScreenController::currentStateInitializedChanged, [&](bool initialized) {
        if (initialized && screens.active("selectTest"))
            seen << QString("%1 %2 %3").arg(selection->selectTestOnStartActive()).arg(selection->getCurProductId(),
                                                                                     selection->getCurLotId());
    });
    emit screens.controller.getReadBarcodeViewModel()->selectCurrentTest("P", "L");
    QVERIFY(screens.reaches(to));
    QVERIFY(selection->selectTestOnStartActive());
    QCOMPARE(selection->getCurProductId(), QString("P"));
    QCOMPARE(selection->getCurLotId(), QString("L"));
    // "1 P L" shows that the values were set before the screen's init finished; when the target is
    // "system", the screen never opens and nothing is recorded.
    QCOMPARE(seen, to == "selectTest" ? QStringList{"1 P L"} : QStringList{});
    // START on the home screen drops an old preselection before the screen opens.
    QVERIFY(screens.submit({screens.active("selectTest") ? "back" : "backToHome"}));
    QVERIFY(screens.reaches("home"));
    emit screens.controller.getHomeViewModel()->startFastTrack();
    QVERIFY(screens.reaches("selectTest"));
    // "0  " is false followed by two empty ids, each after a space, so the old preselection was
    // cleared before the screen initialised.
    QCOMPARE(seen.value(seen.size() - 1), QString("0  "));
}

// An idle shutdown from the shortcut filter emits doShutdown once without asking the shutdown
// question: no overlay opens and the notification id is not 2029. A user logoff request leads to
// the login screen.
void TestScreenController::idleWatchdog()
{
    Screens screens(*m_bench);
    screens.goTo("home");
    QSignalSpy shutdown(&screens.controller, &ScreenController::doShutdown);
    emit screens.controller.getEventListenerFilter()->requestShutdown();
    QTRY_COMPARE_WITH_TIMEOUT(shutdown.count(), 1, KT7Test::kStateWaitMs);
    QTest::qWait(200); // short: nothing may come
    QVERIFY(screens.overlayStates().isEmpty());
    QVERIFY(screens.controller.getNotificationViewModel()->getId() != 2029);

    emit screens.controller.getEventListenerFilter()->requestUserLogoff();
    QVERIFY(screens.reaches("login"));
}

// Links the server and the notification handler as the application context would, then checks one
// notice when a client connects (2035) and another when it disconnects (2036).
void TestScreenController::studioClientNotices()
{
    Screens screens(*m_bench);
    KT7Test::LinkFixture link;
    ServiceContext* context = &m_bench->context();
    NotificationHandler* handler = m_bench->services().notificationHandler();
    // As the application context links the studio server to the screen.
    QObject::connect(&link.server, &KT7Connectivity::TcpServer::remoteControlChanged, context,
                     &ContextBase::onRemoteControlChanged);
    // Kept as a handle because the context and the handler belong to the shared bench and would
    // otherwise stay linked for later tests. The link to the server ends by itself when the server
    // is destroyed.
    const auto notices = QObject::connect(context, &ContextBase::showNotification, handler,
                                          &NotificationHandler::emitNotification);
    // A port of 0 means the server did not start.
    const quint16 port = link.start();
    QVERIFY(port != 0);
    NotificationViewModel* shown = screens.controller.getNotificationViewModel();
    {
        KT7Test::FramedClient studio(port);
        QVERIFY(studio.waitForConnected());
        QTRY_COMPARE_WITH_TIMEOUT(shown->getId(), 2035, KT7Test::kStateWaitMs);
        QVERIFY(screens.reaches("attention"));
        QCOMPARE(shown->getType(), Global::ATTENTION);
        QCOMPARE(shown->getHeader(), QString("Remote control"));
        QCOMPARE(screens.overlayStates(), QStringList{"attention"});
        shown->closeNotification();
        QVERIFY(screens.reaches("no_notification"));
        studio.disconnectFromServer();
        // Waiting here, while the client still exists, lets the server notice the disconnect
        // before the scope ends.
        QTRY_COMPARE_WITH_TIMEOUT(shown->getId(), 2036, KT7Test::kStateWaitMs);
    }
    QVERIFY(screens.reaches("attention"));
    QCOMPARE(shown->getHeader(), QString("Remote control stopped"));
    QCOMPARE(screens.overlayStates(), QStringList{"attention"});
    QObject::disconnect(notices);
}

// An unknown query is answered with "Err:70" and also opens an error overlay whose header uses the
// same code-and-number form as system notifications.
void TestScreenController::scpiParseErrorOverlay()
{
    Screens screens(*m_bench);
    QCOMPARE(m_bench->ask("SYS:NOTHING?"), QString("Err:70"));
    QVERIFY(screens.reaches("error"));
    NotificationViewModel* shown = screens.controller.getNotificationViewModel();
    QCOMPARE(shown->getHeader(), QString("XERA10-SF-0041 : 4"));
    QCOMPARE(screens.overlayStates(), QStringList{"error"});
}

// Over SCPI the command is answered "Ok:" at once, and the failed grab is then reported through
// the attention overlay.
void TestScreenController::scpiScreenshotCommand()
{
    Screens screens(*m_bench);
    KT7Test::QuickScene scene;
    QVERIFY2(scene.load("import QtQuick 2.0\nRectangle { color: \"white\" }\n"), qPrintable(scene.errorString()));
    screens.log.clear();
    QCOMPARE(m_bench->ask("SYS:SCR \"shot\""), QString("Ok:"));
    QVERIFY(screens.reaches("attention"));
    QCOMPARE(screens.overlayStates(), QStringList{"attention"});
    QCOMPARE(screens.controller.getNotificationViewModel()->getHeader(), QString("Create screenshot failed"));
}

// QTEST_MAIN creates the application object the controller and scenes need; the moc include is
// required because the Q_OBJECT test class is defined in this .cpp file.
QTEST_MAIN(TestScreenController)
#include "tst_screencontroller.moc"
