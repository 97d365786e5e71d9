#ifndef DATAHANDLING_RESULTRUNWRITER_H
#define DATAHANDLING_RESULTRUNWRITER_H

#include <QHash>
#include <QSqlDatabase>
#include <QString>

#include "datahandling/database/databaseerrorrecord.h"

class RunInfo;

namespace DataHandling {

// Writes the rows of one finished run, inside the caller's transaction:
// header, parameter results, samples, scan curves and the method copy.
// A failure is recorded and the caller rolls back.
class ResultRunWriter
{
public:
    ResultRunWriter(const QSqlDatabase& db, DatabaseErrorRecord& errors, bool externalSensor);

    // Everything but the method's additional data; methodId receives the copy's id.
    bool write(const RunInfo& run, int* methodId);

private:
    bool insertHeader(const RunInfo& run, int* resultId);
    bool insertParameterResults(const RunInfo& run, int resultId);
    bool insertSamples(const RunInfo& run, int resultId, QHash<int, int>* rowIds);
    bool insertScans(const RunInfo& run, int resultId, const QHash<int, int>& sampleRowIds);
    bool insertMethodCopy(const RunInfo& run, int resultId, int* methodId);
    // The id of the row just inserted; "where" names the row in the log.
    bool lastRowId(int* id, bool queryForm, const char* missingText);

    QSqlDatabase m_db;
    DatabaseErrorRecord& m_errors;
    bool m_externalSensor;
};

} // namespace DataHandling

#endif // DATAHANDLING_RESULTRUNWRITER_H
