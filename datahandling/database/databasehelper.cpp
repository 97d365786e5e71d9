#include "datahandling/database/databasehelper.h"

#include <QVariant>

bool DatabaseHelper::addColumnIfNotExists(QSqlQuery& query, const QString& table, const QString& column,
                                          const QString& type)
{
    if (!query.exec(QStringLiteral("PRAGMA table_info(") + table + QLatin1Char(')')))
        return false;
    while (query.next()) {
        if (query.value(QStringLiteral("name")).toString().compare(column, Qt::CaseInsensitive) == 0)
            return true;
    }
    return query.exec(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") + column
                      + QLatin1Char(' ') + type);
}
