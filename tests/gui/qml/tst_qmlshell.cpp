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
#include "tests/support/scpibench/scpibench.h"
#include "tests/support/shellscene/shellscene.h"

using KT7Test::ScpiBench;
using KT7Test::ShellScene;
using KT7Test::pathTo;

Q_DECLARE_METATYPE(Global::NotificationType)

namespace {

// A colour within a few steps of another (the software renderer's gradients
// and blending round).
bool near(QColor got, QColor want)
{
    return qAbs(got.red() - want.red()) <= 6 && qAbs(got.green() - want.green()) <= 6
        && qAbs(got.blue() - want.blue()) <= 6;
}

// Where the overlay's artwork lets the panel colour through.
const QPoint kPanelPoint(40, 40);
// The centres of the text buttons: 102 wide, 33 high, 20 from the top,
// "No" 10 and "Yes" 135 from the right edge.
const QPoint kNoButton(480 - 10 - 51, 20 + 16);
const QPoint kYesButton(480 - 135 - 51, 20 + 16);

} // namespace

class TestQmlShell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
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
    void showNotification(Global::NotificationType type, int id = 2000);

    std::unique_ptr<ScpiBench> m_bench;
    std::unique_ptr<ShellScene> m_scene;
};

void TestQmlShell::initTestCase()
{
    m_bench = std::make_unique<ScpiBench>();
    QVERIFY(m_bench->isValid());
    m_bench->logNotifications();
    // The written running-test screen starts a run on entry.
    m_bench->workflow().setStartRunAnswer(true);
    // The result screen shows the workflow's stored run and fills the label template.
    QVERIFY(m_bench->services().databaseResult()->resultToDb(KT7Test::fixtureRun(m_bench->workflow().runNumber())));
    QVERIFY(KT7Test::installPrintTemplate(m_bench->bench().root()));
}

void TestQmlShell::cleanupTestCase()
{
    m_bench.reset();
}

void TestQmlShell::init()
{
    m_scene = std::make_unique<ShellScene>(m_bench->context());
    QCOMPARE(m_scene->initResult(), 0);
    QVERIFY(m_scene->waitForScreen("Initialize"));
}

void TestQmlShell::cleanup()
{
    const QString warnings = m_scene->warningText();
    m_scene.reset();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
}

void TestQmlShell::showNotification(Global::NotificationType type, int id)
{
    m_scene->controller().receivedNotification(type, id, "Header", "Description", "Information");
    QVERIFY(m_scene->waitForScreen("Notification"));
}

void TestQmlShell::windowAndFirstScreen()
{
    QQuickWindow* window = m_scene->window();
    QCOMPARE(window->size(), QSize(480, 273));
    QCOMPARE(window->title(), QString("Main Application"));
    QVERIFY(window->flags() & Qt::MSWindowsFixedSizeDialogHint);
    QCOMPARE(m_scene->screen()->size(), QSizeF(480, 273));
    // The first screen is the first one made, and the only one there is.
    QCOMPARE(m_scene->loadedScreens(), QStringList{"Initialize"});
    QCOMPARE(m_scene->find("screenLoader")->childItems().size(), 1);
    QCOMPARE(m_scene->screen()->property("viewModel").value<QObject*>(),
             m_scene->controller().getInitializeViewModel());
    // The start screen's background: the top of the common gradient.
    const QImage image = m_scene->grab("shell-initialize");
    QVERIFY(near(image.pixelColor(240, 1), QColor("#1562AD")));
}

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

void TestQmlShell::stateScreens()
{
    QFETCH(QString, state);
    QFETCH(QString, name);
    QFETCH(QString, viewModel);
    // As the review list hands its choice over.
    if (state == "reviewResultDetail")
        m_scene->controller().getDetailResultViewModel()->setResult(m_bench->workflow().runNumber());
    m_scene->submit(pathTo(state));
    QVERIFY(m_scene->chart()->isActive(state));
    QVERIFY2(m_scene->waitForScreen(name), qPrintable(m_scene->screenName()));
    QQuickItem* screen = m_scene->screen();
    QCOMPARE(screen->property("viewModel").value<QObject*>(),
             m_scene->controller().property(qPrintable(viewModel)).value<QObject*>());
    QVERIFY(screen->property("viewModel").value<QObject*>());
    // The screens that serve several states learn which one.
    if (state == "reviewResultDetail" || state == "result")
        QCOMPARE(screen->property("showBackIcon").toBool(), state == "reviewResultDetail");
    if (name == "ReviewResult") {
        QCOMPARE(screen->property("onlyDeleteResults").toBool(), state != "reviewResult");
        QCOMPARE(screen->property("onlyUnsentResults").toBool(), state == "unsentResults");
    }
    if (name == "EventLog")
        QCOMPARE(screen->property("onlyDeleteEventlog").toBool(), state == "deleteEventlog");
    if (name == "UpdateTest")
        QCOMPARE(screen->property("onlyDeleteTests").toBool(), state == "deleteMethods");
    if (name == "DateTime")
        QCOMPARE(screen->property("isSaveBntEnabled").toBool(), false);
    QVERIFY(!m_scene->loadedScreens().contains("BarcodeInsert"));
}

