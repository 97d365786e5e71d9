/*
 * Runs the field readers shared by the protocol parsers over small colon-separated texts and
 * checks the position returned, the value read, and the error number and text left behind. Each
 * test builds a ProtocolParserMethod or ProtocolParser11 on a Shared error record and message
 * table. Positions passed in and returned are those of ':' separators, with -1 standing for the
 * start of the text. A reader therefore returns the separator that closes its field, and the next
 * read starts there.
 */
#include <cstring>

#include <QtTest>

#include "common/kt7errorinfo.h"
#include "datahandling/protocol/datahelper.h"
#include "datahandling/protocol/protocolparser11.h"
#include "datahandling/protocol/protocolparsermethod.h"

namespace {

// Error records write a critical line each; the records are what we check.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// Holds the table and error record a parser gets by pointer. Declared before the parser in each
// test, it outlives the parser, and its one error record gathers whatever the parser reports.
struct Shared {
    DataHandlingErrorMessageTable table;
    KT7ErrorInfo error;
};

ProtocolBase headerOf(const QString& text)
{
    ProtocolBase h;
    h.setText(text);
    return h;
}

} // namespace

class TestProtocolParserBase : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void parseValue_data();
    void parseValue();
    void readersReportTheFieldAndThePositionInFront();
    void header_data();
    void header();
    void methodHeader_data();
    void methodHeader();
    void checksum_data();
    void checksum();
    void nextProtocol_data();
    void nextProtocol();
    void lengthPrefixIsBigEndian();
};

void TestProtocolParserBase::initTestCase()
{
    qInstallMessageHandler(quiet);
}

void TestProtocolParserBase::parseValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("emptyAllowed");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("message");

    // Columns are: the text, the separator in front of the wanted field, whether an empty field is
    // accepted, the target's content before the call, the expected closing separator, the expected
    // string, and the expected error number (0 for none). For example, "AB:CD:" read from 2 gives
    // "CD" and returns 5, the ':' that closes it.
    QTest::newRow("first field") << "AB:CD:" << -1 << false << "" << 2 << "AB" << 0;
    QTest::newRow("second field") << "AB:CD:" << 2 << false << "" << 5 << "CD" << 0;
    // With no closing ':' the read fails. It reports 11 only when the target was empty beforehand;
    // a target that held old text keeps it and nothing is recorded.
    QTest::newRow("no closing separator, fresh string") << "A:B" << 1 << false << "" << -1 << "" << 11;
    QTest::newRow("no closing separator keeps the old text") << "A:B" << 1 << false << "old" << -1 << "old" << 0;
    // "::" read from -1 is an empty field ending at 0. When allowed it returns 0 and clears the
    // old text; when refused it fails with 11.
    QTest::newRow("empty field allowed") << "::" << -1 << true << "old" << 0 << "" << 0;
    QTest::newRow("empty field refused") << "::" << -1 << false << "" << -1 << "" << 11;
    QTest::newRow("past the end") << "A:" << 5 << true << "" << -1 << "" << 0;
    QTest::newRow("before the text") << "A:B:" << -7 << true << "" << -1 << "" << 0;
}

void TestProtocolParserBase::parseValue()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(bool, emptyAllowed);
    QFETCH(QString, before);
    QFETCH(int, result);
    QFETCH(QString, value);
    QFETCH(int, message);

    Shared shared;
    const ProtocolParserMethod parser(&shared.error, &shared.table);
    QString out = before;
    QCOMPARE(parser.parseValue(out, &shared.error, text, position, QLatin1Char(':'), emptyAllowed), result);
    QCOMPARE(out, value);
    QCOMPARE(shared.error.number(), message == 0 ? -1 : message);
    // The empty-field message names the position after the separator passed in. From 1 in "A:B" it
    // says position 2; from -1 in "::" it says position 0.
    if (message == 11)
        QCOMPARE(shared.error.text(), QStringLiteral("Data at position %1 is empty").arg(position + 1));
}

