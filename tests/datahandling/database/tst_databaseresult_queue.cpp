/*
 * Tests how DataBaseResult keeps its upload queue and removes runs, each test starting from a
 * fresh ResultFile filled with fixture runs. Every stored run carries an unsent value: -1 once
 * delivered, otherwise a failure count that climbs to at most 5. uploadAnswered changes that value
 * the way the host connection does, and getNextResultToSend then reads the queue back. The
 * deletion tests compare per-table row counts before and after, so a removal that fails or names
 * an unknown run must leave every table as it was. The last test follows the result-count warning
 * through writes and deletions.
 */
#include <QtTest>

#include "common/kt7errorinfo.h"
#include "tests/support/logcapture.h"
#include "tests/support/resultfixture/resultfixture.h"

using namespace KT7Test;

namespace {

// What the host connection does with the answer to an upload of runNo.
void uploadAnswered(DataBaseResult& db, int runNo, bool delivered)
{
    // A delivered run is marked -1 whatever its count was, which takes it out of the queue, as the
    // 'last one delivered' row shows.
    if (delivered) {
        db.setSingleResultUnsentFlag(runNo, -1);
        return;
    }
    bool ok = false;
    // ok is false for a run that is not stored. The value alone cannot tell, since a stored run
    // marked -1 also reads back as -1.
    const int value = db.getUnsentValueFromResult(runNo, &ok);
    // Failure counts climb by one, so a stored 4 that fails becomes 5. A run marked -1 while its
    // upload was under way fails to 0, which puts it back in the queue.
    if (ok && value + 1 <= 5) {
        db.setSingleResultUnsentFlag(runNo, value + 1);
        return;
    }
    // Only a run already at 5 gets here with ok set. resetNextResultToSend(5) turns every 5 back
    // to 0, and the line below then gives this run 1. In row '5 fails', {5,5,3} becomes 1, 0, 3.
    if (ok)
        db.resetNextResultToSend(5);
    // For a run that is not stored this call fails, as unknownRunNumbers checks; its result is not
    // looked at here.
    db.setSingleResultUnsentFlag(runNo, 1);
}

// Renders the unsent values as 'runNo=unsent' pairs in run order, e.g. '1=2,2=1,3=-1', so a whole
// queue compares as one string.
QString unsentValues(QSqlDatabase db)
{
    return scalar(db, "SELECT group_concat(runNo || '=' || unsent) FROM (SELECT runNo, unsent FROM resultlist "
                      "ORDER BY runNo)")
        .toString();
}

} // namespace

class TestDataBaseResultQueue : public QObject
{
    Q_OBJECT
private slots:
    void unsentTransitions_data();
    void unsentTransitions();
    void runsWithoutValidNumberDoNotHoldUpTheQueue();
    void emptyQueue();
    void unknownRunNumbers();
    void deletingOneOfTwoRunsLeavesOnlyTheOther();
    void deletingOlderFileRowsFindsSamplesThroughScans();
    void runWithoutMethodCopyIsDeleted();
    void failedDeletionStepKeepsTheWholeRun_data();
    void failedDeletionStepKeepsTheWholeRun();
    void deleteAll();
    void warningRaisedAgainAfterDeletion();
};

// In every row the expected next run holds the lowest value that is not -1, and the lower run
// number wins a tie. In 'failed again', runs 1 and 2 both hold 2 and run 1 is next. In '4 fails to
// 5', run 2 with 4 beats run 1 with 5.
void TestDataBaseResultQueue::unsentTransitions_data()
{
    // Runs 1, 2 and 3 start with the given values; one upload answer for run
    // `runNo` follows. Then the values and the next run to send.
    QTest::addColumn<QList<int>>("start");
    QTest::addColumn<int>("runNo");
    QTest::addColumn<bool>("delivered");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("next");
    QTest::newRow("stored, failed once") << QList<int>{2, 0, -1} << 2 << false << "1=2,2=1,3=-1" << 2;
    QTest::newRow("failed again") << QList<int>{2, 1, -1} << 2 << false << "1=2,2=2,3=-1" << 1;
    QTest::newRow("delivered") << QList<int>{2, 0, 3} << 1 << true << "1=-1,2=0,3=3" << 2;
    QTest::newRow("4 fails to 5") << QList<int>{4, 4, 4} << 1 << false << "1=5,2=4,3=4" << 2;
    QTest::newRow("5 fails: every 5 back to 0, itself 1") << QList<int>{5, 5, 3} << 1 << false << "1=1,2=0,3=3" << 2;
    QTest::newRow("taken out while uploading, failed") << QList<int>{-1, 2, 2} << 1 << false << "1=0,2=2,3=2" << 1;
    QTest::newRow("taken out by the operator") << QList<int>{0, 3, 5} << 2 << true << "1=0,2=-1,3=5" << 1;
    QTest::newRow("last one delivered") << QList<int>{-1, -1, 5} << 3 << true << "1=-1,2=-1,3=-1" << -1;
}

