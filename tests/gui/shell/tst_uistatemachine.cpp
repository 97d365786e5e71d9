/*
 * Checks the SCXML chart compiled as Uistatemachine. It checks that the chart parses with exactly
 * the states in kStates, that it starts in init with no notification, that every declared
 * transition lands where expected and that events with no transition change nothing. It also
 * covers the independence of the notification and screen regions, the order in which queued events
 * are processed, the entry log lines, and the per-state bool properties and signals. Most cases
 * build a fresh machine through Chart, reach a state with pathTo, and wait for the machine to
 * settle after each event before comparing configurations. Configurations are compared as sorted
 * name lists, so the order activeStateNames returns does not matter.
 */
#include <QtTest>

#include "gui/shell/uistatemachine.h"
#include "tests/support/chartpaths.h"
#include "tests/support/statewait.h"

using KT7Test::pathTo;

namespace {

// The chart's states in document order.
const QStringList kStates{
    "kt7", "notifications", "no_notification", "success", "warning", "info", "error",
    "attention", "screens", "results", "reviewResult", "reviewResultDetail", "system_options",
    "system", "settings", "infomenu", "eventlog", "updatetest", "readbarcode", "updatesoftware",
    "preferences", "ordermode", "status", "adminarea", "manageData", "deleteMethods",
    "deleteResults", "datetime", "language", "uac", "reviewUser", "editUser", "deleteEventlog",
    "brightness", "communicationSettings", "shutDown", "network", "connect", "security",
    "unsentResults", "messageview", "tempmenu", "connectstatus", "fasttrack", "selectTest",
    "loadNewTest", "home", "login", "init", "test_process", "test", "result", "cassetteInsert",
    "patientId"};

// One started machine per test case; started holds whether the start settled, and every test
// verifies it before submitting anything.
class Chart
{
public:
    Chart()
    {
        // The outcome is stored rather than asserted so the test function can check it and stop at
        // its own QVERIFY.
        started = KT7Test::startAndSettle(machine);
    }

    // Submitted events are processed from the event loop, each in one macrostep.
    bool submit(const QStringList& events)
    {
        // Events go one at a time, each waited for, so the next event is only submitted once the
        // previous macrostep has finished.
        for (const QString& event : events) {
            // Stops at the first event that does not settle and reports false, leaving the
            // remaining events unsubmitted.
            if (!KT7Test::submitAndSettle(machine, event))
                return false;
        }
        return true;
    }
    // Queued together before the chart takes the first.
    bool submitTogether(const QStringList& events)
    {
        // The spy exists before the first submission, so the stable-state signal raised after the
        // queued events cannot be missed.
        QSignalSpy stable(&machine, &QScxmlStateMachine::reachedStableState);
        // No event loop runs inside this loop, so all events sit in the queue before the chart
        // processes any of them.
        for (const QString& event : events)
            machine.submitEvent(event);
        return KT7Test::settled(stable);
    }
    QStringList atomic() const
    {
        // Passing true gives only the leaf states, e.g. no_notification and home; they are sorted
        // because the expectations are built with sorted().
        QStringList names = machine.activeStateNames(true);
        names.sort();
        return names;
    }
    QStringList all() const
    {
        // Passing false adds the compound and parallel ancestors such as kt7, notifications and
        // screens.
        QStringList names = machine.activeStateNames(false);
        names.sort();
        return names;
    }

    // Held by value with no parent, so it is destroyed with the Chart at the end of each test
    // function.
    Uistatemachine machine{nullptr};
    bool started = false;
};

// Takes the list by value and returns it sorted, so expected lists can be written in any order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

class TestUistatemachine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void noParseErrors();
    void startConfiguration();
    void transitions_data();
    void transitions();
    void discardedEvents_data();
    void discardedEvents();
    void notificationLeavesScreen_data();
    void notificationLeavesScreen();
    void eventsInOrder();
    void entryLog_data();
    void entryLog();
    void stateProperties();
    void connectToState();
};

void TestUistatemachine::initTestCase()
{
    // The entry lines are checked through the log signal; keep them out of the output.
    QLoggingCategory::setFilterRules(QStringLiteral("scxml.statemachine.debug=false"));
}

