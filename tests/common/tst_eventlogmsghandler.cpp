/*
 * Tests EventLogMsgHandler, which turns notifications and KT7ErrorInfo records into entries
 * emitted through newEventLogNotification. init builds a sysroot for the test, KT7Settings on top
 * of it, a stub service collection, and the handler with a sample catalogue. cleanup tears these
 * down in reverse order, and the service collection deletes the handler as its child. Error
 * records are matched against kMappings to choose a catalogue notification: unmapped ones fall
 * back to 5000, and a mapping to 0 suppresses the entry. GUI notifications without a user get the
 * signed-in user.
 */
#include <QtTest>

#include "common/eventlogmsghandler.h"
#include "common/guisettings.h"
#include "common/kt7settings.h"
#include "tests/support/faketools.h"
#include "tests/support/samplecatalogue.h"
#include "tests/support/stubservicecollection.h"
#include "tests/support/testsysroot.h"

namespace {

// Catalogue texts keyed by notification number; 5000 is the handler's default entry for unmapped
// errors.
const NotificationTableBase::NotificationTxt kTexts[] = {
    {Global::INFOTYPE, 5000, "Service: System error %1 %2", ""},
    {Global::INFOTYPE, 5014, "Test %1 failed", ""},
    {Global::INFOTYPE, 5020, "Service: Device Error %1 %2", ""},
};

// Each row maps a module's error number to a notification number. The last row maps error 99 of
// XERA10-SF-0030 to 0, which must produce no entry.
const NotificationTableBase::Error2Notification kMappings[] = {
    {5014, Global::measurementstart, "XERA10-SF-0005", 10},
    {5020, Global::undefinded, "XERA10-SF-0030", 12},
    {0, Global::undefinded, "XERA10-SF-0030", 99},
};

// Every record made here carries the user bob, so that a test can see whether the handler keeps
// the record's user or replaces it.
KT7ErrorInfo makeError(const char* module, int number, Global::TreatMode mode)
{
    KT7ErrorInfo error(QString::fromLatin1(module), number, QStringLiteral("lamp failed"));
    error.setMode(mode);
    error.setUser(QStringLiteral("bob"));
    return error;
}

} // namespace

class TestEventLogMsgHandler : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void defaultNumberIs5000();
    void guiNotificationGetsCurrentUser_data();
    void guiNotificationGetsCurrentUser();
    void write2LogCopiesEveryField();
    void errorRecordEntries_data();
    void errorRecordEntries();
    void errorMappedToZeroWritesNothing();
    void notificationAndUnknownVariants();
    void raisedErrorReachesEventLogWithUser();

private:
    QList<Notification> entries() const;

    // Loading the settings runs "cat" and "uname" for the OS version.
    KT7Test::FakeTools m_tools{KT7Test::FakeTools::destructiveTools() << QStringLiteral("cat")
                                                                      << QStringLiteral("uname")};
    // Scoped pointers, so that init rebuilds each object for every test and cleanup deletes them
    // in a fixed order.
    QScopedPointer<KT7Test::TestSysroot> m_root;
    QScopedPointer<KT7Settings> m_settings;
    QScopedPointer<KT7Test::StubServiceCollection> m_services;
    KT7Test::SampleCatalogue m_catalogue{kTexts, kMappings, "EventLogMessage"};
    // Owned by m_services as its parent, not by the test.
    EventLogMsgHandler* m_handler = nullptr;
    QScopedPointer<QSignalSpy> m_spy;
};

void TestEventLogMsgHandler::init()
{
    QVERIFY(m_tools.isValid());
    m_root.reset(new KT7Test::TestSysroot);
    // A user in the file names nobody: only a sign-in does.
    QVERIFY(m_root->writeFile(QStringLiteral("/media/sdcard/kt/cfg_user/GuiSettings.cfg"),
                              "CurrentUser=mallory\n"));
    m_settings.reset(new KT7Settings);
    m_settings->init(m_root->path(QStringLiteral("/opt/Device/filepath.ini")), QString(),
                     QString(), QString());
    // The signed-in user that GUI notifications are expected to get; mallory from the file must
    // never appear.
    m_settings->guiSettings()->setCurrentUser(QStringLiteral("anna"));
    m_services.reset(new KT7Test::StubServiceCollection(m_settings.data()));
    m_handler = new EventLogMsgHandler(m_services.data(), &m_catalogue);
    // Recreated for every test, so each test starts with no recorded entries.
    m_spy.reset(new QSignalSpy(m_handler, &EventLogMsgHandler::newEventLogNotification));
}

