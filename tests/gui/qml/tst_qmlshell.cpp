/*
 * Qt Test cases that drive the program's QML shell window through the scene helper, then check
 * what it shows. They cover the window and its first screen, and that each state-chart state loads
 * the expected screen bound to the matching controller viewmodel. They also check that clearing
 * the current-state flag removes the screen, and that a notification replaces the screen with an
 * overlay whose panel colour, texts and buttons depend on its type. prepare() stores the
 * workflow's fixture run and installs the print template for the screen context. Question answers
 * are recorded from the notification viewmodel's signals and compared in the order they arrive.
 */
#include <QtTest>

#include <memory>

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include "datahandling/database/databaseresult.h"
#include "servicecollection/servicecollection.h"
#include "tests/support/chartpaths.h"
#include "tests/support/printtemplate.h"
#include "tests/support/resultfixture/resultfixture.h"
#include "tests/support/screenkit/programwindowtest.h"
#include "tests/support/statewait.h"

using KT7Test::ScreenContext;
using KT7Test::ShellScene;

// Registers the enum with the meta-type system so it can be a QTest data column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(Global::NotificationType)

namespace {

// A colour within a few steps of another (the software renderer's gradients
// and blending round).
bool near(QColor got, QColor want)
{
    // Each of red, green and blue may differ by at most 6, and alpha is ignored. Against #1562AD
    // (21, 98, 173), a grabbed (25, 95, 170) passes, while (28, 98, 173) fails because 7 > 6.
    return qAbs(got.red() - want.red()) <= 6 && qAbs(got.green() - want.green()) <= 6
        && qAbs(got.blue() - want.blue()) <= 6;
}

// Where the overlay's artwork lets the panel colour through.
const QPoint kPanelPoint(40, 40);
// The centres of the text buttons: 102 wide, 33 high, 20 from the top,
// "No" 10 and "Yes" 135 from the right edge.
const QPoint kNoButton(480 - 10 - 51, 20 + 16);
// 102 wide halves to 51 and 33 high rounds down to 16. So "No" sits at (419, 36) and "Yes" at
// (294, 36), the centres of the rects that overlayPanels checks: 368..470 and 243..345 across.
const QPoint kYesButton(480 - 135 - 51, 20 + 16);

} // namespace

// Test cases run on a program window that the base class sets up; kit() supplies the scene that
// every case works through.
class TestQmlShell : public KT7Test::ProgramWindowTest
{
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a case, and a slot ending in _data supplies the rows for
    // the slot of the same name.
    void windowAndFirstScreen();
    void stateScreens_data();
    void stateScreens();
    void flagFalseShowsNoScreen();
    void closingOverlayRebuildsScreen();
    void overlayPanels_data();
    void overlayPanels();
    void questionButtons_data();
    void questionButtons();

private:
    // QVERIFY returns from this void method when it fails, so a failed store skips the template
    // install.
    void prepare(ScreenContext& context) override
    {
        // The result screen shows the workflow's stored run and fills the label template;
        // the running-test screen's run starts, as the scripted workflow answers.
        QVERIFY(context.collection().databaseResult()->resultToDb(KT7Test::fixtureRun(context.workflow().runNumber())));
        QVERIFY(KT7Test::installPrintTemplate(context.root()));
    }
    // The default id 2000 is used by the question cases; overlayPanels passes 2033 so that the
    // shown number is its own.
    void showNotification(Global::NotificationType type, int id = 2000);
    ShellScene* scene() { return &kit().scene(); }
};

// Sends the fixed "Header", "Description" and "Information" texts that overlayPanels compares,
// then waits until the shell's screen is named "Notification".
void TestQmlShell::showNotification(Global::NotificationType type, int id)
{
    scene()->controller().receivedNotification(type, id, "Header", "Description", "Information");
    QVERIFY(scene()->waitForScreen("Notification"));
}