void TestUistatemachine::noParseErrors()
{
    // Constructed but not started, so only static chart data is checked here.
    Uistatemachine machine(nullptr);
    QVERIFY(machine.parseErrors().isEmpty());
    // This is the name the chart itself declares, not the C++ class name.
    QCOMPARE(machine.name(), QStringLiteral("Uistatemachine"));
    // Sorted on both sides because this checks membership only; stateProperties checks the
    // document order.
    QCOMPARE(sorted(machine.stateNames(false)), sorted(kStates));
}

void TestUistatemachine::startConfiguration()
{
    Uistatemachine machine(nullptr);
    // Starting only schedules the initial entry, which the next lines rely on.
    machine.start();
    // Entered from the event loop: a handler connected now still sees init's first entry.
    QVERIFY(machine.activeStateNames(false).isEmpty());
    bool initEntered = false;
    // Registered after start() but before the event loop has run, which is why the handler still
    // sees init's first entry.
    machine.connectToState(QStringLiteral("init"), [&](bool active) { initEntered = active; });
    // Spins the event loop until the handler has seen init become active, or fails after the
    // shared wait limit.
    QTRY_VERIFY_WITH_TIMEOUT(initEntered, KT7Test::kStateWaitMs);
    // Both notifications and screens are active at once, each in its initial child, under the root
    // kt7.
    QCOMPARE(sorted(machine.activeStateNames(false)),
             sorted({"kt7", "notifications", "no_notification", "screens", "init"}));
    // Each state's dynamic property must mirror whether that state is active, for active and
    // inactive states alike.
    for (const QString& state : kStates) {
        const bool expected = machine.activeStateNames(false).contains(state);
        // The temporary from qPrintable lives until the end of the full expression, so property()
        // gets a valid name.
        QCOMPARE(machine.property(qPrintable(state)).toBool(), expected);
    }
}

