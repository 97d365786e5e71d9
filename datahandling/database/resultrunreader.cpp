/*
 * Reads one stored run of a SQLite result file into a RunInfo, all selected through the result id.
 * read() chains four steps, and a failing step stops the chain. The first step reads the
 * resultlist row by run number, which yields the result id. Then come the subresultlist rows, the
 * samplelist rows and the rawdatalist curves. Failures go to the DatabaseErrorRecord the caller
 * passes in. Images are not selected with their sample rows. Each is fetched separately by sample
 * row id, through SQLite's incremental blob API when the connection uses SQLite's driver.
 */
#include "datahandling/database/resultrunreader.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <sqlite3.h>

#include "datahandling/model/runinfo.h"

namespace DataHandling {

namespace {

const char kRunCheck[] =
    "SELECT runNo, name, productid, lotid, expirydate, userid, datetime, result, sampleid FROM "
    "view_singleResult WHERE runNo = (:runNo)";
// readRunRow reads by position: 0 is the result id, 8 the final result, 14 the placeholder holding
// the method's customized text, 15 the original method result.
const char kRunRow[] =
    "SELECT resultid,version,deviceid,serialNo,iswid,iswversion,runNo,datetime,finalresult,sampleid,userid,"
    "dilutioninput,incubationinput,refcheckstatus,placeholder,methodresultorg,unsent FROM resultlist "
    "WHERE runNo = (:runNo)";
// In number order, as the method copy's parameters come back: result and
// parameter stay paired by position.
const char kParameterResults[] =
    "SELECT binresult,binresultstate,parambinno,average,area,height,intensity,peakend,peakstart,xpos,nopeak,"
    "peakresult,peakresultunit,peakresultvalid,peakresulttext,"
    "ratiovaluebc,ratiounitbc,ratiobcvalid,ratiobctext,"
    "concentration,concentrationunit,concentrationvalid,concentrationtext,"
    "ratiovalueac,ratiounitac,ratioacvalid,ratioactext,"
    "concentrationwithdilutionfactor,concentrationwithdilutionfactorunit,concentrationwithdilutionfactorvalid,"
    "concentrationwithdilutionfactortext,"
    "ratiovaluebcorg,ratiounitbcorg,ratiobcorgvalid,ratiobcorgtext,"
    "ratiovalueacorg,ratiounitacorg,ratioacorgvalid,ratioacorgtext "
    "FROM subresultlist WHERE resultid= (:resultid) ORDER BY paramno";
// Every sample of the run, also one no scan names; rows written before
// samples carried their run are found through the scans. The ids are chosen
// first and the rows read by id in id order: an OR in the filter would copy
// every image through a sort. The images are read on their own (their length
// here does not load them).
const char kSamples[] =
    "SELECT samplelist.id, samplelist.sampleid, length(samplelist.imagedata),samplelist.temperaturetempsens,"
    "samplelist.temperatureampsens, samplelist.humidityampsens FROM samplelist WHERE samplelist.id IN"
    " (SELECT id FROM samplelist WHERE resultid = :resultid UNION SELECT rawdatalist.sampleid FROM rawdatalist"
    " WHERE rawdatalist.resultid = :scanresultid) AND (samplelist.resultid = :ownresultid OR"
    " samplelist.resultid IS NULL) ORDER BY samplelist.id";
// Same as kSamples, plus the external sensor's temperature and unit at columns 6 and 7.
const char kSamplesWithExternal[] =
    "SELECT samplelist.id, samplelist.sampleid, length(samplelist.imagedata),samplelist.temperaturetempsens,"
    "samplelist.temperatureampsens, samplelist.humidityampsens, samplelist.temperatureexttempsens,"
    " samplelist.unittempexttempsens FROM samplelist WHERE samplelist.id IN"
    " (SELECT id FROM samplelist WHERE resultid = :resultid UNION SELECT rawdatalist.sampleid FROM rawdatalist"
    " WHERE rawdatalist.resultid = :scanresultid) AND (samplelist.resultid = :ownresultid OR"
    " samplelist.resultid IS NULL) ORDER BY samplelist.id";
// The fallback read of one image by its sample row id, used when the blob path cannot be taken.
const char kImage[] = "SELECT imagedata FROM samplelist WHERE id = :id";

// The connection's SQLite handle, or null when the driver is not SQLite's.
sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    // Qt's SQLite driver exposes its handle as a QVariant whose type name is "sqlite3*". Any other
    // type name means another driver and gives null.
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}
// A scan names the sample row it was stored with; its text is the name of
// that sample in the run's method copy. Every scan comes back.
const char kScans[] =
    "SELECT rawdatalist.scanno, rawdatalist.measurevalues, methodsamplelist.name FROM rawdatalist"
    " LEFT JOIN samplelist ON rawdatalist.sampleid = samplelist.id"
    " LEFT JOIN methodlist ON methodlist.resultid = rawdatalist.resultid"
    " LEFT JOIN methodsamplelist ON methodsamplelist.methodid = methodlist.methodid"
    " AND methodsamplelist.sampleNo = samplelist.sampleid"
    " WHERE rawdatalist.resultid = (:resultid) ORDER BY rawdatalist.id";

// A computed value as stored; rows of older files carry no state and come
// back valid with the number as their text.
void readCalc(const QSqlQuery& query, int column, CalcResult& result)
{
    // Reads four columns starting at column: value, unit, valid state and text. Column 15, for
    // example, covers ratiovaluebc, ratiounitbc, ratiobcvalid and ratiobctext.
    const double value = query.value(column).toDouble();
    const QString unit = query.value(column + 1).toString();
    const QVariant valid = query.value(column + 2);
    if (valid.isNull()) {
        result.SetResult(value, true, unit, QString(), 2);
        return;
    }
    result.value = value;
    result.unit = unit;
    result.valid = valid.toBool();
    result.text = query.value(column + 3).toString();
}

} // namespace

