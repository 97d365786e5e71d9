/*
 * Stores, reads and deletes test runs in the result database, each run with its own copy of the
 * method it was measured with. Connections come one per thread from m_connections, and the schema
 * is built in one transaction at the first opening on a thread, with a write-ahead log where the
 * file takes one. resultToDb writes the run, its method copy and additional data, trims the oldest
 * runs past the maximum, commits and then runs any owed checkpoint. Deletions remove a run's
 * samples, scans, parameter results, method copy and run row, then checkpoint to shrink the log.
 * The unsent column orders the send queue, -1 marking runs the host already has, and m_mutex
 * guards the warning flag and the result list.
 */
#include "datahandling/database/databaseresult.h"

#include <QDebug>
#include <QMutexLocker>
#include <QVariant>

#include "common/result.h"
#include "common/settings_system.h"
#include "datahandling/database/databasehelper.h"
#include "datahandling/database/methodschema.h"
#include "datahandling/database/methodtablereader.h"
#include "datahandling/database/methodtablewriter.h"
#include "datahandling/database/resultrunreader.h"
#include "datahandling/database/resultrunwriter.h"
#include "datahandling/model/runinfo.h"

using DataHandling::DatabaseErrorRecord;
using DataHandling::MethodSchema;
using DataHandling::ResultSchema;
using DataHandling::SqlTransaction;

namespace {

// Read through readCount with -1 as the fail value, so a failed count is never above the maximum.
const char kCountResults[] = "SELECT Count(resultid) FROM resultlist";
const char kMinResultId[] = "SELECT min(resultid) FROM resultlist";
const char kImageCount[] = "SELECT COUNT() FROM samplelist";
// Runs without a valid number cannot be sent, so they must not hold up the queue.
const char kNextToSend[] = "SELECT runNo FROM resultlist WHERE unsent <> -1 AND runNo > 0 ORDER BY unsent ASC";
// The %1 placeholders of these statements take integers through arg, never text.
const char kUnsentValue[] = "SELECT unsent FROM resultlist WHERE runNo=%1";
const char kSetUnsent[] = "UPDATE resultlist SET unsent=%1 WHERE runNo=%2";
const char kResetUnsent[] = "UPDATE resultlist SET unsent=0 WHERE unsent=%1";
const char kResultId[] = "SELECT resultid FROM resultlist WHERE runNo=%1";
// Runs the host already has go first, each group oldest first.
// The run being stored has the highest id: it is never the one trimmed.
const char kResultToTrim[] =
    "SELECT resultid, runNo, unsent FROM resultlist WHERE resultid < (SELECT MAX(resultid) FROM resultlist) "
    "ORDER BY CASE WHEN unsent = -1 THEN 0 ELSE 1 END, resultid LIMIT 1";

// Read by position in readHeader: the temperature form only adds two columns at the end, so
// indexes 0 to 7 mean the same in both.
const char kHeader[] =
    "SELECT name,productid,lotid,expirydate,userid,datetime,result,sampleid FROM view_singleResult WHERE runNo=%1";
const char kHeaderWithTemperature[] =
    "SELECT name,productid,lotid,expirydate,userid,datetime,result,sampleid,temperatur,temperaturunit FROM "
    "view_singleResult WHERE runNo=%1";
// report=1 keeps the parameters marked for the report; kParameterDetailsAll leaves that condition
// out and gives all of them.
const char kReportedParameters[] =
    "SELECT name,value FROM view_singleParameterResults WHERE runNo=%1 AND report=1";
const char kParameterDetailsReported[] =
    "SELECT name,value,peakheight,peakposition FROM view_singleDetailsParameterResults WHERE runNo=%1 AND "
    "report=1";
const char kParameterDetailsAll[] =
    "SELECT name,value,peakheight,peakposition FROM view_singleDetailsParameterResults WHERE runNo=%1";
// Read as four texts in this order by singleAdditionalParameterFromDb.
const char kAdditionalInputs[] =
    "SELECT dilutioninput,incubationinput,refcheckstatus,placeholder FROM resultlist WHERE runNo=%1";
const char kDilutionInput[] = "SELECT dilutioninput FROM resultlist WHERE runNo=%1";
const char kRunNumbers[] = "SELECT runNo FROM view_singleResult";
// The four list forms share their first columns (run number, name, date, sample id), so one row
// reader serves them all; the text forms add the result as a fifth column.
const char kResultList[] = "SELECT runNo,name,datetime,sampleid FROM view_singleResult";
const char kResultListToSend[] = "SELECT runNo,name,datetime,sampleid FROM view_singleResult WHERE unsent <> -1";
const char kResultListText[] = "SELECT runNo,name,datetime,sampleid,result FROM view_singleResult";
const char kResultListTextToSend[] =
    "SELECT runNo,name,datetime,sampleid,result FROM view_singleResult WHERE unsent <> -1";
// A run's method copy is the methodlist row whose resultid is the run's own id.
const char kMethodCopyId[] = "SELECT methodid FROM methodlist WHERE resultid=:resultid";

// Sample rows carry their run; rows of older files are found through the scans.
const char kDeleteSamples[] =
    "DELETE FROM samplelist WHERE resultid =? OR id IN (SELECT rawdatalist.sampleid FROM rawdatalist WHERE "
    "rawdatalist.resultid =?)";
const char kDeleteScans[] = "Delete from rawdatalist where rawdatalist.resultid =?";
const char kDeleteParameterResults[] = "Delete from subresultlist where resultid =?";
// Run through deleteStep like the deletions, so its rows can be read back from the query handed
// out.
const char kDeleteMethodCopyId[] = "select methodlist.methodid from methodlist where methodlist.resultid=?";
// Finds the additional-data row linked to the method copy; %1 is the copy's id, or -1 when the run
// has none.
const char kAddDataId[] = "select methodlist.methodid from methodlist where methodlist.methodidlink=%1";
const char kDeleteResultRow[] = "Delete from resultlist where resultid =?";
// Run with the additional-data id, which is 0 when the copy has no linked row.
const char* const kAddDataDeletions[] = {
    "DELETE FROM methodlist WHERE methodid=%1",
    "DELETE FROM protocollist WHERE methodid=%1",
    "DELETE FROM methodadddatalist WHERE methodid=%1",
};
// Child tables first, the methodlist row last, all with the copy's id.
const char* const kMethodCopyDeletions[] = {
    "DELETE FROM protocollist WHERE methodid=%1",    "DELETE FROM evaluationcondition WHERE methodid=%1",
    "DELETE FROM methodevaluation WHERE methodid=%1", "DELETE FROM methodparambin WHERE methodid=%1",
    "DELETE FROM methodparamlist WHERE methodid=%1",  "DELETE FROM methodscanlist WHERE methodid=%1",
    "DELETE FROM methodsamplelist WHERE methodid=%1", "DELETE FROM methodlist WHERE methodid=%1",
};
// Every table of the file, emptied in one transaction by deleteAllResultsFromDb; tables and views
// themselves stay.
const char* const kDeleteAllResults[] = {
    "DELETE FROM evaluationcondition", "DELETE FROM methodscanlist", "DELETE FROM methodadddatalist",
    "DELETE FROM protocollist",        "DELETE FROM methodevaluation", "DELETE FROM rawdatalist",
    "DELETE FROM methodlist",          "DELETE FROM resultlist",       "DELETE FROM methodparambin",
    "DELETE FROM samplelist",          "DELETE FROM methodparamlist",  "DELETE FROM subresultlist",
    "DELETE FROM methodsamplelist",
};

// Used by QDateTime::fromString whenever the fast path in storedDateTime does not apply.
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// The stored "yyyy-MM-dd hh:mm:ss" read by hand: the format parser costs most
// of a long list. Anything else goes to the parser as before.
QDateTime storedDateTime(const QString& text)
{
    // Each d stands for one ASCII digit; every other character must match exactly. Offsets: year
    // 0, month 5, day 8, hour 11, minute 14, second 17.
    static const char layout[] = "dddd-dd-dd dd:dd:dd";
    // The length must be exactly 19 characters before the loop and the fixed offsets below are
    // used.
    bool plain = text.size() == int(sizeof layout) - 1;
    for (int i = 0; plain && i < text.size(); ++i)
        plain = layout[i] == 'd' ? text.at(i).isDigit() && text.at(i).unicode() < 128
                                 : text.at(i) == QLatin1Char(layout[i]);
    if (plain) {
        const auto number = [&text](int from, int length) { return text.midRef(from, length).toInt(); };
        const QDate date(number(0, 4), number(5, 2), number(8, 2));
        const QTime time(number(11, 2), number(14, 2), number(17, 2));
        // A well-formed but impossible value, such as month 13, is not returned here; it falls
        // through to the parser.
        if (date.isValid() && time.isValid())
            return QDateTime(date, time);
    }
    return QDateTime::fromString(text, kDateTimeFormat);
}

// The statements are plain ASCII, so Latin-1 converts them unchanged.
QString sql(const char* statement)
{
    return QString::fromLatin1(statement);
}

} // namespace