void TestUistatemachine::transitions_data()
{
    QTest::addColumn<QString>("from"); // atomic state the event is submitted in
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("to"); // atomic screen or notification state after

    // One declared transition: where the chart declares it, where it is tried from, the event and
    // the expected leaf state.
    struct Row
    {
        // When source is a compound state, from is one of its children, e.g. results is tried from
        // reviewResult.
        const char* source; // as the chart declares it
        const char* from;
        const char* event;
        const char* to;
    };
    // Every transition of the chart in document order; a compound source is
    // tried from a child without a transition of its own for the event.
    const Row rows[] = {
        {"no_notification", "no_notification", "success", "success"},
        {"no_notification", "no_notification", "warning", "warning"},
        {"no_notification", "no_notification", "info", "info"},
        {"no_notification", "no_notification", "error", "error"},
        {"no_notification", "no_notification", "attention", "attention"},
        {"success", "success", "close", "no_notification"},
        {"warning", "warning", "close", "no_notification"},
        {"info", "info", "close", "no_notification"},
        {"error", "error", "close", "no_notification"},
        {"attention", "attention", "close", "no_notification"},
        {"results", "reviewResult", "back", "home"},
        {"results", "reviewResultDetail", "openConnectStatus", "connectstatus"},
        {"results", "reviewResultDetail", "autologoff", "login"},
        {"reviewResult", "reviewResult", "next", "reviewResultDetail"},
        {"reviewResultDetail", "reviewResultDetail", "back", "reviewResult"},
        {"system_options", "editUser", "backToHome", "home"},
        {"system_options", "network", "autologoff", "login"},
        {"system", "system", "openStatus", "status"},
        {"system", "system", "openSettings", "settings"},
        {"system", "system", "openUpdateTests", "updatetest"},
        {"settings", "settings", "back", "system"},
        {"settings", "settings", "openPreferences", "preferences"},
        {"settings", "settings", "openAdminArea", "adminarea"},
        {"infomenu", "infomenu", "back", "status"},
        {"eventlog", "eventlog", "back", "status"},
        {"eventlog", "eventlog", "openExport", "connectstatus"},
        {"updatetest", "updatetest", "back", "system"},
        {"updatetest", "updatetest", "next", "readbarcode"},
        {"readbarcode", "readbarcode", "back", "system"},
        {"updatesoftware", "updatesoftware", "back", "adminarea"},
        {"preferences", "preferences", "back", "settings"},
        {"preferences", "preferences", "openLanguage", "language"},
        {"preferences", "preferences", "openBrightness", "brightness"},
        {"ordermode", "ordermode", "back", "adminarea"},
        {"status", "status", "back", "system"},
        {"status", "status", "openInfoMenu", "infomenu"},
        {"status", "status", "openEventLog", "eventlog"},
        {"status", "status", "openMessageView", "messageview"},
        {"status", "status", "openTempMenu", "tempmenu"},
        {"adminarea", "adminarea", "back", "settings"},
        {"adminarea", "adminarea", "openOrderMode", "ordermode"},
        {"adminarea", "adminarea", "openUpdateSoftware", "updatesoftware"},
        {"adminarea", "adminarea", "openManageData", "manageData"},
        {"adminarea", "adminarea", "openDateTime", "datetime"},
        {"adminarea", "adminarea", "openUac", "reviewUser"},
        {"adminarea", "adminarea", "openCommunicationSettings", "communicationSettings"},
        {"adminarea", "adminarea", "openShutDown", "shutDown"},
        {"manageData", "manageData", "back", "adminarea"},
        {"manageData", "manageData", "openDeleteMethod", "deleteMethods"},
        {"manageData", "manageData", "openDeleteResult", "deleteResults"},
        {"manageData", "manageData", "openDeleteEventlog", "deleteEventlog"},
        {"manageData", "manageData", "openRawdataExport", "connectstatus"},
        {"manageData", "manageData", "openUnsentResults", "unsentResults"},
        {"deleteMethods", "deleteMethods", "back", "manageData"},
        {"deleteResults", "deleteResults", "back", "manageData"},
        {"datetime", "datetime", "back", "adminarea"},
        {"language", "language", "back", "preferences"},
        {"uac", "reviewUser", "back", "adminarea"},
        {"reviewUser", "reviewUser", "next", "editUser"},
        {"editUser", "editUser", "back", "reviewUser"},
        {"deleteEventlog", "deleteEventlog", "back", "manageData"},
        {"brightness", "brightness", "back", "preferences"},
        {"communicationSettings", "communicationSettings", "back", "adminarea"},
        {"communicationSettings", "communicationSettings", "openNetwork", "network"},
        {"communicationSettings", "communicationSettings", "openConnect", "connect"},
        {"communicationSettings", "communicationSettings", "openSecurity", "security"},
        {"shutDown", "shutDown", "back", "adminarea"},
        {"network", "network", "back", "communicationSettings"},
        {"connect", "connect", "back", "communicationSettings"},
        {"security", "security", "back", "communicationSettings"},
        {"unsentResults", "unsentResults", "back", "manageData"},
        {"messageview", "messageview", "back", "status"},
        {"tempmenu", "tempmenu", "back", "status"},
        {"connectstatus", "connectstatus", "back", "reviewResult"},
        {"connectstatus", "connectstatus", "goToEventLog", "status"},
        {"connectstatus", "connectstatus", "goToRawdataExport", "manageData"},
        {"fasttrack", "selectTest", "back", "home"},
        {"fasttrack", "loadNewTest", "next", "patientId"},
        {"fasttrack", "loadNewTest", "autologoff", "login"},
        {"selectTest", "selectTest", "loadTest", "loadNewTest"},
        {"loadNewTest", "loadNewTest", "back", "selectTest"},
        {"home", "home", "reviewResult", "reviewResult"},
        {"home", "home", "openSystem", "system"},
        {"home", "home", "startFastTrack", "selectTest"},
        {"home", "home", "openLogin", "login"},
        {"home", "home", "autologoff", "login"},
        {"login", "login", "next", "home"},
        {"init", "init", "next", "home"},
        {"init", "init", "openLogin", "login"},
        {"test_process", "test", "back", "home"},
        {"test_process", "result", "autologoff", "login"},
        {"test_process", "cassetteInsert", "backToFastTrackMode", "selectTest"},
        {"test", "test", "next", "result"},
        {"test", "test", "tryAgain", "cassetteInsert"},
        {"result", "result", "sameTestAgain", "patientId"},
        {"cassetteInsert", "cassetteInsert", "next", "test"},
        {"cassetteInsert", "cassetteInsert", "onestepback", "patientId"},
        {"patientId", "patientId", "next", "cassetteInsert"},
    };
    // The count guards the table: a dropped or extra row fails here instead of silently shrinking
    // coverage.
    QCOMPARE(int(sizeof rows / sizeof rows[0]), 98);
    for (const Row& row : rows) {
        // The source is part of the row name so rows tried from different children of one compound
        // state stay unique, e.g. "results: back (from reviewResult)".
        QTest::addRow("%s: %s (from %s)", row.source, row.event, row.from)
            << QString::fromLatin1(row.from) << QString::fromLatin1(row.event)
            << QString::fromLatin1(row.to);
    }
}

