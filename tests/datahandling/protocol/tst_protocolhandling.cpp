/*
 * Tests ProtocolHandling on cassette, method, IPM and additional data texts, on card codes
 * combined from several pieces, on uncompress() limits and on hostile counts inside a method.
 * init() and cleanup() give every test function and data row its own handler, so nothing read in
 * one row reaches the next. The data functions compute the expected checksum messages from the
 * generated texts.
 */
#include <QtTest>

#include "common/kt7errorinfo.h"
#include "datahandling/model/method.h"
#include "datahandling/model/protocol11.h"
#include "datahandling/model/protocolipm.h"
#include "datahandling/protocol/protocolhandling.h"
#include "tests/support/codetext/codetextgenerator.h"

using Gen = KT7Test::CodeTextGenerator;

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// Replaces one field of the generated method and hands the field list to Gen::withChecksum for the
// final text.
QString methodWith(int field, const QString& value)
{
    QStringList fields = Gen::methodFields();
    fields[field] = value;
    return Gen::withChecksum(fields);
}

// The one text of a card: method, IPM and additional data, one per line.
QString cardText()
{
    return Gen::method() + "\n" + Gen::ipm("{\"cmd\":\"capture\"}") + "\n" + Gen::additionalData();
}

} // namespace

class TestProtocolHandling : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cassettes_data();
    void cassettes();
    void unknownTexts_data();
    void unknownTexts();
    void methodWithAdditionalDataInOneText();
    void methodFollowedByUnreadableRest_data();
    void methodFollowedByUnreadableRest();
    void textsReadOneAfterAnotherStayTogether();
    void cards_data();
    void cards();
    void combineJoinsLongestFirst();
    void uncompress_data();
    void uncompress();
    void hostileCounts_data();
    void hostileCounts();

private:
    ProtocolHandling* m_handling = nullptr;
};

void TestProtocolHandling::initTestCase()
{
    qInstallMessageHandler(quiet);
}

// Qt runs init() before every test function and every data row.
void TestProtocolHandling::init()
{
    m_handling = new ProtocolHandling;
    m_handling->init(QString());
}

void TestProtocolHandling::cleanup()
{
    delete m_handling;
    m_handling = nullptr;
}

void TestProtocolHandling::cassettes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("lot");
    QTest::addColumn<QString>("message");

    const QString good = Gen::cassette("CRP-1", "L0815");
    QString wrong = good;
    wrong.replace("L0815", "L0816");
    // Expected computed checksum: the top byte of the CRC-32 of the changed text up to the
    // checksum field, as two lowercase hex digits padded with a zero.
    const QString top = QStringLiteral("%1").arg(Gen::crc32("11:1:CRP-1:L0816:") >> 24, 2, 16, QLatin1Char('0'));
    // The stored checksum as the message shows it: field 4 of the unchanged text, lowercased, with
    // one leading zero dropped when more digits follow.
    const QString stored = good.section(':', 4, 4).toLower().remove(QRegularExpression("^0(?=.)"));
    QTest::newRow("protocol 11") << good << true << "CRP-1" << "L0815" << "Everything OK";
    QTest::newRow("protocol 11, compressed") << Gen::compress(good) << true << "CRP-1" << "L0815" << "Everything OK";
    // The message names the position of the last character and gives the computed value before the
    // stored one.
    QTest::newRow("protocol 11, wrong checksum")
        << wrong << false << "" << ""
        << QStringLiteral("Checksum error at position %1. Checksum %2 is not %3.").arg(wrong.size() - 1).arg(top, stored);
    // Without the closing ':' the lot field never ends, and parsing fails at position 7, where the
    // lot begins.
    QTest::newRow("protocol 11, lot without ':'")
        << "11:1:P:L" << false << "" << "" << "Parse error at position 7";
    // A text without ':' is split at '_' into product and lot, with surrounding blanks trimmed.
    QTest::newRow("product_lot") << "PRODUCT_LOT42" << true << "PRODUCT" << "LOT42" << "Everything OK";
    QTest::newRow("product_lot, short") << "ABC_123" << true << "ABC" << "123" << "Everything OK";
    QTest::newRow("product_lot, blanks") << "  A_B  " << true << "A" << "B" << "Everything OK";
    QTest::newRow("product_lot, compressed") << Gen::compress("P_L") << true << "P" << "L" << "Everything OK";
}