// The window is fixed at 480 x 273 with the fixed-size dialog hint, and the screen item fills it
// exactly.
void TestQmlShell::windowAndFirstScreen()
{
    QQuickWindow* window = scene()->window();
    QCOMPARE(window->size(), QSize(480, 273));
    QCOMPARE(window->title(), QString("Main Application"));
    QVERIFY(window->flags() & Qt::MSWindowsFixedSizeDialogHint);
    QCOMPARE(scene()->screen()->size(), QSizeF(480, 273));
    // The first screen is the first one made, and the only one there is.
    QCOMPARE(scene()->loadedScreens(), QStringList{"Initialize"});
    // The loader holding a single child item shows that no earlier screen is kept alive beside the
    // current one.
    QCOMPARE(scene()->find("screenLoader")->childItems().size(), 1);
    QCOMPARE(scene()->screen()->property("viewModel").value<QObject*>(),
             scene()->controller().getInitializeViewModel());
    // The start screen's background: the top of the common gradient.
    const QImage image = scene()->grab("shell-initialize");
    // Column 240 is the horizontal centre of the 480-wide window, and row 1 is near the top of the
    // gradient.
    QVERIFY(near(image.pixelColor(240, 1), QColor("#1562AD")));
}

// Each row holds a state name, the screen name it should show, and the controller property that
// holds its viewmodel. Several states share a screen: "result" and "reviewResultDetail" both show
// "Result". The state name is the data tag, and every state appears once.
void TestQmlShell::stateScreens_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("viewModel");
    const QList<std::array<const char*, 3>> rows{
        {"init", "Initialize", "initializeViewModel"}, {"home", "Home", "homeViewModel"},
        {"selectTest", "SelectTest", "selectTestViewModel"}, {"messageview", "MessageView", "messageViewModel"},
        {"patientId", "Patient ID", "patientIdViewModel"},
        {"cassetteInsert", "CassetteInsert", "cassetteInsertViewModel"}, {"test", "Test", "testViewModel"},
        {"result", "Result", "detailResultViewModel"}, {"reviewResultDetail", "Result", "detailResultViewModel"},
        {"reviewResult", "ReviewResult", "reviewResultViewModel"},
        {"deleteResults", "ReviewResult", "reviewResultViewModel"},
        {"unsentResults", "ReviewResult", "reviewResultViewModel"}, {"system", "System", "systemViewModel"},
        {"status", "Status", "statusViewModel"}, {"settings", "Settings", "settingsViewModel"},
        {"infomenu", "InfoMenu", "infomenuViewModel"}, {"tempmenu", "TemprMenu", "tempmenuViewModel"},
        {"eventlog", "EventLog", "eventlogViewModel"}, {"deleteEventlog", "EventLog", "eventlogViewModel"},
        {"login", "Login", "loginViewModel"}, {"network", "Network", "networkViewModel"},
        {"connect", "Connect", "connectViewModel"}, {"language", "Language", "languageViewModel"},
        {"brightness", "Brightness", "brightnessViewModel"}, {"editUser", "EditUser", "editUserViewModel"},
        {"reviewUser", "ReviewUser", "reviewUserViewModel"},
        {"connectstatus", "ConnectStatus", "connectstatusViewModel"},
        {"updatetest", "UpdateTest", "updatetestViewModel"}, {"deleteMethods", "UpdateTest", "updatetestViewModel"},
        {"updatesoftware", "UpdateSoftware", "updatesoftwareViewModel"},
        {"datetime", "DateTime", "dateTimeViewModel"}, {"preferences", "Preferences", "preferencesViewModel"},
        {"communicationSettings", "CommunicationSettings", "communicationSettingsViewModel"},
        {"security", "Security", "securityViewModel"}, {"adminarea", "AdminArea", "adminareaViewModel"},
        {"readbarcode", "ReadBarcode", "readBarcodeViewModel"}, {"loadNewTest", "ReadBarcode", "readBarcodeViewModel"},
        {"ordermode", "OrderMode", "orderModeViewModel"}, {"shutDown", "ShutDown", "shutDownViewModel"},
        {"manageData", "ManageData", "manageDataViewModel"}};
    for (const auto& row : rows)
        QTest::newRow(row[0]) << row[0] << row[1] << row[2];
}