void TestUistatemachine::transitions()
{
    QFETCH(QString, from);
    QFETCH(QString, event);
    QFETCH(QString, to);
    // These states belong to the notification region; every other source is a screen.
    static const QStringList notificationStates{"no_notification", "success", "warning",
                                                "info",            "error",   "attention"};

    Chart chart;
    QVERIFY(chart.started);
    QStringList expected;
    // A notification source leaves the screen region in init. For example, from warning with
    // close, the test submits warning, then close, and expects {no_notification, init}.
    if (notificationStates.contains(from)) {
        // no_notification is the initial notification state, so no event is needed to be in it.
        if (from != QLatin1String("no_notification"))
            QVERIFY(chart.submit({from}));
        expected = QStringList{to, "init"};
    } else {
        // A screen source is reached by the support path, and the notification region stays at
        // no_notification. For example, reviewResultDetail with autologoff expects {login,
        // no_notification}.
        QVERIFY(chart.submit(pathTo(from)));
        expected = QStringList{"no_notification", to};
    }
    // On failure the message lists the leaf states actually reached, showing where the path went
    // astray.
    QVERIFY2(chart.machine.isActive(from), qPrintable(chart.atomic().join(' ')));

    QVERIFY(chart.submit({event}));
    // Both regions are compared, so a transition that also disturbed the other region fails here.
    QCOMPARE(chart.atomic(), sorted(expected));
}

void TestUistatemachine::discardedEvents_data()
{
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("event");

    // Gives 25 rows: each shown notification followed by each notification event, including the
    // one already shown.
    for (const char* shown : {"success", "warning", "info", "error", "attention"}) {
        for (const char* second : {"success", "warning", "info", "error", "attention"})
            QTest::addRow("%s then %s", shown, second) << QStringList{shown} << second;
    }
    // With no path the chart stays in init and no_notification.
    QTest::newRow("close without notification") << QStringList() << "close";
    QTest::newRow("autologoff in init") << QStringList() << "autologoff";
    QTest::newRow("autologoff in login") << pathTo("login") << "autologoff";
    QTest::newRow("autologoff in connectstatus") << pathTo("connectstatus") << "autologoff";
    QTest::newRow("back in home") << pathTo("home") << "back";
    // An event the chart never declares must be dropped as quietly as one without a transition.
    QTest::newRow("unknown event") << pathTo("editUser") << "noSuchEvent";
}

void TestUistatemachine::discardedEvents()
{
    QFETCH(QStringList, path);
    QFETCH(QString, event);

    Chart chart;
    QVERIFY(chart.started);
    QVERIFY(chart.submit(path));
    // The snapshot includes ancestors, so leaving and re-entering a compound state would show as a
    // difference only if the end state differs.
    const QStringList before = chart.all();
    // The spy is created after the path, so only output caused by the event under test counts.
    QSignalSpy log(&chart.machine, &QScxmlStateMachine::log);

    QVERIFY(chart.submit({event}));
    QCOMPARE(chart.all(), before);
    // No log output means no logging entry action ran, which also catches a transition that leaves
    // and re-enters a state that logs on entry.
    QCOMPARE(log.count(), 0);
}

void TestUistatemachine::notificationLeavesScreen_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("notification");

    QTest::newRow("init, error") << "init" << "error";
    QTest::newRow("editUser, info") << "editUser" << "info";
    QTest::newRow("test, attention") << "test" << "attention";
    QTest::newRow("reviewResultDetail, success") << "reviewResultDetail" << "success";
    QTest::newRow("loadNewTest, warning") << "loadNewTest" << "warning";
}

void TestUistatemachine::notificationLeavesScreen()
{
    QFETCH(QString, screen);
    QFETCH(QString, notification);

    Chart chart;
    QVERIFY(chart.started);
    QVERIFY(chart.submit(pathTo(screen)));
    // The full configuration, ancestors included, to compare against after the notification
    // closes.
    const QStringList screenStates = chart.all();
    int screenChanges = 0;
    // The screen region: "screens" and everything after it in the chart.
    for (const QString& state : kStates.mid(kStates.indexOf(QStringLiteral("screens"))))
        chart.machine.connectToState(state, [&](bool) { ++screenChanges; });

    QVERIFY(chart.submit({notification}));
    // The notification is now active beside the unchanged screen, with no_notification gone.
    QCOMPARE(chart.atomic(), sorted({notification, screen}));
    QVERIFY(chart.submit({"close"}));
    QCOMPARE(chart.all(), screenStates);
    // Zero proves that no screen state was left and re-entered along the way, which the
    // configuration check alone cannot show.
    QCOMPARE(screenChanges, 0);
}