void TestEventLogMsgHandler::cleanup()
{
    // The spy goes first, while the handler it watches still exists.
    m_spy.reset();
    m_services.reset(); // deletes the handler, its child
    m_settings.reset();
    m_root.reset();
}

QList<Notification> TestEventLogMsgHandler::entries() const
{
    QList<Notification> result;
    // Each emission carries the entry as its first argument.
    for (const QList<QVariant>& arguments : *m_spy)
        result << arguments.first().value<Notification>();
    return result;
}

void TestEventLogMsgHandler::defaultNumberIs5000()
{
    QCOMPARE(m_handler->defaultNotificationNumber(), 5000);
    QCOMPARE(m_handler->parent(), m_services.data());
}

void TestEventLogMsgHandler::guiNotificationGetsCurrentUser_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("expected");
    // An empty user is filled in with the signed-in user, anna; a user that is already set is
    // kept.
    QTest::newRow("empty user is completed") << "" << "anna";
    QTest::newRow("set user is kept") << "carl" << "carl";
}

void TestEventLogMsgHandler::guiNotificationGetsCurrentUser()
{
    QFETCH(QString, user);
    QFETCH(QString, expected);
    Notification notification(Global::SUCCESSTYPE, 3002, QStringLiteral("Printed successfully"),
                              QString());
    notification.setUser(user);
    m_handler->guiNotificationtoEventLog(QVariant::fromValue(notification));
    QCOMPARE(entries().size(), 1);
    QCOMPARE(entries().first().user(), expected);
    QCOMPARE(entries().first().number(), 3002);
}

void TestEventLogMsgHandler::write2LogCopiesEveryField()
{
    Notification notification(Global::WARNINGTYPE, 2013, QStringLiteral("h"), QStringLiteral("t"));
    notification.setInformation(QStringLiteral("info"));
    notification.setUser(QStringLiteral("dora"));
    // A reason with its own mode checks that the nested error record is copied as well.
    notification.setReason(makeError("XERA10-SF-0005", 8, Global::measurement));
    m_handler->write2Log(notification);

    QCOMPARE(m_spy->count(), 1);
    const Notification entry = entries().first();
    QCOMPARE(entry.type(), notification.type());
    QCOMPARE(entry.number(), notification.number());
    QCOMPARE(entry.header(), notification.header());
    QCOMPARE(entry.text(), notification.text());
    QCOMPARE(entry.information(), notification.information());
    QCOMPARE(entry.user(), notification.user());
    QCOMPARE(entry.reason().errorMessage(), notification.reason().errorMessage());
    QCOMPARE(entry.reason().mode(), Global::measurement);
}

void TestEventLogMsgHandler::errorRecordEntries_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("text");

    // The first two rows get a text made of module, number and mode; the mapped row keeps the
    // catalogue's empty text. Example: error 12 of XERA10-SF-0030 becomes entry 5020.
    QTest::newRow("unmapped") << "XERA10-SF-0009" << 12 << 3 << 5000
                              << "Service: System error %1 %2" << "XERA10-SF-0009 no:12 mode:3";
    QTest::newRow("device error") << "XERA10-SF-0030" << 12 << 1 << 5020
                                  << "Service: Device Error %1 %2" << "XERA10-SF-0030 no:12 mode:1";
    QTest::newRow("mapped keeps catalogue text") << "XERA10-SF-0005" << 10 << 2 << 5014
                                                 << "Test %1 failed" << "";
}

