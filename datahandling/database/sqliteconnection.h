#ifndef DATAHANDLING_SQLITECONNECTION_H
#define DATAHANDLING_SQLITECONNECTION_H

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

namespace DataHandling {

// The named SQLite connections of the databases. A connection is opened
// once at start and then looked up by name at every operation, which reopens
// a closed one. Every opening turns secure deletion on.
class SqliteConnection
{
public:
    // Waits up to 5 s for a file that another connection or process locks.
    static const char* busyTimeoutOption();

    // The connection of that name, opened when it is closed; invalid when no
    // such connection was added.
    static QSqlDatabase database(const QString& name);
    // True when a connection of that name exists and is valid, without opening it.
    static bool exists(const QString& name);

    enum class Opening { AlreadyOpen, Opened, Failed };
    // Once per connection name: adds and opens it with the busy time-out.
    // A valid connection of that name is kept as it is, whatever its file.
    static Opening openWithBusyTimeout(const QString& name, const QString& path, QSqlError* error);

    // Adds a "QSQLITE" connection of that name on the file and opens it.
    // On failure the connection stays registered and error holds why.
    static bool addAndOpen(const QString& name, const QString& path, const QString& options,
                           QSqlError* error);
};

} // namespace DataHandling

#endif // DATAHANDLING_SQLITECONNECTION_H
