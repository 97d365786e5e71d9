/*
 * Writes one method into the method tables of a single connection. insertHeader adds the
 * methodlist row and reports its new methodid. insertChildren then stamps that id on every
 * protocol, sample, scan, parameter, bin, final-matrix and condition row. insertAdditionalData
 * writes a header, one protocol row and the items that point at it. Every step goes through
 * prepare, exec and lastRowId, which on failure record the failed step and the query in Failure
 * and return false so the caller stops. Row ids are left to SQLite and fetched with
 * last_insert_rowid, so each fetch must follow its insert on the same connection.
 */
#include "datahandling/database/methodtablewriter.h"

#include <QVariant>

#include "datahandling/model/method.h"

namespace DataHandling {

namespace {

// methodid is bound to NULL so SQLite picks it; the placeholder column is not listed and stays
// NULL.
const char kInsertMethodHeader[] =
    "INSERT INTO methodlist (methodid, name, lotid, productid, version, expirydate, samplecount, scancount, "
    "paracount, evalcount, methodidlink) VALUES (:methodid,:name,:lotid,:productid,:version,:expirydate,"
    ":samplecount,:scancount,:paracount,:evalcount,:methodidlink)";
const char kInsertProtocol[] =
    "INSERT INTO protocollist (id,methodid,protocolNo,protocolversion,protocolstoragelocation,protocoltext) "
    "VALUES (:id,:methodid,:protocolNo,:protocolversion,:protocolstoragelocation,:protocoltext)";
const char kInsertMethodSample[] =
    "INSERT INTO methodsamplelist (id,sampleNo,name,dilutionlock,dilutionfactor,incutimelock,incutime,ipmtext,"
    "methodid) VALUES (:id,:sampleNo,:name,:dilutionlock,:dilutionfactor,:incutimelock,:incutime,:ipmtext,"
    ":methodid)";
const char kInsertMethodScan[] =
    "INSERT INTO methodscanlist (id, scanNo, noise, xstart, xend, roiname, sampleNo, methodid, placeholder) "
    "VALUES (:id,:scanNo,:noise,:xstart,:xend,:roiname,:sampleNo,:methodid,:placeholder)";
const char kInsertParameter[] =
    "INSERT INTO methodparamlist (id, methodid, paramname, report, scanNo, position, releativeTo, tolerance, "
    "highestPeak, evalFct, base, right, left, slope, bcFct, bcRatio, bcParam, acFct, acRatio, acParam, fct, "
    "name, unit, format, max, min, par, paramNo, binCount, applyDilutionFactor) VALUES (:id,:methodid,"
    ":paramname,:report,:scanNo,:position,:releativeTo,:tolerance,:highestPeak,:evalFct,:base,:right,:left,"
    ":slope,:bcFct,:bcRatio,:bcParam,:acFct,:acRatio,:acParam,:fct,:name,:unit,:format,:max,:min,:par,"
    ":paramNo,:binCount,:applyDilutionFactor)";
const char kInsertBin[] =
    "INSERT INTO methodparambin (id, paramNo, parambinNo, limitvalue, result, methodid) VALUES (:id,:paramNo,"
    ":parambinNo,:limitvalue,:result,:methodid)";
const char kInsertFinalRow[] =
    "INSERT INTO methodevaluation (id, methodid, evalNo, result) VALUES (:id,:methodid,:evalNo,:result)";
const char kInsertCondition[] =
    "INSERT INTO evaluationcondition (id, methodid, evalNo, conditionNo, condition) VALUES (:id,:methodid,"
    ":evalNo,:conditionNo,:condition)";
const char kInsertItem[] =
    "INSERT INTO methodadddatalist (id, methodid, protocolid, name, value, unit, option, text, type, "
    "reference) VALUES (:id,:methodid,:protocolid,:name,:value,:unit,:option,:text,:type,:reference)";
// Returns the rowid of the latest successful insert on the connection, so it is only meaningful
// right after the insert it belongs to.
const char kMethodLastRowId[] = "SELECT last_insert_rowid()";

// A NULL row id makes SQLite assign the next one.
const QVariant kNewMethodRowId(QVariant::Int);

} // namespace

// Holds a copy of the connection handle; every query made here runs on that connection.
MethodTableWriter::MethodTableWriter(const QSqlDatabase& db)
    : m_db(db)
{
}

// failure must not be null: it is written on every failure path here and in exec and lastRowId.
bool MethodTableWriter::prepare(QSqlQuery& query, const char* statement, Step step, Failure* failure)
{
    if (query.prepare(QString::fromLatin1(statement)))
        return true;
    failure->step = step;
    failure->query = query;
    return false;
}

bool MethodTableWriter::exec(QSqlQuery& query, Step step, Failure* failure)
{
    if (query.exec())
        return true;
    failure->step = step;
    failure->query = query;
    return false;
}

bool MethodTableWriter::lastRowId(Step step, int* id, Failure* failure)
{
    QSqlQuery query(m_db);
    // A fresh query over m_db, the same connection as the insert, so the rowid it reads belongs to
    // that insert.
    if (!query.exec(QString::fromLatin1(kMethodLastRowId))) {
        failure->step = step;
        failure->query = query;
        return false;
    }
    // ok stays false when the query yields no row or a value that does not convert to int;
    // missingRowId marks that case apart from a failed statement.
    bool ok = false;
    if (query.next())
        *id = query.value(0).toInt(&ok);
    if (!ok) {
        failure->step = step;
        failure->query = query;
        failure->missingRowId = true;
    }
    return ok;
}

bool MethodTableWriter::insertHeader(const MethodInfo& info, const int* link, int* methodId, Failure* failure)
{
    // A failed prepare returns before anything is bound or inserted.
    QSqlQuery query(m_db);
    if (!prepare(query, kInsertMethodHeader, HeaderRow, failure))
        return false;
    bindHeader(query, info);
    // A null link stores NULL in methodidlink; a link of 0 stores 0, which is what view_methodlist
    // selects.
    query.bindValue(QStringLiteral(":methodidlink"), link ? QVariant(*link) : QVariant(QVariant::Int));
    // The id is fetched only when exec succeeded; on failure methodId is left unwritten.
    return exec(query, HeaderRow, failure) && lastRowId(HeaderRow, methodId, failure);
}

// Binds every header placeholder except :methodidlink, which insertHeader binds itself.
void MethodTableWriter::bindHeader(QSqlQuery& query, const MethodInfo& info)
{
    query.bindValue(QStringLiteral(":methodid"), kNewMethodRowId);
    query.bindValue(QStringLiteral(":name"), info.methodName());
    query.bindValue(QStringLiteral(":lotid"), info.lotId());
    query.bindValue(QStringLiteral(":productid"), info.productId());
    query.bindValue(QStringLiteral(":version"), info.methodVersion());
    query.bindValue(QStringLiteral(":expirydate"), info.expiryDate());
    query.bindValue(QStringLiteral(":samplecount"), info.sampleCount());
    query.bindValue(QStringLiteral(":scancount"), info.scanCount());
    query.bindValue(QStringLiteral(":paracount"), info.paraCount());
    query.bindValue(QStringLiteral(":evalcount"), info.evalCount());
}

bool MethodTableWriter::insertChildren(int methodId, const Method& method, Failure* failure)
{
    // One query is prepared anew for each table and reused for all of that table's rows; each loop
    // rebinds every placeholder, so no value carries over from the previous row.
    QSqlQuery query(m_db);
    if (!prepare(query, kInsertProtocol, ProtocolHeaderRow, failure))
        return false;
    // Rows already inserted stay when a later row fails; this method removes nothing.
    for (const ProtocolBase& header : method.protocolInfoList()) {
        // A NULL id lets SQLite assign each protocol row its id; unlike in insertAdditionalData,
        // the rowid of these rows is not fetched.
        query.bindValue(QStringLiteral(":id"), kNewMethodRowId);
        query.bindValue(QStringLiteral(":methodid"), methodId);
        query.bindValue(QStringLiteral(":protocolNo"), header.number());
        query.bindValue(QStringLiteral(":protocolversion"), header.version());
        query.bindValue(QStringLiteral(":protocolstoragelocation"), header.storageLocation());
        query.bindValue(QStringLiteral(":protocoltext"), header.text());
        if (!exec(query, ProtocolHeaderRow, failure))
            return false;
    }

    if (!prepare(query, kInsertMethodSample, SampleRow, failure))
        return false;
    for (const MethodSampleList& sample : method.sampleList()) {
        query.bindValue(QStringLiteral(":id"), kNewMethodRowId);
        query.bindValue(QStringLiteral(":sampleNo"), sample.sampleNo());
        query.bindValue(QStringLiteral(":name"), sample.sampleName());
        query.bindValue(QStringLiteral(":dilutionlock"), sample.isDilutionAllowed());
        query.bindValue(QStringLiteral(":dilutionfactor"), sample.dilutionFactor());
        query.bindValue(QStringLiteral(":incutimelock"), sample.isIncubationSwitchOffAllowed());
        query.bindValue(QStringLiteral(":incutime"), sample.incuTime());
        query.bindValue(QStringLiteral(":ipmtext"), sample.ipmText());
        query.bindValue(QStringLiteral(":methodid"), methodId);
        // A repeated sampleNo within the method breaks UNIQUE(sampleNo, methodid), so exec fails
        // here with step SampleRow.
        if (!exec(query, SampleRow, failure))
            return false;
    }

    if (!prepare(query, kInsertMethodScan, ScanRow, failure))
        return false;
    for (const MethodScanList& scan : method.scanList()) {
        query.bindValue(QStringLiteral(":id"), kNewMethodRowId);
        query.bindValue(QStringLiteral(":scanNo"), scan.scanNo());
        query.bindValue(QStringLiteral(":noise"), scan.noise());
        query.bindValue(QStringLiteral(":xstart"), scan.xStart());
        query.bindValue(QStringLiteral(":xend"), scan.xEnd());
        query.bindValue(QStringLiteral(":roiname"), scan.roiId());
        // sampleNo is stored as given; nothing here checks it against the samples just inserted.
        query.bindValue(QStringLiteral(":sampleNo"), scan.sampleNo());
        query.bindValue(QStringLiteral(":methodid"), methodId);
        query.bindValue(QStringLiteral(":placeholder"), scan.placeHolder());
        if (!exec(query, ScanRow, failure))
            return false;
    }

    if (!prepare(query, kInsertParameter, ParameterRow, failure))
        return false;
    for (const ParameterData& parameter : method.parameterList()) {
        // The five sub-records are held by reference only to shorten the binds below.
        const ParaInfoData& info = parameter.info();
        const ParaEvalData& eval = parameter.evalInfo();
        const ParaEvalRatioData& bc = parameter.evalRatioBC();
        const ParaEvalRatioData& ac = parameter.evalRatioAC();
        const ParaEvalCalData& cal = parameter.evalCal();
        query.bindValue(QStringLiteral(":id"), kNewMethodRowId);
        query.bindValue(QStringLiteral(":methodid"), methodId);
        query.bindValue(QStringLiteral(":paramname"), parameter.name());
        query.bindValue(QStringLiteral(":report"), parameter.report());
        query.bindValue(QStringLiteral(":scanNo"), info.scanNo());
        query.bindValue(QStringLiteral(":position"), info.position());
        query.bindValue(QStringLiteral(":releativeTo"), info.relativeTo());
        query.bindValue(QStringLiteral(":tolerance"), info.tol());
        query.bindValue(QStringLiteral(":highestPeak"), info.highestPeak());
        query.bindValue(QStringLiteral(":evalFct"), eval.evalFct());
        query.bindValue(QStringLiteral(":base"), eval.base());
        query.bindValue(QStringLiteral(":right"), eval.right());
        query.bindValue(QStringLiteral(":left"), eval.left());
        query.bindValue(QStringLiteral(":slope"), eval.slope());
        query.bindValue(QStringLiteral(":bcFct"), bc.fct());
        query.bindValue(QStringLiteral(":bcRatio"), bc.ratioWith());
        query.bindValue(QStringLiteral(":bcParam"), bc.par());
        query.bindValue(QStringLiteral(":acFct"), ac.fct());
        query.bindValue(QStringLiteral(":acRatio"), ac.ratioWith());
        query.bindValue(QStringLiteral(":acParam"), ac.par());
        query.bindValue(QStringLiteral(":fct"), cal.fct());
        query.bindValue(QStringLiteral(":name"), cal.name());
        query.bindValue(QStringLiteral(":unit"), cal.unit());
        query.bindValue(QStringLiteral(":format"), cal.format());
        query.bindValue(QStringLiteral(":max"), cal.max());
        query.bindValue(QStringLiteral(":min"), cal.min());
        query.bindValue(QStringLiteral(":par"), cal.functionParameter());
        query.bindValue(QStringLiteral(":paramNo"), parameter.number());
        // binCount is derived from the list, so a parameter with three bins stores 3.
        query.bindValue(QStringLiteral(":binCount"), parameter.binList().size());
        query.bindValue(QStringLiteral(":applyDilutionFactor"), parameter.applyDilutionFactor());
        if (!exec(query, ParameterRow, failure))
            return false;
    }

    // Bins follow all parameters and carry the parameter's number as paramNo, which is how
    // loadParamBinList finds them again.
    if (!prepare(query, kInsertBin, ParameterBinRow, failure))
        return false;
    for (const ParameterData& parameter : method.parameterList()) {
        for (const ParaBinData& bin : parameter.binList()) {
            query.bindValue(QStringLiteral(":id"), kNewMethodRowId);
            query.bindValue(QStringLiteral(":paramNo"), parameter.number());
            query.bindValue(QStringLiteral(":parambinNo"), bin.no());
            query.bindValue(QStringLiteral(":limitvalue"), bin.limit());
            query.bindValue(QStringLiteral(":result"), bin.result());
            query.bindValue(QStringLiteral(":methodid"), methodId);
            if (!exec(query, ParameterBinRow, failure))
                return false;
        }
    }

    // Conditions carry only evalNo and methodid, matching a final-matrix row by its number.
    if (!prepare(query, kInsertFinalRow, FinalMatrixRow, failure))
        return false;
    for (const FinalEvalResultRow& row : method.finalEvaluationMatrix()) {
        query.bindValue(QStringLiteral(":id"), kNewMethodRowId);
        query.bindValue(QStringLiteral(":methodid"), methodId);
        query.bindValue(QStringLiteral(":evalNo"), row.no());
        query.bindValue(QStringLiteral(":result"), row.result());
        if (!exec(query, FinalMatrixRow, failure))
            return false;
    }

    if (!prepare(query, kInsertCondition, ConditionRow, failure))
        return false;
    // The nested loops write every condition of every row; a row with an empty condition list
    // writes none.
    for (const FinalEvalResultRow& row : method.finalEvaluationMatrix()) {
        for (const FinalEvalResultRow::Condition& condition : row.condition()) {
            query.bindValue(QStringLiteral(":id"), kNewMethodRowId);
            query.bindValue(QStringLiteral(":methodid"), methodId);
            query.bindValue(QStringLiteral(":evalNo"), row.no());
            // condition.first is the condition number and condition.second the stored condition
            // value, the same pairing the reader rebuilds.
            query.bindValue(QStringLiteral(":conditionNo"), condition.first);
            query.bindValue(QStringLiteral(":condition"), condition.second);
            if (!exec(query, ConditionRow, failure))
                return false;
        }
    }
    return true;
}

bool MethodTableWriter::insertAdditionalData(const MethodAdditionalData& data, const int* link, Failure* failure)
{
    int dataId = 0;
    // The link decides which view lists this header: a link that is not null and not zero places
    // it under view_methodlistadddata.
    if (!insertHeader(data.methodInfo(), link, &dataId, failure))
        return false;

    QSqlQuery query(m_db);
    if (!prepare(query, kInsertProtocol, ProtocolHeaderRow, failure))
        return false;
    // The data object supplies the protocol fields itself, and one protocol row is written per
    // call.
    query.bindValue(QStringLiteral(":id"), kNewMethodRowId);
    query.bindValue(QStringLiteral(":methodid"), dataId);
    query.bindValue(QStringLiteral(":protocolNo"), data.number());
    query.bindValue(QStringLiteral(":protocolversion"), data.version());
    query.bindValue(QStringLiteral(":protocolstoragelocation"), data.storageLocation());
    query.bindValue(QStringLiteral(":protocoltext"), data.text());
    int protocolId = 0;
    // protocolId is needed before any item is written, since every item row points at this
    // protocol row.
    if (!exec(query, ProtocolHeaderRow, failure) || !lastRowId(ProtocolHeaderRow, &protocolId, failure))
        return false;

    if (!prepare(query, kInsertItem, AdditionalDataItemRow, failure))
        return false;
    // item.number is not stored; the reader renumbers items 1, 2, and so on by row order.
    for (const AdditionalDataItem& item : data.additionalData().items()) {
        query.bindValue(QStringLiteral(":id"), kNewMethodRowId);
        query.bindValue(QStringLiteral(":methodid"), dataId);
        query.bindValue(QStringLiteral(":protocolid"), protocolId);
        query.bindValue(QStringLiteral(":name"), item.name);
        query.bindValue(QStringLiteral(":value"), item.value);
        query.bindValue(QStringLiteral(":unit"), item.unit);
        query.bindValue(QStringLiteral(":option"), item.option);
        query.bindValue(QStringLiteral(":text"), item.text);
        query.bindValue(QStringLiteral(":type"), item.type);
        query.bindValue(QStringLiteral(":reference"), item.reference);
        if (!exec(query, AdditionalDataItemRow, failure))
            return false;
    }
    return true;
}

} // namespace DataHandling
