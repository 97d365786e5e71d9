/*
 * Checks DataHandlingErrorMessageTable: its rows are numbered by position, and error() writes a
 * formatted text, the message number and a fixed module id into a KT7ErrorInfo. It fills
 * placeholders from its arguments and reports unknown numbers as "Not found" with the number.
 */
#include <QtTest>

#include "datahandling/model/datahandlingerrormessagetable.h"

using Table = DataHandlingErrorMessageTable;

class TestDataHandlingErrorMessageTable : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void rowsAreInNumberOrder();
    void error_data();
    void error();
};

void TestDataHandlingErrorMessageTable::initTestCase()
{
    // Every recorded error writes a critical line; the records are what we check.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

void TestDataHandlingErrorMessageTable::rowsAreInNumberOrder()
{
    QCOMPARE(Table::mMsgTableSize, 23);
    // Row i must carry number i, so a message number and its table position agree.
    for (int i = 0; i < Table::mMsgTableSize; ++i)
        QCOMPARE(Table::mMsgTable[i].number, i);
    QCOMPARE(QString::fromLatin1(DataHandling::Version()), QStringLiteral("2.4.0"));
}

void TestDataHandlingErrorMessageTable::error_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");

    QTest::newRow("checksum, three arguments") << 0 << 3
                                               << "Checksum error at position 41. Checksum 123 is not 456.";
    QTest::newRow("method already stored") << 1 << 18
        << "Method L1 P7 Test A is already in database and can not be stored again";
    // Numbers outside 0 to 22 give the fallback text and keep the number as passed.
    QTest::newRow("number past the table") << 2 << 23 << "Not found 23";
    QTest::newRow("negative number") << 3 << -1 << "Not found -1";
    // QString::arg fills the lowest-numbered placeholder, so 57 lands in %2 when no %1 is present.
    QTest::newRow("only %2 in the text") << 4 << 13 << "Checksum at position 57 can not be stored";
    QTest::newRow("no placeholder, one argument") << 5 << 14 << "Expiry date has exceeded";
    QTest::newRow("no argument") << 6 << 1 << "Everything OK";
}

void TestDataHandlingErrorMessageTable::error()
{
    QFETCH(int, which);
    QFETCH(int, number);
    QFETCH(QString, expected);

    const Table table;
    // The info starts with other values, so each compared field must be overwritten by error().
    KT7ErrorInfo info(QStringLiteral("OLD"), 99, QStringLiteral("previous"));
    switch (which) {
    case 0: table.error(&info, Table::ChecksumError, 41, QStringLiteral("123"), QStringLiteral("456")); break;
    case 1:
        table.error(&info, Table::MethodAlreadyInDatabase, QStringLiteral("L1"), QStringLiteral("P7"),
                    QStringLiteral("Test A"));
        break;
    // The casts pass numbers just past the last row and below the first.
    case 2: table.error(&info, static_cast<Table::MsgNo>(23)); break;
    case 3: table.error(&info, static_cast<Table::MsgNo>(-1)); break;
    case 4: table.error(&info, Table::ChecksumNotStored, 57); break;
    case 5:
        // QString::arg warns about the missing placeholder.
        table.error(&info, Table::ExpiryDateExceeded, 3);
        break;
    case 6: table.error(&info, Table::EverythingOk); break;
    }
    QCOMPARE(info.text(), expected);
    QCOMPARE(info.number(), number);
    // The module id is expected to be the same in every case, including unknown numbers.
    QCOMPARE(info.moduleId(), QStringLiteral("XERA10-SF-0011"));
}

QTEST_GUILESS_MAIN(TestDataHandlingErrorMessageTable)
#include "tst_datahandlingerrormessagetable.moc"
