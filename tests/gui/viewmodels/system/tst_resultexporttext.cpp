#include <QtTest>

#include "datahandling/database/databaseresult.h"
#include "gui/viewmodels/system/resultexporttext.h"
#include "tests/support/resultfixture/resultfixture.h"

namespace {

const QString serial = QStringLiteral("SN-7");
const QString dateFormat = QStringLiteral("dd.MM.yyyy");

QByteArray golden(const QString& name)
{
    QFile file(QStringLiteral(KT7_GOLDEN_DIR "/") + name);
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
    second.resultData()->ParameterResult().removeLast();
    second.methodData()->parameterList().removeLast();
    second.methodData()->methodInfo().setParaCount(2);

    RunInfo third = KT7Test::fixtureRun(3);
    third.runData()->setCreateDate(QStringLiteral("2026-12-12 23:59:59"));
    third.methodData()->methodInfo().setExpiryDate(QStringLiteral("never"));

    return file.db().resultToDb(first) && file.db().resultToDb(second) && file.db().resultToDb(third)
           && (!external
               || KT7Test::exec(file.connection(),
                            "UPDATE samplelist SET temperatureexttempsens=NULL WHERE resultid="
                            "(SELECT resultid FROM resultlist WHERE runNo=2)"));
}

} // namespace

class TestResultExportText : public QObject
{
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
    void emptyList();
    void fields_data();
    void fields();
    void formulaLikeIds_data();
    void formulaLikeIds();
    void temperatures_data();
    void temperatures();
};

void TestResultExportText::texts_data()
{
    QTest::addColumn<bool>("raw");
    QTest::addColumn<bool>("external");
    QTest::addColumn<QString>("goldenFile");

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
    const QByteArray output = (raw ? text.rawData(runs, external) : text.results(runs)).toUtf8();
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
    const ResultExportText text(&file.db(), QString(), QString());
    QCOMPARE(text.results({}), QStringLiteral("SerialNo.;;\nUser;RunNo.;Date;Expiry Date;Product ID;LOT ID;"
                                              "Sample ID;TestName;Result;\n"));
    QCOMPARE(text.rawData({}, true), QStringLiteral("SerialNo.;;\nUser;RunNo.;Date;Expiry Date;Product ID;"
                                                    "LOT ID;Sample ID;TestName;Result;Temperature;\n"));
}

void TestResultExportText::fields_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("field");

    QTest::newRow("plain") << "PAT-1" << "PAT-1;";
    QTest::newRow("empty") << "" << ";";
    QTest::newRow("separator") << "A;B" << "\"A;B\";";
    QTest::newRow("quote") << "say \"hi\"" << "\"say \"\"hi\"\"\";";
    QTest::newRow("line feed") << "a\nb" << "\"a\nb\";";
    QTest::newRow("carriage return") << "a\rb" << "\"a\rb\";";
    QTest::newRow("comma and blank stay") << "1,5 mg" << "1,5 mg;";
}

void TestResultExportText::fields()
{
    QFETCH(QString, value);
    QFETCH(QString, field);
    QCOMPARE(ResultExportText::field(value), field);
}

void TestResultExportText::formulaLikeIds_data()
{
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("sampleId");
    QTest::addColumn<QString>("userField");
    QTest::addColumn<QString>("sampleField");

    QTest::newRow("equals") << "anna" << "=1+2" << "anna;" << "\"'=1+2\";";
    QTest::newRow("plus") << "anna" << "+49 1" << "anna;" << "\"'+49 1\";";
    QTest::newRow("minus") << "anna" << "-5" << "anna;" << "\"'-5\";";
    QTest::newRow("at") << "anna" << "@SUM(A1)" << "anna;" << "\"'@SUM(A1)\";";
    QTest::newRow("user id") << "=HYPERLINK(\"x\")" << "PAT-1" << "\"'=HYPERLINK(\"\"x\"\")\";" << "PAT-1;";
    QTest::newRow("with separator") << "@a;b" << "-x;y" << "\"'@a;b\";" << "\"'-x;y\";";
    QTest::newRow("inside only") << "a=b" << "PAT-1+2" << "a=b;" << "PAT-1+2;";
    QTest::newRow("blank first") << "anna" << " =1" << "anna;" << " =1;";
}

// Both files, as a spreadsheet would read them: an id that looks like a
// formula stays text; every other field is as before.
void TestResultExportText::formulaLikeIds()
{
    QFETCH(QString, userId);
    QFETCH(QString, sampleId);
    QFETCH(QString, userField);
    QFETCH(QString, sampleField);

    KT7Test::ResultFile file;
    QVERIFY(file.isOpen());
    RunInfo run = KT7Test::fixtureRun(4);
    run.runData()->setUserId(userId);
    run.runData()->setTestSampleId(sampleId);
    run.runData()->setCreateDate(QStringLiteral("2026-12-10 08:05:09"));
    QVERIFY(file.db().resultToDb(run));
    const ResultExportText text(&file.db(), dateFormat, serial);
    const QStringList results = text.results({4}).split(QLatin1Char('\n'));
    const QStringList raw = text.rawData({4}, false).split(QLatin1Char('\n'));
    QCOMPARE(results.size(), 4);
    QCOMPARE(raw.size(), 4);
    for (const QString& line : {results.at(2), raw.at(2)}) {
        QVERIFY2(line.startsWith(userField + QStringLiteral("4;10.12.2026 08:05;")), qPrintable(line));
        QVERIFY2(line.contains(QLatin1Char(';') + sampleField), qPrintable(line));
    }
}

void TestResultExportText::temperatures_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");

    QTest::newRow("value") << "22.75" << "22.8 C";
    QTest::newRow("negative") << "-4" << "-4.0 C";
    QTest::newRow("missing") << "" << "~";
    QTest::newRow("not a number") << "warm" << "~";
    QTest::newRow("nan") << "nan" << "~";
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