// The error record is held by reference and must outlive the reader.
ResultRunReader::ResultRunReader(const QSqlDatabase& db, DatabaseErrorRecord& errors, bool externalSensor)
    : m_db(db)
    , m_errors(errors)
    , m_externalSensor(externalSensor)
{
}

std::vector<double> ResultRunReader::curveValues(const QString& text)
{
    // "1.5;2;3;" splits into four pieces; the empty last one is dropped, giving 1.5, 2 and 3. An
    // empty text gives no values. A piece that is not a number, such as the middle of "1;;2",
    // gives 0.
    QVector<QStringRef> pieces = text.splitRef(QLatin1Char(';'));
    if (!pieces.isEmpty() && pieces.last().isEmpty())
        pieces.removeLast();
    std::vector<double> values;
    values.reserve(static_cast<size_t>(pieces.size()));
    for (const QStringRef& piece : pieces)
        values.push_back(piece.toDouble());
    return values;
}

bool ResultRunReader::read(int runNo, RunInfo& run, int* resultId, QString* customized)
{
    // The order is needed because readRunRow yields the result id the other three select by. &&
    // stops at the first failure and leaves run partly filled.
    return readRunRow(runNo, run, resultId, customized) && readParameterResults(*resultId, *run.resultData())
           && readSamples(*resultId, *run.rawData()) && readScans(*resultId, *run.rawData());
}

bool ResultRunReader::readRunRow(int runNo, RunInfo& run, int* resultId, QString* customized)
{
    QSqlQuery query(m_db);
    // The result lists read the view; a run the view cannot show is not read.
    if (!query.prepare(QString::fromLatin1(kRunCheck)) || !query.prepare(QString::fromLatin1(kRunRow))) {
        KT7_DB_ERROR(m_errors, query);
        return false;
    }
    query.bindValue(QStringLiteral(":runNo"), runNo);
    // An unknown run number executes fine but has no row; next() then fails and the call fails
    // too.
    if (!query.exec() || !query.next()) {
        KT7_DB_ERROR(m_errors, query);
        return false;
    }
    *resultId = query.value(0).toInt();
    RunData& data = *run.runData();
    data.setDeviceId(query.value(2).toString());
    data.setSerialNo(query.value(3).toString());
    data.setIswId(query.value(4).toString());
    data.setIswVersion(query.value(5).toString());
    data.setRunNumber(query.value(6).toInt());
    data.setCreateDate(query.value(7).toString());
    data.setTestSampleId(query.value(9).toString());
    data.setUserId(query.value(10).toString());
    data.setDilutionInput(query.value(11).toString());
    // incubationinput holds the writer's incuTimeSwitchOff flag and is read back as a bool.
    data.setIncuTimeSwitchOff(query.value(12).toBool());
    *customized = query.value(14).toString();
    // The original method result is passed by pointer through a local copy of column 15.
    run.resultData()->SetMethodResult(query.value(8).toString());
    QString methodResultOrg = query.value(15).toString();
    run.resultData()->SetMethodResultOrg(&methodResultOrg);
    return true;
}