// walkTo moves the chart to the row's state. The QVERIFY2 message prints the screen actually shown
// when the expected one does not appear.
void TestQmlShell::stateScreens()
{
    QFETCH(QString, state);
    QFETCH(QString, name);
    QFETCH(QString, viewModel);
    // As the review list hands its choice over.
    if (state == "reviewResultDetail")
        scene()->controller().getDetailResultViewModel()->setResult(context().workflow().runNumber());
    QVERIFY(scene()->walkTo(state));
    QVERIFY2(scene()->waitForScreen(name), qPrintable(scene()->screenName()));
    QQuickItem* screen = scene()->screen();
    // The controller's viewmodel is looked up by its property name, and pointers are compared, so
    // the same object must be bound.
    QCOMPARE(screen->property("viewModel").value<QObject*>(),
             scene()->controller().property(qPrintable(viewModel)).value<QObject*>());
    // Without this, a screen and a controller that both lack the viewmodel would pass the
    // comparison above as two nulls.
    QVERIFY(screen->property("viewModel").value<QObject*>());
    // The screens that serve several states learn which one.
    if (state == "reviewResultDetail" || state == "result")
        QCOMPARE(screen->property("showBackIcon").toBool(), state == "reviewResultDetail");
    if (name == "ReviewResult") {
        // The flag is true for "deleteResults" and "unsentResults". For "unsentResults" both flags
        // are true, and for "reviewResult" both are false.
        QCOMPARE(screen->property("onlyDeleteResults").toBool(), state != "reviewResult");
        QCOMPARE(screen->property("onlyUnsentResults").toBool(), state == "unsentResults");
    }
    if (name == "EventLog")
        QCOMPARE(screen->property("onlyDeleteEventlog").toBool(), state == "deleteEventlog");
    if (name == "UpdateTest")
        QCOMPARE(screen->property("onlyDeleteTests").toBool(), state == "deleteMethods");
    if (name == "DateTime")
        QCOMPARE(screen->property("isSaveBntEnabled").toBool(), false);
    // No state in the table may load the barcode insert screen.
    QVERIFY(!scene()->loadedScreens().contains("BarcodeInsert"));
}

// The screen exists only while the controller's current-state-initialized flag is true.
void TestQmlShell::flagFalseShowsNoScreen()
{
    scene()->controller().setCurrentStateInitialized(false);
    // Polls until the loader has dropped the screen, failing after kStateWaitMs.
    QTRY_VERIFY_WITH_TIMEOUT(!scene()->screen(), KT7Test::kStateWaitMs);
    const QImage empty = scene()->grab("shell-no-screen");
    // The flag is restored before the colour check, so a failing check still leaves the shell
    // showing Initialize.
    scene()->controller().setCurrentStateInitialized(true);
    QVERIFY(scene()->waitForScreen("Initialize"));
    // Without a screen the window shows none of the screen's background.
    QVERIFY(!near(empty.pixelColor(240, 1), QColor("#1562AD")));
}

// Showing an overlay destroys the screen beneath it, and closing the overlay builds that screen
// again.
void TestQmlShell::closingOverlayRebuildsScreen()
{
    QVERIFY(scene()->walkTo("home"));
    QVERIFY(scene()->waitForScreen("Home"));
    // A QPointer becomes null once the item is deleted, which is how the removal of the old screen
    // is observed.
    QPointer<QQuickItem> before = scene()->screen();
    showNotification(Global::INFOTYPE);
    // The chart stays in "home" while the overlay is up; only the shown item changes.
    QVERIFY(scene()->chart()->isActive("home"));
    // The screen below the overlay does not exist.
    QTRY_VERIFY_WITH_TIMEOUT(before.isNull(), KT7Test::kStateWaitMs);
    QQuickItem* close = scene()->find("closeButton");
    QVERIFY(close && close->isVisible());
    scene()->tap(close);
    QVERIFY(scene()->waitForScreen("Home"));
    // After closing, the chart reports "no_notification" active, and a fresh Home item is present.
    QVERIFY(scene()->chart()->isActive("no_notification"));
    QVERIFY(scene()->screen());
}

