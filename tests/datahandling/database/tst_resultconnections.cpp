/*
 * Checks that ResultConnections gives each thread its own DatabaseErrorRecord through errors(),
 * that records of ended threads do not pile up, and that a thread may outlive the
 * ResultConnections it used. ThreadEnd and a semaphore let a test wait until a thread's
 * thread-local objects are gone before it counts records.
 */
#include <QThread>
#include <QtTest>

#include <memory>
#include <thread>

#include "datahandling/database/resultconnections.h"

using DataHandling::DatabaseErrorRecord;
using DataHandling::ResultConnections;

namespace {

// Made first in a thread, so destroyed after the thread's other thread_local
// objects: QThread::wait() returns before those are gone.
class ThreadEnd
{
public:
    explicit ThreadEnd(QSemaphore& ended)
        : m_ended(ended)
    {
    }
    // The release tells the waiting test that teardown has reached this object, the thread's last
    // thread-local object.
    ~ThreadEnd() { m_ended.release(); }
    ThreadEnd(const ThreadEnd&) = delete;
    ThreadEnd& operator=(const ThreadEnd&) = delete;

private:
    QSemaphore& m_ended;
};

} // namespace

class TestResultConnections : public QObject
{
    Q_OBJECT
private slots:
    void errorRecordIsPerThread();
    void threadsThatEndFreeTheirRecords();
    void threadEndingAfterTheConnectionsAreGone();
};

void TestResultConnections::errorRecordIsPerThread()
{
    ResultConnections connections;
    DatabaseErrorRecord* mine = &connections.errors();
    QCOMPARE(&connections.errors(), mine);
    DatabaseErrorRecord* other = nullptr;
    std::thread([&] { other = &connections.errors(); }).join();
    QVERIFY(other != mine);
}

void TestResultConnections::threadsThatEndFreeTheirRecords()
{
    ResultConnections connections;
    connections.errors();
    QSemaphore ended;
    // Measurement runs come and go, each on a thread of its own.
    for (int i = 0; i < 20; ++i) {
        std::unique_ptr<QThread> worker(QThread::create([&] {
            thread_local const ThreadEnd end(ended);
            connections.errors().raise(DataHandlingErrorMessageTable::DatabaseError, QStringLiteral("run"));
        }));
        worker->start();
        QVERIFY(ended.tryAcquire(1, 30000));
        QVERIFY(worker->wait(30000));
        // Each pass also lets a std::thread take a record and end; a final count of 1, the main
        // thread's record, means neither kind of ended thread keeps one.
        std::thread([&] { connections.errors(); }).join();
    }
    QCOMPARE(connections.errorRecordCount(), 1);
}

void TestResultConnections::threadEndingAfterTheConnectionsAreGone()
{
    auto connections = std::make_unique<ResultConnections>();
    QSemaphore used;
    QSemaphore destroyed;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        connections->errors();
        used.release();
        destroyed.acquire();
    }));
    worker->start();
    used.acquire();
    // The connections are destroyed while the worker still holds a record, and the worker ends
    // only afterwards; wait() must then return.
    connections.reset();
    destroyed.release();
    QVERIFY(worker->wait(30000));
}

QTEST_GUILESS_MAIN(TestResultConnections)
#include "tst_resultconnections.moc"
