#ifndef DATAHANDLING_METHODTABLEREADER_H
#define DATAHANDLING_METHODTABLEREADER_H

#include <QList>
#include <QPair>
#include <QSqlDatabase>

#include "datahandling/database/databaseerrorrecord.h"

class Method;
class MethodInfo;
class MethodAdditionalData;
class ProtocolBase;
class MethodSampleList;
class MethodScanList;
class ParameterData;
class ParaBinData;
class FinalEvalResultRow;

namespace DataHandling {

// Reads the method tables of an open connection back into the records,
// inside the caller's transaction; shared by the method database and the
// result database's copies of run methods. A failed statement records its
// error and leaves the list as it was.
class MethodTableReader
{
public:
    explicit MethodTableReader(DatabaseErrorRecord& errors);

    // No row: false with a critical line and nothing recorded. Both the
    // missing row and a failed statement roll the caller's transaction back.
    bool loadMethodInfo(int methodId, MethodInfo& info, QSqlDatabase db);
    bool loadProtocolInfoList(int methodId, QList<ProtocolBase>& list, QSqlDatabase db);
    bool loadMethodSampleList(int methodId, QList<MethodSampleList>& list, QSqlDatabase db);
    bool loadMethodScanList(int methodId, QList<MethodScanList>& list, QSqlDatabase db);
    // Parameters without their bins.
    bool loadMethodParamList(int methodId, QList<ParameterData>& list, QSqlDatabase db);
    bool loadParamBinList(int methodId, int paramNo, QList<ParaBinData>& list, QSqlDatabase db);
    // Final-matrix rows without their conditions.
    bool loadMethodEvaluation(int methodId, QList<FinalEvalResultRow>& list, QSqlDatabase db);
    bool loadEvaluationCondition(int methodId, int evalNo, QList<QPair<int, int>>& list, QSqlDatabase db);
    // Header, items (numbered from 1) and protocol header of additional data.
    bool loadMethodAddData(int methodId, MethodAdditionalData& data, QSqlDatabase db);
    // Everything below the header row: protocol headers, samples, scans,
    // parameters with their bins and the final matrix with its conditions.
    bool loadMethodBody(int methodId, Method& method, QSqlDatabase db);

    // The additional-data row linked to a main row: 0 with ok true when there is none.
    int getMethodIdOfMethodAddData(int mainId, QSqlDatabase db, bool* ok);

private:
    template<typename Record, typename Fill>
    bool loadList(const char* statement, const QList<QPair<QString, QVariant>>& values, QList<Record>& list,
                  QSqlDatabase db, Fill fill);

    DatabaseErrorRecord& m_errors;
};

} // namespace DataHandling

#endif // DATAHANDLING_METHODTABLEREADER_H
