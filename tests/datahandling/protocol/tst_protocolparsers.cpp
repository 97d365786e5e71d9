/*
 * Runs whole generated texts through each protocol parser and checks the records they hand back.
 * The texts cover the cassette notation (11) and its bare product_lot form, the method protocol
 * (12) with its sections, the additional data that can follow a method (16), and IPM texts (13).
 * Each Run pairs a parser with its own error record and table, sets the text from its start and
 * calls analyse. A successful analyse returns the last separator it used. A failed one returns -1,
 * the error record says why, and the parser withholds its record.
 */
#include <QtTest>

#include "common/kt7errorinfo.h"
#include "datahandling/protocol/protocolparser11.h"
#include "datahandling/protocol/protocolparser11a.h"
#include "datahandling/protocol/protocolparseripm.h"
#include "datahandling/protocol/protocolparsermethod.h"
#include "datahandling/protocol/protocolparsermethodadditionaldata.h"
#include "tests/support/codetext/codetextgenerator.h"

using Gen = KT7Test::CodeTextGenerator;

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// One parser with its own error record, run over one text from its start.
template<typename Parser>
struct Run {
    // The table and error record are declared before the parser, so they are built before it and
    // destroyed after it.
    DataHandlingErrorMessageTable table;
    KT7ErrorInfo error;
    Parser parser{&error, &table};
    // Holds the last analyse result; it stays -1 until read is called.
    int result = -1;

    Run() = default;
    explicit Run(const QString& text) { read(text); }
    // The same Run can read several texts in turn, and the parser keeps what it collected between
    // reads, which the IPM test relies on.
    int read(const QString& text)
    {
        parser.setProtocolString(text, -1);
        result = parser.analyse();
        return result;
    }
};

// Position of the ':' in front of field `index`.
int separatorBefore(int index)
{
    // Used to build expected messages: number readers name this separator, and empty-field
    // messages name the position after it.
    return Gen::join(Gen::methodFields().mid(0, index)).size() - 1;
}

QString additionalWithRows(const QStringList& rows)
{
    // Keeps the first nine additional-data fields, appends the rows, and has the generator add the
    // checksum field.
    return Gen::withChecksum(Gen::additionalDataFields().mid(0, 9) + rows);
}

} // namespace

class TestProtocolParsers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void cassette_data();
    void cassette();
    void cassetteChecksumByteForms_data();
    void cassetteChecksumByteForms();
    void productLot_data();
    void productLot();

    void methodReadsEveryField();
    void methodSections_data();
    void methodSections();
    void methodFollowedByMore_data();
    void methodFollowedByMore();
    void methodChecksumMismatchKeepsItBack();

    void additionalDataRows();
    void additionalDataEscapes_data();
    void additionalDataEscapes();
    void additionalDataFailures_data();
    void additionalDataFailures();

    void ipmTexts_data();
    void ipmTexts();
    void ipmCollectsGoodTextsOnly();
};

void TestProtocolParsers::initTestCase()
{
    qInstallMessageHandler(quiet);
}

