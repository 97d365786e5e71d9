/*
 * Gives each thread its own SQLite connection to one result file, and its own error record. A
 * connection's name is the base name plus a per-thread number: with base "results", the third
 * thread to ask gets "results#thread3". open() registers and opens that name and remembers the
 * path. database(), called in a thread with no connection yet, opens one on that remembered path.
 * Error records live in a map that is shared through a shared_ptr with hooks, and those hooks
 * erase a thread's entry when the thread exits.
 */
#include "datahandling/database/resultconnections.h"

#include <atomic>
#include <functional>
#include <unordered_map>
#include <vector>

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>

#include "datahandling/database/sqliteconnection.h"

namespace DataHandling {

namespace {

// A number per thread that is never reused, unlike thread addresses.
int threadNumber()
{
    static std::atomic<int> next{1};
    // The number is taken on the first call in each thread, so a thread that never asks takes
    // none.
    thread_local const int number = next++;
    return number;
}

// A thread that ends takes its connection along; the name is never handed
// out again, so nothing else holds it.
void removeWhenThreadEnds(const QString& name)
{
    QThread* thread = QThread::currentThread();
    // The hook is skipped only when an application object exists and the caller is its thread.
    // Without an application object, every thread gets it.
    if (QCoreApplication::instance() && thread == QCoreApplication::instance()->thread())
        return;
    QObject::connect(thread, &QThread::finished, [name]() { QSqlDatabase::removeDatabase(name); });
}

// Work to do when the calling thread ends, whatever made the thread.
class ThreadExitHooks
{
public:
    ~ThreadExitHooks()
    {
        for (const std::function<void()>& hook : m_hooks)
            hook();
    }
    void add(std::function<void()> hook) { m_hooks.push_back(std::move(hook)); }

private:
    std::vector<std::function<void()>> m_hooks;
};

void atThreadExit(std::function<void()> hook)
{
    // Destroyed when the calling thread exits, which runs every hook added in that thread.
    thread_local ThreadExitHooks hooks;
    hooks.add(std::move(hook));
}

} // namespace

struct ResultConnections::ErrorRecords
{
    QMutex mutex;
    std::unordered_map<int, std::unique_ptr<DatabaseErrorRecord>> byThread;
};

ResultConnections::ResultConnections()
    : m_errors(std::make_shared<ErrorRecords>())
{
}

ResultConnections::~ResultConnections() = default;

void ResultConnections::setBaseName(const QString& name)
{
    QMutexLocker lock(&m_mutex);
    m_baseName = name;
}

QString ResultConnections::baseName() const
{
    QMutexLocker lock(&m_mutex);
    return m_baseName;
}

QString ResultConnections::threadName() const
{
    return baseName() + QStringLiteral("#thread") + QString::number(threadNumber());
}

bool ResultConnections::isOpenInThisThread() const
{
    return SqliteConnection::exists(threadName());
}

bool ResultConnections::open(const QString& path, QSqlError* error)
{
    const QString name = threadName();
    // Checked before opening, so the finished hook is connected only for a name not registered
    // before. Reopening does not connect it twice.
    const bool known = QSqlDatabase::contains(name);
    if (!SqliteConnection::addAndOpen(name, path, QString::fromLatin1(SqliteConnection::busyTimeoutOption()),
                                      error))
        return false;
    if (!known)
        removeWhenThreadEnds(name);
    QMutexLocker lock(&m_mutex);
    m_path = path;
    return true;
}

QString ResultConnections::path() const
{
    QMutexLocker lock(&m_mutex);
    return m_path;
}

QSqlDatabase ResultConnections::database()
{
    const QString name = threadName();
    if (QSqlDatabase::contains(name))
        return SqliteConnection::database(name);
    QString path;
    {
        QMutexLocker lock(&m_mutex);
        path = m_path;
    }
    // No open() has succeeded in any thread yet, so the name is not registered and an invalid
    // connection comes back.
    if (path.isEmpty())
        return QSqlDatabase::database(name, false);
    QSqlError ignored;
    // The error is dropped. The caller gets whatever connection the name refers to after the
    // attempt.
    open(path, &ignored);
    return QSqlDatabase::database(name, false);
}

DatabaseErrorRecord& ResultConnections::errors() const
{
    const int number = threadNumber();
    QMutexLocker lock(&m_errors->mutex);
    // operator[] creates an empty slot on a thread's first call. The record is then made and its
    // exit hook added, once per thread.
    std::unique_ptr<DatabaseErrorRecord>& record = m_errors->byThread[number];
    if (!record) {
        record = std::make_unique<DatabaseErrorRecord>();
        // A weak pointer, so the hook does nothing once this object and its records are gone.
        const std::weak_ptr<ErrorRecords> records = m_errors;
        atThreadExit([records, number] {
            if (const std::shared_ptr<ErrorRecords> alive = records.lock()) {
                QMutexLocker lock(&alive->mutex);
                alive->byThread.erase(number);
            }
        });
    }
    // The reference outlives the lock: the record is held through unique_ptr, which a rehash of
    // the map does not move. Only the thread's exit hook or the destruction of this object frees
    // it.
    return *record;
}

int ResultConnections::errorRecordCount() const
{
    QMutexLocker lock(&m_errors->mutex);
    return int(m_errors->byThread.size());
}

} // namespace DataHandling
