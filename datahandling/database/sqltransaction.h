#ifndef DATAHANDLING_SQLTRANSACTION_H
#define DATAHANDLING_SQLTRANSACTION_H

#include <QSqlDatabase>
#include <QSqlError>

namespace DataHandling {

// One transaction on a connection, rolled back when the guard goes out of
// scope unless it was committed or handed on, so that no early return can
// leave a transaction open on the connection.
class SqlTransaction
{
public:
    enum class Lock {
        // Takes the write lock at the first write.
        Deferred,
        // Takes the write lock at once, so that a writer never has to give up
        // a read lock half way (BEGIN IMMEDIATE).
        Immediate,
    };

    // Begins the transaction; see isActive().
    explicit SqlTransaction(const QSqlDatabase& db, Lock lock = Lock::Deferred);
    // Guards a transaction the caller has begun already.
    static SqlTransaction adopt(const QSqlDatabase& db);
    ~SqlTransaction();
    SqlTransaction(SqlTransaction&& other) noexcept;
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;
    SqlTransaction& operator=(SqlTransaction&&) = delete;

    // Begun and not yet ended.
    bool isActive() const { return m_active; }
    // Ends the transaction storing its work; when that fails it is rolled back.
    bool commit();
    void rollback();
    // A callee ends the transaction from here on.
    void release() { m_active = false; }

    QSqlDatabase& database() { return m_db; }
    // Why beginning or committing failed.
    QSqlError lastError() const { return m_error; }

private:
    SqlTransaction() = default;

    QSqlDatabase m_db;
    QSqlError m_error;
    bool m_active = false;
};

} // namespace DataHandling

#endif // DATAHANDLING_SQLTRANSACTION_H