void TestProtocolParsers::cassette_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");

    // The fifth field is the checksum byte. wrong adds one modulo 256, so it always differs and
    // stays within a byte; for example, ff becomes 0.
    const QString good = Gen::cassette("P", "L");
    const QString byte = good.section(':', 4, 4);
    const QString wrong = QString::number((byte.toInt(nullptr, 16) + 1) % 256, 16);
    QTest::newRow("good") << good << good.size() - 1 << "";
    QTest::newRow("good, text after the checksum") << good + "rest" << good.size() - 1 << "";
    // "11:1:P:L:" takes indices 0 to 8, so the checksum starts at 9 and its closing ':' sits at 9
    // plus its length, the position the message names. The expected byte is given as two
    // lower-case hex digits, followed by the byte read.
    QTest::newRow("other byte")
        << Gen::cassetteWithByte("P", "L", wrong) << -1
        << QStringLiteral("Checksum error at position %1. Checksum %2 is not %3.")
               .arg(9 + wrong.size())
               .arg(QStringLiteral("%1").arg(byte.toInt(nullptr, 16), 2, 16, QLatin1Char('0')), wrong);
    // The checksum is compared as a single byte, so the whole 32-bit sum written in its place is
    // refused.
    QTest::newRow("whole CRC instead of its top byte")
        << Gen::cassetteWithByte("P", "L", QString::number(Gen::crc32("11:1:P:L:"), 16)) << -1
        << "";
    // Dropping the final ':' leaves the checksum unclosed. This is reported as empty at 9, as the
    // field readers do for a fresh string.
    QTest::newRow("no ':' after the checksum") << good.chopped(1) << -1 << "Data at position 9 is empty";
    // Without the ':' after the lot, the text is turned down with no error recorded.
    QTest::newRow("lot without ':' fails silently") << "11:1:P:L" << -1 << "";
    QTest::newRow("empty product") << "11:1::L:00:" << -1 << "Data at position 5 is empty";
    QTest::newRow("empty lot") << "11:1:P::00:" << -1 << "Data at position 7 is empty";
    QTest::newRow("checksum no number") << "11:1:P:L:zz:" << -1 << "Data zz at position 8 is no long long";
}

void TestProtocolParsers::cassette()
{
    QFETCH(QString, text);
    QFETCH(int, result);
    QFETCH(QString, message);

    Run<ProtocolParser11> run(text);
    QCOMPARE(run.result, result);
    // A silent failure on a text that begins with "11:1:P:L:" has reached the checksum, so its
    // error record is not compared. Other silent failures must leave it at -1.
    if (!message.isEmpty())
        QCOMPARE(run.error.text(), message);
    else if (result < 0 && !text.startsWith("11:1:P:L:"))
        QCOMPARE(run.error.number(), -1);
    if (result > 0) {
        QCOMPARE(run.parser.parseState(), ProtocolParserBase::StateComplete);
        const Protocol11* record = run.parser.protocol11();
        QVERIFY(record);
        QCOMPARE(record->productId(), QStringLiteral("P"));
        QCOMPARE(record->lotId(), QStringLiteral("L"));
        QCOMPARE(record->number(), 11);
        QCOMPARE(record->storageLocation(), -2);
        // The record keeps the whole input, including any text after the checksum that analyse did
        // not read.
        QCOMPARE(record->text(), text);
    } else {
        QVERIFY(!run.parser.protocol11());
    }
}

void TestProtocolParsers::cassetteChecksumByteForms_data()
{
    QTest::addColumn<QString>("byte");
    QTest::addColumn<bool>("holds");
    // The CRC-32 of "11:1:P93:L:" is 0x0a241337.
    QTest::newRow("0a") << "0a" << true;
    // The byte is read as a hex number and compared by value, so case and leading zeros do not
    // matter. 10a exceeds a byte and fails.
    QTest::newRow("A") << "A" << true;
    QTest::newRow("a") << "a" << true;
    QTest::newRow("00A") << "00A" << true;
    QTest::newRow("0b") << "0b" << false;
    QTest::newRow("10a") << "10a" << false;
}

void TestProtocolParsers::cassetteChecksumByteForms()
{
    QFETCH(QString, byte);
    QFETCH(bool, holds);
    Run<ProtocolParser11> run(Gen::cassetteWithByte("P93", "L", byte));
    QCOMPARE(run.result > 0, holds);
    if (!holds)
        QCOMPARE(run.error.text().section('.', 1), QStringLiteral(" Checksum 0a is not %1.").arg(byte.toInt(nullptr, 16), 0, 16));
}

void TestProtocolParsers::productLot_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("lot");
    // ProtocolParser11a takes a bare product_lot text with exactly one '_' and no ':'. Blanks
    // around it are trimmed, and a lone '_' gives an empty product and lot.
    QTest::newRow("product and lot") << "PRODUCT_LOT42" << true << "PRODUCT" << "LOT42";
    QTest::newRow("blanks around") << "  A_B  " << true << "A" << "B";
    QTest::newRow("separator alone") << "_" << true << "" << "";
    QTest::newRow("two separators") << "A_B_C" << false << "" << "";
    QTest::newRow("colon") << "A:B_C" << false << "" << "";
}