void TestQmlShell::flagFalseShowsNoScreen()
{
    m_scene->controller().setCurrentStateInitialized(false);
    QTRY_VERIFY(!m_scene->screen());
    const QImage empty = m_scene->grab("shell-no-screen");
    m_scene->controller().setCurrentStateInitialized(true);
    QVERIFY(m_scene->waitForScreen("Initialize"));
    // Without a screen the window shows none of the screen's background.
    QVERIFY(!near(empty.pixelColor(240, 1), QColor("#1562AD")));
}

void TestQmlShell::closingOverlayRebuildsScreen()
{
    m_scene->submit(pathTo("home"));
    QVERIFY(m_scene->waitForScreen("Home"));
    QPointer<QQuickItem> before = m_scene->screen();
    showNotification(Global::INFOTYPE);
    QVERIFY(m_scene->chart()->isActive("home"));
    // The screen below the overlay does not exist.
    QTRY_VERIFY(before.isNull());
    QQuickItem* close = m_scene->find("closeButton");
    QVERIFY(close && close->isVisible());
    m_scene->tap(close);
    QVERIFY(m_scene->waitForScreen("Home"));
    QVERIFY(m_scene->chart()->isActive("no_notification"));
    QVERIFY(m_scene->screen());
}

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
    QQuickItem* shown = m_scene->find(panel);
    QVERIFY(shown);
    QCOMPARE(m_scene->find("closeButton")->isVisible(), !question);
    QCOMPARE(m_scene->find("yesButton")->isVisible(), question);
    QCOMPARE(m_scene->find("noButton")->isVisible(), question);
    QCOMPARE(m_scene->find("header")->property("text").toString(), QString("Header"));
    QCOMPARE(m_scene->find("description")->property("text").toString(), QString("Description"));
    QCOMPARE(m_scene->find("information")->property("text").toString(), QString("Information"));
    QCOMPARE(m_scene->find("number")->property("text").toString(), QString("2033"));
    const QImage image = m_scene->grab("overlay-" + QString(QTest::currentDataTag()).replace(' ', '-'));
    QVERIFY2(near(image.pixelColor(kPanelPoint), colour),
             qPrintable(image.pixelColor(kPanelPoint).name() + " instead of " + colour.name()));
    auto placed = [this](const char* name) {
        const QQuickItem* item = m_scene->find(name);
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    };
    if (question) {
        QCOMPARE(placed("yesButton"), QRectF(480 - 135 - 102, 20, 102, 33));
        QCOMPARE(placed("noButton"), QRectF(480 - 10 - 102, 20, 102, 33));
    } else {
        QCOMPARE(placed("closeButton"), QRectF(480 - 20 - 33, 20, 33, 33));
    }
}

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
    NotificationViewModel* viewModel = m_scene->controller().getNotificationViewModel();
    // The answers in the order the viewmodel gives them.
    QStringList answers;
    const QList<QPair<QString, void (NotificationViewModel::*)()>> answerSignals{
        {"close", &NotificationViewModel::close}, {"confirm", &NotificationViewModel::confirm},
        {"yesConfirm", &NotificationViewModel::yesConfirm}, {"noConfirm", &NotificationViewModel::noConfirm},
        {"shutDownConfirm", &NotificationViewModel::shutDownConfirm},
        {"resetConfirm", &NotificationViewModel::resetConfirm},
        {"cleanModeConfirm", &NotificationViewModel::cleanModeConfirm}};
    for (const auto& answer : answerSignals) {
        const QString name = answer.first;
        QObject::connect(viewModel, answer.second, m_scene->window(), [&answers, name] { answers << name; });
    }
    QSignalSpy shutdown(&m_scene->controller(), &ScreenController::doShutdown);
    showNotification(type);
    m_scene->tapAt(yes ? kYesButton : kNoButton);
    QTRY_COMPARE(answers, signalNames);
    QCOMPARE(shutdown.count(), type == Global::WARNINGSHUTDOWN && yes ? 1 : 0);
    if (closes)
        QVERIFY(m_scene->waitForScreen("Initialize"));
    else
        QCOMPARE(m_scene->screenName(), QString("Notification"));
}

KT7_SHELL_TEST_MAIN(TestQmlShell)
#include "tst_qmlshell.moc"
