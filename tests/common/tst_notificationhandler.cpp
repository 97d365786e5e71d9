/*
 * Checks how NotificationHandler turns error records into notifications, using a small sample
 * catalogue built from two tables. kTexts gives each notification number a type, a header and a
 * body. kMappings ties a module, an error number and a treat mode to a notification number, and
 * the mapping rows decide which row wins. The handler checks follow emitNotification through its
 * logNotification and showNotification signals, then the getNotification and createNotification
 * variants, which fill a target without showing it.
 */
#include <QtTest>

#include "common/notificationhandler.h"
#include "tests/support/samplecatalogue.h"

namespace {

const char kModuleA[] = "XERA10-SF-00AA";
const char kModuleB[] = "XERA10-SF-00BB";

// %1 and %2 in headers and bodies are filled from the arguments of getNotification and
// createNotification. 3003 has an empty body, to show that an empty text stays empty.
const NotificationTableBase::NotificationTxt kTexts[] = {
    {Global::ATTENTION, 2000, "System error", "Default body"},
    {Global::ERRORTYPE, 2001, "Any-mode row", "Body 2001"},
    {Global::WARNINGTYPE, 2002, "Exact-mode row", "Body 2002"},
    {Global::SUCCESSTYPE, 3003, "%1 saved successfully", ""},
    {Global::INFOTYPE, 5004, "Test %1 %2 started", "Run %2 of %1"},
};

// Each row holds the notification number, the treat mode, the module and the error number. Error 5
// has an any-mode row and then an exact measurement row, error 6 has two any-mode rows, and error
// 7 has only an exact barcodecard row; undefinded acts as "any mode".
const NotificationTableBase::Error2Notification kMappings[] = {
    {2001, Global::undefinded, kModuleA, 5},
    {2002, Global::measurement, kModuleA, 5},
    {2001, Global::undefinded, kModuleA, 6},
    {2002, Global::undefinded, kModuleA, 6},
    {2002, Global::barcodecard, kModuleA, 7},
};

// Builds an error record with the fixed text "failure" and the given treat mode.
KT7ErrorInfo makeError(const char* module, int number, Global::TreatMode mode)
{
    KT7ErrorInfo error(QString::fromLatin1(module), number, QStringLiteral("failure"));
    error.setMode(mode);
    return error;
}

} // namespace

class TestNotificationHandler : public QObject
{
    Q_OBJECT
private slots:
    void mapping_data();
    void mapping();
    void unknownNumberLookup();
    void emitNotificationUnmapped();
    void emitNotificationMapped();
    void emptyVariantIsEmptyRecord();
    void setNotificationKeepsInformationOnly();
    void getNotificationWithArguments_data();
    void getNotificationWithArguments();
    void createNotificationEmitsNothing();
    void getNotificationForError();

private:
    // Built from the two tables above; every handler in these checks reads this catalogue through
    // a pointer.
    KT7Test::SampleCatalogue m_catalogue{kTexts, kMappings, "Sample"};
};

void TestNotificationHandler::mapping_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("expected");

    // Error 5 in mode 3: the any-mode row for 2001 comes first, yet the exact mode-3 row for 2002
    // is chosen.
    QTest::newRow("exact mode wins over earlier any-mode") << kModuleA << 5 << 3 << 2002;
    QTest::newRow("any-mode row for another mode") << kModuleA << 5 << 1 << 2001;
    QTest::newRow("other module") << kModuleB << 5 << 3 << 1999;
    // Error 6 in mode 0: both rows are any-mode, and the later one, 2002, is returned.
    QTest::newRow("later any-mode row replaces earlier") << kModuleA << 6 << 0 << 2002;
    // 1999 is the fallback passed in below. It comes back whenever no row matches, including when
    // the module differs only in letter case.
    QTest::newRow("exact mode only, mode differs") << kModuleA << 7 << 3 << 1999;
    QTest::newRow("exact mode only, mode matches") << kModuleA << 7 << 4 << 2002;
    QTest::newRow("letter case differs") << "xera10-sf-00aa" << 5 << 3 << 1999;
    QTest::newRow("unknown error") << kModuleA << 8 << 0 << 1999;
}

void TestNotificationHandler::mapping()
{
    QFETCH(QString, module);
    QFETCH(int, error);
    QFETCH(int, mode);
    QFETCH(int, expected);
    QCOMPARE(m_catalogue.getMsgNo(module, error, static_cast<Global::TreatMode>(mode), 1999),
             expected);
}