DataBaseResult::DataBaseResult() = default;

// The list items belong to whoever received them.
DataBaseResult::~DataBaseResult() = default;

// ---------------------------------------------------------------- schema

bool DataBaseResult::initializeResult(const QString& path, const QString& connectionName, int maxResultCount,
                                      SettingsSystem* settings)
{
    // All settings are kept before the connection opens; the warning threshold lies one run below
    // the maximum, so a maximum of 100 warns from 99 runs on.
    m_connections.setBaseName(connectionName);
    m_maxResultCount = maxResultCount;
    m_warningCount = maxResultCount - 1;
    m_settings = settings;
    return createConnectionResult(path);
}

bool DataBaseResult::createConnectionResult(const QString& path)
{
    // A thread that already has an open connection returns at once, without building the schema
    // again.
    if (m_connections.isOpenInThisThread())
        return true;
    QSqlError error;
    if (!m_connections.open(path, &error)) {
        KT7_DB_ERROR(errors(), error);
        return false;
    }
    // Set before the schema transaction begins: SQLite cannot change the journal mode inside a
    // transaction.
    useWriteAheadLog();
    QSqlDatabase db;
    if (!open(db))
        return false;
    // The whole schema in one transaction: one commit to the log instead of
    // one per table, column and view. The views are written again on every
    // opening, so the write lock is taken at once (see beganWrite).
    SqlTransaction transaction(db, SqlTransaction::Lock::Immediate);
    // The && chain stops at the first failing step and returns before the commit, leaving that
    // step's message in errors().
    return beganWrite(transaction) && createResultListDb() && createSubResultListDb() && createSampleListDb()
           && createRawDataListDb() && createResultMethodListDb() && createSingleResultView()
           && createSingleResultParameterView() && createSingleResultDetailsParameterView() && commit(transaction);
}

