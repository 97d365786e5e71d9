/*
 * Tests how DataBaseResult writes a run into the result file and trims old runs. The cases cover
 * the rows one fixture run leaves, undoing a whole run when any insert fails or the run number
 * repeats, empty and partial runs, and the external-temperature columns. They also cover which
 * runs trimming deletes and when, method additional data stored on its own, and stores and
 * deletions made while another connection holds a read snapshot. Row counts are checked for every
 * table at once: tableCounts is compared against expectedFixtureRows, scaled by the number of runs
 * the file should hold.
 */
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include "common/kt7errorinfo.h"
#include "tests/support/logcapture.h"
#include "tests/support/resultfixture/resultfixture.h"
#include "tests/support/resultfixture/snapshotreader.h"

using namespace KT7Test;

namespace {

// This is the image size passed to fixtureRun, and the samplelist length check reads it back.
const int kMiB = 1024 * 1024;

// The keys must match the table names from tableCounts exactly, because comparing QMaps compares
// keys as well as counts.
QMap<QString, int> expectedFixtureRows()
{
    // Method copy and its additional data: two methodlist rows, the card's
    // and the additional data's protocol header.
    return {{"resultlist", 1},       {"subresultlist", 3},    {"samplelist", 2},     {"rawdatalist", 2},
            {"methodlist", 2},       {"protocollist", 2},     {"methodadddatalist", 2}, {"methodsamplelist", 2},
            {"methodscanlist", 2},   {"methodparamlist", 3},  {"methodparambin", 3}, {"methodevaluation", 1},
            {"evaluationcondition", 2}};
}

// The map is taken by value and each count is multiplied; for example subresultlist 3 becomes 9
// for a factor of 3.
QMap<QString, int> scaled(QMap<QString, int> counts, int factor)
{
    for (auto it = counts.begin(); it != counts.end(); ++it)
        it.value() *= factor;
    return counts;
}

// Ordering by resultid lists the surviving runs in the order they were stored, so trimming results
// can be compared as lists.
QList<int> storedRunNumbers(QSqlDatabase db)
{
    QList<int> runs;
    QSqlQuery query(db);
    query.exec(QStringLiteral("SELECT runNo FROM resultlist ORDER BY resultid"));
    while (query.next())
        runs.append(query.value(0).toInt());
    return runs;
}

} // namespace

class TestDataBaseResultStore : public QObject
{
    Q_OBJECT
private slots:
    void fixtureRunWritesItsRows();
    void duplicateRunNumberStoresNothing();
    void failureMidStoreLeavesNoRows_data();
    void failureMidStoreLeavesNoRows();
    void runWithoutPartsOrResults();
    void scanWithoutWrittenSampleGetsSampleIdZero();
    void externalTemperatureStoredWithTheOption();
    void trimmingDeletesRunsTheHostHasFirst_data();
    void trimmingDeletesRunsTheHostHasFirst();
    void trimmingAfterLoweredMaximumDeletesSeveral();
    void failedTrimmingKeepsTheNewRun();
    void maximumBelowOneKeepsEveryRun_data();
    void maximumBelowOneKeepsEveryRun();
    void additionalDataOnItsOwn();
    void writesBesideAReadSnapshot_data();
    void writesBesideAReadSnapshot();
};

void TestDataBaseResultStore::fixtureRunWritesItsRows()
{
    ResultFile file;
    QVERIFY(file.isOpen());
    QVERIFY(file.db().resultToDb(fixtureRun(7, kMiB)));

    QSqlDatabase db = file.connection();
    QCOMPARE(tableCounts(db), expectedFixtureRows());
    // paracount matches the three parameter results written to subresultlist.
    QCOMPARE(scalar(db, "SELECT paracount FROM resultlist").toInt(), 3);
    QCOMPARE(scalar(db, "SELECT unsent FROM resultlist").toInt(), 0);
    QCOMPARE(scalar(db, "SELECT version FROM resultlist").toString(), QStringLiteral("1.0.0"));
    QCOMPARE(scalar(db, "SELECT placeholder FROM resultlist").toString(), QStringLiteral("ward 4"));
    QCOMPARE(scalar(db, "SELECT group_concat(paramno || paramname) FROM subresultlist").toString(),
             QStringLiteral("1P1,2P2,3P3"));
    QCOMPARE(scalar(db, "SELECT length(imagedata) FROM samplelist").toInt(), kMiB);
    // Every sample row carries its run; each scan names the row of its method sample's number.
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM samplelist s JOIN resultlist r ON s.resultid = r.resultid").toInt(), 2);
    // Each scan's sampleid points at the sample row of the same number: scan 1 to sample 1, scan 2
    // to sample 2.
    QCOMPARE(scalar(db, "SELECT group_concat(r.scanno || ':' || s.sampleid) FROM rawdatalist r "
                        "JOIN samplelist s ON r.sampleid = s.id ORDER BY r.id")
                 .toString(),
             QStringLiteral("1:1,2:2"));
    // The copy carries the run and the customized text; its additional data hangs on it.
    QCOMPARE(scalar(db, "SELECT placeholder FROM methodlist WHERE resultid IS NOT NULL").toString(),
             QStringLiteral("ward 4"));
    // Exactly one methodlist row without a run links to a method row whose own methodidlink is 0.
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM methodlist a JOIN methodlist m ON a.methodidlink = m.methodid "
                        "WHERE a.resultid IS NULL AND m.methodidlink = 0")
                 .toInt(),
             1);
}