void TestProtocolParsers::productLot()
{
    QFETCH(QString, text);
    QFETCH(bool, taken);
    QFETCH(QString, product);
    QFETCH(QString, lot);

    Run<ProtocolParser11a> run;
    ProtocolBase header;
    header.setText(text);
    // parseProtocolInfo returns 1 for a text it takes and -1 otherwise, and isResponsible agrees
    // with it in every row.
    QCOMPARE(run.parser.parseProtocolInfo(header, -1, &run.error), taken ? 1 : -1);
    QCOMPARE(run.parser.isResponsible(header), taken);
    if (!taken)
        return;
    // This form has no closing separator, so analyse returns the text's length, one past its last
    // character.
    QCOMPARE(run.read(text), text.size());
    const Protocol11* record = run.parser.protocol11();
    QVERIFY(record);
    QCOMPARE(record->productId(), product);
    QCOMPARE(record->lotId(), lot);
    QCOMPARE(record->number(), 11);
    QCOMPARE(record->version(), 1);
    // The record carries number 11 and version 1 like the colon form, but no checksum is read, so
    // it stays 0.
    QCOMPARE(record->checksum(), 0LL);
    QCOMPARE(record->text(), text);
    QCOMPARE(run.error.number(), -1);
}

void TestProtocolParsers::methodReadsEveryField()
{
    // The section tests below erase and replace fields by their index in this 55-field list.
    QCOMPARE(Gen::methodFields().size(), 55);
    const QString text = Gen::method();
    Run<ProtocolParserMethod> run(text);
    QCOMPARE(run.result, text.size() - 1);
    QCOMPARE(run.parser.parseState(), ProtocolParserBase::StateComplete);
    const Method* method = run.parser.methodData();
    QVERIFY(method);

    QCOMPARE(method->protocolInfoList().size(), 1);
    const ProtocolBase& header = method->protocolInfoList().first();
    QCOMPARE(header.number(), 12);
    QCOMPARE(header.storageLocation(), 0);
    // lastIndexOf(':', -2) skips the closing ':' and finds the one in front of the checksum field.
    // The expected sum therefore covers the text up to and including that separator.
    QCOMPARE(header.checksum(), static_cast<long long>(Gen::crc32(text.left(text.lastIndexOf(':', -2) + 1))));
    QCOMPARE(method->methodInfo().expiryDate(), QStringLiteral("2099-12-31"));
    QCOMPARE(method->methodInfo().methodName(), QStringLiteral("CRP"));
    QCOMPARE(method->methodInfo().productId(), QStringLiteral("P-100"));
    QCOMPARE(method->methodInfo().lotId(), QStringLiteral("L-7"));
    // The method info's sample count stays -1 although one sample is read into sampleList.
    QCOMPARE(method->methodInfo().sampleCount(), -1);

    QCOMPARE(method->sampleList().size(), 1);
    const MethodSampleList& sample = method->sampleList().first();
    QCOMPARE(sample.sampleNo(), 1);
    QCOMPARE(sample.sampleName(), QStringLiteral("Serum"));
    QVERIFY(sample.isDilutionAllowed());
    QCOMPARE(sample.dilutionFactor(), 2.5);
    QVERIFY(!sample.isIncubationSwitchOffAllowed());
    QCOMPARE(sample.incuTime(), 600);

    QCOMPARE(method->scanList().size(), 1);
    const MethodScanList& scan = method->scanList().first();
    QCOMPARE(scan.scanNo(), 1);
    QCOMPARE(scan.roiId(), QStringLiteral("roi-1"));
    QCOMPARE(scan.xStart(), 10);
    QCOMPARE(scan.xEnd(), 80);
    QCOMPARE(scan.noise(), 3);
    QVERIFY(scan.placeHolder().isEmpty());
    QCOMPARE(scan.sampleNo(), 1);

    QCOMPARE(method->parameterList().size(), 1);
    const ParameterData& p = method->parameterList().first();
    QCOMPARE(p.number(), 1);
    QCOMPARE(p.name(), QStringLiteral("T"));
    QVERIFY(p.report());
    QVERIFY(!p.applyDilutionFactor());
    QVERIFY(p.info().highestPeak());
    QCOMPARE(p.info().scanNo(), 1);
    QCOMPARE(p.info().position(), 42.25);
    QCOMPARE(p.info().tol(), 0.5);
    QCOMPARE(p.info().relativeTo(), 0);
    QCOMPARE(p.evalInfo().evalFct(), 1);
    QCOMPARE(p.evalInfo().base(), 3);
    QCOMPARE(p.evalInfo().left(), 1.5);
    QCOMPARE(p.evalInfo().right(), 2.5);
    QCOMPARE(p.evalInfo().slope(), 2.0);
    QCOMPARE(p.evalRatioBC().fct(), 1);
    QCOMPARE(p.evalRatioBC().ratioWith(), 2);
    QCOMPARE(p.evalRatioBC().par(), QStringLiteral("1;0.5"));
    QCOMPARE(p.evalCal().fct(), 4);
    QCOMPARE(p.evalCal().name(), QStringLiteral("CRP"));
    QCOMPARE(p.evalCal().unit(), QStringLiteral("mg/l"));
    QCOMPARE(p.evalCal().format(), 2);
    QCOMPARE(p.evalCal().max(), 100.0);
    QCOMPARE(p.evalCal().min(), 0.1);
    QCOMPARE(p.evalCal().functionParameter(), QStringLiteral("1e-3;2"));
    QCOMPARE(p.evalRatioAC().par(), QStringLiteral("-"));
    QCOMPARE(p.binList().size(), 2);
    QCOMPARE(p.binList().at(0).no(), 1);
    QCOMPARE(p.binList().at(0).limit(), 0.5);
    QCOMPARE(p.binList().at(0).result(), QStringLiteral("low"));
    QCOMPARE(p.binList().at(1).no(), 2);
    // The last bin has no limit field, as the one-bin row in methodSections shows, so its limit
    // reads as 0.0.
    QCOMPARE(p.binList().at(1).limit(), 0.0);
    QCOMPARE(p.binList().at(1).result(), QStringLiteral("high"));

    QCOMPARE(method->finalEvaluationMatrix().size(), 1);
    const FinalEvalResultRow& row = method->finalEvaluationMatrix().first();
    QCOMPARE(row.no(), 1);
    QCOMPARE(row.result(), QStringLiteral("positive"));
    QCOMPARE(row.condition(), (QList<QPair<int, int>>{qMakePair(1, 2)}));
}

