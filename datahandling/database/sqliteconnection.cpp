/*
 * Registers and opens the named SQLite connections. openWithBusyTimeout adds a name once with a
 * lock-wait option, and database() looks the name up later and reopens the connection if it is
 * closed. Both go through openSecurely, so each opening turns secure deletion on.
 */
#include "datahandling/database/sqliteconnection.h"

#include <QSqlQuery>

namespace DataHandling {

namespace {

// Deleted runs, accounts and events are overwritten in the file, not only
// unlinked. The setting belongs to the connection and is lost when Qt
// reopens it, so every opening sets it.
bool openSecurely(QSqlDatabase& db, QSqlError* error)
{
    if (!db.open()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("PRAGMA secure_delete=ON")))
        return true;
    if (error)
        *error = query.lastError();
    query.clear();
    db.close();
    return false;
}

} // namespace

const char* SqliteConnection::busyTimeoutOption()
{
    return "QSQLITE_BUSY_TIMEOUT=5000";
}

QSqlDatabase SqliteConnection::database(const QString& name)
{
    QSqlDatabase db = QSqlDatabase::database(name, false);
    // A failed reopen is ignored here; the caller gets the connection closed, which SqlTransaction
    // reports as not open.
    if (db.isValid() && !db.isOpen())
        openSecurely(db, nullptr);
    return db;
}

bool SqliteConnection::exists(const QString& name)
{
    return QSqlDatabase::database(name, false).isValid();
}

SqliteConnection::Opening SqliteConnection::openWithBusyTimeout(const QString& name, const QString& path,
                                                               QSqlError* error)
{
    if (exists(name))
        return Opening::AlreadyOpen;
    return addAndOpen(name, path, QString::fromLatin1(busyTimeoutOption()), error) ? Opening::Opened
                                                                                  : Opening::Failed;
}

bool SqliteConnection::addAndOpen(const QString& name, const QString& path, const QString& options,
                                  QSqlError* error)
{
    // A name already registered is reused and gets the new options and path before it is opened.
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    if (!db.isValid()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    db.setConnectOptions(options);
    db.setDatabaseName(path);
    return openSecurely(db, error);
}

} // namespace DataHandling
