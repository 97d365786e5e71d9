#ifndef DATAHANDLING_DATABASEERRORRECORD_H
#define DATAHANDLING_DATABASEERRORRECORD_H

#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <memory>

#include "common/kt7errorinfo.h"
#include "datahandling/database/sqliteconnection.h"
#include "datahandling/model/datahandlingerrormessagetable.h"

namespace DataHandling {

// The last error of one database object. A database failure writes one
// critical line naming the place in the source, then replaces the record
// with message 7 (an SQL error) or 15 (a failed query and its statement).
// The databases take it as a base and offer lastError() and setLastError().
class DatabaseErrorRecord
{
public:
    DatabaseErrorRecord();
    ~DatabaseErrorRecord();
    DatabaseErrorRecord(const DatabaseErrorRecord&) = delete;
    DatabaseErrorRecord& operator=(const DatabaseErrorRecord&) = delete;

    // The owned record, never null.
    KT7ErrorInfo* lastError() const { return m_info.get(); }

    void setLastError(const QSqlError& error, const QString& file, int line, const QString& function);
    void setLastError(const QSqlQuery& query, const QString& file, int line, const QString& function);

    // Opens the named connection once with the busy time-out; a failure is recorded.
    SqliteConnection::Opening openConnection(const QString& name, const QString& path);

    // A message of the table with its arguments filled in order.
    template<typename... Args>
    void raise(DataHandlingErrorMessageTable::MsgNo number, Args... args)
    {
        m_table.error(m_info.get(), number, args...);
    }

private:
    std::unique_ptr<KT7ErrorInfo> m_info;
    DataHandlingErrorMessageTable m_table;
};

} // namespace DataHandling

// Records a failure with the caller's place in the source.
#define KT7_DB_ERROR(record, errorOrQuery) \
    (record).setLastError((errorOrQuery), QStringLiteral(__FILE__), __LINE__, QString::fromLatin1(__func__))

#endif // DATAHANDLING_DATABASEERRORRECORD_H