void TestProtocolParsers::methodSections_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("bins");
    QTest::addColumn<int>("conditions");
    QTest::addColumn<bool>("dilution");

    const QStringList base = Gen::methodFields();
    auto with = [&base](int index, const QString& value) {
        QStringList f = base;
        f[index] = value;
        return f;
    };
    QStringList noSamples = base;
    // Indices 9 to 13 hold the single sample. Removing them and setting the count to 0 leaves a
    // method with no samples.
    noSamples.erase(noSamples.begin() + 9, noSamples.begin() + 14);
    noSamples[Gen::SampleCountField] = "0";
    QStringList noParameters = base;
    // Indices 22 to 51 hold the single parameter. Without it, the result row's condition pair is
    // dropped too, so that row has no conditions.
    noParameters.erase(noParameters.begin() + 22, noParameters.begin() + 52);
    noParameters[Gen::ParameterCountField] = "0";
    noParameters.removeLast(); // the row's condition
    QStringList oneBin = base;
    // With one bin only a result is read. The first bin's limit and result are removed, so the
    // second bin's result becomes the only one.
    oneBin.erase(oneBin.begin() + 49, oneBin.begin() + 51); // limit and first result
    oneBin[Gen::BinCountField] = "1";

    QTest::newRow("sample count 0") << noSamples << "" << 0 << 2 << 1 << false;
    // Columns are: fields, expected error text, samples, bins (-1 for no parameter at all),
    // conditions in the result row, and the sample's dilution flag.
    QTest::newRow("parameter count 0: rows of the result alone")
        << noParameters << "" << 1 << -1 << 0 << true;
    QTest::newRow("bin count 1: one result, no limit") << oneBin << "" << 1 << 1 << 1 << true;
    // Field 10 is the dilution flag. The generator's value turns it on, while 2 and 0 both read as
    // false.
    QTest::newRow("flag 2 is false") << with(10, "2") << "" << 1 << 2 << 1 << false;
    QTest::newRow("flag 0 is false") << with(10, "0") << "" << 1 << 2 << 1 << false;
    QTest::newRow("flag with letters")
        << with(10, "yes") << QStringLiteral("Data yes at position %1 is no integer").arg(separatorBefore(10))
        << 0 << 0 << 0 << false;
    // Only the empty-field message adds one to the separator position; the number readers name the
    // separator itself.
    QTest::newRow("empty ROI") << with(Gen::RoiField, "")
                               << QStringLiteral("Data at position %1 is empty").arg(separatorBefore(Gen::RoiField) + 1)
                               << 0 << 0 << 0 << false;
    // A comma decimal is not accepted as a double.
    QTest::newRow("factor no double")
        << with(Gen::DilutionFactorField, "2,5")
        << QStringLiteral("Data 2,5 at position %1 is no double").arg(separatorBefore(Gen::DilutionFactorField))
        << 0 << 0 << 0 << false;
    QTest::newRow("expired") << with(Gen::ExpiryField, "2001-01-01") << "Expiry date has exceeded" << 0 << 0 << 0
                             << false;
}

