#ifndef DATAHANDLING_METHODTABLEWRITER_H
#define DATAHANDLING_METHODTABLEWRITER_H

#include <QSqlDatabase>
#include <QSqlQuery>

class Method;
class MethodInfo;
class MethodAdditionalData;

namespace DataHandling {

// Writes the rows of a method into the method tables of an open connection,
// inside the caller's transaction. The method database and the result
// database's copy of a run's method share these rows; each decides how a
// failure is recorded.
class MethodTableWriter
{
public:
    enum Step {
        NoStep,
        HeaderRow,
        ProtocolHeaderRow,
        SampleRow,
        ScanRow,
        ParameterRow,
        ParameterBinRow,
        FinalMatrixRow,
        ConditionRow,
        AdditionalDataItemRow,
    };

    struct Failure
    {
        Step step = NoStep;
        // The statement that failed; active with no row when a row id was missing.
        QSqlQuery query;
        bool missingRowId = false;
    };

    explicit MethodTableWriter(const QSqlDatabase& db);

    // A methodlist row of the header; link null leaves methodidlink NULL.
    bool insertHeader(const MethodInfo& info, const int* link, int* methodId, Failure* failure);
    // Binds a new row id and the header's name, ids, version, expiry date
    // and counts to a methodlist insert, as the method and its copy in a
    // result store them.
    static void bindHeader(QSqlQuery& query, const MethodInfo& info);
    // Protocol headers, samples, scans, parameters, bins, final-matrix rows
    // and conditions of the method, hung on methodId.
    bool insertChildren(int methodId, const Method& method, Failure* failure);
    // The additional data as its own methodlist row with its protocol header and items.
    bool insertAdditionalData(const MethodAdditionalData& data, const int* link, Failure* failure);

private:
    bool prepare(QSqlQuery& query, const char* statement, Step step, Failure* failure);
    bool exec(QSqlQuery& query, Step step, Failure* failure);
    bool lastRowId(Step step, int* id, Failure* failure);

    QSqlDatabase m_db;
};

} // namespace DataHandling

#endif // DATAHANDLING_METHODTABLEWRITER_H