void TestEventLogMsgHandler::errorRecordEntries()
{
    QFETCH(QString, module);
    QFETCH(int, error);
    QFETCH(int, mode);
    QFETCH(int, number);
    QFETCH(QString, header);
    QFETCH(QString, text);

    QStringList order;
    // Both signals append to one list, so the test checks that the log signal comes before the
    // entry.
    connect(m_handler, &NotificationHandler::logNotification, this,
            [&](const QVariant&) { order << QStringLiteral("log"); });
    connect(m_handler, &EventLogMsgHandler::newEventLogNotification, this,
            [&](const QVariant&) { order << QStringLiteral("entry"); });

    const KT7ErrorInfo record =
        makeError(module.toLatin1().constData(), error, static_cast<Global::TreatMode>(mode));
    m_handler->kt7ErrortoEventLog(QVariant::fromValue(record));

    QCOMPARE(order, QStringList({"log", "entry"}));
    const Notification entry = entries().first();
    QCOMPARE(entry.number(), number);
    QCOMPARE(entry.header(), header);
    QCOMPARE(entry.text(), text);
    // In each row, information joins module, number, mode and the record's own text.
    QCOMPARE(entry.information(),
             QStringLiteral("%1 no:%2 mode:%3 lamp failed").arg(module).arg(error).arg(mode));
    // The record's own user, bob, is kept rather than replaced by the signed-in user.
    QCOMPARE(entry.user(), QStringLiteral("bob"));
    QCOMPARE(entry.reason().number(), error);
}

void TestEventLogMsgHandler::errorMappedToZeroWritesNothing()
{
    QSignalSpy log(m_handler, &NotificationHandler::logNotification);
    // Error 99 of this module maps to 0.
    m_handler->kt7ErrortoEventLog(
        QVariant::fromValue(makeError("XERA10-SF-0030", 99, Global::measurement)));
    QCOMPARE(m_spy->count(), 0);
    // Neither signal fires for an error that maps to 0.
    QCOMPARE(log.count(), 0);
}

void TestEventLogMsgHandler::notificationAndUnknownVariants()
{
    const Notification notification(Global::INFOTYPE, 5016, QStringLiteral("Results exported"),
                                    QString());
    // A Notification sent to the error slot is written as it is; a plain int gives an ATTENTION
    // entry numbered 0.
    m_handler->kt7ErrortoEventLog(QVariant::fromValue(notification));
    m_handler->kt7ErrortoEventLog(QVariant(42));
    // An invalid variant sent to the GUI slot still gives an entry, numbered 0, with the signed-in
    // user.
    m_handler->guiNotificationtoEventLog(QVariant());

    const QList<Notification> written = entries();
    QCOMPARE(written.size(), 3);
    QCOMPARE(written.at(0).number(), 5016);
    QCOMPARE(written.at(1).number(), 0);
    QCOMPARE(written.at(1).type(), Global::ATTENTION);
    // Only the screen's path completes the user.
    QVERIFY(written.at(1).user().isEmpty());
    QCOMPARE(written.at(2).number(), 0);
    QCOMPARE(written.at(2).user(), QStringLiteral("anna"));
}

void TestEventLogMsgHandler::raisedErrorReachesEventLogWithUser()
{
    // The wiring of the start-up: screen handler -> event-log handler.
    KT7Test::SampleCatalogue screenCatalogue(kTexts, kMappings, "EventLogMessage");
    // A second handler with no parent, standing for the screen, with its own catalogue.
    NotificationHandler screen(nullptr, &screenCatalogue);
    connect(&screen, &NotificationHandler::logNotification, m_handler,
            &EventLogMsgHandler::guiNotificationtoEventLog);
    // Changed after the handler was built, so the user must be read when the entry is written.
    m_settings->guiSettings()->setCurrentUser(QStringLiteral("erik"));

    // The screen handler maps error 10 of XERA10-SF-0005 to 5014 before passing the notification
    // on.
    screen.emitNotification(QVariant::fromValue(makeError("XERA10-SF-0005", 10, Global::measurementstart)));

    QCOMPARE(m_spy->count(), 1);
    const Notification entry = entries().first();
    QCOMPARE(entry.number(), 5014);
    QCOMPARE(entry.user(), QStringLiteral("erik"));
    QCOMPARE(entry.reason().number(), 10);
}

QTEST_GUILESS_MAIN(TestEventLogMsgHandler)
#include "tst_eventlogmsghandler.moc"
