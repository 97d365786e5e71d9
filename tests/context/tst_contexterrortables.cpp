/*
 * Checks the context's two error tables: their module identities and versions, that each row's
 * number equals its index, and the text each table writes into a KT7ErrorInfo for a given number.
 * A number past the end gives a "Not found" text naming that number. In the business-logic table
 * the argument fills only %1, so the template's %2 and any %2 inside the argument stay literal.
 */
#include <QtTest>

#include "context/businesslogiccollectionerrormsgtable.h"
#include "context/businesslogiccollectioninfo.h"
#include "context/contextinfo.h"
#include "context/kt7contexterrormsgtable.h"

// The numbered messages and identities of the context's two modules.
class TestContextErrorTables : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void identities();
    void rowsAreInNumberOrder();
    void contextMessages_data();
    void contextMessages();
    void businessLogicMessages_data();
    void businessLogicMessages();
};

void TestContextErrorTables::initTestCase()
{
    // Every recorded error writes a critical line; the records are what we check.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

void TestContextErrorTables::identities()
{
    QCOMPARE(QString::fromLatin1(ContextInfo::ModuleId()), QStringLiteral("XERA10-SF-0006"));
    QCOMPARE(ContextInfo::Version(), QStringLiteral("1.3.0"));
    QCOMPARE(QString::fromLatin1(BusinessLogicCollectionInfo::ModuleId()), QStringLiteral("XERA10-SF-0008"));
    QCOMPARE(BusinessLogicCollectionInfo::Version(), QStringLiteral("1.2.0"));
}

void TestContextErrorTables::rowsAreInNumberOrder()
{
    // Each row's number must equal its index; the counts 14 and 3 pin the table sizes.
    QCOMPARE(Kt7ContextErrorMsgTable::mMsgTableSize, 14);
    for (int i = 0; i < Kt7ContextErrorMsgTable::mMsgTableSize; ++i)
        QCOMPARE(Kt7ContextErrorMsgTable::mMsgTable[i].number, i);
    QCOMPARE(BusinessLogicCollectionErrorMsgTable::mMsgTableSize, 3);
    for (int i = 0; i < BusinessLogicCollectionErrorMsgTable::mMsgTableSize; ++i)
        QCOMPARE(BusinessLogicCollectionErrorMsgTable::mMsgTable[i].number, i);
}

void TestContextErrorTables::contextMessages_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");

    QTest::newRow("remote control started") << 2 << "Remote control started";
    QTest::newRow("remote control stopped") << 3 << "Remote control stopped";
    QTest::newRow("host link not started") << 6 << "Connect handling is not initialized";
    QTest::newRow("reply time-out") << 9 << "Network reply timout exceeded (200)";
    // 13 is the last index of the 14 rows, and 14 is one past it.
    QTest::newRow("last row") << 13 << "Internal connect server error %1";
    QTest::newRow("past the table") << 14 << "Not found 14";
}

void TestContextErrorTables::contextMessages()
{
    QFETCH(int, number);
    QFETCH(QString, expected);

    const Kt7ContextErrorMsgTable table;
    // The record starts with another module, number and text, so the test sees error overwrite all
    // three.
    KT7ErrorInfo info(QStringLiteral("OLD"), 99, QStringLiteral("previous"));
    table.error(&info, static_cast<Kt7ContextErrorMsgTable::MsgNo>(number));
    QCOMPARE(info.moduleId(), QStringLiteral("XERA10-SF-0006"));
    QCOMPARE(info.number(), number);
    QCOMPARE(info.text(), expected);
}

void TestContextErrorTables::businessLogicMessages_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("expected");

    QTest::newRow("start failed: %2 stays") << 2 << "sensor gone" << "Initialize sensor gone %2";
    // The argument fills %1 only. Its own %2 is not filled again, and the template's trailing %2
    // stays.
    QTest::newRow("a %2 in the argument stays too") << 2 << "50%2" << "Initialize 50%2 %2";
    // 7 is past the three rows; the fallback uses row 0's text with the number filled in.
    QTest::newRow("not in the table: row 0 names the number") << 7 << "x" << "Not found 7";
}

void TestContextErrorTables::businessLogicMessages()
{
    QFETCH(int, number);
    QFETCH(QString, argument);
    QFETCH(QString, expected);

    const BusinessLogicCollectionErrorMsgTable table;
    KT7ErrorInfo info;
    table.error(&info, static_cast<BusinessLogicCollectionErrorMsgTable::MsgNo>(number), argument);
    QCOMPARE(info.moduleId(), QStringLiteral("XERA10-SF-0008"));
    QCOMPARE(info.number(), number);
    QCOMPARE(info.text(), expected);
}

QTEST_GUILESS_MAIN(TestContextErrorTables)
#include "tst_contexterrortables.moc"
