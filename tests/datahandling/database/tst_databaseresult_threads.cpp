#include <QAtomicInt>
#include <QThread>
#include <QtTest>

#include <memory>

#include "common/kt7errorinfo.h"
#include "common/result.h"
#include "tests/support/logcapture.h"
#include "tests/support/resultfixture/resultfixture.h"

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

QTEST_GUILESS_MAIN(TestDataBaseResultThreads)
#include "tst_databaseresult_threads.moc"
