/*
 * Opens a read-only SQLite connection under a unique name, begins a transaction and reads the
 * schema, so the read snapshot is taken during construction. release commits it, and the
 * destructor releases, closes and removes the connection.
 */
#include "tests/support/resultfixture/snapshotreader.h"

#include <QSqlQuery>

#include <atomic>

namespace KT7Test {

SnapshotReader::SnapshotReader(const QString& path)
{
    static std::atomic<int> serial{0};
    m_name = QStringLiteral("snapshotReader-%1").arg(++serial);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    // The snapshot begins with the first read of the transaction.
    QSqlQuery query(db);
    m_holding = db.open() && query.exec(QStringLiteral("BEGIN"))
                && query.exec(QStringLiteral("SELECT count(*) FROM sqlite_schema")) && query.next();
}

SnapshotReader::~SnapshotReader()
{
    release();
    QSqlDatabase::database(m_name, false).close();
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase SnapshotReader::connection() const
{
    return QSqlDatabase::database(m_name, false);
}

bool SnapshotReader::release()
{
    // A second release, or a release after a failed start, does nothing and returns true.
    if (!m_holding)
        return true;
    m_holding = false;
    QSqlQuery query(connection());
    return query.exec(QStringLiteral("COMMIT"));
}

} // namespace KT7Test
