/*
 * Checks the text export of stored runs against golden files and against single fields. A test
 * result database is filled with fixture runs, a ResultExportText is built over it with a date
 * format and a serial number, and results() or rawData() turns a list of run numbers into
 * semicolon-separated lines. The field and temperature helpers are tested on their own: quoting,
 * doubling of quotes, the apostrophe put before formula-like texts, and the formatting of stored
 * temperatures.
 */
#include <QtTest>

#include "datahandling/database/databaseresult.h"
#include "gui/viewmodels/system/resultexporttext.h"
#include "tests/support/resultfixture/resultfixture.h"

namespace {

// Written on the serial number line of each export, unless a case passes its own serial.
const QString serial = QStringLiteral("SN-7");
// Day first with dots; with it a run created 2026-12-10 08:05:09 is shown as 10.12.2026 08:05, as
// formulaLikeTexts checks.
const QString dateFormat = QStringLiteral("dd.MM.yyyy");

QByteArray golden(const QString& name)
{
    QFile file(QStringLiteral(KT7_GOLDEN_DIR "/") + name);
    // A missing golden file yields a marker text instead of an empty array, so the comparison
    // fails with a message that names the file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing golden file ") + name.toUtf8();
}

// Three stored runs: 1 with three parameters, a sample id with the
// separator and a peak at 250 points of height 1234.5; 2 with two
// parameters, a quoted sample id and no temperature; 3 without a valid
// expiry date. Without the temperature option the file has no column for it.
bool storeRuns(KT7Test::ResultFile& file, bool external)
{
    RunInfo first = KT7Test::fixtureRun(1);
    first.runData()->setTestSampleId(QStringLiteral("A;B"));
    first.runData()->setCreateDate(QStringLiteral("2026-12-10 08:05:09"));
    first.resultData()->ParameterResult()[0].xPos = 250;
    first.resultData()->ParameterResult()[0].height = 1234.5;

    RunInfo second = KT7Test::fixtureRun(2);
    second.runData()->setTestSampleId(QStringLiteral("say \"hi\""));
    second.runData()->setCreateDate(QStringLiteral("2026-12-11 17:30:00"));
    // Run 2 loses its last parameter in the result, in the method's parameter list and in the
    // count, so all three agree on two parameters.
    second.resultData()->ParameterResult().removeLast();
    second.methodData()->parameterList().removeLast();
    second.methodData()->methodInfo().setParaCount(2);

    RunInfo third = KT7Test::fixtureRun(3);
    third.runData()->setCreateDate(QStringLiteral("2026-12-12 23:59:59"));
    third.methodData()->methodInfo().setExpiryDate(QStringLiteral("never"));

    // The && chain stops at the first store that fails; only with the external sensor is run 2's
    // stored temperature cleared afterwards by SQL, so that run has no temperature in that export.
    return file.db().resultToDb(first) && file.db().resultToDb(second) && file.db().resultToDb(third)
           && (!external
               || KT7Test::exec(file.connection(),
                            "UPDATE samplelist SET temperatureexttempsens=NULL WHERE resultid="
                            "(SELECT resultid FROM resultlist WHERE runNo=2)"));
}

// The fields that hold a text from a person, a method, a code or a peer,
// and the dates, whose format comes from the settings.
enum class TextField { User, Sample, Product, Lot, TestName, Result, Serial, ParameterName, ParameterResult, Date,
                       Expiry };

} // namespace

// Needed so that QTest::addColumn and QFETCH can carry TextField values in the data table.
Q_DECLARE_METATYPE(TextField)

class TestResultExportText : public QObject
{
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
    void emptyList();
    void fields_data();
    void fields();
    void formulaLikeTexts_data();
    void formulaLikeTexts();
    void temperatures_data();
    void temperatures();
};

void TestResultExportText::texts_data()
{
    QTest::addColumn<bool>("raw");
    QTest::addColumn<bool>("external");
    QTest::addColumn<QString>("goldenFile");

    // Each row picks results() or rawData() and, for raw data, whether the temperature column is
    // asked for; the golden file holds the expected bytes.
    QTest::newRow("results") << false << false << "results.csv";
    QTest::newRow("raw data") << true << false << "rawdata.csv";
    QTest::newRow("raw data with temperature") << true << true << "rawdata_temperature.csv";
}