void TestProtocolParsers::methodSections()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, message);
    QFETCH(int, samples);
    QFETCH(int, bins);
    QFETCH(int, conditions);
    QFETCH(bool, dilution);

    const QString text = Gen::withChecksum(fields);
    Run<ProtocolParserMethod> run(text);
    // A failed body leaves the parser at StateHeaderRead: the header was read, and no method
    // record is handed out.
    if (!message.isEmpty()) {
        QCOMPARE(run.result, -1);
        QCOMPARE(run.error.text(), message);
        QCOMPARE(run.parser.parseState(), ProtocolParserBase::StateHeaderRead);
        QVERIFY(!run.parser.methodData());
        return;
    }
    QCOMPARE(run.result, text.size() - 1);
    const Method* method = run.parser.methodData();
    QVERIFY(method);
    QCOMPARE(method->sampleList().size(), samples);
    QCOMPARE(method->scanList().size(), 1);
    if (bins >= 0)
        QCOMPARE(method->parameterList().first().binList().size(), bins);
    else
        QVERIFY(method->parameterList().isEmpty());
    QCOMPARE(method->finalEvaluationMatrix().first().condition().size(), conditions);
    if (samples > 0)
        QCOMPARE(method->sampleList().first().isDilutionAllowed(), dilution);
}

void TestProtocolParsers::methodFollowedByMore_data()
{
    QTest::addColumn<QString>("rest");
    QTest::addColumn<int>("state");
    // The state is compared as an int. 2 is what a bare method text ends in, StateComplete as
    // methodReadsEveryField shows; 3 is left when additional data follows.
    QTest::newRow("nothing") << "" << 2;
    QTest::newRow("a line break alone") << "\n" << 2;
    QTest::newRow("text without ':'") << " trailing" << 2;
    QTest::newRow("an empty field") << ":" << 2;
    QTest::newRow("additional data") << "\n" + Gen::additionalData() << 3;
}

void TestProtocolParsers::methodFollowedByMore()
{
    QFETCH(QString, rest);
    QFETCH(int, state);
    const QString method = Gen::method();
    Run<ProtocolParserMethod> run(method + rest);
    // In every row analyse stops at the method's closing ':' and records no error, whatever
    // follows.
    QCOMPARE(run.result, method.size() - 1);
    QCOMPARE(int(run.parser.parseState()), state);
    QCOMPARE(run.parser.methodData() != nullptr, state == 2);
    QCOMPARE(run.error.number(), -1);

    MethodAdditionalData data;
    data.setNumber(16);
    // setAdditionalData attaches the data and makes the method record available in both states.
    run.parser.setAdditionalData(&data);
    QVERIFY(run.parser.methodData());
    QCOMPARE(run.parser.methodData()->additionalData().number(), 16);
}

