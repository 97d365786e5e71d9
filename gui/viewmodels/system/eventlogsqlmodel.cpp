/*
 * Makes the event log query a list model for QML, with each result column as its own role named
 * after the column. refesh runs the database's select on its named connection, fetches every row,
 * then rebuilds the role names from the result record. data maps such a role back to a column of
 * the same row.
 */
#include "gui/viewmodels/system/eventlogsqlmodel.h"

#include <QSqlDatabase>
#include <QSqlRecord>

#include "datahandling/database/databaseeventlog.h"
#include "datahandling/database/sqliteconnection.h"

namespace {

const int kFirstColumnRole = Qt::UserRole + 1;

} // namespace

EventLogSqlModel::EventLogSqlModel(QObject* parent)
    : QSqlQueryModel(parent)
{
}

void EventLogSqlModel::setDatabase(DatabaseEventLog* database)
{
    m_database = database;
}

void EventLogSqlModel::refesh()
{
    if (!m_database) {
        // Clearing drops the query, so record() is empty and the role names become empty too.
        clear();
        generateRoleNames();
        return;
    }
    // The event log opened this connection in this thread.
    QSqlDatabase db = DataHandling::SqliteConnection::database(m_database->connectionName());
    setQuery(m_database->select(), db);
    // The list shows every row at once, and a flick must not wait for fetches.
    while (canFetchMore())
        fetchMore();
    // Role names come from the record, so they are rebuilt only after the query ran.
    generateRoleNames();
}

void EventLogSqlModel::generateRoleNames()
{
    m_roleNames.clear();
    const QSqlRecord columns = record();
    for (int i = 0; i < columns.count(); ++i)
        m_roleNames.insert(kFirstColumnRole + i, columns.fieldName(i).toUtf8());
}

QHash<int, QByteArray> EventLogSqlModel::roleNames() const
{
    return m_roleNames;
}

QVariant EventLogSqlModel::data(const QModelIndex& index, int role) const
{
    // Roles below Qt::UserRole go to the base class unchanged.
    if (role < Qt::UserRole)
        return QSqlQueryModel::data(index, role);
    // Qt::UserRole itself names no column.
    if (role < kFirstColumnRole)
        return QVariant();
    // Role 258 reads column 1 of the same row as display text.
    const QModelIndex cell = this->index(index.row(), role - kFirstColumnRole);
    return QSqlQueryModel::data(cell, Qt::DisplayRole);
}
