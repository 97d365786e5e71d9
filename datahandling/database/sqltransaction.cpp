/*
 * Wraps one SQLite transaction on a connection: the constructor begins it, commit ends it, and the
 * destructor rolls back whatever was not committed, so returning early on failure needs no extra
 * call.
 */
#include "datahandling/database/sqltransaction.h"

#include <QSqlQuery>

namespace DataHandling {

SqlTransaction::SqlTransaction(const QSqlDatabase& db, Lock lock)
    : m_db(db)
{
    if (!m_db.isOpen()) {
        m_error = m_db.lastError();
        // A closed connection has no error of its own to tell.
        if (!m_error.isValid())
            m_error = QSqlError(QString(), QStringLiteral("The connection is not open"), QSqlError::ConnectionError);
        return;
    }
    if (lock == Lock::Deferred) {
        m_active = m_db.transaction();
        if (!m_active)
            m_error = m_db.lastError();
        return;
    }
    // BEGIN IMMEDIATE takes the write lock now, so waiting on a locked file happens here rather
    // than at the first write.
    QSqlQuery query(m_db);
    m_active = query.exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (!m_active)
        m_error = query.lastError();
}

SqlTransaction SqlTransaction::adopt(const QSqlDatabase& db)
{
    SqlTransaction transaction;
    transaction.m_db = db;
    transaction.m_active = true;
    return transaction;
}

SqlTransaction::SqlTransaction(SqlTransaction&& other) noexcept
    : m_db(other.m_db)
    , m_error(other.m_error)
    , m_active(other.m_active)
{
    // Only the moved-to object may still roll back.
    other.m_active = false;
}

SqlTransaction::~SqlTransaction()
{
    rollback();
}

bool SqlTransaction::commit()
{
    if (!m_active)
        return false;
    if (m_db.commit()) {
        m_active = false;
        return true;
    }
    m_error = m_db.lastError();
    // A failed commit is rolled back at once, and its error stays in m_error.
    rollback();
    return false;
}

void SqlTransaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    m_db.rollback();
}

} // namespace DataHandling