void TestProtocolHandling::cassettes()
{
    QFETCH(QString, text);
    QFETCH(bool, read);
    QFETCH(QString, product);
    QFETCH(QString, lot);
    QFETCH(QString, message);

    // A cassette read before must not linger.
    QVERIFY(m_handling->analyse(Gen::cassette("OLD", "OLD"), true));
    // Every row is analysed with the compressed flag set. Plain texts still pass because a text
    // that does not unpack is used as it is.
    QCOMPARE(m_handling->analyse(text, true), read);
    QCOMPARE(m_handling->lastError()->text(), message);
    QCOMPARE(m_handling->lastError()->moduleId(), QStringLiteral("XERA10-SF-0011"));
    const Protocol11* record = m_handling->protocol11();
    QCOMPARE(record != nullptr, read);
    if (record) {
        QCOMPARE(record->productId(), product);
        QCOMPARE(record->lotId(), lot);
        QCOMPARE(record->number(), 11);
        QCOMPARE(record->version(), 1);
    }
}

void TestProtocolHandling::unknownTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("compressed");
    QTest::newRow("empty") << "" << true;
    QTest::newRow("a protocol nobody reads") << "99:1:" << false;
    QTest::newRow("declared length above the limit") << Gen::compressBytes(Gen::cassette("P", "L").toUtf8(), 50000)
                                                     << true;
}

void TestProtocolHandling::unknownTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, compressed);
    QVERIFY(!m_handling->analyse(text, compressed));
    // Error 4 quotes the input exactly as given. This holds even for the compressed row, whose
    // declared length exceeds the limit so that it is never unpacked.
    QCOMPARE(m_handling->lastError()->number(), 4);
    QCOMPARE(m_handling->lastError()->text(), QStringLiteral("Protocol %1 is not known").arg(text));
}

void TestProtocolHandling::methodWithAdditionalDataInOneText()
{
    // A carriage return and a blank between method and additional data are accepted. The
    // additional data ends up in the method as protocol 16 with three items.
    QVERIFY(m_handling->analyse(Gen::method() + "\r\n " + Gen::additionalData(), false));
    const Method* method = m_handling->method();
    QVERIFY(method);
    QCOMPARE(method->methodInfo().methodName(), QStringLiteral("CRP"));
    const MethodAdditionalData& data = method->additionalData();
    QCOMPARE(data.number(), 16);
    QCOMPARE(data.additionalData().items().size(), 3);
    QCOMPARE(data.additionalData().additionalDataRow(2).value, QStringLiteral("L:9"));
    QCOMPARE(data.additionalData().additionalDataRow(2).type, QStringLiteral("METHOD"));
    QVERIFY(method->isExternMathExtensionRequired());
}

void TestProtocolHandling::methodFollowedByUnreadableRest_data()
{
    QTest::addColumn<QString>("rest");
    QTest::addColumn<int>("message");
    QString badChecksum = Gen::additionalData();
    badChecksum.replace("Cutoff", "CutOff");
    // Each row gives the text following a valid method and the expected error number. The method
    // read before the failing rest must be dropped too.
    QTest::newRow("no digit follows") << "\nabc:" << 2;
    QTest::newRow("another protocol") << "\n13:1:x:0:" << 2;
    QTest::newRow("protocol 16 with a wrong checksum") << "\n" + badChecksum << 3;
}

void TestProtocolHandling::methodFollowedByUnreadableRest()
{
    QFETCH(QString, rest);
    QFETCH(int, message);
    QVERIFY(!m_handling->analyse(Gen::method() + rest, false));
    QVERIFY(!m_handling->method());
    QCOMPARE(m_handling->lastError()->number(), message);
}

void TestProtocolHandling::textsReadOneAfterAnotherStayTogether()
{
    // Separate analyse() calls accumulate, so the IPM text does not clear the method read before
    // it.
    QVERIFY(m_handling->analyse(Gen::method(), false));
    QVERIFY(m_handling->analyse(Gen::ipm("ipm"), false));
    QVERIFY(m_handling->method());
    QVERIFY(m_handling->protocolIpm());
    QCOMPARE(m_handling->protocolIpm()->size(), 1);
    QVERIFY(!m_handling->protocol16());
    QVERIFY(!m_handling->protocol11());
}

