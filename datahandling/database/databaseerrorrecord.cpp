/*
 * Keeps one owned error record per database object. Each failure is logged with its place in the
 * source and then replaces the record with a table message. Opening a connection records only a
 * failed opening.
 */
#include "datahandling/database/databaseerrorrecord.h"

#include <QDebug>

#include "datahandling/model/datahandling.h"

namespace DataHandling {

// The record starts under the ModuleId() returned value, with number 0 and empty text, until the
// first failure replaces it.
DatabaseErrorRecord::DatabaseErrorRecord()
    : m_info(new KT7ErrorInfo(QString::fromLatin1(ModuleId()), 0, QString()))
{
}

DatabaseErrorRecord::~DatabaseErrorRecord() = default;

void DatabaseErrorRecord::setLastError(const QSqlError& error, const QString& file, int line,
                                       const QString& function)
{
    qCritical().noquote() << "FILE: " << file << " LINE: " << line << " FUNCTION: " << function
                          << " TEXT: " << error.text();
    // The driver's text becomes the only argument of the DatabaseError message.
    raise(DataHandlingErrorMessageTable::DatabaseError, error.text());
}

void DatabaseErrorRecord::setLastError(const QSqlQuery& query, const QString& file, int line,
                                       const QString& function)
{
    qCritical().noquote() << "FILE: " << file << " LINE: " << line << " FUNCTION: " << function
                          << " TEXT: " << query.lastError().text() << query.lastQuery();
    // The query's error text and its last statement fill the first and second placeholders.
    raise(DataHandlingErrorMessageTable::DatabaseQueryError, query.lastError().text(), query.lastQuery());
}

SqliteConnection::Opening DatabaseErrorRecord::openConnection(const QString& name, const QString& path)
{
    QSqlError error;
    // Only Opening::Failed is recorded. Any other result is returned without touching the record,
    // and the macro adds this function's file, line and name.
    const SqliteConnection::Opening opening = SqliteConnection::openWithBusyTimeout(name, path, &error);
    if (opening == SqliteConnection::Opening::Failed)
        KT7_DB_ERROR(*this, error);
    return opening;
}

} // namespace DataHandling
