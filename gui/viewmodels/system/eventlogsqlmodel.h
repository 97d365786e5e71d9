#ifndef EVENTLOGSQLMODEL_H
#define EVENTLOGSQLMODEL_H

#include <QHash>
#include <QSqlQueryModel>

class DatabaseEventLog;

// The newest rows of the event log, read-only; each column of the query is
// a role from 257 on, named after the column.
class EventLogSqlModel : public QSqlQueryModel
{
    Q_OBJECT
public:
    explicit EventLogSqlModel(QObject* parent = nullptr);

    // Not owned.
    void setDatabase(DatabaseEventLog* database);
    // Runs the display query again; without a database the list is empty.
    void refesh();
    void generateRoleNames();

    QHash<int, QByteArray> roleNames() const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    DatabaseEventLog* m_database = nullptr;
    QHash<int, QByteArray> m_roleNames;
};

#endif // EVENTLOGSQLMODEL_H
