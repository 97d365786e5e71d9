/*
 * Loads one method's rows from the method tables into the model records, through prepared
 * statements bound to :methodid and, for child rows keyed by number, :number. Every list loader
 * goes through loadList, which runs the statement and builds one record per result row. It does so
 * with a lambda that reads columns by position, so each lambda must follow the column order of its
 * SELECT. loadMethodBody and loadMethodAddData compose the single loaders and stop at the first
 * failure, leaving the lists loaded before it filled. Errors go to the DatabaseErrorRecord held by
 * reference, which must outlive the reader.
 */
#include "datahandling/database/methodtablereader.h"

#include <QDebug>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "datahandling/model/method.h"

namespace DataHandling {

namespace {

// Column positions 0 to 8 are what loadMethodInfo reads; reordering them here shifts every value.
const char kSelectHeader[] =
    "SELECT name,lotid,productid,version,expirydate,samplecount,scancount,paracount,evalcount FROM methodlist "
    "WHERE methodid=:methodid";
const char kSelectProtocols[] =
    "SELECT protocolNo, protocolversion, protocolstoragelocation, protocoltext FROM protocollist "
    "WHERE methodid=:methodid";
// id and methodid are selected, but loadMethodAddData reads only from position 2 on.
const char kSelectItems[] =
    "SELECT id, methodid, name, value, unit, option, text, type, reference FROM methodadddatalist "
    "WHERE methodid=:methodid";
const char kSelectSamples[] =
    "SELECT sampleNo, name, dilutionlock, dilutionfactor, incutimelock, incutime, ipmtext FROM methodsamplelist "
    "WHERE methodid=:methodid";
const char kSelectScans[] =
    "SELECT scanNo, noise, xstart, xend, roiname, sampleNo, placeholder FROM methodscanlist "
    "WHERE methodid=:methodid";
const char kSelectParameters[] =
    "SELECT paramname, report, scanNo, position, releativeTo, tolerance, highestPeak, evalFct, base, right, "
    "left, slope, bcFct, bcRatio, bcParam, acFct, acRatio, acParam, fct, name, unit, format, max, min, par, "
    "paramNo, binCount, applyDilutionFactor FROM methodparamlist WHERE methodid=:methodid";
// :number is the parameter's paramNo, bound by the two-argument idValues.
const char kSelectBins[] =
    "SELECT parambinNo, limitvalue, result FROM methodparambin WHERE methodid=:methodid AND paramNo=:number";
const char kSelectFinalRows[] = "SELECT evalNo, result FROM methodevaluation WHERE methodid=:methodid";
// :number is the final-matrix row's evalNo.
const char kSelectConditions[] =
    "SELECT conditionNo, condition FROM evaluationcondition WHERE methodid=:methodid AND evalNo=:number";
// Finds additional-data rows by their link to a main row's methodid.
const char kSelectAddDataOfMain[] =
    "select methodlist.methodid from methodlist where methodlist.methodidlink=:methodid";

using Values = QList<QPair<QString, QVariant>>;

Values idValues(int methodId)
{
    return {{QStringLiteral(":methodid"), methodId}};
}

// The second value is bound as :number, which the bin and condition statements use.
Values idValues(int methodId, int number)
{
    return {{QStringLiteral(":methodid"), methodId}, {QStringLiteral(":number"), number}};
}

// Returns false at the first failed step, prepare or exec, leaving its error on query for the
// caller to record; binding itself is not checked.
bool run(QSqlQuery& query, const char* statement, const Values& values)
{
    if (!query.prepare(QString::fromLatin1(statement)))
        return false;
    for (const auto& value : values)
        query.bindValue(value.first, value.second);
    return query.exec();
}

} // namespace

MethodTableReader::MethodTableReader(DatabaseErrorRecord& errors)
    : m_errors(errors)
{
}

template<typename Record, typename Fill>
bool MethodTableReader::loadList(const char* statement, const Values& values, QList<Record>& list,
                                 QSqlDatabase db, Fill fill)
{
    // The query runs on the caller's connection and so inside any transaction open on it.
    QSqlQuery query(db);
    if (!run(query, statement, values)) {
        KT7_DB_ERROR(m_errors, query.lastError());
        return false;
    }
    // Clearing here means the list holds exactly the rows of this query, even when the caller
    // passes one already filled.
    list.clear();
    while (query.next()) {
        // Each row starts from a default-constructed record, so any field the lambda does not set
        // keeps its default.
        Record record;
        fill(query, record);
        list.append(record);
    }
    return true;
}

bool MethodTableReader::loadMethodInfo(int methodId, MethodInfo& info, QSqlDatabase db)
{
    QSqlQuery query(db);
    if (!run(query, kSelectHeader, idValues(methodId))) {
        KT7_DB_ERROR(m_errors, query.lastError());
        db.rollback();
        return false;
    }
    // methodid is the primary key, so at most one row comes back; none means the id does not
    // exist.
    if (!query.next()) {
        qCritical() << __FILE__ << __LINE__ << "loadMethodInfo" << "Test not found!";
        db.rollback();
        return false;
    }
    info.setMethodName(query.value(0).toString());
    info.setLotId(query.value(1).toString());
    info.setProductId(query.value(2).toString());
    info.setMethodVersion(query.value(3).toString());
    info.setExpiryDate(query.value(4).toString());
    info.setSampleCount(query.value(5).toInt());
    info.setScanCount(query.value(6).toInt());
    info.setParaCount(query.value(7).toInt());
    info.setEvalCount(query.value(8).toInt());
    // A NULL column converts to 0 or an empty string, so a NULL count reads as 0.
    return true;
}

bool MethodTableReader::loadProtocolInfoList(int methodId, QList<ProtocolBase>& list, QSqlDatabase db)
{
    return loadList(kSelectProtocols, idValues(methodId), list, db, [](const QSqlQuery& q, ProtocolBase& r) {
        r.setNumber(q.value(0).toInt());
        r.setVersion(q.value(1).toInt());
        r.setStorageLocation(q.value(2).toInt());
        r.setText(q.value(3).toString());
    });
}

bool MethodTableReader::loadMethodSampleList(int methodId, QList<MethodSampleList>& list, QSqlDatabase db)
{
    return loadList(kSelectSamples, idValues(methodId), list, db, [](const QSqlQuery& q, MethodSampleList& r) {
        r.setSampleNo(q.value(0).toInt());
        r.setSampleName(q.value(1).toString());
        // Integer columns are read as bool: any nonzero value gives true.
        r.setDilutionAllowed(q.value(2).toBool());
        r.setDilutionFactor(q.value(3).toDouble());
        r.setIncubationSwitchOffAllowed(q.value(4).toBool());
        r.setIncuTime(q.value(5).toInt());
        r.setIpmText(q.value(6).toString());
    });
}

bool MethodTableReader::loadMethodScanList(int methodId, QList<MethodScanList>& list, QSqlDatabase db)
{
    return loadList(kSelectScans, idValues(methodId), list, db, [](const QSqlQuery& q, MethodScanList& r) {
        r.setScanNo(q.value(0).toInt());
        r.setNoise(q.value(1).toInt());
        r.setXStart(q.value(2).toInt());
        r.setXEnd(q.value(3).toInt());
        r.setRoiId(q.value(4).toString());
        r.setSampleNo(q.value(5).toInt());
        r.setPlaceHolder(q.value(6).toString());
    });
}

bool MethodTableReader::loadMethodParamList(int methodId, QList<ParameterData>& list, QSqlDatabase db)
{
    return loadList(kSelectParameters, idValues(methodId), list, db, [](const QSqlQuery& q, ParameterData& r) {
        r.setName(q.value(0).toString());
        r.setReport(q.value(1).toBool());
        r.info().setScanNo(q.value(2).toInt());
        r.info().setPosition(q.value(3).toDouble());
        r.info().setRelativeTo(q.value(4).toInt());
        r.info().setTol(q.value(5).toDouble());
        r.info().setHighestPeak(q.value(6).toBool());
        r.evalInfo().setEvalFct(q.value(7).toInt());
        r.evalInfo().setBase(q.value(8).toInt());
        r.evalInfo().setRight(q.value(9).toDouble());
        r.evalInfo().setLeft(q.value(10).toDouble());
        r.evalInfo().setSlope(q.value(11).toDouble());
        r.evalRatioBC().setFct(q.value(12).toInt());
        r.evalRatioBC().setRatioWith(q.value(13).toInt());
        r.evalRatioBC().setPar(q.value(14).toString());
        r.evalRatioAC().setFct(q.value(15).toInt());
        r.evalRatioAC().setRatioWith(q.value(16).toInt());
        r.evalRatioAC().setPar(q.value(17).toString());
        r.evalCal().setFct(q.value(18).toInt());
        r.evalCal().setName(q.value(19).toString());
        r.evalCal().setUnit(q.value(20).toString());
        r.evalCal().setFormat(q.value(21).toInt());
        r.evalCal().setMax(q.value(22).toDouble());
        r.evalCal().setMin(q.value(23).toDouble());
        r.evalCal().setFunctionParameter(q.value(24).toString());
        r.setNumber(q.value(25).toInt());
        // Column 26, binCount, is not read: the bins come from their own table.
        r.setApplyDilutionFactor(q.value(27).toBool());
    });
}

bool MethodTableReader::loadParamBinList(int methodId, int paramNo, QList<ParaBinData>& list, QSqlDatabase db)
{
    return loadList(kSelectBins, idValues(methodId, paramNo), list, db, [](const QSqlQuery& q, ParaBinData& r) {
        r.setNo(q.value(0).toInt());
        r.setLimit(q.value(1).toDouble());
        r.setResult(q.value(2).toString());
    });
}

bool MethodTableReader::loadMethodEvaluation(int methodId, QList<FinalEvalResultRow>& list, QSqlDatabase db)
{
    return loadList(kSelectFinalRows, idValues(methodId), list, db, [](const QSqlQuery& q, FinalEvalResultRow& r) {
        r.setNo(q.value(0).toInt());
        r.setResult(q.value(1).toString());
    });
}

bool MethodTableReader::loadEvaluationCondition(int methodId, int evalNo, QList<QPair<int, int>>& list,
                                                QSqlDatabase db)
{
    return loadList(kSelectConditions, idValues(methodId, evalNo), list, db,
                    [](const QSqlQuery& q, QPair<int, int>& r) {
                        // First is conditionNo, second the condition value.
                        r = qMakePair(q.value(0).toInt(), q.value(1).toInt());
                    });
}

bool MethodTableReader::loadMethodAddData(int methodId, MethodAdditionalData& data, QSqlDatabase db)
{
    if (!loadMethodInfo(methodId, data.methodInfo(), db))
        return false;

    QSqlQuery query(db);
    if (!run(query, kSelectItems, idValues(methodId))) {
        KT7_DB_ERROR(m_errors, query);
        return false;
    }
    QList<AdditionalDataItem>& items = data.additionalData().items();
    items.clear();
    while (query.next()) {
        AdditionalDataItem item;
        // Items are numbered by their position in the result, 1 for the first row; the table has
        // no number column to read.
        item.number = items.size() + 1;
        item.name = query.value(2).toString();
        item.value = query.value(3).toString();
        item.unit = query.value(4).toString();
        item.option = query.value(5).toString();
        item.text = query.value(6).toString();
        item.type = query.value(7).toString();
        item.reference = query.value(8).toString();
        items.append(item);
    }

    QList<ProtocolBase> headers;
    if (!loadProtocolInfoList(methodId, headers, db))
        return false;
    // Only the first protocol row becomes the protocol header; with none, the data's protocol
    // header is left as it was.
    if (!headers.isEmpty()) {
        ProtocolBase header = headers.first();
        // protocollist has no checksum column, so the header is given 0 explicitly.
        header.setChecksum(0);
        data.setProtocolInfo(header);
    }
    return true;
}

bool MethodTableReader::loadMethodBody(int methodId, Method& method, QSqlDatabase db)
{
    // Short-circuit order: a failure in one list skips the later ones, and earlier lists stay
    // filled.
    if (!loadProtocolInfoList(methodId, method.protocolInfoList(), db)
        || !loadMethodSampleList(methodId, method.sampleList(), db)
        || !loadMethodScanList(methodId, method.scanList(), db)
        || !loadMethodParamList(methodId, method.parameterList(), db))
        return false;
    // Parameters must be loaded first: each bin query needs the parameter's number, and the bins
    // go straight into that parameter's binList.
    for (ParameterData& parameter : method.parameterList()) {
        if (!loadParamBinList(methodId, parameter.number(), parameter.binList(), db))
            return false;
    }
    if (!loadMethodEvaluation(methodId, method.finalEvaluationMatrix(), db))
        return false;
    // Same pattern for conditions: rows first, then one query per row keyed by its evalNo.
    for (FinalEvalResultRow& row : method.finalEvaluationMatrix()) {
        if (!loadEvaluationCondition(methodId, row.no(), row.condition(), db))
            return false;
    }
    return true;
}

int MethodTableReader::getMethodIdOfMethodAddData(int mainId, QSqlDatabase db, bool* ok)
{
    if (ok)
        *ok = false;
    QSqlQuery query(db);
    // Rolls back and returns 0 with ok still false, which callers tell apart from the no-row case
    // (0 with ok true).
    if (!run(query, kSelectAddDataOfMain, idValues(mainId))) {
        KT7_DB_ERROR(m_errors, query);
        db.rollback();
        return 0;
    }
    if (ok)
        *ok = true;
    // With several linked rows, the first one the query yields is returned; no ORDER BY fixes
    // which.
    return query.next() ? query.value(0).toInt() : 0;
}

} // namespace DataHandling