void DataBaseResult::useWriteAheadLog()
{
    QSqlDatabase db;
    if (!open(db))
        return;
    QSqlQuery query(db);
    // A file that cannot take the log keeps working as before; only copies block.
    if (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !query.next()
        || query.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        qCritical().noquote() << "Result database" << m_connections.path()
                              << "does not use a write-ahead log:" << query.lastError().text();
}

void DataBaseResult::checkpointAfterDeletion(QSqlDatabase& db)
{
    // Never waits for a reader (an export's copy still needs the old pages).
    // Owed from here: a deletion committed meanwhile runs one of its own.
    m_checkpointOwed = false;
    QSqlQuery query(db);
    // The current time-out is read first so it can be restored at the end; if it cannot be read,
    // nothing is changed and the checkpoint stays owed.
    const bool read = query.exec(QStringLiteral("PRAGMA busy_timeout")) && query.next();
    const int busyTimeoutMs = read ? query.value(0).toInt() : 0;
    query.finish();
    // With a time-out of 0 neither checkpoint waits on a busy database; each gives up at once
    // instead.
    if (!read || !query.exec(QStringLiteral("PRAGMA busy_timeout=0"))) {
        qCritical().noquote() << "No checkpoint after a deletion:" << query.lastError().text();
        m_checkpointOwed = true;
        return;
    }
    // Copies and syncs without the write lock first: the truncating one then
    // holds it only briefly, so a writer storing run after run cannot starve
    // other connections' writes past their busy time-out.
    query.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
    query.finish();
    // A refused checkpoint is no error: its first column says so.
    if (!query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) || !query.next()) {
        qCritical().noquote() << "Checkpoint after a deletion failed:" << query.lastError().text();
        m_checkpointOwed = true;
    } else if (query.value(0).toInt() != 0) {
        // SQLite's first result column is 1 when the checkpoint could not complete; the log stays
        // and the flag makes the next store retry.
        qInfo().noquote() << "Checkpoint after a deletion put off: a reader holds an older snapshot";
        m_checkpointOwed = true;
    }
    query.finish();
    // Restores the time-out read at the start, so later statements on this connection wait as
    // before.
    query.exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(busyTimeoutMs));
}

void DataBaseResult::runOwedCheckpoint()
{
    QSqlDatabase db;
    // The flag is set by each trim and by any checkpoint that failed or was put off; when it is
    // clear nothing runs.
    if (m_checkpointOwed && open(db))
        checkpointAfterDeletion(db);
}

bool DataBaseResult::createStep(const char* statement, bool logged, bool queryForm)
{
    QSqlDatabase db;
    if (!open(db))
        return false;
    // Logging prints the raw statement through qDebug before it runs.
    if (logged)
        qDebug().noquote() << statement;
    QSqlQuery query(db);
    if (query.exec(sql(statement)))
        return true;
    // queryForm picks which error overload records the failure: the whole query or only its
    // QSqlError.
    if (queryForm)
        KT7_DB_ERROR(errors(), query);
    else
        KT7_DB_ERROR(errors(), query.lastError());
    return false;
}

bool DataBaseResult::addColumns(const ResultSchema::Column* columns, int count)
{
    QSqlDatabase db;
    if (!open(db))
        return false;
    QSqlQuery query(db);
    // addColumnIfNotExists lets a file made by older code gain the newer columns on opening; the
    // first failure stops the loop and later columns are not tried.
    for (int i = 0; i < count; ++i) {
        if (!DatabaseHelper::addColumnIfNotExists(query, sql(columns[i].table), sql(columns[i].name),
                                                  sql(columns[i].type))) {
            KT7_DB_ERROR(errors(), query);
            return false;
        }
    }
    return true;
}

bool DataBaseResult::createView(const char* statement)
{
    // Views are always logged and their failures recorded from the QSqlError.
    return createStep(statement, true, false);
}

bool DataBaseResult::createResultListDb()
{
    return createStep(ResultSchema::createResultList, true, false)
           && addColumns(ResultSchema::resultListColumns, ResultSchema::resultListColumnCount);
}

bool DataBaseResult::createSubResultListDb()
{
    return createStep(ResultSchema::createSubResultList, true, false)
           && addColumns(ResultSchema::subResultListColumns, ResultSchema::subResultListColumnCount);
}

bool DataBaseResult::createSampleListDb()
{
    if (!createStep(ResultSchema::createSampleList, true, true)
        || !addColumns(ResultSchema::sampleListColumns, ResultSchema::sampleListColumnCount))
        return false;
    // The sensor columns and their index exist only while the option is on; the run index is made
    // in both cases.
    if (externalSensor()
        && (!addColumns(ResultSchema::externalSensorColumns, ResultSchema::externalSensorColumnCount)
            || !createStep(ResultSchema::createSampleExternalIndex, true, false)))
        return false;
    return createStep(ResultSchema::createSampleRunIndex, true, false);
}

bool DataBaseResult::createRawDataListDb()
{
    return createStep(ResultSchema::createRawDataList, true, false);
}

bool DataBaseResult::createResultMethodListDb()
{
    // The method-copy tables take their statements partly from ResultSchema and partly from
    // MethodSchema; the chain stops at the first failure.
    return createMethodListDb() && createProtocolListDb() && createAddDataDb() && createMethodSampleListDb()
           && createMethodScanListDb() && createMethodParamListDb() && createParamBinDb()
           && createMethodEvaluation() && createEvaluationCondition();
}

bool DataBaseResult::createMethodListDb()
{
    return createStep(ResultSchema::createMethodList, true, false);
}

bool DataBaseResult::createProtocolListDb()
{
    return createStep(MethodSchema::createProtocolList, true, false);
}

bool DataBaseResult::createAddDataDb()
{
    // Unlike the other tables, this statement is not logged and its failure is recorded from the
    // query.
    return createStep(MethodSchema::createMethodAddDataList, false, true)
           && addColumns(ResultSchema::addDataListColumns, ResultSchema::addDataListColumnCount);
}

bool DataBaseResult::createMethodSampleListDb()
{
    return createStep(ResultSchema::createMethodSampleList, true, false);
}

bool DataBaseResult::createMethodScanListDb()
{
    return createStep(ResultSchema::createMethodScanList, true, false);
}

bool DataBaseResult::createMethodParamListDb()
{
    return createStep(ResultSchema::createMethodParamList, true, false);
}

