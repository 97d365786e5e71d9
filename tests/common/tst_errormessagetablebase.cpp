/*
 * Tests ErrorMessageTableBase through SampleTable, a subclass that registers a static table of
 * message numbers and texts. getMsg finds a text by number, and for numbers not in the table it
 * falls back to the row-0 text filled with that number. getError fills the %1 and %2 placeholders
 * from a variadic argument list and records the module id in a KT7ErrorInfo. createError
 * overwrites a whole KT7ErrorInfo and logs a critical line.
 */
#include <QtTest>

#include "common/errormessagetablebase.h"

namespace {

class SampleTable : public ErrorMessageTableBase
{
public:
    enum MsgNo { NotFound = 0, MaxUsers = 3, Swapped = 4, Copy = 9, Empty = 11 };
    // Hands the base the table and the address of its row count.
    SampleTable() { setMsgTable(mMsgTable, &mMsgTableSize); }

    template<typename... Args>
    void error(KT7ErrorInfo* info, MsgNo number, Args... args) const
    {
        // Every message made through this table carries the same module id.
        getError(info, number, "XERA10-SF-0099", args...);
    }

    static const MsgTable mMsgTable[];
    static const int mMsgTableSize;
};

// Numbers rise with gaps and the last row's text is null, so lookups must go by number rather than
// by index.
const ErrorMessageTableBase::MsgTable SampleTable::mMsgTable[] = {
    {NotFound, "Not found %1"},
    {MaxUsers, "Max user count %1 reached"},
    {Swapped, "Device %2 failed: %1"},
    {Copy, "Copy %1 to %2"},
    {Empty, nullptr},
};
// Must equal the number of rows in mMsgTable.
const int SampleTable::mMsgTableSize = 5;

} // namespace

class TestErrorMessageTableBase : public QObject
{
    Q_OBJECT
private slots:
    void getMsg_data();
    void getMsg();
    void tableWithoutRowsGivesEmptyText();
    void getError_data();
    void getError();
    void createErrorOverwritesWholeRecord();
    void createErrorWithoutTarget();
};

void TestErrorMessageTableBase::getMsg_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");

    QTest::newRow("row 0 is found, not a fallback") << 0 << "Not found %1";
    QTest::newRow("middle row") << 3 << "Max user count %1 reached";
    // A null text gives an empty string, not the fallback.
    QTest::newRow("last row with null text") << 11 << "";
    // Numbers not in the table take the row-0 text with the number in place of %1; for example, 77
    // gives "Not found 77".
    QTest::newRow("above highest") << 12 << "Not found 12";
    QTest::newRow("gap") << 77 << "Not found 77";
    QTest::newRow("negative") << -5 << "Not found -5";
}

void TestErrorMessageTableBase::getMsg()
{
    QFETCH(int, number);
    QFETCH(QString, expected);
    QCOMPARE(SampleTable().getMsg(number), expected);
}

void TestErrorMessageTableBase::tableWithoutRowsGivesEmptyText()
{
    // A base that never called setMsgTable has no rows, so every lookup, even 0, gives a null
    // string with no fallback.
    const ErrorMessageTableBase table;
    QVERIFY(table.getMsg(0).isNull());
    QVERIFY(table.getMsg(3).isNull());
}

void TestErrorMessageTableBase::getError_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one int") << 0 << "Max user count 25 reached";
    QTest::newRow("second placeholder first in text") << 1 << "Device /dev/i2c-0 failed: 5";
    // A char pointer is read as Latin-1, so \xe9 becomes é, and a null char pointer fills its
    // placeholder with nothing.
    QTest::newRow("latin-1 and null char pointers") << 2 << "Copy caf\u00e9 to ";
    QTest::newRow("unsigned kinds") << 3 << "Copy 64 to 4000000000";
    // Values are filled one at a time: %1 becomes "%2", and then filling %2 replaces both that and
    // the original placeholder with B.
    QTest::newRow("marker inside earlier value is filled later") << 4 << "Copy B to B";
    // The extra argument finds no placeholder left, which makes QString::arg warn and leaves the
    // text as it was.
    QTest::newRow("too many arguments leave the text") << 5 << "Max user count 1 reached";
    QTest::newRow("too few arguments keep placeholders") << 6 << "Copy a to %2";
}

void TestErrorMessageTableBase::getError()
{
    QFETCH(int, which);
    QFETCH(QString, expected);

    const SampleTable table;
    KT7ErrorInfo info;
    // A typed null, so that the const char* overload is chosen.
    const char* nullText = nullptr;
    switch (which) {
    case 0: table.error(&info, SampleTable::MaxUsers, 25); break;
    case 1: table.error(&info, SampleTable::Swapped, 5, QStringLiteral("/dev/i2c-0")); break;
    case 2: table.error(&info, SampleTable::Copy, "caf\xe9", nullText); break;
    case 3:
        // unsigned short and unsigned long each take their own overload; 4000000000 does not fit
        // in an int and must come out whole.
        table.error(&info, SampleTable::Copy, static_cast<unsigned short>(64),
                    4000000000ul);
        break;
    case 4: table.error(&info, SampleTable::Copy, QStringLiteral("%2"), QStringLiteral("B")); break;
    case 5:
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("QString::arg"));
        table.error(&info, SampleTable::MaxUsers, 1, 2u);
        break;
    case 6: table.error(&info, SampleTable::Copy, "a"); break;
    }
    QCOMPARE(info.text(), expected);
    QCOMPARE(info.moduleId(), QStringLiteral("XERA10-SF-0099"));
}

void TestErrorMessageTableBase::createErrorOverwritesWholeRecord()
{
    KT7ErrorInfo info(QStringLiteral("OLD"), 1, QStringLiteral("old"));
    info.setMode(Global::measurement);
    info.setSeverity(Global::SeverityWarning);
    info.setUser(QStringLiteral("operator"));

    QString text = QStringLiteral("new text");
    // The critical line is expected to quote the module id and text, then the numbers 9 and 0.
    QTest::ignoreMessage(QtCriticalMsg, "\"XERA10-SF-0099\" \"new text\" 9 0");
    // Mode, severity and user set above must be reset, not kept.
    SampleTable().createError(&info, 9, text, "XERA10-SF-0099");

    QCOMPARE(info.number(), 9);
    QCOMPARE(info.text(), text);
    QCOMPARE(info.mode(), Global::undefinded);
    QCOMPARE(info.severity(), Global::SeverityError);
    QVERIFY(info.user().isEmpty());
}

void TestErrorMessageTableBase::createErrorWithoutTarget()
{
    QString text = QStringLiteral("lost");
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("createError.*Error is.*for number +42"));
    // With no target record, the error is only logged.
    SampleTable().createError(nullptr, 42, text, "XERA10-SF-0099");
}

QTEST_GUILESS_MAIN(TestErrorMessageTableBase)
#include "tst_errormessagetablebase.moc"