void TestResultExportText::texts()
{
    QFETCH(bool, raw);
    QFETCH(bool, external);
    QFETCH(QString, goldenFile);

    KT7Test::ResultFile file(500, external);
    QVERIFY(file.isOpen());
    QVERIFY(storeRuns(file, external));
    const ResultExportText text(&file.db(), dateFormat, serial);
    // Newest first as the review passes them; 99 is not stored.
    const QVector<int> runs{3, 99, 2, 1};
    // Output is compared as UTF-8 bytes, so a change in encoding or line ends shows as a
    // difference.
    const QByteArray output = (raw ? text.rawData(runs, external) : text.results(runs)).toUtf8();
    // With KT7_WRITE_GOLDEN set, the output is first written over the golden file, so the
    // comparison below then passes by construction.
    if (qEnvironmentVariableIsSet("KT7_WRITE_GOLDEN")) {
        QFile out(QStringLiteral(KT7_GOLDEN_DIR "/") + goldenFile);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(output);
    }
    QCOMPARE(output, golden(goldenFile));
}

void TestResultExportText::emptyList()
{
    KT7Test::ResultFile file;
    QVERIFY(file.isOpen());
    // With an empty date format and serial, an empty run list still gives the two header lines,
    // and the serial line ends in an empty field.
    const ResultExportText text(&file.db(), QString(), QString());
    QCOMPARE(text.results({}), QStringLiteral("SerialNo.;;\nUser;RunNo.;Date;Expiry Date;Product ID;LOT ID;"
                                              "Sample ID;TestName;Result;\n"));
    // Asking for the temperature adds one header column, even when there are no runs.
    QCOMPARE(text.rawData({}, true), QStringLiteral("SerialNo.;;\nUser;RunNo.;Date;Expiry Date;Product ID;"
                                                    "LOT ID;Sample ID;TestName;Result;Temperature;\n"));
}

void TestResultExportText::fields_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("field");

    // Every field ends with the separator; quotes are added only when the value needs them.
    QTest::newRow("plain") << "PAT-1" << "PAT-1;";
    QTest::newRow("empty") << "" << ";";
    // A separator, quote, line feed or carriage return puts the value in double quotes, and each
    // quote inside is doubled, so say "hi" becomes "say ""hi""".
    QTest::newRow("separator") << "A;B" << "\"A;B\";";
    QTest::newRow("quote") << "say \"hi\"" << "\"say \"\"hi\"\"\";";
    QTest::newRow("line feed") << "a\nb" << "\"a\nb\";";
    QTest::newRow("carriage return") << "a\rb" << "\"a\rb\";";
    // A comma is not the separator here, so a decimal comma and blanks pass as they are.
    QTest::newRow("comma and blank stay") << "1,5 mg" << "1,5 mg;";
}

void TestResultExportText::fields()
{
    QFETCH(QString, value);
    QFETCH(QString, field);
    QCOMPARE(ResultExportText::field(value), field);
}

void TestResultExportText::formulaLikeTexts_data()
{
    QTest::addColumn<TextField>("target");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("written");

    // A leading =, +, -, @, tab or carriage return makes the value a quoted field with an
    // apostrophe before it; the same characters later in the text, or after a leading blank,
    // change nothing.
    QTest::newRow("sample id, equals") << TextField::Sample << "=1+2" << "\"'=1+2\";";
    QTest::newRow("sample id, plus") << TextField::Sample << "+49 1" << "\"'+49 1\";";
    QTest::newRow("sample id, minus") << TextField::Sample << "-5" << "\"'-5\";";
    QTest::newRow("sample id, at") << TextField::Sample << "@SUM(A1)" << "\"'@SUM(A1)\";";
    QTest::newRow("sample id, tab") << TextField::Sample << "\t=1+2" << "\"'\t=1+2\";";
    QTest::newRow("sample id, carriage return") << TextField::Sample << "\r=1+2" << "\"'\r=1+2\";";
    QTest::newRow("sample id, with separator") << TextField::Sample << "-x;y" << "\"'-x;y\";";
    QTest::newRow("sample id, inside only") << TextField::Sample << "PAT-1+2" << "PAT-1+2;";
    QTest::newRow("sample id, blank first") << TextField::Sample << " =1" << " =1;";
    QTest::newRow("user id") << TextField::User << "=HYPERLINK(\"x\")" << "\"'=HYPERLINK(\"\"x\"\")\";";
    QTest::newRow("user id, with separator") << TextField::User << "@a;b" << "\"'@a;b\";";
    QTest::newRow("user id, tab") << TextField::User << "\t@a" << "\"'\t@a\";";
    QTest::newRow("user id, inside only") << TextField::User << "a=b" << "a=b;";
    QTest::newRow("serial number") << TextField::Serial << "=1+2" << "\"'=1+2\";";
    QTest::newRow("serial number, carriage return") << TextField::Serial << "\r-1" << "\"'\r-1\";";
    QTest::newRow("product") << TextField::Product << "+cmd|' /C calc'!A0" << "\"'+cmd|' /C calc'!A0\";";
    QTest::newRow("lot") << TextField::Lot << "-2+3" << "\"'-2+3\";";
    QTest::newRow("test name") << TextField::TestName << "@SUM(A1)" << "\"'@SUM(A1)\";";
    QTest::newRow("test name, tab") << TextField::TestName << "\t=1" << "\"'\t=1\";";
    QTest::newRow("result") << TextField::Result << "=1+2" << "\"'=1+2\";";
    // The raw-data file appends " :" to a parameter name, inside the quotes.
    QTest::newRow("parameter name") << TextField::ParameterName << "=P1" << "\"'=P1 :\";";
    QTest::newRow("parameter result") << TextField::ParameterResult << "-high" << "\"'-high\";";
    QTest::newRow("parameter result, inside only") << TextField::ParameterResult << "high-" << "high-;";
    // The value is the date format: its quoted text stands in every date.
    QTest::newRow("date") << TextField::Date << "'=cmd|'' /C calc''!A0'" << "\"'=cmd|' /C calc'!A0 08:05\";";
    QTest::newRow("expiry date") << TextField::Expiry << "'@x'" << "\"'@x\";";
    // In Qt date formats, text in single quotes is literal, so '-'yyyy gives -2030 for the
    // fixture's expiry year, which then starts with a minus and gets the apostrophe.
    QTest::newRow("expiry date, minus") << TextField::Expiry << "'-'yyyy" << "\"'-2030\";";
}