bool DataBaseResult::createParamBinDb()
{
    return createStep(MethodSchema::createMethodParamBin, true, false);
}

bool DataBaseResult::createMethodEvaluation()
{
    return createStep(MethodSchema::createMethodEvaluation, true, false);
}

bool DataBaseResult::createEvaluationCondition()
{
    return createStep(MethodSchema::createEvaluationCondition, true, false);
}

// Made again at every opening, so that it follows the external sensor option.
bool DataBaseResult::createSingleResultView()
{
    // The view is dropped and made again, so a change of the option takes effect at the next
    // opening; the temperature form supplies the columns kHeaderWithTemperature reads.
    return createView(ResultSchema::dropSingleResultView)
           && createView(externalSensor() ? ResultSchema::createSingleResultViewWithTemperature
                                          : ResultSchema::createSingleResultView);
}

bool DataBaseResult::createSingleResultParameterView()
{
    return createView(ResultSchema::createSingleParameterView);
}

bool DataBaseResult::createSingleResultDetailsParameterView()
{
    return createView(ResultSchema::createSingleDetailsParameterView);
}

// ---------------------------------------------------------------- errors and connections

DatabaseErrorRecord& DataBaseResult::errors() const
{
    // Every member records into the one error record of the connection set, so all messages end up
    // in the same lastError().
    return m_connections.errors();
}

KT7ErrorInfo* DataBaseResult::lastError() const
{
    return errors().lastError();
}

void DataBaseResult::setLastError(const QSqlError& error, const QString& file, int line, const QString& function)
{
    errors().setLastError(error, file, line, function);
}

void DataBaseResult::setLastError(const QSqlQuery& query, const QString& file, int line, const QString& function)
{
    errors().setLastError(query, file, line, function);
}

QString DataBaseResult::filePath() const
{
    return m_connections.path();
}

QSqlDatabase DataBaseResult::database()
{
    return m_connections.database();
}

bool DataBaseResult::open(QSqlDatabase& db)
{
    // database() gives this thread's connection; a closed one is reported with its own lastError
    // and false.
    db = m_connections.database();
    if (db.isOpen())
        return true;
    KT7_DB_ERROR(errors(), db.lastError());
    return false;
}

bool DataBaseResult::externalSensor() const
{
    // Without settings the option counts as off.
    SettingsSystem* settings = m_settings;
    return settings && settings->getOptionExternalTemperatureSensor();
}

// Takes the write lock at once: a transaction that first reads and then
// writes could find another connection's commit pending and fail at once
// instead of waiting for the busy time-out.
bool DataBaseResult::beganWrite(const SqlTransaction& transaction)
{
    // Inactive means the BEGIN failed; its error is recorded and the caller must stop.
    if (transaction.isActive())
        return true;
    KT7_DB_ERROR(errors(), transaction.lastError());
    return false;
}

bool DataBaseResult::commit(SqlTransaction& transaction)
{
    if (transaction.commit())
        return true;
    KT7_DB_ERROR(errors(), transaction.lastError());
    return false;
}

// ---------------------------------------------------------------- counts and limits

int DataBaseResult::readCount(const char* statement, int failValue, bool* ok)
{
    // ok is cleared first so every early return reports failure; failValue lets callers choose
    // what a failed read returns, -1 for counts and 0 for the smallest id.
    if (ok)
        *ok = false;
    QSqlDatabase db;
    if (!open(db))
        return failValue;
    QSqlQuery query(db);
    if (!query.exec(sql(statement)) || !query.next()) {
        KT7_DB_ERROR(errors(), query);
        return failValue;
    }
    if (ok)
        *ok = true;
    // Aggregates over an empty table still give one row: COUNT gives 0, and min gives NULL, which
    // toInt reads as 0.
    return query.value(0).toInt();
}

int DataBaseResult::resultCount(bool* ok)
{
    return readCount(kCountResults, -1, ok);
}

int DataBaseResult::getResultsCount(bool* ok)
{
    return resultCount(ok);
}

// A maximum below 1 means no limit, as for the event log.
bool DataBaseResult::isResultMaxCountReached(bool* ok)
{
    // A failed count gives -1, which is never above the maximum.
    const int count = resultCount(ok);
    // Strictly above: with a maximum of 100, the 101st run is the first to count as too many.
    return m_maxResultCount >= 1 && count > m_maxResultCount;
}

bool DataBaseResult::isResultWarningCountReached(bool* ok)
{
    bool read = false;
    const int count = resultCount(&read);
    if (ok)
        *ok = read;
    // A failed read or a maximum below 1 gives no warning.
    if (!read || m_maxResultCount < 1)
        return false;
    QMutexLocker lock(&m_mutex);
    // Falling below the threshold re-arms the warning; the flag is shared and read only under
    // m_mutex.
    if (count < m_warningCount) {
        m_warningRaised = false;
        return false;
    }
    // The warning is raised once per crossing and only for a caller that passed ok; later calls
    // give false until the count drops again.
    if (!ok || m_warningRaised)
        return false;
    m_warningRaised = true;
    // The message carries the maximum and is marked as a warning rather than an error.
    errors().raise(DataHandlingErrorMessageTable::MaxResultCount, int(m_maxResultCount));
    errors().lastError()->setSeverity(Global::SeverityWarning);
    return true;
}

int DataBaseResult::minResultid(bool* ok)
{
    return readCount(kMinResultId, 0, ok);
}

