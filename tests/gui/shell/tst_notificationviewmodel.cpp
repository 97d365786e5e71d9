/*
 * Tests the notification view model, which the shell screen drives. answersTo builds a fresh
 * model, connects each answer signal to a recorder by name, runs one operation and returns the
 * names in the order emitted. The rows show that each answer emits its own signal and then close,
 * except reset, which emits only its own. Further tests check how notification types map to chart
 * event names, that deinit clears everything except the type, and that setters emit only when the
 * value changes.
 */
#include <QtTest>

#include <functional>

#include "gui/shell/notificationviewmodel.h"

namespace {

using Operation = std::function<void(NotificationViewModel&)>;

// Every answer signal of the viewmodel, by name, in the order emitted.
QStringList answersTo(const Operation& operation)
{
    NotificationViewModel model;
    QStringList emitted;
    // Returns a recorder that appends this signal's name to emitted; both are captured by
    // reference.
    const auto note = [&emitted](const char* name) { return [&emitted, name] { emitted << name; }; };
    QObject::connect(&model, &NotificationViewModel::close, note("close"));
    QObject::connect(&model, &NotificationViewModel::confirm, note("confirm"));
    QObject::connect(&model, &NotificationViewModel::yesConfirm, note("yesConfirm"));
    QObject::connect(&model, &NotificationViewModel::noConfirm, note("noConfirm"));
    QObject::connect(&model, &NotificationViewModel::shutDownConfirm, note("shutDownConfirm"));
    QObject::connect(&model, &NotificationViewModel::resetConfirm, note("resetConfirm"));
    QObject::connect(&model, &NotificationViewModel::cleanModeConfirm, note("cleanModeConfirm"));
    // The connections are direct, so every signal has been recorded by the time the operation
    // returns.
    operation(model);
    return emitted;
}

} // namespace

// Lets a std::function be a QTest data column.
Q_DECLARE_METATYPE(Operation)

class TestNotificationViewModel : public QObject
{
    Q_OBJECT

private slots:
    void operations_data();
    void operations();
    void chartEvent_data();
    void chartEvent();
    void deinitClearsAllButTheType();
    void settersSignalOnlyChanges();
};

void TestNotificationViewModel::operations_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QStringList>("signalsEmitted");
    // The member function pointer becomes a callable that takes the model by reference.
    QTest::newRow("confirm") << Operation(&NotificationViewModel::confirmNotification)
                             << QStringList{"confirm", "close"};
    QTest::newRow("yes") << Operation(&NotificationViewModel::yesNotification)
                         << QStringList{"yesConfirm", "close"};
    QTest::newRow("no") << Operation(&NotificationViewModel::noNotification)
                        << QStringList{"noConfirm", "close"};
    QTest::newRow("shutdown") << Operation(&NotificationViewModel::shutdownDevice)
                              << QStringList{"shutDownConfirm", "close"};
    // The overlay stays for the reset's own notification.
    QTest::newRow("reset") << Operation(&NotificationViewModel::resetDevice)
                           << QStringList{"resetConfirm"};
    QTest::newRow("clean mode") << Operation(&NotificationViewModel::cleanMode)
                                << QStringList{"cleanModeConfirm", "close"};
    QTest::newRow("close") << Operation(&NotificationViewModel::closeNotification)
                           << QStringList{"close"};
}

void TestNotificationViewModel::operations()
{
    QFETCH(Operation, operation);
    QFETCH(QStringList, signalsEmitted);
    QCOMPARE(answersTo(operation), signalsEmitted);
}

void TestNotificationViewModel::chartEvent_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("event");
    QTest::newRow("info") << int(Global::INFOTYPE) << "info";
    QTest::newRow("success") << int(Global::SUCCESSTYPE) << "success";
    QTest::newRow("warning") << int(Global::WARNINGTYPE) << "warning";
    // All warning variants map to "warning".
    QTest::newRow("yes/cancel") << int(Global::WARNINGYESCANCEL) << "warning";
    QTest::newRow("shutdown") << int(Global::WARNINGSHUTDOWN) << "warning";
    QTest::newRow("reset") << int(Global::WARNINGRESET) << "warning";
    QTest::newRow("clean mode") << int(Global::WARNINGCLEANMODE) << "warning";
    QTest::newRow("error") << int(Global::ERRORTYPE) << "error";
    // Fatal errors map to "error" like plain errors.
    QTest::newRow("fatal") << int(Global::FATALERRORTYPE) << "error";
    QTest::newRow("attention") << int(Global::ATTENTION) << "attention";
    // A value outside the enum maps to an empty string.
    QTest::newRow("out of range") << 42 << QString();
}

void TestNotificationViewModel::chartEvent()
{
    QFETCH(int, type);
    QFETCH(QString, event);
    QCOMPARE(NotificationViewModel::chartEvent(static_cast<Global::NotificationType>(type)), event);
}

void TestNotificationViewModel::deinitClearsAllButTheType()
{
    NotificationViewModel model;
    model.setType(Global::ERRORTYPE);
    model.setId(1003);
    model.setHeader("Device error");
    model.setDescription("Restart device.");
    model.setInformation("camera");
    // The spies are made after the setters, so only what deinit emits is counted.
    QSignalSpy ids(&model, &NotificationViewModel::idChanged);
    QSignalSpy headers(&model, &NotificationViewModel::headerChanged);
    model.deinit();
    QCOMPARE(model.getType(), Global::ERRORTYPE);
    QCOMPARE(model.getId(), 0);
    QVERIFY(model.getHeader().isEmpty());
    QVERIFY(model.getDescription().isEmpty());
    QVERIFY(model.getInformation().isEmpty());
    // deinit clears the values without emitting idChanged or headerChanged.
    QCOMPARE(ids.count() + headers.count(), 0);
}

void TestNotificationViewModel::settersSignalOnlyChanges()
{
    NotificationViewModel model;
    QSignalSpy types(&model, &NotificationViewModel::typeChanged);
    QSignalSpy texts(&model, &NotificationViewModel::descriptionChanged);
    // INFOTYPE and an empty description match a new model's values, so neither setter signals.
    model.setType(Global::INFOTYPE);
    model.setDescription(QString());
    QCOMPARE(types.count() + texts.count(), 0);
    model.setType(Global::ATTENTION);
    // Setting the same value again adds no second signal.
    model.setType(Global::ATTENTION);
    model.setDescription("x");
    QCOMPARE(types.count(), 1);
    QCOMPARE(texts.count(), 1);
}

// The model needs no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(TestNotificationViewModel)
#include "tst_notificationviewmodel.moc"