void TestDataBaseResultStore::duplicateRunNumberStoresNothing()
{
    ResultFile file;
    QVERIFY(file.db().resultToDb(fixtureRun(7)));
    const QMap<QString, int> before = tableCounts(file.connection());

    LogCapture log;
    // Storing run 7 a second time fails at the resultlist insert with error number 15, and every
    // table count stays as it was.
    QVERIFY(!file.db().resultToDb(fixtureRun(7)));
    QCOMPARE(file.db().lastError()->number(), 15);
    QVERIFY(file.db().lastError()->text().contains(QStringLiteral("INSERT INTO resultlist")));
    QCOMPARE(tableCounts(file.connection()), before);
}

void TestDataBaseResultStore::failureMidStoreLeavesNoRows_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("number");
    // Each row makes inserts into one table fail; the expected error number depends on the table.
    QTest::newRow("parameter result") << "subresultlist" << 7;
    QTest::newRow("sample") << "samplelist" << 15;
    QTest::newRow("scan") << "rawdatalist" << 7;
    QTest::newRow("method copy sample") << "methodsamplelist" << 15;
    QTest::newRow("method copy condition") << "evaluationcondition" << 7;
    QTest::newRow("additional data item") << "methodadddatalist" << 15;
}

void TestDataBaseResultStore::failureMidStoreLeavesNoRows()
{
    QFETCH(QString, table);
    QFETCH(int, number);
    ResultFile file;
    QVERIFY(file.db().resultToDb(fixtureRun(1)));
    QSqlDatabase db = file.connection();
    const QMap<QString, int> before = tableCounts(db);
    // refuse is a fixture helper that makes inserts into this table fail with a "refused by test"
    // error.
    QVERIFY(refuse(db, "INSERT", table));

    LogCapture log;
    QVERIFY(!file.db().resultToDb(fixtureRun(2)));
    QCOMPARE(file.db().lastError()->number(), number);
    QVERIFY(file.db().lastError()->text().contains(QStringLiteral("refused by test")));
    // Rows of run 2 that were already written to earlier tables are gone, so the whole run was
    // undone.
    QCOMPARE(tableCounts(db), before);

    // The connection is usable afterwards: no transaction was left open.
    QVERIFY(dropRefusal(db));
    QVERIFY(file.db().resultToDb(fixtureRun(2)));
    // After the retry, exactly two runs' rows exist: the failed attempt left nothing behind.
    QCOMPARE(tableCounts(db), scaled(expectedFixtureRows(), 2));
}

void TestDataBaseResultStore::runWithoutPartsOrResults()
{
    ResultFile file;
    RunInfo bare;
    // A default RunInfo still stores a run row and the method rows.
    QVERIFY(file.db().resultToDb(bare));
    // Even a method without additional data gets its additional-data row and header.
    QCOMPARE(scalar(file.connection(), "SELECT COUNT(*) FROM methodlist").toInt(), 2);
    QCOMPARE(scalar(file.connection(), "SELECT COUNT(*) FROM protocollist").toInt(), 1);

    RunInfo noResults = fixtureRun(5);
    // Without parameter results, paracount is 0 and no subresultlist rows are written, but the run
    // row is.
    noResults.resultData()->ParameterResult().clear();
    QVERIFY(file.db().resultToDb(noResults));
    QSqlDatabase db = file.connection();
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM subresultlist").toInt(), 0);
    QCOMPARE(scalar(db, "SELECT paracount FROM resultlist WHERE runNo = 5").toInt(), 0);
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM resultlist").toInt(), 2);
}

void TestDataBaseResultStore::scanWithoutWrittenSampleGetsSampleIdZero()
{
    ResultFile file;
    RunInfo run = fixtureRun(3);
    // Scan 2's method sample has no sample row; a third scan has no definition at all.
    run.rawData()->samples().removeLast();
    Scan third;
    third.setData(3, 1, 2, {1.0, 2.0}, QString());
    run.rawData()->scans().append(third);
    QVERIFY(file.db().resultToDb(run));
    QCOMPARE(scalar(file.connection(), "SELECT group_concat(sampleid > 0) FROM rawdatalist ORDER BY id").toString(),
             QStringLiteral("1,0,0"));
}