bool ResultRunReader::readParameterResults(int resultId, RunResult& result)
{
    QSqlQuery query(m_db);
    query.prepare(QString::fromLatin1(kParameterResults));
    query.bindValue(QStringLiteral(":resultid"), resultId);
    if (!query.exec()) {
        KT7_DB_ERROR(m_errors, query);
        return false;
    }
    // The value groups start at column 11 and step by four, in the order the statement lists them.
    while (query.next()) {
        TParameterResult r;
        r.binResult = query.value(0).toString();
        r.binResultState = query.value(1).toInt();
        r.paramBinNo = query.value(2).toInt();
        r.average = query.value(3).toDouble();
        r.area = query.value(4).toDouble();
        r.height = query.value(5).toDouble();
        r.intensity = query.value(6).toDouble();
        r.peakEnd = query.value(7).toInt();
        r.peakStart = query.value(8).toInt();
        r.xPos = query.value(9).toInt();
        r.noPeak = query.value(10).toBool();
        readCalc(query, 11, r.peakResult);
        readCalc(query, 15, r.ratioBc);
        readCalc(query, 19, r.concentration);
        readCalc(query, 23, r.ratioAc);
        readCalc(query, 27, r.concentrationWithDilutionFactor);
        readCalc(query, 31, r.ratioBcOrg);
        readCalc(query, 35, r.ratioAcOrg);
        result.ParameterResult().append(r);
    }
    return true;
}

bool ResultRunReader::readSamples(int resultId, RawData& rawData)
{
    QSqlQuery query(m_db);
    // Forward only, so the driver need not keep rows already passed.
    query.setForwardOnly(true);
    query.prepare(QString::fromLatin1(m_externalSensor ? kSamplesWithExternal : kSamples));
    // The same id is bound three times because each named placeholder in the statement is
    // separate.
    query.bindValue(QStringLiteral(":resultid"), resultId);
    query.bindValue(QStringLiteral(":scanresultid"), resultId);
    query.bindValue(QStringLiteral(":ownresultid"), resultId);
    if (!query.exec()) {
        KT7_DB_ERROR(m_errors, query);
        return false;
    }
    while (query.next()) {
        RawDataSample sample;
        sample.setSampleNo(query.value(1).toInt());
        QByteArray image;
        // A NULL length means no image is stored, so the sample keeps an empty image. Otherwise a
        // failed image read fails the whole read.
        if (!query.value(2).isNull() && !readImage(query.value(0).toLongLong(), image))
            return false;
        sample.setImage(image);
        sample.setTemperature(query.value(3).toDouble());
        sample.setTemperatureAmbient(query.value(4).toDouble());
        sample.setRelativeHumidityAmbient(query.value(5).toDouble());
        // Columns 6 and 7 exist only in kSamplesWithExternal, picked above by the same flag.
        if (m_externalSensor)
            sample.setExternalTemperature(query.value(6).toDouble(), query.value(7).toString());
        rawData.samples().append(sample);
    }
    return true;
}

bool ResultRunReader::readImage(qint64 sampleRowId, QByteArray& image)
{
    // Straight from the file into the image's own buffer: no copy in
    // SQLite's or the driver's memory first.
    sqlite3* handle = sqliteHandle(m_db);
    sqlite3_blob* blob = nullptr;
    // Flag 0 opens the blob read-only. SQLite refuses a value that is neither blob nor text, and
    // the query below then reads it.
    if (handle && sqlite3_blob_open(handle, "main", "samplelist", "imagedata", sampleRowId, 0, &blob) == SQLITE_OK) {
        // The buffer is sized from the blob and filled in place at offset 0.
        image = QByteArray(sqlite3_blob_bytes(blob), Qt::Uninitialized);
        const bool read = sqlite3_blob_read(blob, image.data(), image.size(), 0) == SQLITE_OK;
        sqlite3_blob_close(blob);
        if (read)
            return true;
    } else if (blob) {
        sqlite3_blob_close(blob);
    }
    // A value that is neither blob nor text, or another driver: the query reads it.
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(QString::fromLatin1(kImage));
    query.bindValue(QStringLiteral(":id"), sampleRowId);
    // A missing row fails here, even though the id came from the sample query just run.
    if (!query.exec() || !query.next()) {
        KT7_DB_ERROR(m_errors, query);
        return false;
    }
    image = query.value(0).toByteArray();
    return true;
}

bool ResultRunReader::readScans(int resultId, RawData& rawData)
{
    QSqlQuery query(m_db);
    // Forward only, as in readSamples.
    query.setForwardOnly(true);
    query.prepare(QString::fromLatin1(kScans));
    query.bindValue(QStringLiteral(":resultid"), resultId);
    if (!query.exec()) {
        KT7_DB_ERROR(m_errors, query);
        return false;
    }
    // The LEFT JOINs keep a scan whose sample, method copy or method sample is missing. Its name
    // then reads as an empty string. Rows come in rawdatalist row id order.
    while (query.next()) {
        Scan scan;
        scan.setData(query.value(0).toInt(), 0, 0, curveValues(query.value(1).toString()),
                     query.value(2).toString());
        rawData.scans().append(scan);
    }
    return true;
}

} // namespace DataHandling