void TestProtocolParserBase::readersReportTheFieldAndThePositionInFront()
{
    Shared shared;
    const ProtocolParserMethod parser(&shared.error, &shared.table);
    const QString text = QStringLiteral("7:x1:2.5:zz:ff:");
    int i = 0;
    double d = 0.0;
    long long ll = 0;
    // From -1 the integer reader takes "7" and returns the ':' at 1. From 1 it meets "x1", and the
    // message names 1, the separator in front of the field, not where the field starts.
    QCOMPARE(parser.analyseIntData(i, &shared.error, text, -1, false, 10), 1);
    QCOMPARE(i, 7);
    QCOMPARE(parser.analyseIntData(i, &shared.error, text, 1, false, 10), -1);
    QCOMPARE(shared.error.text(), QStringLiteral("Data x1 at position 1 is no integer"));
    // "2.5" lies between the separators at 4 and 8, so 8 is returned. From 8, "zz" is refused both
    // as a double and as a base-10 long long, the latter with error 12.
    QCOMPARE(parser.analyseDoubleData(d, &shared.error, text, 4, false), 8);
    QCOMPARE(d, 2.5);
    QCOMPARE(parser.analyseDoubleData(d, &shared.error, text, 8, false), -1);
    QCOMPARE(shared.error.text(), QStringLiteral("Data zz at position 8 is no double"));
    QCOMPARE(parser.analyseLongLongData(ll, &shared.error, text, 8, false, 10), -1);
    QCOMPARE(shared.error.number(), 12);
    QCOMPARE(parser.analyseLongLongData(ll, &shared.error, text, 11, false, 16), 14);
    QCOMPARE(ll, 255LL);

    // An empty field that may be empty leaves the value alone.
    i = 42;
    // From 1 in "1::" the field is empty and allowed, so 2 is returned and i keeps 42 instead of
    // becoming zero.
    QCOMPARE(parser.analyseIntData(i, &shared.error, QStringLiteral("1::"), 1, true, 10), 2);
    QCOMPARE(i, 42);
}

void TestProtocolParserBase::header_data()
{
    QTest::addColumn<bool>("notation");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("storage");
    QTest::addColumn<QString>("message");

    // Storage-location headers are read by the method parser (12), notation by the cassette parser (11).
    QTest::newRow("method header") << false << "12:1:0:" << 6 << 12 << 1 << 0 << "";
    // The method parser only takes a 12 header. For "11:1:" it returns -1 without an error and
    // leaves number and version at -1 and the storage location at -2, the values fields keep when
    // they were not read.
    QTest::newRow("another protocol") << false << "11:1:" << -1 << -1 << -1 << -2 << "";
    QTest::newRow("notation") << true << "11:1:" << 4 << 11 << 1 << -2 << "";
    QTest::newRow("letters are not ours") << false << "abc:def:" << -1 << -1 << -1 << -2 << "";
    QTest::newRow("letters, notation") << true << "abc:def:" << -1 << -1 << -1 << -2 << "";
    // Only the method parser reports an empty first field; the notation parser turns the same text
    // down silently.
    QTest::newRow("empty first field") << false << ":1:0:" << -1 << -1 << -1 << -2
                                       << "Data at position 0 is empty";
    QTest::newRow("empty first field, notation") << true << ":1:0:" << -1 << -1 << -1 << -2 << "";
    // Once 12 is read the number stays set although a later field fails. "x" follows the separator
    // at 2, so the message names 2.
    QTest::newRow("version no integer") << false << "12:x:0:" << -1 << 12 << -1 << -2
                                        << "Data x at position 2 is no integer";
    QTest::newRow("storage location missing") << false << "12:1:" << -1 << 12 << 1 << -2
                                              << "Data at position 5 is empty";
}

void TestProtocolParserBase::header()
{
    QFETCH(bool, notation);
    QFETCH(QString, text);
    QFETCH(int, result);
    QFETCH(int, number);
    QFETCH(int, version);
    QFETCH(int, storage);
    QFETCH(QString, message);

    Shared shared;
    ProtocolBase h = headerOf(text);
    if (notation)
        QCOMPARE(ProtocolParser11(&shared.error, &shared.table).parseProtocolInfo(h, -1, &shared.error), result);
    else
        QCOMPARE(ProtocolParserMethod(&shared.error, &shared.table).parseProtocolInfo(h, -1, &shared.error), result);
    QCOMPARE(h.number(), number);
    QCOMPARE(h.version(), version);
    QCOMPARE(h.storageLocation(), storage);
    QCOMPARE(shared.error.text(), message);
}

void TestProtocolParserBase::methodHeader_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");

    const QString yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // The return is the ':' closing the last field, 20 for the full row. The checked fields are
    // the method name, product and lot, which follow the first field and the expiry date.
    QTest::newRow("full") << "x:2099-01-31:CRP:P:L:" << 20 << "";
    // This row holds six fields, so the empty field refused is the one read from the separator at
    // 1, and the message names 2.
    QTest::newRow("empty name") << ":::CRP:P:L:" << -1 << "Data at position 2 is empty";
    QTest::newRow("empty expiry never expires") << "x::CRP:P:L:" << 10 << "";
    QTest::newRow("today is still valid") << "x:" + today + ":CRP:P:L:" << 20 << "";
    QTest::newRow("yesterday has expired") << "x:" + yesterday + ":CRP:P:L:" << -1
                                           << "Expiry date has exceeded";
    // A date that does not parse is reported at 12, the separator after it, whereas the number
    // readers name the separator in front of the field.
    QTest::newRow("month 13") << "x:2020-13-01:CRP:P:L:" << -1
                              << "Data 2020-13-01 at position 12 is no date in ISO format";
    QTest::newRow("empty lot") << "x::CRP:P::" << -1 << "Data at position 9 is empty";
}

