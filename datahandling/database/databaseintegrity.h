#ifndef DATAHANDLING_DATABASEINTEGRITY_H
#define DATAHANDLING_DATABASEINTEGRITY_H

#include <QSqlDatabase>
#include <QString>

namespace DataHandling {

// SQLite's quick structural check of an open database file, made at start so
// that a damaged file does not go unnoticed until a run is lost.
class DatabaseIntegrity
{
public:
    // Empty when the check finds nothing; otherwise its first findings, or
    // why it could not run.
    static QString quickCheck(QSqlDatabase db);
};

} // namespace DataHandling

#endif // DATAHANDLING_DATABASEINTEGRITY_H