// Both files, as a spreadsheet would read them: a text that looks like a
// formula stays text, in whichever field it stands.
void TestResultExportText::formulaLikeTexts()
{
    QFETCH(TextField, target);
    QFETCH(QString, value);
    QFETCH(QString, written);

    KT7Test::ResultFile file;
    QVERIFY(file.isOpen());
    // Run 4 is stored alone; each row changes one text before storing, while the serial, the date
    // and the expiry come in through the constructor.
    RunInfo run = KT7Test::fixtureRun(4);
    run.runData()->setCreateDate(QStringLiteral("2026-12-10 08:05:09"));
    MethodInfo& info = run.methodData()->methodInfo();
    switch (target) {
    case TextField::User: run.runData()->setUserId(value); break;
    case TextField::Sample: run.runData()->setTestSampleId(value); break;
    case TextField::Product: info.setProductId(value); break;
    case TextField::Lot: info.setLotId(value); break;
    case TextField::TestName: info.setMethodName(value); break;
    case TextField::Result: run.resultData()->SetMethodResult(value); break;
    case TextField::ParameterName: run.methodData()->parameterList()[0].setName(value); break;
    case TextField::ParameterResult: run.resultData()->ParameterResult()[0].binResult = value; break;
    // These three are not run fields: the serial and the date format are constructor arguments,
    // and the expiry changes through the date format.
    case TextField::Serial:
    case TextField::Date:
    case TextField::Expiry: break;
    }
    QVERIFY(file.db().resultToDb(run));
    const bool dates = target == TextField::Date || target == TextField::Expiry;
    const ResultExportText text(&file.db(), dates ? value : dateFormat, target == TextField::Serial ? value : serial);
    const QString results = text.results({4});
    const QString raw = text.rawData({4}, false);
    // Parameter names and results appear only in raw data, so the results file is not searched for
    // them.
    const bool onlyRaw = target == TextField::ParameterName || target == TextField::ParameterResult;
    for (const QString& output : {results, raw}) {
        if (onlyRaw && output == results)
            continue;
        // The first field of a line or one after a separator.
        const bool found = output.startsWith(written) || output.contains(QLatin1Char('\n') + written)
                           || output.contains(QLatin1Char(';') + written);
        QVERIFY2(found, qPrintable(output));
    }
    // Nothing else changes: the run's number and date stand where they did.
    QVERIFY2(results.contains(dates ? QStringLiteral(";4;") : QStringLiteral(";4;10.12.2026 08:05;")),
             qPrintable(results));
}

void TestResultExportText::temperatures_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");

    // One decimal place and the unit after a blank: 22.75 becomes 22.8 C and -4 becomes -4.0 C.
    QTest::newRow("value") << "22.75" << "22.8 C";
    QTest::newRow("negative") << "-4" << "-4.0 C";
    // An empty, non-numeric or nan value gives a tilde.
    QTest::newRow("missing") << "" << "~";
    QTest::newRow("not a number") << "warm" << "~";
    QTest::newRow("nan") << "nan" << "~";
    // -300.0 counts as no sensor and is shown as a tilde, while -299.9 is still a reading, so the
    // cut lies between them.
    QTest::newRow("no sensor") << "-300.0" << "~";
    QTest::newRow("just above") << "-299.9" << "-299.9 C";
}

void TestResultExportText::temperatures()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QCOMPARE(ResultExportText::temperatureText(stored, QStringLiteral("C")), shown);
}

QTEST_GUILESS_MAIN(TestResultExportText)
#include "tst_resultexporttext.moc"
