#ifndef DATAHANDLING_DATABASEHELPER_H
#define DATAHANDLING_DATABASEHELPER_H

#include <QSqlQuery>
#include <QString>

// Upgrades of files written by older program versions.
class DatabaseHelper
{
public:
    DatabaseHelper() = default;

    // Adds the column when the table lacks it (names compared without case).
    // Table and column names are the program's own, never outside input.
    static bool addColumnIfNotExists(QSqlQuery& query, const QString& table, const QString& column,
                                     const QString& type);
};

#endif // DATAHANDLING_DATABASEHELPER_H