void TestProtocolHandling::cards_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("ipmCount");
    QTest::addColumn<int>("additionalItems");

    const QString ipm = Gen::ipm("{\"cmd\":\"capture\"}");
    const QString method = Gen::method();
    QString badMethod = method;
    badMethod.replace("Serum", "Blood");
    // Position of the method's last character, which the checksum message reports.
    const int methodEnd = method.size() - 1;
    // Computed CRC-32 in decimal over the changed method up to and including the ':' before its
    // checksum field, found by searching back from the second-last character.
    const QString crc = QString::number(Gen::crc32(badMethod.left(badMethod.lastIndexOf(':', -2) + 1)));
    // Stored checksum: the second-last field read as hex and written in decimal. In these messages
    // the stored value comes before the computed one.
    const QString stored = QString::number(badMethod.section(':', -2, -2).toLongLong(nullptr, 16));

    // Compresses a text and splits it into n codes. When shuffle is set, the first code moves to
    // the end so the codes arrive out of order.
    auto pieces = [](const QString& text, int n, bool shuffle) {
        std::vector<QString> parts = Gen::split(Gen::compress(text), n);
        if (shuffle)
            std::rotate(parts.begin(), parts.begin() + 1, parts.end());
        return QStringList(parts.begin(), parts.end());
    };

    QTest::newRow("one text: method and additional data")
        << QStringList{method + "\n" + Gen::additionalData()} << true << "Everything OK" << 0 << 3;
    QTest::newRow("three codes") << QStringList{method, ipm, Gen::additionalData()} << true << "Everything OK" << 1 << 3;
    QTest::newRow("three codes, additional data first")
        << QStringList{Gen::additionalData(), method, ipm} << true << "Everything OK" << 1 << 3;
    QTest::newRow("three compressed codes")
        << QStringList{Gen::compress(method), Gen::compress(ipm), Gen::compress(Gen::additionalData())} << true
        << "Everything OK" << 1 << 3;
    QTest::newRow("four joined codes") << pieces(cardText(), 4, false) << true << "Everything OK" << 1 << 3;
    QTest::newRow("four joined codes, read out of order")
        << pieces(cardText(), 4, true) << true << "Everything OK" << 1 << 3;
    QTest::newRow("two joined codes") << pieces(cardText(), 2, true) << true << "Everything OK" << 1 << 3;
    QTest::newRow("bad checksum in the first code")
        << QStringList{badMethod, ipm, Gen::additionalData()} << false
        << QStringLiteral("Checksum error at position %1. Checksum %2 is not %3.").arg(methodEnd).arg(stored, crc)
        << -1 << -1;
    QTest::newRow("bad checksum in a joined card")
        << pieces(badMethod + "\n" + ipm, 4, false) << false
        << QStringLiteral("Checksum error at position %1. Checksum %2 is not %3.").arg(methodEnd).arg(stored, crc)
        << -1 << -1;
    // The IPM's last three characters become 0:, so the second code fails after the method has
    // been read. The message is not checked.
    QTest::newRow("a later code fails") << QStringList{method, ipm.left(ipm.size() - 3) + "0:"} << false
                                        << "" << -1 << -1;
    QTest::newRow("no method on the card")
        << QStringList{ipm, Gen::additionalData()} << false << "Parse error at position 0" << -1 << -1;
    // 20 MiB of 'A' behind a declared length of 100 must be refused rather than unpacked.
    QTest::newRow("zlib bomb") << QStringList{Gen::compressBytes(QByteArray(20 * 1024 * 1024, 'A'), 100)}
                               << false << "" << -1 << -1;
}

void TestProtocolHandling::cards()
{
    QFETCH(QStringList, codes);
    QFETCH(bool, read);
    QFETCH(QString, message);
    QFETCH(int, ipmCount);
    QFETCH(int, additionalItems);

    QCOMPARE(m_handling->analyseCombined(std::vector<QString>(codes.begin(), codes.end())), read);
    // An empty expected message means only the refusal and an error number of at least 2 are
    // checked.
    if (!message.isEmpty())
        QCOMPARE(m_handling->lastError()->text(), message);
    const Method* method = m_handling->method();
    if (!read) {
        QVERIFY(m_handling->lastError()->number() >= 2);
        return;
    }
    QVERIFY(method);
    QCOMPARE(method->methodInfo().lotId(), QStringLiteral("L-7"));
    QCOMPARE(method->additionalData().additionalData().items().size(), additionalItems);
    QCOMPARE(m_handling->protocolIpm() ? m_handling->protocolIpm()->size() : 0, ipmCount);
    if (ipmCount > 0)
        QCOMPARE(m_handling->protocolIpm()->first().ipmText(), QStringLiteral("{\"cmd\":\"capture\"}"));
}

