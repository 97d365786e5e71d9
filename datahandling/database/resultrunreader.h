#ifndef DATAHANDLING_RESULTRUNREADER_H
#define DATAHANDLING_RESULTRUNREADER_H

#include <vector>

#include <QSqlDatabase>
#include <QString>

#include "datahandling/database/databaseerrorrecord.h"

class RawData;
class RunInfo;
class RunResult;

namespace DataHandling {

// Reads a stored run back, inside the caller's transaction: header row,
// parameter results, samples and scan curves. The method copy is read by
// the method loaders. A failure is recorded and the caller rolls back.
class ResultRunReader
{
public:
    ResultRunReader(const QSqlDatabase& db, DatabaseErrorRecord& errors, bool externalSensor);

    // run must have all its parts; customized receives the method's customized text.
    bool read(int runNo, RunInfo& run, int* resultId, QString* customized);

    // The values of a stored curve; the final ";" closes the last value.
    static std::vector<double> curveValues(const QString& text);

private:
    bool readRunRow(int runNo, RunInfo& run, int* resultId, QString* customized);
    bool readParameterResults(int resultId, RunResult& result);
    bool readSamples(int resultId, RawData& rawData);
    bool readScans(int resultId, RawData& rawData);
    bool readImage(qint64 sampleRowId, QByteArray& image);

    QSqlDatabase m_db;
    DatabaseErrorRecord& m_errors;
    bool m_externalSensor;
};

} // namespace DataHandling

#endif // DATAHANDLING_RESULTRUNREADER_H
