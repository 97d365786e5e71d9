#include "datahandling/database/sqliteconnection.h"

namespace DataHandling {

const char* SqliteConnection::busyTimeoutOption()
{
    return "QSQLITE_BUSY_TIMEOUT=5000";
}

QSqlDatabase SqliteConnection::database(const QString& name)
{
    return QSqlDatabase::database(name, true);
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
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    if (!db.isValid()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    db.setConnectOptions(options);
    db.setDatabaseName(path);
    if (db.open())
        return true;
    if (error)
        *error = db.lastError();
    return false;
}

} // namespace DataHandling
