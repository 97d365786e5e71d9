#include <QtTest>

#include <memory>

#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "common/eventlogmsghandler.h"
#include "common/notification.h"
#include "common/notificationhandler.h"
#include "datahandling/database/databaseeventlog.h"
#include "gui/controller/screencontroller.h"
#include "servicecollection/servicecollection.h"
#include "tests/support/logcapture.h"
#include "tests/support/quickscene.h"
#include "tests/support/scpibench/scpibench.h"

using KT7Test::LogCapture;
using KT7Test::ScpiBench;

namespace {

// A controller on the service collection of a running bench, the chart
// started and settled, every stand-in call and flag change in one log.
class Screens
{
public:
    Screens()
    {
        NotificationHandler* screen = bench.services().notificationHandler();
        EventLogMsgHandler* eventLog = bench.services().eventLogMsgHandler();
        // As the application context links them: what is raised is logged.
        QObject::connect(screen, &NotificationHandler::logNotification, eventLog,
                         &EventLogMsgHandler::guiNotificationtoEventLog);
        QObject::connect(&controller, &ScreenController::currentStateInitializedChanged,
                         [](bool flag) { qDebug().noquote() << "flag" << (flag ? "true" : "false"); });
        controller.init(&bench.context());
        settle();
    }

    void settle()
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
    void submit(const QStringList& events)
    {
        for (const QString& event : events) {
            chart()->submitEvent(event);
            settle();
        }
    }
    Uistatemachine* chart() { return controller.getStateMachine(); }
    bool active(const QString& state) { return chart()->isActive(state); }
    // The stand-ins' calls and the flag changes since the last clear.
    QStringList calls() const
    {
        QStringList lines;
        for (const QString& line : log.messages(QtDebugMsg)) {
            if (line.startsWith("stand-in ") || line.startsWith("flag "))
                lines << QString(line).remove("stand-in ");
        }
        return lines;
    }
    int eventLogRows()
    {
        QSqlQuery query(QSqlDatabase::database(bench.services().databaseEventLog()->connectionName()));
        return query.exec("SELECT COUNT(*) FROM eventlog") && query.next() ? query.value(0).toInt() : -1;
    }
    QStringList overlayStates()
    {
        QStringList states;
        for (const char* state : {"info", "success", "warning", "error", "attention"}) {
            if (active(state))
                states << state;
        }
        return states;
    }

    LogCapture log;
    ScpiBench bench;
    ScreenController controller;
};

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

class TestScreenController : public QObject
{
    Q_OBJECT

private slots:
    void constructionState();
    void registrations();
    void sameFlagEmitsNothing();
    void snapShotGrabsTheProgramWindow();
    void shutDownRequestTwice();
};

void TestScreenController::constructionState()
{
    ScreenController controller;
    QVERIFY(controller.getCurrentStateInitialized());
    QVERIFY(controller.getEventListenerFilter());
    const QMetaObject* meta = controller.metaObject();
    int viewModels = 0;
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QString name = property.name();
        if (!name.endsWith("ViewModel"))
            continue;
        ++viewModels;
        QVERIFY2(!property.read(&controller).value<QObject*>(), qPrintable(name));
    }
    QCOMPARE(viewModels, 36);
    QVERIFY(!controller.getStateMachine());
    QVERIFY(!controller.getContext());
}

void TestScreenController::registrations()
{
    ScreenController controller;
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
    QCOMPARE(engine.singletonInstance<QObject*>(listener),
             static_cast<QObject*>(controller.getEventListenerFilter()));

    QQmlComponent component(&engine);
    component.setData("import ViewModel 1.0\nUistatemachine {}\n", QUrl());
    QVERIFY(component.isError());
    QVERIFY2(component.errorString().contains("StateMachine not creatable!"),
             qPrintable(component.errorString()));
}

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

void TestScreenController::snapShotGrabsTheProgramWindow()
{
    Screens screens;
    KT7Test::QuickScene scene;
    QVERIFY2(scene.load("import QtQuick 2.0\nRectangle { color: \"steelblue\" }\n"),
             qPrintable(scene.errorString()));
    screens.log.clear();
    screens.controller.snapShot();
    QCOMPARE(screens.calls(), QStringList{"ConnectStatusViewModel::saveScreenShot(480x273, \"\")"});
}

void TestScreenController::shutDownRequestTwice()
{
    Screens screens;
    const int before = screens.eventLogRows();
    QVERIFY(before >= 0);
    screens.controller.shutDownRequest();
    screens.controller.shutDownRequest();
    screens.settle();
    QCOMPARE(screens.eventLogRows(), before + 2);
    QCOMPARE(screens.overlayStates(), QStringList{"warning"});
    NotificationViewModel* shown = screens.controller.getNotificationViewModel();
    QCOMPARE(shown->getId(), 2029);
    QCOMPARE(shown->getType(), Global::WARNINGSHUTDOWN);
    QCOMPARE(shown->getHeader(), QString("Do you want to switch off device?"));
}

QTEST_MAIN(TestScreenController)
#include "tst_screencontroller.moc"
