/*
 * Checks the fixed notification tables: their row counts, the list of screen numbers, and how a
 * module, error number and mode map to a screen, with a default when no row fits. It also checks
 * that the handler shows an unmapped error as a system error, and that the event-log table has
 * texts of its own.
 */
#include <QtTest>

#include "common/notificationhandler.h"
#include "gui/shell/eventlogmessagetable.h"
#include "gui/shell/notificationtable.h"

class TestNotificationTables : public QObject
{
    Q_OBJECT
private slots:
    void sizes();
    void screenIds();
    void screenMapping_data();
    void screenMapping();
    void unmappedErrorIsSystemError();
    void eventLogLookup();
};

void TestNotificationTables::sizes()
{
    // Pinned counts, so a row added or removed without updating these tests fails here.
    QCOMPARE(NotificationTable::_msgTableSize, 71);
    QCOMPARE(NotificationTable::_mappingTableSize, 62);
    QCOMPARE(EventLogMessageTable::_msgTableSize, 25);
    QCOMPARE(EventLogMessageTable::_mappingTableSize, 48);
}

void TestNotificationTables::screenIds()
{
    const QList<int> ids = NotificationTable::getNotificationIdList();
    // One ID per message row, matching _msgTableSize above.
    QCOMPARE(ids.size(), 71);
    QCOMPARE(ids.first(), 2000);
    QCOMPARE(ids.at(1), 1001);
    QCOMPARE(ids.last(), 5008);
    // Numbers are unique, so every one is found by the lookup.
    QCOMPARE(QSet<int>(ids.begin(), ids.end()).size(), ids.size());
}

void TestNotificationTables::screenMapping_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("expected");

    // The same module and error map to 1002 in mode 1 but to 1003 in mode 3.
    QTest::newRow("self-check at start") << "XERA10-SF-0030" << 13 << 1 << 1002;
    QTest::newRow("same error while measuring") << "XERA10-SF-0030" << 13 << 3 << 1003;
    // This row matches mode 4 as well, so it applies in any mode.
    QTest::newRow("any-mode row") << "XERA10-SF-0030" << 33 << 4 << 1001;
    QTest::newRow("sd card") << "XERA10-SF-0009" << 27 << 0 << 1001;
    QTest::newRow("dongle missing") << "XERA10-SF-0009" << 35 << 3 << 2046;
    QTest::newRow("remote control") << "XERA10-SF-0006" << 2 << 0 << 2035;
    QTest::newRow("sample read too late") << "XERA10-SF-0005" << 21 << 3 << 2019;
    QTest::newRow("camera held by the studio") << "XERA10-SF-0005" << 22 << 0 << 2047;
    // No row fits, so the default passed as the last argument comes back.
    QTest::newRow("unmapped") << "XERA10-SF-0009" << 12 << 3 << 2000;
}

void TestNotificationTables::screenMapping()
{
    QFETCH(QString, module);
    QFETCH(int, error);
    QFETCH(int, mode);
    QFETCH(int, expected);
    const NotificationTable table;
    QCOMPARE(table.getMsgNo(module, error, static_cast<Global::TreatMode>(mode), 2000), expected);
}

void TestNotificationTables::unmappedErrorIsSystemError()
{
    NotificationTable table;
    // No parent; the table is passed in for the lookup.
    NotificationHandler handler(nullptr, &table);
    QSignalSpy show(&handler, &NotificationHandler::showNotification);
    KT7ErrorInfo error(QStringLiteral("XERA10-SF-0003"), 4, QStringLiteral("x"));
    error.setMode(Global::measurement);
    handler.emitNotification(QVariant::fromValue(error));
    // First emission, first argument, unwrapped from the QVariant.
    const Notification n = show.first().first().value<Notification>();
    QCOMPARE(n.number(), 2000);
    QCOMPARE(n.type(), Global::ATTENTION);
    QCOMPARE(n.header(), QStringLiteral("System error"));
    // The text is made from module, error number and mode; the test expects measurement to print
    // as 3.
    QCOMPARE(n.text(), QStringLiteral("XERA10-SF-0003 Number:4 Mode:3"));
}

void TestNotificationTables::eventLogLookup()
{
    EventLogMessageTable table;
    Global::NotificationType type = Global::ATTENTION;
    QString header;
    QString text;
    // Fills type, header and text through the references; type starts as ATTENTION to show that it
    // is overwritten.
    table.getMsg(type, 5015, header, text);
    QCOMPARE(type, Global::INFOTYPE);
    QCOMPARE(header, QStringLiteral("SW update performed from %1, %2 to  new %3 %4"));
    QVERIFY(text.isEmpty());
    // The linearity warning has an event-log message of its own, not row 0's.
    const int linearity = table.getMsgNo(QStringLiteral("XERA10-SF-0030"), 14, Global::measurement, 5000);
    QCOMPARE(linearity, 5002);
    table.getMsg(type, linearity, header, text);
    QCOMPARE(header, QStringLiteral("Linearity check failed"));
}

QTEST_GUILESS_MAIN(TestNotificationTables)
#include "tst_notificationtables.moc"