void TestNotificationHandler::unknownNumberLookup()
{
    // Pre-filled values show that an unknown number overwrites them: the type becomes ATTENTION,
    // the header is cleared, and the body is the first row's body but not its header.
    Global::NotificationType type = Global::INFOTYPE;
    QString header = QStringLiteral("stale");
    QString text;
    m_catalogue.getMsg(type, 4242, header, text);
    QCOMPARE(type, Global::ATTENTION);
    QVERIFY(header.isEmpty());
    QCOMPARE(text, QStringLiteral("Default body"));
}

void TestNotificationHandler::emitNotificationUnmapped()
{
    NotificationHandler handler(nullptr, &m_catalogue);
    // Without an explicit setting, the default number is 2000.
    QCOMPARE(handler.defaultNotificationNumber(), 2000);

    QStringList order;
    QList<Notification> shown;
    // Records the order of the two signals; the log signal must come before the show signal.
    connect(&handler, &NotificationHandler::logNotification, this,
            [&](const QVariant&) { order << QStringLiteral("log"); });
    connect(&handler, &NotificationHandler::showNotification, this, [&](QVariant v) {
        order << QStringLiteral("show");
        shown << v.value<Notification>();
    });

    handler.emitNotification(QVariant::fromValue(makeError(kModuleB, 17, Global::measurement)));

    QCOMPARE(order, QStringList({"log", "show"}));
    const Notification& n = shown.first();
    QCOMPARE(n.number(), 2000);
    QCOMPARE(n.type(), Global::ATTENTION);
    QCOMPARE(n.header(), QStringLiteral("System error"));
    // An unmapped error gets the default number's header, but its text is built from the module,
    // the error number and the numeric treat mode, where measurement prints as 3.
    QCOMPARE(n.text(), QStringLiteral("XERA10-SF-00BB Number:17 Mode:3"));
    QCOMPARE(n.reason().number(), 17);
    QCOMPARE(n.reason().moduleId(), QString::fromLatin1(kModuleB));
}

void TestNotificationHandler::emitNotificationMapped()
{
    NotificationHandler handler(nullptr, &m_catalogue);
    QSignalSpy log(&handler, &NotificationHandler::logNotification);
    QSignalSpy show(&handler, &NotificationHandler::showNotification);

    KT7ErrorInfo error = makeError(kModuleA, 5, Global::measurement);
    error.setUser(QStringLiteral("anna"));
    // Error 5 in measurement mode maps to 2002 through the exact-mode row, so the catalogue header
    // and body are used as they stand.
    handler.emitNotification(QVariant::fromValue(error));

    QCOMPARE(log.count(), 1);
    QCOMPARE(show.count(), 1);
    const Notification n = show.first().first().value<Notification>();
    QCOMPARE(n.number(), 2002);
    QCOMPARE(n.type(), Global::WARNINGTYPE);
    QCOMPARE(n.header(), QStringLiteral("Exact-mode row"));
    QCOMPARE(n.text(), QStringLiteral("Body 2002"));
    QCOMPARE(n.reason().user(), QStringLiteral("anna"));
    QCOMPARE(n.reason().mode(), Global::measurement);
    // The reason's user is not the notification's user.
    QVERIFY(n.user().isEmpty());
}

void TestNotificationHandler::emptyVariantIsEmptyRecord()
{
    NotificationHandler handler(nullptr, &m_catalogue);
    QSignalSpy show(&handler, &NotificationHandler::showNotification);
    // An empty variant is read as a default error record with an empty module, number -1 and mode
    // 0, which gives the text below with a leading blank where the module would be.
    handler.emitNotification(QVariant());
    QCOMPARE(show.count(), 1);
    const Notification n = show.first().first().value<Notification>();
    QCOMPARE(n.number(), 2000);
    QCOMPARE(n.text(), QStringLiteral(" Number:-1 Mode:0"));
}