void TestProtocolHandling::combineJoinsLongestFirst()
{
    const QString compressed = Gen::compress(cardText());
    std::vector<QString> pieces = Gen::split(compressed, 4);
    QVERIFY(pieces[0].size() > pieces[1].size() && pieces[1].size() > pieces[2].size()
            && pieces[2].size() > pieces[3].size());
    // Reversed, the shortest piece comes first, yet combineBarcode must still join the pieces
    // longest first to get the card's three lines back.
    std::reverse(pieces.begin(), pieces.end());
    QStringList texts;
    QVERIFY(m_handling->combineBarcode(texts, pieces));
    QCOMPARE(texts, cardText().split('\n'));

    // Pieces of equal length keep the order they were read in.
    const int half = compressed.size() / 2 * 2 == compressed.size() ? compressed.size() / 2 : -1;
    if (half > 0) {
        QVERIFY(m_handling->combineBarcode(texts, {compressed.left(half), QString(), compressed.mid(half)}));
        QCOMPARE(texts, cardText().split('\n'));
    }

    const QStringList before = texts;
    // An empty code list fails and leaves the previous output untouched.
    QVERIFY(!m_handling->combineBarcode(texts, {}));
    QCOMPARE(texts, before);
    QVERIFY(!m_handling->analyseCombined({}));
}

void TestProtocolHandling::uncompress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Exactly MaxUncompressedSize characters still unpack. One more is refused, and the input
    // comes back unchanged.
    const QString big(ProtocolHandling::MaxUncompressedSize, QLatin1Char('x'));
    QTest::newRow("compressed") << Gen::compress("11:1:P:L:") << "11:1:P:L:";
    QTest::newRow("at the limit") << Gen::compress(big) << big;
    QTest::newRow("one byte past the limit") << Gen::compress(big + "x") << "";
    QTest::newRow("bomb behind a small declared length")
        << Gen::compressBytes(QByteArray(5 * 1024 * 1024, '\0'), 10) << "";
    // Output stops at the first zero byte, so only 13:1: survives.
    QTest::newRow("unpacked text ends at a zero byte")
        << Gen::compressBytes(QByteArray("13:1:\0garbage", 13), 13) << "13:1:";
    // A text too short to carry a length passes through unchanged.
    QTest::newRow("too short for a length") << "ABC_123" << "ABC_123";
    QTest::newRow("plain text") << "11:1:P:L:aa:" << "11:1:P:L:aa:";
    QTest::newRow("broken stream") << QString::fromLatin1(QByteArray("\0\0\0\x10garbagegarbage", 18).toBase64()) << "";
}

void TestProtocolHandling::uncompress()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QString out;
    m_handling->uncompress(text, out);
    // A text that does not unpack is taken as it is.
    QCOMPARE(out, expected.isEmpty() ? text : expected);
}

void TestProtocolHandling::hostileCounts_data()
{
    QTest::addColumn<QString>("text");
    // Each block must be read from the text before it is kept, so a count
    // far beyond the text ends at its end (or at the first field of the
    // wrong kind) without allocating for the count.
    for (const char* count : {"2147483647", "99999999999", "-2147483648"}) {
        QTest::newRow(qPrintable(QStringLiteral("sample count %1").arg(count)))
            << methodWith(Gen::SampleCountField, count);
        QTest::newRow(qPrintable(QStringLiteral("bin count %1").arg(count)))
            << methodWith(Gen::BinCountField, count);
        QTest::newRow(qPrintable(QStringLiteral("row count %1").arg(count)))
            << methodWith(Gen::RowCountField, count);
    }
    QStringList fields = Gen::methodFields();
    // Cuts the method right before the row count, then appends a huge count and a single row
    // field, so the text ends where the first row would start.
    fields = fields.mid(0, Gen::RowCountField);
    fields << "2147483647" << "r";
    QTest::newRow("row count at the end of the text") << Gen::join(fields);
}

void TestProtocolHandling::hostileCounts()
{
    QFETCH(QString, text);
    QVERIFY(!m_handling->analyse(text, false));
    QVERIFY(!m_handling->method());
    QVERIFY(m_handling->lastError()->number() >= 2);
}

QTEST_GUILESS_MAIN(TestProtocolHandling)
#include "tst_protocolhandling.moc"
