/*
 * Tests how DataBaseResult reads stored runs back. Whole runs are compared as JSON with what was
 * written, and the header, parameter, dilution, date and list reads are checked too, along with
 * ResultRunReader::curveValues. Each test writes fixture runs into a fresh ResultFile, sometimes
 * edits rows with raw SQL to match older files or broken tables, then reads. A read of a missing
 * or unreadable run must fail with a numbered error and leave the passed RunInfo as it was, while
 * the parameter and dilution reads answer such a run with empty output. One test watches SQLite's
 * own memory counters to show that images are not copied inside SQLite during a read.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "common/kt7errorinfo.h"
#include "common/result.h"
#include "datahandling/database/resultrunreader.h"
#include "tests/support/logcapture.h"
#include "tests/support/resultfixture/resultfixture.h"

#include <sqlite3.h>

using namespace KT7Test;

namespace {

// Collects the run numbers and sorts them, so the tests do not rely on the order a list comes back
// in.
QList<int> runNumbers(const QList<Result*>& list)
{
    QList<int> numbers;
    for (Result* result : list)
        numbers.append(result->getRunNumber());
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

} // namespace

class TestDataBaseResultRead : public QObject
{
    Q_OBJECT
private slots:
    void wholeRunReadGivesTheSameJson_data();
    void wholeRunReadGivesTheSameJson();
    void imagesAreNotCopiedInsideSqlite();
    void parametersComeBackInNumberOrderWithTheirResults();
    void computedValuesKeepValidityAndText();
    void olderRowsWithoutStateComeBackValid();
    void unknownRunNumber();
    void failedMethodCopyFailsTheRead();
    void headerReads();
    void parameterReads();
    void dilutionInfo_data();
    void dilutionInfo();
    void resultListsAndToSendFilter();
    void storedDatesReadAsTheFormatParses_data();
    void storedDatesReadAsTheFormatParses();
    void externalViewListsRunsWithoutScanOne();
    void curveValues_data();
    void curveValues();
};

void TestDataBaseResultRead::wholeRunReadGivesTheSameJson_data()
{
    // Each row changes how run 21 is stored. A row may set the file's external flag, add a sample
    // (a copy of the first, numbered 3) or remove the last one, clear every sample's resultid
    // after writing, or empty the first sample's image.
    QTest::addColumn<bool>("external");
    QTest::addColumn<int>("extraSamples");
    QTest::addColumn<bool>("samplesWithoutRun");
    QTest::addColumn<bool>("withoutImage");
    QTest::newRow("fixture") << false << 0 << false << false;
    QTest::newRow("a sample without an image") << false << 0 << false << true;
    QTest::newRow("external temperature") << true << 0 << false << false;
    QTest::newRow("more samples than the method") << false << 1 << false << false;
    QTest::newRow("fewer samples than the method") << true << -1 << false << false;
    QTest::newRow("older file: samples found through the scans") << false << 0 << true << false;
    QTest::newRow("older file, external temperature") << true << 0 << true << false;
}

void TestDataBaseResultRead::wholeRunReadGivesTheSameJson()
{
    QFETCH(bool, external);
    QFETCH(int, extraSamples);
    QFETCH(bool, samplesWithoutRun);
    QFETCH(bool, withoutImage);
    ResultFile file(500, external);
    RunInfo original = fixtureRun(21, 256 * 1024);
    if (withoutImage)
        original.rawData()->samples().first().setImage(QByteArray());
    if (extraSamples > 0) {
        RawDataSample sample = original.rawData()->samples().first();
        sample.setSampleNo(3);
        sample.setImage(QByteArray("third image"));
        original.rawData()->samples().append(sample);
    } else if (extraSamples < 0) {
        original.rawData()->samples().removeLast();
    }
    // Run 21 is written between runs 20 and 22, so a read that picked up a neighbour's rows would
    // show in the JSON.
    QVERIFY(file.db().resultToDb(fixtureRun(20)));
    QVERIFY(file.db().resultToDb(original));
    QVERIFY(file.db().resultToDb(fixtureRun(22)));
    if (samplesWithoutRun)
        QVERIFY(exec(file.connection(), "UPDATE samplelist SET resultid = NULL"));

    RunInfo read;
    QVERIFY(file.db().singleResultFromDb(read, 21));
    const QJsonObject expected = original.createJson(external).object();
    const QJsonObject actual = read.createJson(external).object();
    // Each differing key is logged with what was read before the whole-object comparison, so a
    // failure names the key that differs.
    for (const QString& key : expected.keys()) {
        if (expected.value(key) != actual.value(key))
            qWarning().noquote() << key << QJsonDocument(QJsonObject{{key, actual.value(key)}}).toJson();
    }
    QCOMPARE(actual, expected);
    // The first scan's text and the method's customized field are checked apart from the JSON.
    QCOMPARE(read.rawData()->scans().at(0).text(), QStringLiteral("Sample 1"));
    QCOMPARE(read.methodData()->methodInfo().customized(), QStringLiteral("ward 4"));
}

// A stored image is read into its own buffer once: SQLite holds no copy of
// it on the way, as its memory's high-water mark shows.
void TestDataBaseResultRead::imagesAreNotCopiedInsideSqlite()
{
    const int imageBytes = 4 * 1024 * 1024;
    ResultFile file;
    QVERIFY(file.isOpen());
    const RunInfo original = fixtureRun(30, imageBytes);
    // Passing 1 resets the high-water mark to current use, so the reading after the write covers
    // the write only.
    sqlite3_memory_highwater(1);
    QVERIFY(file.db().resultToDb(original));
    // The mark counts: binding the images took their size.
    QVERIFY(sqlite3_memory_highwater(1) >= imageBytes);

    // What the read takes beyond what SQLite holds already (its page cache).
    const sqlite3_int64 held = sqlite3_memory_used();
    RunInfo read;
    QVERIFY(file.db().singleResultFromDb(read, 30));
    // Passing 0 reads the peak without resetting it. The peak minus what was held before the read
    // must stay below one 4 MiB image, so no image-sized buffer was taken inside SQLite.
    const sqlite3_int64 taken = sqlite3_memory_highwater(0) - held;
    QVERIFY2(taken < imageBytes, qPrintable(QStringLiteral("%1 bytes taken, %2 held").arg(taken).arg(held)));
    QCOMPARE(read.rawData()->samples().size(), 2);
    // The second sample's image must still arrive byte for byte.
    QCOMPARE(read.rawData()->samples().at(1).image(), original.rawData()->samples().at(1).image());
}

void TestDataBaseResultRead::parametersComeBackInNumberOrderWithTheirResults()
{
    ResultFile file;
    RunInfo original = fixtureRun(5);
    QList<ParameterData>& parameters = original.methodData()->parameterList();
    // Swapping the first and third parameters stores them as P3, P2, P1 while the results stay in
    // place, so P3 is paired with bin 1. Read back, the parameters come in number order and each
    // keeps its own result: P1=bin 3, P3=bin 1.
    std::swap(parameters[0], parameters[2]);
    QVERIFY(file.db().resultToDb(original));
    RunInfo read;
    QVERIFY(file.db().singleResultFromDb(read, 5));

    QStringList pairs;
    for (int i = 0; i < 3; ++i) {
        pairs << read.methodData()->parameterList().at(i).name() + QLatin1Char('=')
                     + read.resultData()->ParameterResult().at(i).binResult;
    }
    QCOMPARE(pairs, (QStringList{"P1=bin 3", "P2=bin 2", "P3=bin 1"}));
}

void TestDataBaseResultRead::computedValuesKeepValidityAndText()
{
    ResultFile file;
    const RunInfo original = fixtureRun(3);
    QVERIFY(file.db().resultToDb(original));
    RunInfo read;
    QVERIFY(file.db().singleResultFromDb(read, 3));

    const TParameterResult& want = original.resultData()->ParameterResult().at(1);
    const TParameterResult& got = read.resultData()->ParameterResult().at(1);
    // Validity, text, unit and value of all seven computed results of the second parameter must
    // survive the round trip. The two texts checked after the loop, '---' and '0.250', show the
    // stored text comes back as written.
    const QList<QPair<const CalcResult*, const CalcResult*>> pairs = {
        {&want.peakResult, &got.peakResult},     {&want.ratioBc, &got.ratioBc},
        {&want.concentration, &got.concentration}, {&want.ratioAc, &got.ratioAc},
        {&want.concentrationWithDilutionFactor, &got.concentrationWithDilutionFactor},
        {&want.ratioBcOrg, &got.ratioBcOrg},     {&want.ratioAcOrg, &got.ratioAcOrg}};
    for (const auto& pair : pairs) {
        QCOMPARE(pair.second->valid, pair.first->valid);
        QCOMPARE(pair.second->text, pair.first->text);
        QCOMPARE(pair.second->unit, pair.first->unit);
        QCOMPARE(pair.second->value, pair.first->value);
    }
    QCOMPARE(got.ratioAc.text, QStringLiteral("---"));
    QCOMPARE(got.ratioBc.text, QStringLiteral("0.250"));
}

void TestDataBaseResultRead::olderRowsWithoutStateComeBackValid()
{
    ResultFile file;
    QVERIFY(file.db().resultToDb(fixtureRun(3)));
    // The validity and text columns are cleared to match older rows. With value 0.5 the read
    // treats ratioAc as valid and builds the text '0.50' from the value.
    QVERIFY(exec(file.connection(), "UPDATE subresultlist SET ratioacvalid = NULL, ratioactext = NULL, "
                                    "ratiovalueac = 0.5"));
    RunInfo read;
    QVERIFY(file.db().singleResultFromDb(read, 3));
    const CalcResult& ratioAc = read.resultData()->ParameterResult().at(0).ratioAc;
    QVERIFY(ratioAc.valid);
    QCOMPARE(ratioAc.text, QStringLiteral("0.50"));
}

void TestDataBaseResultRead::unknownRunNumber()
{
    ResultFile file;
    QVERIFY(file.db().resultToDb(fixtureRun(1)));
    LogCapture log;

    // run is filled with fixture run 99 first, so the JSON comparison below shows that a failed
    // read changes nothing in it.
    RunInfo run = fixtureRun(99);
    const QJsonObject before = run.createJson(false).object();
    QVERIFY(!file.db().singleResultFromDb(run, 2));
    QCOMPARE(file.db().lastError()->number(), 15);
    QCOMPARE(run.createJson(false).object(), before);

    QString name, product, lot, user, result, sample;
    QDate expiry;
    QDateTime when;
    QVERIFY(!file.db().singleResultFromDb(2, name, product, lot, expiry, user, when, result, sample));
    QCOMPARE(file.db().lastError()->number(), 15);

    QStringList list{"stale"};
    // Unlike the whole-run and header reads, these two succeed for an unknown run and clear their
    // outputs: the 'stale' entry and the x and y strings are gone.
    QVERIFY(file.db().singleParameterResultsFromDb(2, list));
    QVERIFY(list.isEmpty());
    QString first = "x", second = "y";
    QVERIFY(file.db().dilutionInfoFromDb(2, first, second));
    QVERIFY(first.isEmpty() && second.isEmpty());
}

void TestDataBaseResultRead::failedMethodCopyFailsTheRead()
{
    ResultFile file;
    QVERIFY(file.db().resultToDb(fixtureRun(1)));
    QVERIFY(file.db().resultToDb(fixtureRun(2)));
    QSqlDatabase db = file.connection();
    LogCapture log;

    // A copy that cannot be read.
    QVERIFY(exec(db, "ALTER TABLE methodparambin RENAME TO moved"));
    RunInfo run;
    // The read fails with error 7, the error text naming the renamed table, and run is left
    // without run data.
    QVERIFY(!file.db().singleResultFromDb(run, 1));
    QCOMPARE(file.db().lastError()->number(), 7);
    QVERIFY(file.db().lastError()->text().contains(QStringLiteral("methodparambin")));
    QVERIFY(!run.runData());
    QVERIFY(exec(db, "ALTER TABLE moved RENAME TO methodparambin"));

    // A run whose copy is gone.
    QVERIFY(exec(db, "DELETE FROM methodlist WHERE resultid = (SELECT resultid FROM resultlist WHERE runNo = 2)"));
    QVERIFY(!file.db().singleResultFromDb(run, 2));
    // A run whose method copy rows were deleted fails with error 17 instead, again without filling
    // run.
    QCOMPARE(file.db().lastError()->number(), 17);
    QVERIFY(!run.runData());

    // Both reads ended their transaction.
    QVERIFY(exec(db, "BEGIN"));
    QVERIFY(exec(db, "ROLLBACK"));
    // With the table renamed back, run 1 reads again.
    QVERIFY(file.db().singleResultFromDb(run, 1));
}

void TestDataBaseResultRead::headerReads()
{
    // With the external flag set, the header read also returns the temperature and its unit, both
    // as text.
    ResultFile file(500, true);
    QVERIFY(file.db().resultToDb(fixtureRun(4)));
    QString name, product, lot, user, result, sample, temperature, unit;
    QDate expiry;
    QDateTime when;
    QVERIFY(file.db().singleResultFromDb(4, name, product, lot, expiry, user, when, result, sample, temperature,
                                         unit));
    QCOMPARE(name, QStringLiteral("CRP quantitative"));
    QCOMPARE(product, QStringLiteral("P-100"));
    QCOMPARE(lot, QStringLiteral("L2024.2"));
    QCOMPARE(expiry, QDate(2030, 6, 30));
    QCOMPARE(user, QStringLiteral("admin"));
    QCOMPARE(when, QDateTime(QDate(2026, 12, 12), QTime(10, 11, 12)));
    QCOMPARE(result, QStringLiteral("positive"));
    QCOMPARE(sample, QStringLiteral("PAT-4"));
    QCOMPARE(temperature, QStringLiteral("22.75"));
    QCOMPARE(unit, QStringLiteral("C"));
}

void TestDataBaseResultRead::parameterReads()
{
    ResultFile file;
    QVERIFY(file.db().resultToDb(fixtureRun(4)));
    QStringList list;
    QVERIFY(file.db().singleParameterResultsFromDb(4, list));
    // Each parameter comes back as its name with ' :' followed by its bin; only P1 and P2 appear
    // here.
    QCOMPARE(list, (QStringList{"P1 :", "bin 1", "P2 :", "bin 2"}));

    // With true, the details cover P1 and P2 with two formatted numbers each. With false, all
    // three parameters come back, 12 entries with P3 last.
    QVERIFY(file.db().singleParameterDetailsResultsFromDb(4, list, true));
    QCOMPARE(list, (QStringList{"P1 :", "bin 1", "12.50", "40.00", "P2 :", "bin 2", "25.00", "80.00"}));
    QVERIFY(file.db().singleParameterDetailsResultsFromDb(4, list, false));
    QCOMPARE(list.size(), 12);
    QCOMPARE(list.mid(8), (QStringList{"P3 :", "bin 3", "37.50", "120.00"}));

    QVERIFY(file.db().singleAdditionalParameterFromDb(4, list));
    // Four entries come back in fixed places, an empty one included.
    QCOMPARE(list, (QStringList{"1:2 (serum)", "1", "", "ward 4"}));

    // The list starts with 7 in it, so the single 4 expected shows the call replaces its contents
    // instead of appending.
    QList<int> runs{7};
    QVERIFY(file.db().getRunnumberList(runs));
    QCOMPARE(runs, QList<int>{4});
}

void TestDataBaseResultRead::dilutionInfo_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // '1:10 (serum)' gives '1:10' and 'serum'. A ratio with no bracketed word gives two empty
    // strings, not the ratio alone. From '1:2 (a) (b)' only the first bracketed word is kept.
    QTest::newRow("ratio and word") << "1:10 (serum)" << "1:10" << "serum";
    QTest::newRow("ratio alone") << "1:10" << "" << "";
    QTest::newRow("empty") << "" << "" << "";
    QTest::newRow("further pieces ignored") << "1:2 (a) (b)" << "1:2" << "a";
}

void TestDataBaseResultRead::dilutionInfo()
{
    QFETCH(QString, stored);
    QFETCH(QString, first);
    QFETCH(QString, second);
    ResultFile file;
    RunInfo run = fixtureRun(8);
    run.runData()->setDilutionInput(stored);
    QVERIFY(file.db().resultToDb(run));
    // a and b start non-empty, so the rows expecting empty strings show the call writes both
    // outputs.
    QString a = "x", b = "y";
    QVERIFY(file.db().dilutionInfoFromDb(8, a, b));
    QCOMPARE(a, first);
    QCOMPARE(b, second);
}

void TestDataBaseResultRead::resultListsAndToSendFilter()
{
    ResultFile file;
    for (int runNo = 1; runNo <= 4; ++runNo)
        QVERIFY(file.db().resultToDb(fixtureRun(runNo)));
    // Run 2 is marked delivered and run 3 has failed five times. The list to send drops only run
    // 2, so a count of 5 still counts as unsent.
    QVERIFY(file.db().setSingleResultUnsentFlag(2, -1));
    QVERIFY(file.db().setSingleResultUnsentFlag(3, 5));

    // The list hands over Result objects the caller must delete, done with qDeleteAll below.
    const QList<Result*> all = file.db().getResultListWithResultText(false);
    QCOMPARE(runNumbers(all), (QList<int>{1, 2, 3, 4}));
    QCOMPARE(all.first()->getResultText(), QStringLiteral("positive"));
    QCOMPARE(all.first()->getName(), QStringLiteral("CRP quantitative"));
    QCOMPARE(all.first()->getDate(), QDateTime(QDate(2026, 12, 12), QTime(10, 11, 12)));
    const QList<Result*> toSend = file.db().getResultList(true);
    QCOMPARE(runNumbers(toSend), (QList<int>{1, 3, 4}));
    // The list read without result text leaves that field empty.
    QVERIFY(toSend.first()->getResultText().isEmpty());
    qDeleteAll(all);
    qDeleteAll(toSend);

    // A failed read empties the cached list.
    QVERIFY(exec(file.connection(), "DROP VIEW view_singleResult"));
    LogCapture log;
    QVERIFY(file.db().getResultList(false).isEmpty());
    // The failure is also left in lastError as error 7.
    QCOMPARE(file.db().lastError()->number(), 7);
}

void TestDataBaseResultRead::storedDatesReadAsTheFormatParses_data()
{
    QTest::addColumn<QString>("stored");
    // Each row's text is written straight into run 6's datetime column, bypassing the write path.
    QTest::newRow("written by the device") << QStringLiteral("2026-12-12 10:11:12");
    QTest::newRow("leap day, last second") << QStringLiteral("2024-02-29 23:59:59");
    QTest::newRow("midnight, first day") << QStringLiteral("2000-01-01 00:00:00");
    QTest::newRow("no such day") << QStringLiteral("2026-02-30 10:00:00");
    QTest::newRow("hour 24") << QStringLiteral("2026-12-12 24:00:00");
    QTest::newRow("ISO with T") << QStringLiteral("2026-12-12T10:11:12");
    QTest::newRow("single digits") << QStringLiteral("2026-1-2 3:04:05");
    QTest::newRow("other digits") << QString::fromUtf8("\u0662\u0660\u0662\u0666-12-12 10:11:12");
    QTest::newRow("trailing space") << QStringLiteral("2026-12-12 10:11:12 ");
    QTest::newRow("empty") << QString();
}

void TestDataBaseResultRead::storedDatesReadAsTheFormatParses()
{
    QFETCH(QString, stored);
    ResultFile file;
    QVERIFY(file.db().resultToDb(fixtureRun(6)));
    QSqlQuery update(file.connection());
    QVERIFY(update.prepare(QStringLiteral("UPDATE resultlist SET datetime = ? WHERE runNo = 6")));
    update.addBindValue(stored);
    QVERIFY(update.exec());
    // Whatever the text, both reads must give exactly what QDateTime::fromString makes of it with
    // this format, an invalid result included.
    const QDateTime expected = QDateTime::fromString(stored, QStringLiteral("yyyy-MM-dd hh:mm:ss"));

    const QList<Result*> list = file.db().getResultListWithResultText(false);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first()->getDate().isValid(), expected.isValid());
    QCOMPARE(list.first()->getDate(), expected);
    qDeleteAll(list);
    QString name, product, lot, user, result, sample;
    QDate expiry;
    // when starts at the current time, so an expected invalid date shows that the read overwrote
    // it.
    QDateTime when = QDateTime::currentDateTime();
    QVERIFY(file.db().singleResultFromDb(6, name, product, lot, expiry, user, when, result, sample));
    QCOMPARE(when.isValid(), expected.isValid());
    QCOMPARE(when, expected);
}

void TestDataBaseResultRead::externalViewListsRunsWithoutScanOne()
{
    ResultFile file(500, true);
    RunInfo noScans = fixtureRun(1);
    // Run 1 is stored with no scans at all. In an external file it must still be listed, and its
    // header read succeeds with an empty temperature.
    noScans.rawData()->scans().clear();
    QVERIFY(file.db().resultToDb(noScans));
    QVERIFY(file.db().resultToDb(fixtureRun(2)));

    const QList<Result*> list = file.db().getResultList(false);
    QCOMPARE(runNumbers(list), (QList<int>{1, 2}));
    qDeleteAll(list);
    QString name, product, lot, user, result, sample, temperature, unit;
    QDate expiry;
    QDateTime when;
    QVERIFY(file.db().singleResultFromDb(1, name, product, lot, expiry, user, when, result, sample, temperature,
                                         unit));
    QVERIFY(temperature.isEmpty());
}

void TestDataBaseResultRead::curveValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVector<double>>("values");
    // Values are separated by ';', with or without a closing ';'. Empty text gives no values.
    QTest::newRow("empty") << QString() << QVector<double>{};
    QTest::newRow("closed") << "0.5;1.23457e+06;0.000123457;" << QVector<double>{0.5, 1.23457e+06, 0.000123457};
    QTest::newRow("last unclosed") << "1;2" << QVector<double>{1, 2};
}

void TestDataBaseResultRead::curveValues()
{
    QFETCH(QString, text);
    QFETCH(QVector<double>, values);
    const std::vector<double> got = DataHandling::ResultRunReader::curveValues(text);
    QCOMPARE(QVector<double>(got.begin(), got.end()), values);
}

QTEST_GUILESS_MAIN(TestDataBaseResultRead)
#include "tst_databaseresult_read.moc"