void TestProtocolParserBase::methodHeader()
{
    QFETCH(QString, fields);
    QFETCH(int, result);
    QFETCH(QString, message);

    Shared shared;
    ProtocolParserMethod parser(&shared.error, &shared.table);
    // parseMethodInfo reads from the parser's own header text and stored position, so both are set
    // here rather than passed to it.
    parser.protocolInfoData().setText(fields);
    parser.setParsePosition(-1);
    MethodInfo info;
    QCOMPARE(parser.parseMethodInfo(info), result);
    QCOMPARE(shared.error.text(), message);
    if (result > 0) {
        QCOMPARE(info.methodName(), QStringLiteral("CRP"));
        QCOMPARE(info.productId(), QStringLiteral("P"));
        QCOMPARE(info.lotId(), QStringLiteral("L"));
        QCOMPARE(parser.parsePosition(), result);
    }
}

void TestProtocolParserBase::checksum_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("message");

    // The CRC-32 of "aa:" is 0x0CBEFB51, with a leading zero.
    QTest::newRow("upper case, leading zero") << "0CBEFB51" << 0;
    QTest::newRow("lower case without leading zero") << "cbefb51" << 0;
    QTest::newRow("wrong value") << "1" << 3;
    // The read value is compared whole. A field whose low 32 bits match still fails, and -1 does
    // not wrap around to a 32-bit value.
    QTest::newRow("above 32 bits never matches") << "10CBEFB51" << 3;
    QTest::newRow("negative never matches") << "-1" << 3;
    QTest::newRow("not hexadecimal") << "xyz" << 12;
    QTest::newRow("empty") << "" << 11;
}

void TestProtocolParserBase::checksum()
{
    QFETCH(QString, field);
    QFETCH(int, message);

    // Position 2 is the ':' in front of the checksum field, so on success the return is the last
    // index. For example, "aa:0CBEFB51:" returns 11.
    const QString text = QStringLiteral("aa:") + field + QStringLiteral(":");
    const int closing = text.size() - 1;

    Shared shared;
    ProtocolParserMethod parser(&shared.error, &shared.table);
    parser.protocolInfoData().setText(text);
    parser.setParsePosition(2);
    ProtocolBase record;
    QCOMPARE(parser.analyseChecksum(record, 0), message == 0 ? closing : -1);
    QCOMPARE(shared.error.number(), message == 0 ? -1 : message);
    if (message == 0 || message == 3)
        QCOMPARE(record.checksum(), field.toLongLong(nullptr, 16));
    if (message == 3) {
        // The mismatch message names the closing separator and gives the value read and the
        // expected sum, both in decimal.
        QCOMPARE(shared.error.text(),
                 QStringLiteral("Checksum error at position %1. Checksum %2 is not %3.")
                     .arg(closing)
                     .arg(field.toLongLong(nullptr, 16))
                     .arg(0x0CBEFB51u));
    }
}

void TestProtocolParserBase::nextProtocol_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("result");
    // The result is the index just in front of the next protocol's first digit. From 2 in
    // "AB:CD:16:1:" it is 5; from 5 in "12:ab:\n 16:" the line break is skipped and 7 is returned.
    // A result of -2 means no digit follows or the position is past the end, and starting at 0
    // gives -1.
    QTest::newRow("position 0") << "AB:16:1:" << 0 << -1;
    QTest::newRow("in front of 16") << "AB:CD:16:1:" << 2 << 5;
    QTest::newRow("line break between") << "12:ab:\n 16:" << 5 << 7;
    QTest::newRow("no digit follows") << "AB:CD:" << 2 << -2;
    QTest::newRow("past the end") << "AB:" << 9 << -2;
}

void TestProtocolParserBase::nextProtocol()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(int, result);
    Shared shared;
    const ProtocolParserMethod parser(&shared.error, &shared.table);
    QCOMPARE(parser.skipWhiteSpaceBeforeNextPrototocol(text, position), result);
}

void TestProtocolParserBase::lengthPrefixIsBigEndian()
{
    // The bytes are copied in memory order, so the check holds on any host only if convertbe32toh
    // reads them most significant first, whatever the machine's own byte order.
    const unsigned char bytes[4] = {0x00, 0x00, 0xC3, 0x4F};
    quint32 word = 0;
    std::memcpy(&word, bytes, 4);
    QCOMPARE(DataHelper::convertbe32toh(word), 49999u);
}

QTEST_GUILESS_MAIN(TestProtocolParserBase)
#include "tst_protocolparserbase.moc"