// Each row gives the notification type, the objectName of the panel it shows, the panel's colour
// at kPanelPoint, and whether Yes/No replace the close button. Fatal errors reuse errorPanel.
void TestQmlShell::overlayPanels_data()
{
    QTest::addColumn<Global::NotificationType>("type");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("question");
    QTest::newRow("info") << Global::INFOTYPE << "infoPanel" << QColor("#1562AD") << false;
    QTest::newRow("success") << Global::SUCCESSTYPE << "successPanel" << QColor("#13B21E") << false;
    QTest::newRow("warning") << Global::WARNINGTYPE << "warningPanel" << QColor("#E0712B") << true;
    QTest::newRow("yes-cancel") << Global::WARNINGYESCANCEL << "yesCancelPanel" << QColor("#E0712B") << true;
    QTest::newRow("shutdown") << Global::WARNINGSHUTDOWN << "shutdownPanel" << QColor("#E0712B") << true;
    QTest::newRow("reset") << Global::WARNINGRESET << "resetPanel" << QColor("#E0712B") << true;
    QTest::newRow("clean mode") << Global::WARNINGCLEANMODE << "cleanModePanel" << QColor("#E0712B") << true;
    QTest::newRow("attention") << Global::ATTENTION << "attentionPanel" << QColor("#E0712B") << false;
    QTest::newRow("error") << Global::ERRORTYPE << "errorPanel" << QColor("#E0003C") << false;
    QTest::newRow("fatal error") << Global::FATALERRORTYPE << "errorPanel" << QColor("#E0003C") << false;
}

void TestQmlShell::overlayPanels()
{
    QFETCH(Global::NotificationType, type);
    QFETCH(QString, panel);
    QFETCH(QColor, colour);
    QFETCH(bool, question);
    showNotification(type, 2033);
    QQuickItem* shown = scene()->find(panel);
    QVERIFY(shown);
    QCOMPARE(scene()->find("closeButton")->isVisible(), !question);
    QCOMPARE(scene()->find("yesButton")->isVisible(), question);
    QCOMPARE(scene()->find("noButton")->isVisible(), question);
    QCOMPARE(scene()->find("header")->property("text").toString(), QString("Header"));
    QCOMPARE(scene()->find("description")->property("text").toString(), QString("Description"));
    QCOMPARE(scene()->find("information")->property("text").toString(), QString("Information"));
    QCOMPARE(scene()->find("number")->property("text").toString(), QString("2033"));
    // The grab is named after the data tag with spaces made dashes, so "clean mode" saves as
    // "overlay-clean-mode".
    const QImage image = scene()->grab("overlay-" + QString(QTest::currentDataTag()).replace(' ', '-'));
    QVERIFY2(near(image.pixelColor(kPanelPoint), colour),
             qPrintable(image.pixelColor(kPanelPoint).name() + " instead of " + colour.name()));
    // Maps an item's own rect into scene coordinates, so the checks below are in window pixels.
    auto placed = [this](const char* name) {
        const QQuickItem* item = scene()->find(name);
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    };
    if (question) {
        QCOMPARE(placed("yesButton"), QRectF(480 - 135 - 102, 20, 102, 33));
        QCOMPARE(placed("noButton"), QRectF(480 - 10 - 102, 20, 102, 33));
    } else {
        // The close button is a 33 x 33 square whose right edge is 20 in from the window's, so it
        // starts at x 427.
        QCOMPARE(placed("closeButton"), QRectF(480 - 20 - 33, 20, 33, 33));
    }
}