void TestProtocolParsers::methodChecksumMismatchKeepsItBack()
{
    QString text = Gen::method();
    // Both names have five letters, so only the checksum stops matching, which gives error 3.
    text.replace(QStringLiteral("Serum"), QStringLiteral("Blood"));
    Run<ProtocolParserMethod> run(text);
    QCOMPARE(run.result, -1);
    QCOMPARE(run.error.number(), 3);
    QCOMPARE(run.parser.parseState(), ProtocolParserBase::StateHeaderRead);
    QVERIFY(!run.parser.methodData());
}

void TestProtocolParsers::additionalDataRows()
{
    // A four-item row fills name, number and option from its first, second and fourth items. A
    // seven-item row fills text, option, type and reference from its fourth to seventh items.
    const QString text = additionalWithRows({"A;1;u;opt", "B;2;v;t;o;METHOD;R", "C;3;w;o2"});
    Run<ProtocolParserMethodAdditionalData> run(text);
    QCOMPARE(run.result, text.size() - 1);
    const MethodAdditionalData* data = run.parser.methodAddData();
    QCOMPARE(data->number(), 16);
    QCOMPARE(data->methodInfo().methodName(), QStringLiteral("CRP"));
    QCOMPARE(data->checksum(), static_cast<long long>(Gen::crc32(text.left(text.lastIndexOf(':', -2) + 1))));
    const QList<AdditionalDataItem>& items = data->additionalData().items();
    QCOMPARE(items.size(), 3);
    QCOMPARE(items.at(0).number, 1);
    QCOMPARE(items.at(0).name, QStringLiteral("A"));
    QCOMPARE(items.at(0).option, QStringLiteral("opt"));
    QVERIFY(items.at(0).text.isEmpty() && items.at(0).type.isEmpty() && items.at(0).reference.isEmpty());
    QCOMPARE(items.at(1).number, 2);
    QCOMPARE(items.at(1).text, QStringLiteral("t"));
    QCOMPARE(items.at(1).option, QStringLiteral("o"));
    QCOMPARE(items.at(1).type, QStringLiteral("METHOD"));
    QCOMPARE(items.at(1).reference, QStringLiteral("R"));
    // A short row after a long one carries nothing over.
    QCOMPARE(items.at(2).option, QStringLiteral("o2"));
    QVERIFY(items.at(2).text.isEmpty() && items.at(2).type.isEmpty() && items.at(2).reference.isEmpty());

    // With no rows, the checksum directly follows the nine fields and the item list is empty.
    const QString empty = additionalWithRows({});
    Run<ProtocolParserMethodAdditionalData> noRows(empty);
    QCOMPARE(noRows.result, empty.size() - 1);
    QVERIFY(noRows.parser.methodAddData()->additionalData().items().isEmpty());
}

void TestProtocolParsers::additionalDataEscapes_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("option");
    // A backslash-u with four hex digits in either case becomes that character in every item but
    // the last. The last item stays raw, three digits are left alone, and a backslash produced by
    // an escape is not scanned again.
    QTest::newRow("escape in an item") << "A\\u003BB;v;u;o" << "A;B" << "o";
    QTest::newRow("lower-case digits") << "A\\u003aB;v;u;o" << "A:B" << "o";
    QTest::newRow("last item keeps it") << "n;v;u;A\\u003BB" << "n" << "A\\u003BB";
    QTest::newRow("three digits only") << "A\\u03B;v;u;o" << "A\\u03B" << "o";
    QTest::newRow("produced backslash starts nothing") << "\\u005Cu0041;v;u;o" << "\\u0041" << "o";
    QTest::newRow("blanks belong to the item") << " n ;v;u; o " << " n " << " o ";
}

void TestProtocolParsers::additionalDataEscapes()
{
    QFETCH(QString, row);
    QFETCH(QString, name);
    QFETCH(QString, option);
    Run<ProtocolParserMethodAdditionalData> run(additionalWithRows({row}));
    QVERIFY(run.result > 0);
    const AdditionalDataItem& item = run.parser.methodAddData()->additionalData().additionalDataRow(1);
    QCOMPARE(item.name, name);
    QCOMPARE(item.option, option);
}

