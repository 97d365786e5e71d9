#include <QAtomicInt>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <memory>

#include "common/kt7errorinfo.h"
#include "common/result.h"
#include "tests/support/logcapture.h"
#include "tests/support/resultfixture/resultfixture.h"
#include "tests/support/resultfixture/writeholdvfs.h"
#include "tests/support/statewait.h"

using namespace KT7Test;

namespace {

const int kRuns = 100;
const int kMaxCount = 40;
const int kImageBytes = 64 * 1024;

} // namespace

class TestDataBaseResultThreads : public QObject
{
    Q_OBJECT
private slots:
    void workerStoresWhileMainThreadListsReadsAndFlags();
    void checkpointLetsOtherWritersIn_data();
    void checkpointLetsOtherWritersIn();
};

// The measurement worker stores runs (trimming at the maximum) while the
// main thread lists them, reads them whole and marks them sent, as the
// screens and the host link do.
void TestDataBaseResultThreads::workerStoresWhileMainThreadListsReadsAndFlags()
{
    LogCapture log;
    ResultFile file(kMaxCount);
    QVERIFY(file.isOpen());
    DataBaseResult& db = file.db();

    QAtomicInt workerFailures(0);
    QString workerError;
    std::unique_ptr<QThread> worker(QThread::create([&]() {
        for (int runNo = 1; runNo <= kRuns; ++runNo) {
            bool ok = false;
            db.isResultWarningCountReached(&ok);
            if (!ok || !db.resultToDb(fixtureRun(runNo, kImageBytes))) {
                workerFailures.fetchAndAddOrdered(1);
                workerError = db.lastError()->text();
            }
        }
    }));
    worker->start();

    int reads = 0;
    QStringList mainErrors;
    while (!worker->isFinished() || reads == 0) {
        const QList<Result*> list = db.getResultListWithResultText(false);
        for (Result* item : list) {
            const int runNo = item->getRunNumber();
            RunInfo read;
            if (db.singleResultFromDb(read, runNo)) {
                ++reads;
                if (read.createJson(false).object() != fixtureRun(runNo, kImageBytes).createJson(false).object())
                    mainErrors << QStringLiteral("run %1 read back differs").arg(runNo);
                // The worker may trim the run between the read and the mark.
                if (!db.setSingleResultUnsentFlag(runNo, -1) && db.lastError()->number() != 16)
                    mainErrors << db.lastError()->text();
                continue;
            }
            // Only a run that the worker trimmed meanwhile may be gone.
            QList<int> runs;
            if (!db.getRunnumberList(runs) || runs.contains(runNo) || db.lastError()->number() != 15)
                mainErrors << db.lastError()->text();
        }
        qDeleteAll(list);
    }
    worker->wait();

    QCOMPARE(workerFailures.loadAcquire(), 0);
    QVERIFY2(workerError.isEmpty(), qPrintable(workerError));
    QVERIFY2(mainErrors.isEmpty(), qPrintable(mainErrors.join(QLatin1Char('\n'))));
    QVERIFY(reads > 0);

    // The maximum remains, the last run among them, each with exactly its own rows.
    ResultFile single;
    QVERIFY(single.db().resultToDb(fixtureRun(1, kImageBytes)));
    QMap<QString, int> expected = tableCounts(single.connection());
    for (auto it = expected.begin(); it != expected.end(); ++it)
        it.value() *= kMaxCount;
    QCOMPARE(tableCounts(file.connection()), expected);
    QList<int> runs;
    QVERIFY(db.getRunnumberList(runs));
    QCOMPARE(runs.size(), kMaxCount);
    QVERIFY(runs.contains(kRuns));
    for (int runNo : runs) {
        RunInfo read;
        QVERIFY(db.singleResultFromDb(read, runNo));
        QCOMPARE(read.createJson(false).object(), fixtureRun(runNo, kImageBytes).createJson(false).object());
    }
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("database is locked")), 0);
    // The worker's connection went with its thread.
    QCOMPARE(log.count(QtWarningMsg, QStringLiteral("still in use")), 0);
}

void TestDataBaseResultThreads::checkpointLetsOtherWritersIn_data()
{
    QTest::addColumn<bool>("trim");
    QTest::newRow("a run deleted") << false;
    QTest::newRow("the oldest run trimmed by a store at the maximum") << true;
}

// The checkpoint a deletion or a trim owes copies the log into the file
// without the write lock: the host link marking a run sent meanwhile gets in
// instead of waiting out its busy time-out and failing.
void TestDataBaseResultThreads::checkpointLetsOtherWritersIn()
{
    QFETCH(bool, trim);
    WriteHoldVfs vfs;
    QVERIFY(vfs.isValid());
    ResultFile file(2);
    QVERIFY(file.isOpen());
    DataBaseResult& db = file.db();
    QVERIFY(db.resultToDb(fixtureRun(1)));
    QVERIFY(db.resultToDb(fixtureRun(2)));

    // The log reaches the file only in the checkpoint: its copy stops there.
    vfs.holdNextWrite();
    bool done = false;
    std::unique_ptr<QThread> worker(QThread::create(
        [&]() { done = trim ? db.resultToDb(fixtureRun(3)) : db.deleteSingleResultFromDb(1); }));
    worker->start();
    const auto join = qScopeGuard([&]() {
        vfs.release();
        worker->wait();
    });
    QTRY_VERIFY_WITH_TIMEOUT(vfs.isHolding() || worker->isFinished(), kStateWaitMs);
    QVERIFY2(vfs.isHolding(), "no checkpoint copied the log into the file");

    const bool marked = db.setSingleResultUnsentFlag(2, -1);
    const QString error = marked ? QString() : db.lastError()->text();
    vfs.release();
    worker->wait();
    QVERIFY2(marked, qPrintable(error));
    QVERIFY(done);

    // The checkpoint still did its whole work once the copy went on.
    QCOMPARE(QFileInfo(file.path() + QStringLiteral("-wal")).size(), qint64(0));
    QList<int> runs;
    QVERIFY(db.getRunnumberList(runs));
    std::sort(runs.begin(), runs.end());
    QCOMPARE(runs, trim ? QList<int>({2, 3}) : QList<int>({2}));
    QCOMPARE(db.getUnsentValueFromResult(2), -1);
}

QTEST_GUILESS_MAIN(TestDataBaseResultThreads)
#include "tst_databaseresult_threads.moc"