// Each row gives the type, the button to tap, the answer signals expected in order, and whether
// the overlay goes away afterwards. Reset with "Yes" emits only resetConfirm and leaves the
// overlay up.
void TestQmlShell::questionButtons_data()
{
    QTest::addColumn<Global::NotificationType>("type");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QStringList>("signalNames");
    QTest::addColumn<bool>("closes");
    QTest::newRow("warning no") << Global::WARNINGTYPE << false << QStringList{"close"} << true;
    QTest::newRow("warning yes") << Global::WARNINGTYPE << true << QStringList{"confirm", "close"} << true;
    QTest::newRow("yes-cancel no") << Global::WARNINGYESCANCEL << false << QStringList{"noConfirm", "close"} << true;
    QTest::newRow("yes-cancel yes") << Global::WARNINGYESCANCEL << true << QStringList{"yesConfirm", "close"} << true;
    QTest::newRow("shutdown no") << Global::WARNINGSHUTDOWN << false << QStringList{"close"} << true;
    QTest::newRow("shutdown yes") << Global::WARNINGSHUTDOWN << true << QStringList{"shutDownConfirm", "close"} << true;
    QTest::newRow("reset no") << Global::WARNINGRESET << false << QStringList{"close"} << true;
    QTest::newRow("reset yes") << Global::WARNINGRESET << true << QStringList{"resetConfirm"} << false;
    QTest::newRow("clean mode no") << Global::WARNINGCLEANMODE << false << QStringList{"close"} << true;
    QTest::newRow("clean mode yes") << Global::WARNINGCLEANMODE << true << QStringList{"cleanModeConfirm", "close"} << true;
}

void TestQmlShell::questionButtons()
{
    QFETCH(Global::NotificationType, type);
    QFETCH(bool, yes);
    QFETCH(QStringList, signalNames);
    QFETCH(bool, closes);
    NotificationViewModel* viewModel = scene()->controller().getNotificationViewModel();
    // The answers in the order the viewmodel gives them.
    QStringList answers;
    // Pairs each answer name with its viewmodel signal so that one loop can connect them all.
    const QList<QPair<QString, void (NotificationViewModel::*)()>> answerSignals{
        {"close", &NotificationViewModel::close}, {"confirm", &NotificationViewModel::confirm},
        {"yesConfirm", &NotificationViewModel::yesConfirm}, {"noConfirm", &NotificationViewModel::noConfirm},
        {"shutDownConfirm", &NotificationViewModel::shutDownConfirm},
        {"resetConfirm", &NotificationViewModel::resetConfirm},
        {"cleanModeConfirm", &NotificationViewModel::cleanModeConfirm}};
    for (const auto& answer : answerSignals) {
        const QString name = answer.first;
        // The window is the context object of each connection, and each lambda appends its own
        // name, so answers lists the signals in the order they were emitted.
        QObject::connect(viewModel, answer.second, scene()->window(), [&answers, name] { answers << name; });
    }
    // Only the shutdown "Yes" row expects the controller to emit doShutdown, and exactly once.
    QSignalSpy shutdown(&scene()->controller(), &ScreenController::doShutdown);
    showNotification(type);
    // Taps the fixed button centres in window coordinates rather than finding the items by name.
    scene()->tapAt(yes ? kYesButton : kNoButton);
    // Polls until the recorded names equal the expected list, failing after kStateWaitMs.
    QTRY_COMPARE_WITH_TIMEOUT(answers, signalNames, KT7Test::kStateWaitMs);
    QCOMPARE(shutdown.count(), type == Global::WARNINGSHUTDOWN && yes ? 1 : 0);
    // With no state walked to, closing the overlay brings back the first screen, Initialize.
    if (closes)
        QVERIFY(scene()->waitForScreen("Initialize"));
    else
        QCOMPARE(scene()->screenName(), QString("Notification"));
}

KT7_SHELL_TEST_MAIN(TestQmlShell)
#include "tst_qmlshell.moc"