bool DataBaseResult::setPragmaSettingsForDefragmentation(int tempStore, QString directory)
{
    QSqlDatabase db;
    if (!open(db))
        return false;
    QSqlQuery query(db);
    // A pragma takes no bound value: quotes in the folder are doubled.
    if (!query.exec(QStringLiteral("PRAGMA temp_store=%1").arg(tempStore))
        || !query.exec(QStringLiteral("PRAGMA temp_store_directory='%1'")
                           .arg(directory.replace(QLatin1Char('\''), QStringLiteral("''"))))) {
        KT7_DB_ERROR(errors(), query.lastError());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- store

bool DataBaseResult::resultToDb(const RunInfo& run)
{
    // The copy has every part, the images shared.
    const RunInfo complete(run);
    QSqlDatabase db;
    if (!open(db))
        return false;
    // The write lock is taken before any read, so the store does not fail half-way on a lock
    // another connection holds (see beganWrite).
    SqlTransaction transaction(db, SqlTransaction::Lock::Immediate);
    if (!beganWrite(transaction))
        return false;
    DataHandling::ResultRunWriter writer(db, errors(), externalSensor());
    int methodId = 0;
    // The writer fills methodId with the method copy's row id, which links the additional data
    // below.
    if (!writer.write(complete, &methodId))
        return false;
    // Passing db puts the additional data into this same transaction, so run and data are
    // committed together.
    if (!storeMethodAddData(complete.methodData()->additionalData(), &db, &methodId))
        return false;
    // Trimming runs after the new run is written, so the count includes it; a trim that fails does
    // not stop the store.
    trim(db);
    if (!commit(transaction))
        return false;
    // Only after the commit, and only when a trim or an earlier deletion left a checkpoint owed.
    runOwedCheckpoint();
    return true;
}

bool DataBaseResult::storeMethodAddData(const MethodAdditionalData& data, QSqlDatabase* db, const int* link)
{
    QSqlDatabase own;
    // Without a caller's db, this thread's connection is opened for a transaction of its own.
    if (!db && !open(own))
        return false;
    // A caller's transaction is ended here only when the rows fail.
    SqlTransaction transaction =
        db ? SqlTransaction::adopt(*db) : SqlTransaction(own, SqlTransaction::Lock::Immediate);
    if (!beganWrite(transaction))
        return false;
    DataHandling::MethodTableWriter writer(transaction.database());
    DataHandling::MethodTableWriter::Failure failure;
    // failure holds the query that failed, and it is recorded here.
    if (!writer.insertAdditionalData(data, link, &failure)) {
        KT7_DB_ERROR(errors(), failure.query);
        return false;
    }
    if (db) {
        // release leaves the caller's transaction open for the caller's own commit; only a
        // transaction begun here is committed.
        transaction.release();
        return true;
    }
    return commit(transaction);
}

int DataBaseResult::resultIdToTrim(QSqlDatabase& db, bool* ok)
{
    *ok = false;
    QSqlQuery query(db);
    if (!query.exec(sql(kResultToTrim))) {
        KT7_DB_ERROR(errors(), query);
        return 0;
    }
    // No row means only the run being stored is left; ok stays false and trimming stops.
    if (!query.next())
        return 0;
    // An unsent value other than -1 means the host has not received the run; its deletion is
    // logged first.
    if (query.value(2).toInt() != -1)
        qCritical().noquote() << "Result database full: run number" << query.value(1).toInt()
                              << "is deleted before it reached the host";
    // ok becomes true only here, from the conversion of the id.
    return query.value(0).toInt(ok);
}

// Inside the store's transaction. A deletion that fails is undone on its
// own and ends the trimming; the new run stays.
void DataBaseResult::trim(QSqlDatabase& db)
{
    bool ok = false;
    // Each pass deletes one run, runs the host has first and each group oldest first, until the
    // count is no longer above the maximum or a read fails.
    while (isResultMaxCountReached(&ok) && ok) {
        const int resultId = resultIdToTrim(db, &ok);
        // The savepoint nests inside the store's transaction: ROLLBACK TO undoes only this run's
        // partial deletion, and RELEASE ends the savepoint while the new run stays.
        QSqlQuery savepoint(db);
        if (!ok || !savepoint.exec(QStringLiteral("SAVEPOINT trim")))
            return;
        const bool deleted = deleteRunRows(resultId, db);
        if (!deleted)
            savepoint.exec(QStringLiteral("ROLLBACK TO trim"));
        savepoint.exec(QStringLiteral("RELEASE trim"));
        if (!deleted)
            return;
        // A trimmed run leaves the log as a deleted one does, once the store commits.
        m_checkpointOwed = true;
    }
}

// ---------------------------------------------------------------- read

bool DataBaseResult::readRows(const QString& statement, const std::function<void(const QSqlQuery&)>& row)
{
    QSqlDatabase db;
    if (!open(db))
        return false;
    QSqlQuery query(db);
    // Forward-only: rows are read once, in order, without caching the whole result.
    query.setForwardOnly(true);
    if (!query.exec(statement)) {
        KT7_DB_ERROR(errors(), query.lastError());
        return false;
    }
    // The callback sees each row only while the query is on it, so it must copy whatever it keeps.
    while (query.next())
        row(query);
    return true;
}

bool DataBaseResult::readHeader(int runNo, QString& name, QString& productId, QString& lotId, QDate& expiryDate,
                                QString& userId, QDateTime& dateTime, QString& result, QString& sampleId,
                                QString* temperature, QString* temperatureUnit)
{
    QSqlDatabase db;
    if (!open(db))
        return false;
    QSqlQuery query(db);
    // A non-null temperature picks the longer statement, and temperatureUnit is then written too,
    // so the two pointers come together or not at all.
    if (!query.exec(sql(temperature ? kHeaderWithTemperature : kHeader).arg(runNo))) {
        KT7_DB_ERROR(errors(), query.lastError());
        return false;
    }
    // A run number with no row is a failure too, recorded from the query.
    if (!query.next()) {
        KT7_DB_ERROR(errors(), query);
        return false;
    }
    name = query.value(0).toString();
    productId = query.value(1).toString();
    lotId = query.value(2).toString();
    // Expiry is stored as a date only; a text in another form gives an invalid QDate.
    expiryDate = QDate::fromString(query.value(3).toString(), QStringLiteral("yyyy-MM-dd"));
    userId = query.value(4).toString();
    dateTime = storedDateTime(query.value(5).toString());
    result = query.value(6).toString();
    sampleId = query.value(7).toString();
    if (temperature) {
        *temperature = query.value(8).toString();
        *temperatureUnit = query.value(9).toString();
    }
    return true;
}

bool DataBaseResult::singleResultFromDb(int runNo, QString& name, QString& productId, QString& lotId,
                                        QDate& expiryDate, QString& userId, QDateTime& dateTime, QString& result,
                                        QString& sampleId)
{
    return readHeader(runNo, name, productId, lotId, expiryDate, userId, dateTime, result, sampleId, nullptr,
                      nullptr);
}

bool DataBaseResult::singleResultFromDb(int runNo, QString& name, QString& productId, QString& lotId,
                                        QDate& expiryDate, QString& userId, QDateTime& dateTime, QString& result,
                                        QString& sampleId, QString& temperature, QString& temperatureUnit)
{
    return readHeader(runNo, name, productId, lotId, expiryDate, userId, dateTime, result, sampleId, &temperature,
                      &temperatureUnit);
}

bool DataBaseResult::singleResultFromDb(RunInfo& run, int runNo)
{
    QSqlDatabase db;
    if (!open(db))
        return false;
    // A read transaction: the run reader and the method loaders below all see one snapshot of the
    // file.
    SqlTransaction transaction(db);
    if (!transaction.isActive()) {
        KT7_DB_ERROR(errors(), transaction.lastError());
        return false;
    }
    RunInfo read;
    // The run is filled into a fresh local object first.
    read.reset();
    int resultId = 0;
    QString customized;
    DataHandling::ResultRunReader reader(db, errors(), externalSensor());
    if (!reader.read(runNo, read, &resultId, &customized))
        return false;
    Method method;
    // The method copy's reader ends the transaction either way.
    transaction.release();
    if (!methodFromDb(resultId, db, method))
        return false;
    // The method loaders leave the customized text alone; the run keeps its own.
    method.methodInfo().setCustomized(customized);
    read.setMethod(&method);
    // run is assigned only after every part was read, so any failure leaves the caller's run
    // unchanged.
    run = read;
    return true;
}

bool DataBaseResult::methodFromDb(int resultId, QSqlDatabase& db, Method& method)
{
    // adopt takes over the transaction the caller released, so the commit below ends it.
    SqlTransaction transaction = SqlTransaction::adopt(db);
    bool ok = false;
    // Returns 0 with ok false both when the run has no method copy and when the statement failed;
    // a failed statement has already rolled back.
    const int methodId = getMethodId(resultId, db, &ok);
    if (!ok) {
        if (methodId == 0)
            errors().raise(DataHandlingErrorMessageTable::MethodIdNotInDatabase, methodId);
        return false;
    }
    DataHandling::MethodTableReader reader(errors());
    if (!reader.loadMethodInfo(methodId, method.methodInfo(), db) || !reader.loadMethodBody(methodId, method, db))
        return false;
    // 0 with ok true means the copy has no additional data, which is not a failure.
    const int addDataId = reader.getMethodIdOfMethodAddData(methodId, db, &ok);
    if (!ok || (addDataId != 0 && !reader.loadMethodAddData(addDataId, method.additionalData(), db)))
        return false;
    // Nothing was written: the end of a read cannot lose anything.
    transaction.commit();
    return true;
}

int DataBaseResult::getMethodId(int resultId, QSqlDatabase& db, bool* ok)
{
    if (ok)
        *ok = false;
    QSqlQuery query(db);
    query.prepare(sql(kMethodCopyId));
    query.bindValue(QStringLiteral(":resultid"), resultId);
    if (!query.exec()) {
        KT7_DB_ERROR(errors(), query);
        // A failed statement ends the caller's transaction here, before returning.
        db.rollback();
        return 0;
    }
    // No row: 0, with ok still false.
    if (!query.next())
        return 0;
    return query.value(0).toInt(ok);
}

int DataBaseResult::getMethodIdOfMethodAddData(int methodId, QSqlDatabase& db, bool* ok)
{
    // The reader records into this class's error record, so its failures show in lastError().
    return DataHandling::MethodTableReader(errors()).getMethodIdOfMethodAddData(methodId, db, ok);
}

bool DataBaseResult::singleParameterResultsFromDb(int runNo, QStringList& list)
{
    QStringList read;
    if (!readRows(sql(kReportedParameters).arg(runNo), [&read](const QSqlQuery& row) {
            // Each parameter gives two entries, the name with " :" appended and then the value, so
            // the list alternates.
            read << row.value(0).toString() + QStringLiteral(" :") << row.value(1).toString();
        }))
        return false;
    list = read;
    return true;
}

bool DataBaseResult::singleParameterDetailsResultsFromDb(int runNo, QStringList& list, bool reportedOnly)
{
    QStringList read;
    const char* statement = reportedOnly ? kParameterDetailsReported : kParameterDetailsAll;
    // Four entries per parameter: name with " :", value, peak height and position, both numbers
    // with two decimals; the position is divided by 25, so 50 becomes 2.00.
    if (!readRows(sql(statement).arg(runNo), [&read](const QSqlQuery& row) {
            // Positions are data points, shown in millimetres.
            read << row.value(0).toString() + QStringLiteral(" :") << row.value(1).toString()
                 << QString::number(row.value(2).toDouble(), 'f', 2)
                 << QString::number(row.value(3).toDouble() / 25.0, 'f', 2);
        }))
        return false;
    list = read;
    return true;
}

bool DataBaseResult::singleAdditionalParameterFromDb(int runNo, QStringList& list)
{
    QStringList read;
    if (!readRows(sql(kAdditionalInputs).arg(runNo), [&read](const QSqlQuery& row) {
            // Four texts per row in the order of kAdditionalInputs; a run number without a row
            // gives an empty list and true.
            for (int i = 0; i < 4; ++i)
                read << row.value(i).toString();
        }))
        return false;
    list = read;
    return true;
}

bool DataBaseResult::dilutionInfoFromDb(int runNo, QString& first, QString& second)
{
    QString stored;
    bool found = false;
    if (!readRows(sql(kDilutionInput).arg(runNo), [&](const QSqlQuery& row) {
            // Only the first row's text is kept.
            if (!found)
                stored = row.value(0).toString();
            found = true;
        }))
        return false;
    first.clear();
    second.clear();
    // The text is split at '(': "1:10 (1:5)" gives first "1:10" and second "1:5". Without a '('
    // both stay empty, and a missing run also returns true with both empty.
    const QStringList pieces = stored.split(QLatin1Char('('));
    if (pieces.size() >= 2) {
        first = pieces.at(0).trimmed();
        second = pieces.at(1).trimmed().remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    }
    return true;
}

bool DataBaseResult::getRunnumberList(QList<int>& list)
{
    QSqlDatabase db;
    if (!open(db))
        return false;
    QSqlQuery query(db);
    if (!query.exec(sql(kRunNumbers))) {
        KT7_DB_ERROR(errors(), query);
        return false;
    }
    // Cleared only after the statement ran, so a failure leaves the caller's list as it was.
    list.clear();
    while (query.next())
        list.append(query.value(0).toInt());
    return true;
}

bool DataBaseResult::readResultList(bool toSendOnly, bool withText)
{
    // toSendOnly leaves out runs the host already has (unsent -1); withText adds the result text
    // as a fifth column.
    const char* statement = withText ? (toSendOnly ? kResultListTextToSend : kResultListText)
                                     : (toSendOnly ? kResultListToSend : kResultList);
    QList<Result*> read;
    if (!readRows(sql(statement), [&read, withText](const QSqlQuery& row) {
            const QDateTime date = storedDateTime(row.value(2).toString());
            if (withText)
                read.append(new Result(row.value(0).toInt(), row.value(1).toString(), date,
                                       row.value(3).toString(), row.value(4).toString(), false, nullptr));
            else
                read.append(new Result(row.value(0).toInt(), row.value(1).toString(), date,
                                       row.value(3).toString(), false, nullptr));
        }))
        return false;
    // The new list is built outside the lock and swapped in under m_mutex; the Result objects of
    // the old list are not deleted here, since they belong to whoever received them.
    QMutexLocker lock(&m_mutex);
    m_resultList = read;
    return true;
}

bool DataBaseResult::resultListFromDb(bool toSendOnly)
{
    return readResultList(toSendOnly, false);
}

QList<Result*> DataBaseResult::getResultList(bool toSendOnly)
{
    const bool read = resultListFromDb(toSendOnly);
    QMutexLocker lock(&m_mutex);
    // A failed read empties the list, so the caller gets nothing rather than the list from an
    // earlier call.
    if (!read)
        m_resultList.clear();
    return m_resultList;
}

bool DataBaseResult::resultListWithResultTextFromDb(bool toSendOnly)
{
    return readResultList(toSendOnly, true);
}

QList<Result*> DataBaseResult::getResultListWithResultText(bool toSendOnly)
{
    const bool read = resultListWithResultTextFromDb(toSendOnly);
    QMutexLocker lock(&m_mutex);
    if (!read)
        m_resultList.clear();
    return m_resultList;
}

// ---------------------------------------------------------------- queue and deletion

int DataBaseResult::getNextResultToSend(bool* ok)
{
    if (ok)
        *ok = false;
    QSqlDatabase db;
    if (!open(db))
        return -1;
    QSqlQuery query(db);
    // An empty queue gives -1 with ok false, the same as a failed statement.
    if (!query.exec(sql(kNextToSend)) || !query.next()) {
        KT7_DB_ERROR(errors(), query.lastError());
        return -1;
    }
    // ok is set only from the conversion of the run number.
    return query.value(0).toInt(ok);
}

bool DataBaseResult::nextReadableResultToSend(RunInfo& run, QList<int>* unreadable)
{
    QSqlDatabase db;
    if (!open(db))
        return false;
    QList<int> queue;
    {
        // The whole queue is read and the query closed before any run is read, since
        // singleResultFromDb opens its own transaction on the same connection.
        QSqlQuery query(db);
        if (!query.exec(sql(kNextToSend))) {
            KT7_DB_ERROR(errors(), query.lastError());
            return false;
        }
        while (query.next())
            queue << query.value(0).toInt();
    }
    // Runs are tried in queue order; each that cannot be read goes into unreadable and is skipped,
    // and the first readable one is returned in run.
    for (int runNo : queue) {
        if (singleResultFromDb(run, runNo))
            return true;
        if (unreadable)
            *unreadable << runNo;
    }
    // False both for an empty queue and for a queue with no readable run.
    return false;
}

int DataBaseResult::getUnsentValueFromResult(int runNo, bool* ok)
{
    if (ok)
        *ok = false;
    QSqlDatabase db;
    if (!open(db))
        return -1;
    QSqlQuery query(db);
    if (!query.exec(sql(kUnsentValue).arg(runNo)) || !query.next()) {
        KT7_DB_ERROR(errors(), query.lastError());
        return -1;
    }
    return query.value(0).toInt(ok);
}

bool DataBaseResult::setSingleResultUnsentFlag(int runNo, int value)
{
    QSqlDatabase db;
    if (!open(db))
        return false;
    QSqlQuery query(db);
    // The value is written as given, so -1 marks the run as received, which keeps it out of the
    // queue and the to-send lists.
    if (!query.exec(sql(kSetUnsent).arg(value).arg(runNo))) {
        KT7_DB_ERROR(errors(), query.lastError());
        return false;
    }
    // A run deleted meanwhile must not count as marked.
    if (query.numRowsAffected() < 1) {
        errors().raise(DataHandlingErrorMessageTable::RunNumberNotInDatabase, runNo);
        return false;
    }
    return true;
}

bool DataBaseResult::resetNextResultToSend(int value)
{
    QSqlDatabase db;
    if (!open(db))
        return false;
    QSqlQuery query(db);
    // Every run holding value is set back to 0; no match is not an error.
    if (!query.exec(sql(kResetUnsent).arg(value))) {
        KT7_DB_ERROR(errors(), query);
        return false;
    }
    return true;
}

int DataBaseResult::getImagesCount(bool* ok)
{
    return readCount(kImageCount, -1, ok);
}

bool DataBaseResult::deleteSingleResultFromDb(int runNo)
{
    QSqlDatabase db;
    if (!open(db))
        return false;
    int resultId = 0;
    bool ok = false;
    {
        QSqlQuery query(db);
        if (!query.exec(sql(kResultId).arg(runNo))) {
            KT7_DB_ERROR(errors(), query);
            return false;
        }
        // A missing run leaves ok false, and ids below 1 are refused as well.
        if (query.next())
            resultId = query.value(0).toInt(&ok);
    }
    if (!ok || resultId < 1) {
        errors().raise(DataHandlingErrorMessageTable::RunNumberNotInDatabase, runNo);
        return false;
    }
    return deleteSingleResult(resultId, db);
}

bool DataBaseResult::deleteStep(QSqlDatabase& db, const QString& statement, const QVariantList& values,
                                QSqlQuery* result)
{
    QSqlQuery query(db);
    // A failed prepare skips exec; the values are bound in order to the ? placeholders.
    bool done = query.prepare(statement);
    for (const QVariant& value : values)
        query.addBindValue(value);
    done = done && query.exec();
    if (!done) {
        KT7_DB_ERROR(errors(), query);
        return false;
    }
    // The executed query is handed back so the caller can read its rows, as the method-copy
    // lookups do.
    if (result)
        *result = query;
    return true;
}

bool DataBaseResult::deleteRunRows(int resultId, QSqlDatabase& db)
{
    // Samples go first because the statement finds older samples through the scans, which must
    // still exist at that point.
    if (!deleteStep(db, sql(kDeleteSamples), {resultId, resultId}))
        return false;
    qCritical().noquote() << kDeleteSamples;
    if (!deleteStep(db, sql(kDeleteScans), {resultId}) || !deleteStep(db, sql(kDeleteParameterResults), {resultId}))
        return false;

    QSqlQuery lookup(db);
    if (!deleteStep(db, sql(kDeleteMethodCopyId), {resultId}, &lookup))
        return false;
    // A run stored without a method copy has none to delete.
    int methodId = -1;
    if (lookup.next()) {
        bool ok = false;
        methodId = lookup.value(0).toInt(&ok);
        if (!ok || methodId < 1) {
            errors().raise(DataHandlingErrorMessageTable::MethodIdNotInDatabase, lookup.value(0).toString());
            return false;
        }
    }
    lookup.finish();
    // lookup is reused for the additional-data id; finish released its previous result first.
    if (!deleteStep(db, sql(kAddDataId).arg(methodId), {}, &lookup))
        return false;
    // No linked row gives 0.
    const int addDataId = lookup.next() ? lookup.value(0).toInt() : 0;
    lookup.finish();

    // The additional data goes before the method copy it links to.
    for (const char* statement : kAddDataDeletions) {
        if (!deleteStep(db, sql(statement).arg(addDataId), {}))
            return false;
    }
    for (const char* statement : kMethodCopyDeletions) {
        if (!deleteStep(db, sql(statement).arg(methodId), {}))
            return false;
    }
    // The run row goes last, so every step before can still find its rows through resultid.
    return deleteStep(db, sql(kDeleteResultRow), {resultId});
}

bool DataBaseResult::deleteSingleResult(int resultId, QSqlDatabase& db)
{
    // A transaction of its own; the caller supplies only the connection.
    SqlTransaction transaction(db, SqlTransaction::Lock::Immediate);
    if (!beganWrite(transaction) || !deleteRunRows(resultId, db) || !commit(transaction))
        return false;
    // Runs after the commit; a checkpoint that cannot finish is left owed for the next store.
    checkpointAfterDeletion(db);

    bool ok = false;
    const int count = resultCount(&ok);
    // Falling to or below the warning threshold re-arms the warning.
    if (ok && count <= m_warningCount) {
        QMutexLocker lock(&m_mutex);
        m_warningRaised = false;
    }
    // The result is that of the recount: a failed count returns false although the deletion is
    // already committed.
    return ok;
}

bool DataBaseResult::deleteAllResultsFromDb()
{
    QSqlDatabase db;
    if (!open(db))
        return false;
    SqlTransaction transaction(db, SqlTransaction::Lock::Immediate);
    if (!beganWrite(transaction))
        return false;
    // Any failing deletion returns before the commit.
    for (const char* statement : kDeleteAllResults) {
        if (!deleteStep(db, sql(statement), {}))
            return false;
    }
    if (!commit(transaction))
        return false;
    // The same checkpoint as after a single deletion follows the commit.
    checkpointAfterDeletion(db);
    return true;
}