void TestDataBaseResultStore::externalTemperatureStoredWithTheOption()
{
    ResultFile withOption(500, true);
    QVERIFY(withOption.db().resultToDb(fixtureRun(1)));
    QCOMPARE(scalar(withOption.connection(),
                    "SELECT group_concat(temperatureexttempsens || unittempexttempsens) FROM samplelist")
                 .toString(),
             QStringLiteral("22.75C,23.75C"));

    // Switched off later: the columns stay and new rows keep their defaults.
    QVERIFY(withOption.reopen(500, false));
    // unittempexttempsens IS NULL picks out the two sample rows of run 2.
    QVERIFY(withOption.db().resultToDb(fixtureRun(2)));
    QCOMPARE(scalar(withOption.connection(),
                    "SELECT group_concat(temperatureexttempsens) FROM samplelist WHERE unittempexttempsens IS NULL")
                 .toString(),
             QStringLiteral("-300,-300"));
}

void TestDataBaseResultStore::trimmingDeletesRunsTheHostHasFirst_data()
{
    // Three stored runs 1, 2, 3 at a maximum of 3; run 4 makes one too many.
    QTest::addColumn<QList<int>>("sentRuns");
    QTest::addColumn<QList<int>>("remaining");
    QTest::addColumn<int>("lostLines");
    // With nothing marked sent, run 1, the oldest, is deleted, and one critical line reports it.
    QTest::newRow("none sent: oldest goes, lost to the host") << QList<int>{} << QList<int>{2, 3, 4} << 1;
    QTest::newRow("oldest sent") << QList<int>{1} << QList<int>{2, 3, 4} << 0;
    QTest::newRow("a newer one sent") << QList<int>{2} << QList<int>{1, 3, 4} << 0;
    // Runs 3 and 2 are marked. The older of the two, 2, is deleted, even though run 1 is older
    // still.
    QTest::newRow("two sent: the older of them") << QList<int>{3, 2} << QList<int>{1, 3, 4} << 0;
}

void TestDataBaseResultStore::trimmingDeletesRunsTheHostHasFirst()
{
    QFETCH(QList<int>, sentRuns);
    QFETCH(QList<int>, remaining);
    QFETCH(int, lostLines);
    ResultFile file(3);
    for (int runNo = 1; runNo <= 3; ++runNo)
        QVERIFY(file.db().resultToDb(fixtureRun(runNo)));
    for (int runNo : sentRuns)
        QVERIFY(file.db().setSingleResultUnsentFlag(runNo, -1));

    LogCapture log;
    QVERIFY(file.db().resultToDb(fixtureRun(4)));
    QCOMPARE(storedRunNumbers(file.connection()), remaining);
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("is deleted before it reached the host")), lostLines);
    // Only three runs' rows remain, so the deleted run's rows are gone from every table.
    QCOMPARE(tableCounts(file.connection()), scaled(expectedFixtureRows(), 3));
}

void TestDataBaseResultStore::trimmingAfterLoweredMaximumDeletesSeveral()
{
    ResultFile file(10);
    for (int runNo = 1; runNo <= 8; ++runNo)
        QVERIFY(file.db().resultToDb(fixtureRun(runNo)));
    // The maximum drops to 3 with eight runs stored. The next store deletes the six oldest, which
    // leaves 7, 8 and 9.
    QVERIFY(file.reopen(3, false));

    LogCapture log;
    QVERIFY(file.db().resultToDb(fixtureRun(9)));
    QCOMPARE(storedRunNumbers(file.connection()), (QList<int>{7, 8, 9}));
    QCOMPARE(tableCounts(file.connection()), scaled(expectedFixtureRows(), 3));
}

void TestDataBaseResultStore::failedTrimmingKeepsTheNewRun()
{
    ResultFile file(2);
    QVERIFY(file.db().resultToDb(fixtureRun(1)));
    QVERIFY(file.db().resultToDb(fixtureRun(2)));
    QSqlDatabase db = file.connection();
    // Deletes from methodparamlist are refused, so trimming fails. The store of run 3 still
    // succeeds, all three runs stay, and error number 15 is left as the last error.
    QVERIFY(refuse(db, "DELETE", "methodparamlist"));

    LogCapture log;
    QVERIFY(file.db().resultToDb(fixtureRun(3)));
    QCOMPARE(file.db().lastError()->number(), 15);
    QCOMPARE(storedRunNumbers(db), (QList<int>{1, 2, 3}));
    QCOMPARE(tableCounts(db), scaled(expectedFixtureRows(), 3));

    // The next store trims down to the maximum again.
    QVERIFY(dropRefusal(db));
    QVERIFY(file.db().resultToDb(fixtureRun(4)));
    // The store of run 4 makes four runs against a maximum of 2, so runs 1 and 2 are deleted in
    // one trim.
    QCOMPARE(storedRunNumbers(db), (QList<int>{3, 4}));
}