void TestDataBaseResultQueue::unsentTransitions()
{
    QFETCH(QList<int>, start);
    QFETCH(int, runNo);
    QFETCH(bool, delivered);
    QFETCH(QString, after);
    QFETCH(int, next);
    ResultFile file;
    // Each start value is written right after its run, so the queue begins exactly as the row
    // lists it; runs are numbered from 1 to match the row's runNo.
    for (int i = 0; i < start.size(); ++i) {
        QVERIFY(file.db().resultToDb(fixtureRun(i + 1)));
        QVERIFY(file.db().setSingleResultUnsentFlag(i + 1, start.at(i)));
    }

    LogCapture log;
    uploadAnswered(file.db(), runNo, delivered);
    QCOMPARE(unsentValues(file.connection()), after);
    bool ok = false;
    QCOMPARE(file.db().getNextResultToSend(&ok), next);
    // ok is true exactly when a run is returned, so -1 with ok false means nothing is left to
    // send.
    QCOMPARE(ok, next > 0);
}

void TestDataBaseResultQueue::runsWithoutValidNumberDoNotHoldUpTheQueue()
{
    ResultFile file;
    // Runs numbered 0 and -3 are stored next to run 7. Run 7 already holds a count of 2, yet it is
    // still next, so runs without a valid number are passed over.
    for (int runNo : {0, -3, 7})
        QVERIFY(file.db().resultToDb(fixtureRun(runNo)));
    QVERIFY(file.db().setSingleResultUnsentFlag(7, 2));
    bool ok = false;
    QCOMPARE(file.db().getNextResultToSend(&ok), 7);
    QVERIFY(ok);
}

void TestDataBaseResultQueue::emptyQueue()
{
    ResultFile file;
    LogCapture log;
    bool ok = true;
    // ok starts true so the false checked below must have been written by the call; an empty file
    // gives -1 and error 7.
    QCOMPARE(file.db().getNextResultToSend(&ok), -1);
    QVERIFY(!ok);
    QCOMPARE(file.db().lastError()->number(), 7);
    // Counting images on an empty file succeeds with 0, and one fixture run raises the count to 2.
    QCOMPARE(file.db().getImagesCount(&ok), 0);
    QVERIFY(ok);
    QVERIFY(file.db().resultToDb(fixtureRun(1)));
    QCOMPARE(file.db().getImagesCount(&ok), 2);
}

void TestDataBaseResultQueue::unknownRunNumbers()
{
    ResultFile file;
    QVERIFY(file.db().resultToDb(fixtureRun(1)));
    QVERIFY(file.db().setSingleResultUnsentFlag(1, -1));
    LogCapture log;

    bool ok = false;
    // Stored run 1 and unknown run 2 both read -1; only ok tells them apart.
    QCOMPARE(file.db().getUnsentValueFromResult(1, &ok), -1);
    QVERIFY(ok);
    QCOMPARE(file.db().getUnsentValueFromResult(2, &ok), -1);
    QVERIFY(!ok);
    // Marking a run that is not there is a failure, not a silent success.
    QVERIFY(!file.db().setSingleResultUnsentFlag(2, 3));
    QCOMPARE(file.db().lastError()->number(), 16);
    QCOMPARE(file.db().lastError()->text(), QStringLiteral("Run number 2 is not in database"));
    QCOMPARE(unsentValues(file.connection()), QStringLiteral("1=-1"));

    // The failed delete must change no table, which the counts taken beforehand show.
    const QMap<QString, int> before = tableCounts(file.connection());
    QVERIFY(!file.db().deleteSingleResultFromDb(2));
    QCOMPARE(file.db().lastError()->number(), 16);
    QCOMPARE(file.db().lastError()->text(), QStringLiteral("Run number 2 is not in database"));
    QCOMPARE(tableCounts(file.connection()), before);
}

void TestDataBaseResultQueue::deletingOneOfTwoRunsLeavesOnlyTheOther()
{
    // A file holding only run 2 gives the row counts that deleting run 1 from a two-run file must
    // reach.
    ResultFile only;
    QVERIFY(only.db().resultToDb(fixtureRun(2)));
    const QMap<QString, int> expected = tableCounts(only.connection());

    ResultFile both;
    QVERIFY(both.db().resultToDb(fixtureRun(1)));
    QVERIFY(both.db().resultToDb(fixtureRun(2)));
    QVERIFY(both.db().deleteSingleResultFromDb(1));
    QSqlDatabase db = both.connection();
    QCOMPARE(tableCounts(db), expected);
    // What is left belongs to run 2.
    const int resultId = scalar(db, "SELECT resultid FROM resultlist WHERE runNo = 2").toInt();
    // Every child row left must carry run 2's resultid, so no row of run 1 survives in any of
    // these tables.
    for (const char* table : {"subresultlist", "samplelist", "rawdatalist"}) {
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE resultid <> %2").arg(table).arg(resultId))
                     .toInt(),
                 0);
    }
    RunInfo read;
    QVERIFY(both.db().singleResultFromDb(read, 2));
    // Reading run 2 back whole shows the deletion took none of its rows.
    QCOMPARE(read.createJson(false).object(), fixtureRun(2).createJson(false).object());
}