void TestUistatemachine::eventsInOrder()
{
    Chart chart;
    QVERIFY(chart.started);
    QVERIFY(chart.submit(pathTo("test")));
    QStringList entered;
    // Set up after the path, so only entries caused by the queued events are recorded.
    for (const QString& state : kStates)
        chart.machine.connectToState(state, [&, state](bool active) {
            if (active)
                entered << state;
        });

    // Submitted together: the first leaves the test for home, the others are lost there.
    QVERIFY(chart.submitTogether({"back", "back", "back"}));
    // The first back leaves test for home. home has no transition for back, so the second and
    // third back change nothing.
    QCOMPARE(chart.atomic(), sorted({"no_notification", "home"}));
    // A single home entry shows the later events were processed in home and not also against the
    // test configuration.
    QCOMPARE(entered, QStringList{"home"});
}

void TestUistatemachine::entryLog_data()
{
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QStringList>("lines"); // written by the last event of the path

    // Names the row after the target state and uses the support path to reach it.
    const auto row = [](const char* state, const QStringList& lines) {
        QTest::newRow(state) << pathTo(QString::fromLatin1(state)) << lines;
    };
    // The start lines are log texts, which need not equal the state ids, e.g. the line for init
    // reads initialisation.
    QTest::newRow("start") << QStringList()
                           << QStringList{"ENTERED STATE notifications",
                                          "ENTERED STATE no_notifications",
                                          "ENTERED STATE screens",
                                          "ENTERED STATE initialisation"};
    // Four of the notification states log their own name on entry.
    for (const char* notification : {"success", "warning", "info", "error"})
        QTest::newRow(notification) << QStringList{notification}
                                    << QStringList{QStringLiteral("ENTERED STATE ") + notification};
    // attention writes nothing on entry.
    QTest::newRow("attention") << QStringList{"attention"} << QStringList();
    // The log is cleared before each event, so only close's line remains.
    QTest::newRow("close") << QStringList{"info", "close"}
                           << QStringList{"ENTERED STATE no_notifications"};
    row("home", {"ENTERED STATE home"});
    row("login", {});
    // Coming from home, the results parent is entered before its child, so both lines appear,
    // parent first.
    row("reviewResult", {"ENTERED STATE results", "ENTERED STATE reviewResult"});
    row("reviewResultDetail", {"ENTERED STATE reviewResultDetail"});
    row("connectstatus", {"ENTERED STATE ConnectStatus"});
    row("system", {"ENTERED STATE system_options", "ENTERED STATE system"});
    row("settings", {"ENTERED STATE settings"});
    row("infomenu", {"ENTERED STATE InfoMenu"});
    row("eventlog", {"ENTERED STATE EventLog"});
    row("updatetest", {"ENTERED STATE UpdateTest"});
    row("readbarcode", {"ENTERED STATE ReadBarcode"});
    row("updatesoftware", {"ENTERED STATE UpdateSoftware"});
    row("preferences", {"ENTERED STATE Preferences"});
    row("ordermode", {"ENTERED STATE OrderMode"});
    row("status", {"ENTERED STATE status"});
    row("adminarea", {"ENTERED STATE AdminArea"});
    // States whose entry writes no line.
    for (const char* silent :
         {"manageData", "deleteMethods", "deleteResults", "datetime", "language", "reviewUser",
          "editUser", "deleteEventlog", "brightness", "communicationSettings", "shutDown", "network",
          "connect", "security", "unsentResults", "messageview", "tempmenu", "loadNewTest"})
        row(silent, {});
    row("selectTest", {"ENTERED STATE FastTrack", "ENTERED STATE selectTest"});
    row("patientId", {"ENTERED STATE FastTrack", "ENTERED STATE patientId"});
    row("cassetteInsert", {"ENTERED STATE cassetteInsert"});
    row("test", {"ENTERED STATE test"});
    row("result", {"ENTERED STATE result"});
}