void TestDataBaseResultStore::maximumBelowOneKeepsEveryRun_data()
{
    QTest::addColumn<int>("maximum");
    QTest::newRow("0") << 0;
    QTest::newRow("-1") << -1;
}

void TestDataBaseResultStore::maximumBelowOneKeepsEveryRun()
{
    QFETCH(int, maximum);
    // A maximum of 0 or -1 turns off both the warning and trimming, as the loop and the checks
    // below show.
    ResultFile file(maximum);
    LogCapture log;
    for (int runNo = 1; runNo <= 3; ++runNo) {
        bool ok = false;
        QVERIFY(!file.db().isResultWarningCountReached(&ok));
        QVERIFY(ok);
        QVERIFY(file.db().resultToDb(fixtureRun(runNo)));
    }
    QCOMPARE(storedRunNumbers(file.connection()), (QList<int>{1, 2, 3}));
    QCOMPARE(tableCounts(file.connection()), scaled(expectedFixtureRows(), 3));
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("is deleted before it reached the host")), 0);
}

void TestDataBaseResultStore::additionalDataOnItsOwn()
{
    ResultFile file;
    // Called with two null pointers, this writes one methodlist row that has no link and no run,
    // plus the two additional data items.
    QVERIFY(file.db().storeMethodAddData(fixtureRun(1).methodData()->additionalData(), nullptr, nullptr));
    QSqlDatabase db = file.connection();
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM methodlist WHERE methodidlink IS NULL AND resultid IS NULL").toInt(), 1);
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM methodadddatalist").toInt(), 2);
    // Its own transaction is over.
    QVERIFY(exec(db, "BEGIN"));
    QVERIFY(exec(db, "ROLLBACK"));
}

void TestDataBaseResultStore::writesBesideAReadSnapshot_data()
{
    QTest::addColumn<QString>("write");
    QTest::newRow("store") << "store";
    QTest::newRow("delete one run") << "delete one";
    QTest::newRow("delete every run") << "delete all";
}

// A reader of the file elsewhere (an export's copy) holds one snapshot for
// as long as it reads: the program's stores and deletions go on meanwhile,
// and the reader keeps seeing what it began with.
void TestDataBaseResultStore::writesBesideAReadSnapshot()
{
    QFETCH(QString, write);

    ResultFile file;
    QVERIFY(file.isOpen());
    QVERIFY(file.db().resultToDb(fixtureRun(1, kMiB)));
    QVERIFY(file.db().resultToDb(fixtureRun(2, kMiB)));
    KT7Test::SnapshotReader reader(file.path());
    // isHolding shows the snapshot was taken before any of the writes below.
    QVERIFY(reader.isHolding());
    QCOMPARE(scalar(reader.connection(), QStringLiteral("SELECT count(*) FROM resultlist")).toInt(), 2);

    bool written = false;
    int expected = 0;
    // The expected run counts after each write are 3 after a store, 1 after deleting run 1, and 0
    // after deleting all runs.
    if (write == QLatin1String("store")) {
        written = file.db().resultToDb(fixtureRun(3, kMiB));
        expected = 3;
    } else if (write == QLatin1String("delete one")) {
        written = file.db().deleteSingleResultFromDb(1);
        expected = 1;
    } else {
        written = file.db().deleteAllResultsFromDb();
    }
    QVERIFY2(written, qPrintable(file.db().lastError()->text()));
    QCOMPARE(file.db().getResultsCount(), expected);
    QCOMPARE(scalar(reader.connection(), QStringLiteral("SELECT count(*) FROM resultlist")).toInt(), 2);
    // Four sample rows are two runs of two samples each: the snapshot still shows the state from
    // before the write.
    QCOMPARE(scalar(reader.connection(), QStringLiteral("SELECT count(*) FROM samplelist")).toInt(), 4);
    // After release, the reader sees the current file and the writer's run count.
    QVERIFY(reader.release());
    QCOMPARE(scalar(reader.connection(), QStringLiteral("SELECT count(*) FROM resultlist")).toInt(), expected);
}

QTEST_GUILESS_MAIN(TestDataBaseResultStore)
#include "tst_databaseresult_store.moc"