void TestDataBaseResultQueue::deletingOlderFileRowsFindsSamplesThroughScans()
{
    ResultFile file;
    QVERIFY(file.db().resultToDb(fixtureRun(1)));
    QVERIFY(file.db().resultToDb(fixtureRun(2)));
    QSqlDatabase db = file.connection();
    // Rows written before samples carried their run.
    QVERIFY(exec(db, "UPDATE samplelist SET resultid = NULL"));
    RunInfo read;
    QVERIFY(file.db().singleResultFromDb(read, 1));
    // With no resultid on any sample, the read still finds run 1's two samples.
    QCOMPARE(read.rawData()->samples().size(), 2);

    QVERIFY(file.db().deleteSingleResultFromDb(1));
    // Two samples are left, each still joined to a raw-data row, so only run 1's samples were
    // removed even without their resultid.
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM samplelist").toInt(), 2);
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM samplelist s JOIN rawdatalist r ON r.sampleid = s.id").toInt(), 2);
}

void TestDataBaseResultQueue::runWithoutMethodCopyIsDeleted()
{
    ResultFile file;
    QVERIFY(file.db().resultToDb(fixtureRun(1)));
    QSqlDatabase db = file.connection();
    // With the method copy rows gone, deletion must still remove the run's result and sample rows
    // instead of failing.
    QVERIFY(exec(db, "DELETE FROM methodlist"));
    QVERIFY(file.db().deleteSingleResultFromDb(1));
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM resultlist").toInt(), 0);
    QCOMPARE(scalar(db, "SELECT COUNT(*) FROM samplelist").toInt(), 0);
}

void TestDataBaseResultQueue::failedDeletionStepKeepsTheWholeRun_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("samples") << "samplelist";
    QTest::newRow("additional data items") << "methodadddatalist";
    QTest::newRow("method copy parameters") << "methodparamlist";
    QTest::newRow("result row") << "resultlist";
}

void TestDataBaseResultQueue::failedDeletionStepKeepsTheWholeRun()
{
    QFETCH(QString, table);
    ResultFile file;
    QVERIFY(file.db().resultToDb(fixtureRun(1)));
    QSqlDatabase db = file.connection();
    const QMap<QString, int> before = tableCounts(db);
    QVERIFY(refuse(db, "DELETE", table));
    LogCapture log;
    // Deletion fails with error 15 and every table keeps its count, so the steps taken before the
    // refused table were rolled back too.
    QVERIFY(!file.db().deleteSingleResultFromDb(1));
    QCOMPARE(file.db().lastError()->number(), 15);
    QCOMPARE(tableCounts(db), before);
    QVERIFY(dropRefusal(db));
    // Once the refusal is dropped, the same run deletes, so the failed attempt left nothing in the
    // way.
    QVERIFY(file.db().deleteSingleResultFromDb(1));
}

void TestDataBaseResultQueue::deleteAll()
{
    ResultFile file;
    // Deleting everything from an empty file succeeds. After two runs every counted table is
    // empty, and the file still takes a new run.
    QVERIFY(file.db().deleteAllResultsFromDb());
    QVERIFY(file.db().resultToDb(fixtureRun(1)));
    QVERIFY(file.db().resultToDb(fixtureRun(2)));
    QVERIFY(file.db().deleteAllResultsFromDb());
    for (int count : tableCounts(file.connection()))
        QCOMPARE(count, 0);
    QVERIFY(file.db().resultToDb(fixtureRun(1)));
}

void TestDataBaseResultQueue::warningRaisedAgainAfterDeletion()
{
    // ResultFile(3) sets the limit named in the warning text below. With one run stored the
    // warning is not raised, with two it is (error 19, severity 1), and with three it is not
    // raised a second time.
    ResultFile file(3);
    QVERIFY(file.db().resultToDb(fixtureRun(1)));
    bool ok = false;
    QVERIFY(!file.db().isResultWarningCountReached(&ok));
    QVERIFY(ok);
    QVERIFY(file.db().resultToDb(fixtureRun(2)));
    QVERIFY(file.db().isResultWarningCountReached(&ok));
    QCOMPARE(file.db().lastError()->number(), 19);
    QCOMPARE(file.db().lastError()->text(), QStringLiteral("Max result count 3 reached"));
    QCOMPARE(int(file.db().lastError()->severity()), 1);
    QVERIFY(file.db().resultToDb(fixtureRun(3)));
    QVERIFY(!file.db().isResultWarningCountReached(&ok));

    // Deleting run 3 brings the count back to two, and the warning is raised once more.
    QVERIFY(file.db().deleteSingleResultFromDb(3));
    QVERIFY(file.db().isResultWarningCountReached(&ok));
    // Without an ok flag the warning is never raised.
    QVERIFY(file.db().deleteSingleResultFromDb(2));
    QVERIFY(file.db().resultToDb(fixtureRun(4)));
    QVERIFY(!file.db().isResultWarningCountReached(nullptr));
}

QTEST_GUILESS_MAIN(TestDataBaseResultQueue)
#include "tst_databaseresult_queue.moc"