void TestUistatemachine::entryLog()
{
    QFETCH(QStringList, path);
    QFETCH(QStringList, lines);

    // Built directly instead of through Chart, so the spy is connected before start and catches
    // the initial entry lines.
    Uistatemachine machine(nullptr);
    QSignalSpy log(&machine, &QScxmlStateMachine::log);
    QVERIFY(KT7Test::startAndSettle(machine));
    for (const QString& event : path) {
        // Cleared before every event, so the spy ends up holding only the output of the last event
        // in the path.
        log.clear();
        QVERIFY(KT7Test::submitAndSettle(machine, event));
    }
    QStringList written;
    for (const QList<QVariant>& arguments : log) {
        // The log signal carries a label and a message; the entries are expected to have an empty
        // label.
        QVERIFY(arguments.at(0).toString().isEmpty()); // no label
        written << arguments.at(1).toString();
    }
    QCOMPARE(written, lines);
}

void TestUistatemachine::stateProperties()
{
    const QMetaObject& meta = Uistatemachine::staticMetaObject;
    // Counts only the properties Uistatemachine declares itself, which must be one per state.
    QCOMPARE(meta.propertyCount() - meta.propertyOffset(), kStates.size());
    QStringList signalNames;
    // Collects own signals in declaration order; the list is not sorted, so it must match the
    // document order of kStates.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() == QMetaMethod::Signal)
            signalNames << QString::fromLatin1(meta.method(i).methodSignature());
    }
    QStringList expectedSignals;
    for (const QString& state : kStates)
        expectedSignals << state + QStringLiteral("Changed(bool)");
    QCOMPARE(signalNames, expectedSignals);

    Chart chart;
    QVERIFY(chart.started);
    QVERIFY(chart.submit(pathTo("editUser")));
    // Property i must belong to kStates[i], which ties the property order to the chart's document
    // order.
    for (int i = 0; i < kStates.size(); ++i) {
        const QMetaProperty property = meta.property(meta.propertyOffset() + i);
        const QString& state = kStates.at(i);
        QCOMPARE(QString::fromLatin1(property.name()), state);
        QCOMPARE(property.type(), QVariant::Bool);
        // Read-only: state activity can only change through the chart, not by setting the
        // property.
        QVERIFY(!property.isWritable());
        QVERIFY(property.hasNotifySignal());
        const QMetaMethod notify = property.notifySignal();
        QCOMPARE(QString::fromLatin1(notify.methodSignature()), state + QStringLiteral("Changed(bool)"));
        // The notify signal's single parameter is named active.
        QCOMPARE(notify.parameterNames(), QList<QByteArray>{"active"});
        // Each property read must agree with isActive for the state the editUser path reached.
        QCOMPARE(property.read(&chart.machine).toBool(), chart.machine.isActive(state));
    }
    // uac is reported true alongside editUser, so the properties cover compound ancestors and not
    // only the leaf; init, in the same screen region, is false.
    QVERIFY(chart.machine.property("uac").toBool());
    QVERIFY(chart.machine.property("editUser").toBool());
    QVERIFY(!chart.machine.property("init").toBool());
}

void TestUistatemachine::connectToState()
{
    Chart chart;
    QVERIFY(chart.started);
    QVERIFY(chart.submit(pathTo("reviewResult")));
    QStringList changes;
    // Returns connectToState's result; the state pointer is captured by value, which is valid
    // because every caller passes a string literal.
    const auto record = [&](const char* state) {
        return chart.machine.connectToState(QString::fromLatin1(state), [&changes, state](bool active) {
            changes << QStringLiteral("%1 %2").arg(QLatin1String(state), active ? "on" : "off");
        });
    };
    QVERIFY(record("reviewResult"));
    QVERIFY(record("results"));
    QVERIFY(record("home"));
    // Names the chart lacks, and the empty name, are refused with false.
    QVERIFY(!record("noSuchState"));
    QVERIFY(!record(""));

    // back from reviewResult is declared on results and leads to home.
    QVERIFY(chart.submit({"back"}));
    // The old screen is left, deepest first, before the new one is entered.
    QCOMPARE(changes, (QStringList{"reviewResult off", "results off", "home on"}));
}

// A core application suffices because the chart only needs an event loop.
QTEST_GUILESS_MAIN(TestUistatemachine)
#include "tst_uistatemachine.moc"