void TestProtocolParsers::additionalDataFailures_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("message");
    const QString good = additionalWithRows({"A;1;u;o"});
    // A row with only three items is not taken as a row. It is read as the checksum and fails with
    // 12, the number non-hex checksum text gives.
    QTest::newRow("row with two ';' is read as the checksum")
        << additionalWithRows({"A;1;u;o", "B;2;o"}) << 12;
    // Cutting after "A;1;" leaves a row with no closing ':', and cutting after the row leaves no
    // checksum field. Both are reported as empty, 11.
    QTest::newRow("text ends inside a row") << good.left(good.indexOf("A;1") + 4) << 11;
    QTest::newRow("text ends after the last row") << good.left(good.indexOf("A;1;u;o:") + 8) << 11;
    // A checksum of 1 reads fine but does not match, giving 3.
    QTest::newRow("wrong checksum") << good.left(good.indexOf("A;1;u;o:") + 8) + "1:" << 3;
}

void TestProtocolParsers::additionalDataFailures()
{
    QFETCH(QString, text);
    QFETCH(int, message);
    Run<ProtocolParserMethodAdditionalData> run(text);
    QCOMPARE(run.result, -1);
    QCOMPARE(run.error.number(), message);
    // As with the method, a failure after the header leaves StateHeaderRead.
    QCOMPARE(run.parser.parseState(), ProtocolParserBase::StateHeaderRead);
}

void TestProtocolParsers::ipmTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("ipm");
    // The IPM payload may itself hold ':'. analyse returns the text's last ':', and anything after
    // it, like tail, is ignored.
    const QString json = QStringLiteral("{\"cmd\":\"capture\",\"a\":{\"b\":1}}");
    QTest::newRow("JSON with colons") << Gen::ipm(json) << json;
    QTest::newRow("empty") << Gen::ipm(QString()) << "";
    QTest::newRow("text after the last ':'") << Gen::ipm("x") + "tail" << "x";
}

void TestProtocolParsers::ipmTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, ipm);
    Run<ProtocolParserIpm> run(text);
    QCOMPARE(run.result, text.lastIndexOf(':'));
    QList<ProtocolIpm>* list = run.parser.protocolIpm();
    QVERIFY(list);
    QCOMPARE(list->size(), 1);
    QCOMPARE(list->first().ipmText(), ipm);
    QCOMPARE(list->first().number(), 13);
    QCOMPARE(list->first().text(), text);
}

void TestProtocolParsers::ipmCollectsGoodTextsOnly()
{
    Run<ProtocolParserIpm> run(Gen::ipm("first"));
    // Each good read appends to the parser's list, so two reads give two entries.
    QVERIFY(run.read(Gen::ipm("second")) > 0);
    QCOMPARE(run.parser.protocolIpm()->size(), 2);

    QString bad = Gen::ipm("third");
    bad.replace("third", "THIRD");
    // A changed payload fails the checksum. protocolIpm then returns null, but the entries already
    // collected are kept.
    QCOMPARE(run.read(bad), -1);
    QCOMPARE(run.error.number(), 3);
    QVERIFY(!run.parser.protocolIpm());

    // The failed text was dropped and never comes back.
    QVERIFY(run.read(Gen::ipm("fourth")) > 0);
    QList<ProtocolIpm>* list = run.parser.protocolIpm();
    QCOMPARE(list->size(), 3);
    QCOMPARE(list->at(0).ipmText(), QStringLiteral("first"));
    QCOMPARE(list->at(1).ipmText(), QStringLiteral("second"));
    QCOMPARE(list->at(2).ipmText(), QStringLiteral("fourth"));

    // reset drops the collected list, so the next good read starts a new one.
    run.parser.reset();
    QVERIFY(!run.parser.protocolIpm());
    QVERIFY(run.read(Gen::ipm("after reset")) > 0);
    QCOMPARE(run.parser.protocolIpm()->size(), 1);
}

QTEST_GUILESS_MAIN(TestProtocolParsers)
#include "tst_protocolparsers.moc"