void TestNotificationHandler::setNotificationKeepsInformationOnly()
{
    NotificationHandler handler(nullptr, &m_catalogue);
    Notification target(Global::INFOTYPE, 1, QStringLiteral("h"), QStringLiteral("t"));
    target.setInformation(QStringLiteral("keep me"));
    target.setUser(QStringLiteral("bob"));
    target.setReason(makeError(kModuleA, 5, Global::measurement));

    QString header = QStringLiteral("new header");
    QString text = QStringLiteral("new text");
    // setNotification writes the kept information as a critical message, printed in the quoted
    // QString form. ignoreMessage keeps it out of the output and fails the check if the message
    // never comes.
    QTest::ignoreMessage(QtCriticalMsg, "\"keep me\"");
    // Type, number, header and text are replaced, user and reason are reset to empty and -1, and
    // only the information survives.
    handler.setNotification(target, Global::ERRORTYPE, 77, header, text);

    QCOMPARE(target.type(), Global::ERRORTYPE);
    QCOMPARE(target.number(), 77);
    QCOMPARE(target.header(), header);
    QCOMPARE(target.text(), text);
    QCOMPARE(target.information(), QStringLiteral("keep me"));
    QVERIFY(target.user().isEmpty());
    QCOMPARE(target.reason().number(), -1);
    QVERIFY(target.reason().moduleId().isEmpty());
}

void TestNotificationHandler::getNotificationWithArguments_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("text");

    // Header 3003 has one placeholder, which takes "Method X", and the empty body stays empty
    // instead of taking up the arguments.
    QTest::newRow("empty text stays empty") << 3003 << "Method X saved successfully" << "";
    // Both texts of 5004 number from %1, so each one gets "Method X" for %1 and "Lot 7" for %2,
    // whatever the other text does.
    QTest::newRow("header and text both start at placeholder 1")
        << 5004 << "Test Method X Lot 7 started" << "Run Lot 7 of Method X";
}

void TestNotificationHandler::getNotificationWithArguments()
{
    QFETCH(int, number);
    QFETCH(QString, header);
    QFETCH(QString, text);

    NotificationHandler handler(nullptr, &m_catalogue);
    QSignalSpy log(&handler, &NotificationHandler::logNotification);
    QSignalSpy show(&handler, &NotificationHandler::showNotification);
    Notification target;
    // With arguments, getNotification logs once and never shows, and the logged copy has the same
    // filled header.
    handler.getNotification(target, number, QStringLiteral("Method X"), QStringLiteral("Lot 7"));

    QCOMPARE(target.number(), number);
    QCOMPARE(target.header(), header);
    QCOMPARE(target.text(), text);
    QCOMPARE(log.count(), 1);
    QCOMPARE(show.count(), 0);
    QCOMPARE(log.first().first().value<Notification>().header(), header);
}

void TestNotificationHandler::createNotificationEmitsNothing()
{
    NotificationHandler handler(nullptr, &m_catalogue);
    QSignalSpy log(&handler, &NotificationHandler::logNotification);
    QSignalSpy show(&handler, &NotificationHandler::showNotification);
    Notification target;
    // createNotification only fills the target and emits neither signal.
    handler.createNotification(target, 3003, QStringLiteral("User list"));
    QCOMPARE(target.header(), QStringLiteral("User list saved successfully"));
    QCOMPARE(target.type(), Global::SUCCESSTYPE);
    QCOMPARE(log.count() + show.count(), 0);
}

void TestNotificationHandler::getNotificationForError()
{
    NotificationHandler handler(nullptr, &m_catalogue);
    // Changing the default number changes what unmapped errors get: here 2001, whose catalogue
    // header then appears.
    handler.setDefaultNotificationNumber(2001);
    QSignalSpy log(&handler, &NotificationHandler::logNotification);
    QSignalSpy show(&handler, &NotificationHandler::showNotification);
    Notification target;
    // A mapped error keeps the catalogue text.
    handler.getNotification(target, makeError(kModuleA, 6, Global::initialization));
    // Error 6 in initialization mode hits the later any-mode row, 2002, and the reason keeps the
    // error's own number, 6.
    QCOMPARE(target.number(), 2002);
    QCOMPARE(target.reason().number(), 6);

    // An unmapped error gets the default number, and its text names the error.
    handler.getNotification(target, makeError(kModuleB, 9, Global::barcodecard));
    QCOMPARE(target.number(), 2001);
    QCOMPARE(target.header(), QStringLiteral("Any-mode row"));
    // barcodecard prints as mode 4 in the generated text.
    QCOMPARE(target.text(), QStringLiteral("XERA10-SF-00BB Number:9 Mode:4"));
    // Each getNotification call logs once, and neither call shows.
    QCOMPARE(log.count(), 2);
    QCOMPARE(show.count(), 0);
}

QTEST_GUILESS_MAIN(TestNotificationHandler)
#include "tst_notificationhandler.moc"
