/*
 * Stores one run in the result file, inside the caller's transaction. write() inserts in a fixed
 * order. First comes the resultlist header, whose new row id becomes the result id. Then one
 * subresultlist row per parameter result, one samplelist row per sample, and one rawdatalist row
 * per scan, linked to its sample's new row. Last comes a methodlist copy of the run's method,
 * whose children MethodTableWriter adds. The first failure stops the chain after recording the
 * error, and the method copy's row id goes back through methodId.
 */
#include "datahandling/database/resultrunwriter.h"

#include <algorithm>

#include <QDebug>
#include <QSqlQuery>
#include <QVariant>

#include "datahandling/database/methodtablewriter.h"
#include "datahandling/model/curvetext.h"
#include "datahandling/model/runinfo.h"

namespace DataHandling {

namespace {

const char kInsertHeader[] =
    "INSERT INTO resultlist (resultid,version,deviceid,serialNo,iswid,iswversion,runNo,datetime,finalresult,"
    "paracount,sampleid,userid,dilutioninput,incubationinput,refcheckstatus,placeholder,methodresultorg,unsent) "
    "VALUES (:resultid,:version,:deviceid,:serialNo,:iswid,:iswversion,:runNo,:datetime,:finalresult,"
    ":paracount,:sampleid,:userid,:dilutioninput,:incubationinput,:refcheckstatus,:placeholder,"
    ":methodresultorg,:unsent)";
const char kInsertParameterResult[] =
    "INSERT INTO subresultlist (id,paramno,resultid,paramname,binresult,binresultstate,parambinno,ratiovalueac,"
    "ratiounitac,concentrationwithdilutionfactor,concentrationwithdilutionfactorunit,concentration,"
    "concentrationunit,ratiovaluebc,ratiounitbc,peakresult,peakresultunit,average,area,height,peakend,peakstart,"
    "intensity,xpos,nopeak,ratiovalueacorg,ratiounitacorg,ratiovaluebcorg,ratiounitbcorg,"
    "peakresultvalid,peakresulttext,ratiobcvalid,ratiobctext,concentrationvalid,concentrationtext,"
    "ratioacvalid,ratioactext,concentrationwithdilutionfactorvalid,concentrationwithdilutionfactortext,"
    "ratiobcorgvalid,ratiobcorgtext,ratioacorgvalid,ratioacorgtext) "
    "VALUES (:id,:paramno,:resultid,:paramname,:binresult,:binresultstate,:parambinno,:ratiovalueac,"
    ":ratiounitac,:concentrationwithdilutionfactor,:concentrationwithdilutionfactorunit,:concentration,"
    ":concentrationunit,:ratiovaluebc,:ratiounitbc,:peakresult,:peakresultunit,:average,:area,:height,"
    ":peakend,:peakstart,:intensity,:xpos,:nopeak,:ratiovalueacorg,:ratiounitacorg,:ratiovaluebcorg,"
    ":ratiounitbcorg,:peakresultvalid,:peakresulttext,:ratiobcvalid,:ratiobctext,:concentrationvalid,"
    ":concentrationtext,:ratioacvalid,:ratioactext,:concentrationwithdilutionfactorvalid,"
    ":concentrationwithdilutionfactortext,:ratiobcorgvalid,:ratiobcorgtext,:ratioacorgvalid,:ratioacorgtext)";
const char kInsertSample[] =
    "INSERT INTO samplelist (sampleid,imagedata,temperaturetempsens,temperatureampsens, humidityampsens,"
    " resultid)VALUES (:sampleid, :imagedata, :temperaturetempsens, :temperatureampsens, :humidityampsens,"
    " :resultid )";
const char kInsertSampleWithExternal[] =
    "INSERT INTO samplelist (sampleid,imagedata,temperaturetempsens,temperatureampsens, humidityampsens,"
    " temperatureexttempsens, unittempexttempsens, resultid )VALUES (:sampleid, :imagedata,"
    " :temperaturetempsens, :temperatureampsens, :humidityampsens, :temperatureexttempsens,"
    " :unittempexttempsens, :resultid )";
const char kInsertScan[] =
    "INSERT INTO rawdatalist (id,resultid,scanno,resolution,measurevalues,sampleid ) VALUES (:id,:resultid,"
    ":scanno,:resolution,:measurevalues,:sampleid)";
const char kInsertMethodCopy[] =
    "INSERT INTO methodlist (methodid,resultid,name,lotid,productid,version,expirydate,samplecount,scancount,"
    "paracount,evalcount, placeholder, methodidlink) VALUES (:methodid,:resultid,:name,:lotid,:productid,"
    ":version,:expirydate,:samplecount,:scancount,:paracount,:evalcount, :placeholder, :methodidlink)";
// Gives the row id of the last successful insert on this connection, so it must run right after
// the insert it belongs to.
const char kLastRowId[] = "SELECT last_insert_rowid()";

// A NULL row id makes SQLite assign the next one.
const QVariant kNewRowId(QVariant::Int);

// The valid and text columns are named from stateName, so ":ratioac" binds ":ratioacvalid" and
// ":ratioactext". Value and unit names are passed whole because they follow no single pattern
// (":ratiovalueac", ":ratiounitac").
void bindCalc(QSqlQuery& query, const QString& valueName, const QString& unitName, const QString& stateName,
              const CalcResult& result)
{
    query.bindValue(valueName, result.value);
    query.bindValue(unitName, result.unit);
    query.bindValue(stateName + QStringLiteral("valid"), result.valid);
    query.bindValue(stateName + QStringLiteral("text"), result.text);
}

} // namespace

// The error record is held by reference and must outlive the writer.
ResultRunWriter::ResultRunWriter(const QSqlDatabase& db, DatabaseErrorRecord& errors, bool externalSensor)
    : m_db(db)
    , m_errors(errors)
    , m_externalSensor(externalSensor)
{
}

bool ResultRunWriter::write(const RunInfo& run, int* methodId)
{
    // Filled by insertSamples and read by insertScans: each sample number maps to its new
    // samplelist row id.
    int resultId = 0;
    QHash<int, int> sampleRowIds;
    // Every step after the header needs the result id it yields. insertScans needs the map that
    // insertSamples fills.
    return insertHeader(run, &resultId) && insertParameterResults(run, resultId)
           && insertSamples(run, resultId, &sampleRowIds) && insertScans(run, resultId, sampleRowIds)
           && insertMethodCopy(run, resultId, methodId);
}

// queryForm picks how a failed exec is recorded: from the query itself or from its lastError(). A
// missing or non-integer value is only logged with missingText through qCritical and is not put in
// m_errors. Either failure returns false.
bool ResultRunWriter::lastRowId(int* id, bool queryForm, const char* missingText)
{
    QSqlQuery query(m_db);
    if (!query.exec(QString::fromLatin1(kLastRowId))) {
        if (queryForm)
            KT7_DB_ERROR(m_errors, query);
        else
            KT7_DB_ERROR(m_errors, query.lastError());
        return false;
    }
    bool ok = false;
    if (query.next())
        *id = query.value(0).toInt(&ok);
    if (!ok)
        qCritical().noquote() << "FILE: " << __FILE__ << " LINE: " << __LINE__ << " FUNCTION: resultToDb"
                              << " TEXT: " << missingText;
    return ok;
}

bool ResultRunWriter::insertHeader(const RunInfo& run, int* resultId)
{
    const RunData& data = *run.runData();
    const RunResult& result = *run.resultData();
    QSqlQuery query(m_db);
    query.prepare(QString::fromLatin1(kInsertHeader));
    query.bindValue(QStringLiteral(":resultid"), kNewRowId);
    // A fixed version text, not the method's version.
    query.bindValue(QStringLiteral(":version"), QStringLiteral("1.0.0"));
    query.bindValue(QStringLiteral(":deviceid"), data.deviceId());
    query.bindValue(QStringLiteral(":serialNo"), data.serialNo());
    query.bindValue(QStringLiteral(":iswid"), data.iswId());
    query.bindValue(QStringLiteral(":iswversion"), data.iswVersion());
    query.bindValue(QStringLiteral(":runNo"), data.runNumber());
    query.bindValue(QStringLiteral(":datetime"), data.createDate());
    query.bindValue(QStringLiteral(":finalresult"), result.MethodResult());
    // paracount is the number of parameter results, the same rows insertParameterResults writes.
    query.bindValue(QStringLiteral(":paracount"), result.ParameterResult().size());
    query.bindValue(QStringLiteral(":sampleid"), data.testSampleId());
    query.bindValue(QStringLiteral(":userid"), data.userId());
    query.bindValue(QStringLiteral(":dilutioninput"), data.dilutionInput());
    query.bindValue(QStringLiteral(":incubationinput"), data.incuTimeSwitchOff());
    query.bindValue(QStringLiteral(":refcheckstatus"), QStringLiteral(""));
    // The method's customized text, which ResultRunReader hands back as customized.
    query.bindValue(QStringLiteral(":placeholder"), run.methodData()->methodInfo().customized());
    query.bindValue(QStringLiteral(":methodresultorg"), result.MethodResultOrg());
    query.bindValue(QStringLiteral(":unsent"), 0);
    if (!query.exec()) {
        KT7_DB_ERROR(m_errors, query);
        return false;
    }
    // The header records a failure in the lastError() form.
    return lastRowId(resultId, false, "Result not found!");
}

bool ResultRunWriter::insertParameterResults(const RunInfo& run, int resultId)
{
    const QVector<TParameterResult>& results = run.resultData()->ParameterResult();
    if (results.isEmpty())
        return true;
    const QList<ParameterData>& parameters = run.methodData()->parameterList();
    // Number and name come from the method's parameter at the same place; a
    // result without one gets a number past the method's and no name.
    int spareNumber = 0;
    // spareNumber starts at the largest method parameter number. With parameter numbers 1, 2 and 5
    // and four results, the first three rows take 1, 2 and 5 and the fourth takes 6. With no
    // parameters, spares count from 1.
    for (const ParameterData& parameter : parameters)
        spareNumber = std::max(spareNumber, parameter.number());
    QSqlQuery query(m_db);
    // Prepared once and rebound for every result; each exec inserts one row.
    query.prepare(QString::fromLatin1(kInsertParameterResult));
    for (int i = 0; i < results.size(); ++i) {
        const TParameterResult& r = results.at(i);
        const bool hasParameter = i < parameters.size();
        // A new NULL id on every row, so SQLite assigns each its own row id.
        query.bindValue(QStringLiteral(":id"), kNewRowId);
        query.bindValue(QStringLiteral(":paramno"), hasParameter ? parameters.at(i).number() : ++spareNumber);
        query.bindValue(QStringLiteral(":resultid"), resultId);
        query.bindValue(QStringLiteral(":paramname"), hasParameter ? parameters.at(i).name() : QString());
        query.bindValue(QStringLiteral(":binresult"), r.binResult);
        query.bindValue(QStringLiteral(":binresultstate"), r.binResultState);
        query.bindValue(QStringLiteral(":parambinno"), r.paramBinNo);
        bindCalc(query, QStringLiteral(":ratiovalueac"), QStringLiteral(":ratiounitac"),
                 QStringLiteral(":ratioac"), r.ratioAc);
        bindCalc(query, QStringLiteral(":concentrationwithdilutionfactor"),
                 QStringLiteral(":concentrationwithdilutionfactorunit"),
                 QStringLiteral(":concentrationwithdilutionfactor"), r.concentrationWithDilutionFactor);
        bindCalc(query, QStringLiteral(":concentration"), QStringLiteral(":concentrationunit"),
                 QStringLiteral(":concentration"), r.concentration);
        bindCalc(query, QStringLiteral(":ratiovaluebc"), QStringLiteral(":ratiounitbc"),
                 QStringLiteral(":ratiobc"), r.ratioBc);
        bindCalc(query, QStringLiteral(":peakresult"), QStringLiteral(":peakresultunit"),
                 QStringLiteral(":peakresult"), r.peakResult);
        bindCalc(query, QStringLiteral(":ratiovalueacorg"), QStringLiteral(":ratiounitacorg"),
                 QStringLiteral(":ratioacorg"), r.ratioAcOrg);
        bindCalc(query, QStringLiteral(":ratiovaluebcorg"), QStringLiteral(":ratiounitbcorg"),
                 QStringLiteral(":ratiobcorg"), r.ratioBcOrg);
        query.bindValue(QStringLiteral(":average"), r.average);
        query.bindValue(QStringLiteral(":area"), r.area);
        query.bindValue(QStringLiteral(":height"), r.height);
        query.bindValue(QStringLiteral(":peakend"), r.peakEnd);
        query.bindValue(QStringLiteral(":peakstart"), r.peakStart);
        query.bindValue(QStringLiteral(":intensity"), r.intensity);
        query.bindValue(QStringLiteral(":xpos"), r.xPos);
        query.bindValue(QStringLiteral(":nopeak"), r.noPeak);
        // A failed row stops the loop. Rows already inserted stay until the caller rolls back.
        if (!query.exec()) {
            KT7_DB_ERROR(m_errors, query.lastError());
            return false;
        }
    }
    return true;
}

bool ResultRunWriter::insertSamples(const RunInfo& run, int resultId, QHash<int, int>* rowIds)
{
    QSqlQuery query(m_db);
    // The statement is picked once by the flag. The two extra values are bound below only when it
    // is set, so the plain statement never gets them.
    query.prepare(QString::fromLatin1(m_externalSensor ? kInsertSampleWithExternal : kInsertSample));
    for (const RawDataSample& sample : run.rawData()->samples()) {
        query.bindValue(QStringLiteral(":sampleid"), sample.sampleNo());
        query.bindValue(QStringLiteral(":imagedata"), sample.image());
        query.bindValue(QStringLiteral(":temperaturetempsens"), sample.temperature());
        query.bindValue(QStringLiteral(":temperatureampsens"), sample.temperatureAmbient());
        query.bindValue(QStringLiteral(":humidityampsens"), sample.relativeHumidityAmbient());
        query.bindValue(QStringLiteral(":resultid"), resultId);
        if (m_externalSensor) {
            QString unit;
            // temperatureExternal fills unit through its pointer.
            query.bindValue(QStringLiteral(":temperatureexttempsens"), sample.temperatureExternal(&unit));
            query.bindValue(QStringLiteral(":unittempexttempsens"), unit);
        }
        if (!query.exec()) {
            KT7_DB_ERROR(m_errors, query);
            return false;
        }
        int rowId = 0;
        // Read after each insert, before the next exec replaces the last row id.
        if (!lastRowId(&rowId, true, "Test not found!"))
            return false;
        // A later sample of the same number takes the scans.
        rowIds->insert(sample.sampleNo(), rowId);
    }
    return true;
}

bool ResultRunWriter::insertScans(const RunInfo& run, int resultId, const QHash<int, int>& sampleRowIds)
{
    const QVector<Scan>& scans = run.rawData()->scans();
    if (scans.isEmpty())
        return true;
    const QList<MethodScanList>& definitions = run.methodData()->scanList();
    QSqlQuery query(m_db);
    query.prepare(QString::fromLatin1(kInsertScan));
    for (int i = 0; i < scans.size(); ++i) {
        const Scan& scan = scans.at(i);
        // A scan without a definition at its place names no sample (0).
        const int sampleNo = i < definitions.size() ? definitions.at(i).sampleNo() : -1;
        query.bindValue(QStringLiteral(":id"), kNewRowId);
        query.bindValue(QStringLiteral(":resultid"), resultId);
        query.bindValue(QStringLiteral(":scanno"), scan.scanNo());
        query.bindValue(QStringLiteral(":resolution"), scan.datapointsPerMM());
        // The text that ResultRunReader::curveValues splits back into values.
        query.bindValue(QStringLiteral(":measurevalues"), CurveText::format(scan.scanData()));
        // Stores the samplelist row id, not the sample number; ResultRunReader joins scans to
        // samples through it.
        query.bindValue(QStringLiteral(":sampleid"), sampleRowIds.value(sampleNo, 0));
        if (!query.exec()) {
            KT7_DB_ERROR(m_errors, query.lastError());
            return false;
        }
    }
    return true;
}

bool ResultRunWriter::insertMethodCopy(const RunInfo& run, int resultId, int* methodId)
{
    const Method& method = *run.methodData();
    const MethodInfo& info = method.methodInfo();
    QSqlQuery query(m_db);
    query.prepare(QString::fromLatin1(kInsertMethodCopy));
    // bindHeader binds the new row id and the method's header fields. The result id, customized
    // text and a link of 0 are added here, so methodidlink is 0 rather than NULL.
    MethodTableWriter::bindHeader(query, info);
    query.bindValue(QStringLiteral(":resultid"), resultId);
    query.bindValue(QStringLiteral(":placeholder"), info.customized());
    query.bindValue(QStringLiteral(":methodidlink"), 0);
    if (!query.exec()) {
        KT7_DB_ERROR(m_errors, query.lastError());
        return false;
    }
    if (!lastRowId(methodId, true, "Test not found!"))
        return false;

    // Adds the copy's protocol headers, samples, scans, parameters, bins, final-matrix rows and
    // conditions under the new methodId.
    MethodTableWriter writer(m_db);
    MethodTableWriter::Failure failure;
    if (writer.insertChildren(*methodId, method, &failure))
        return true;
    // A failed sample row is recorded in the query form, and every other step by its lastError().
    if (failure.step == MethodTableWriter::SampleRow)
        KT7_DB_ERROR(m_errors, failure.query);
    else
        KT7_DB_ERROR(m_errors, failure.query.lastError());
    return false;
}

} // namespace DataHandling
