/*
 * Stores, reads, lists and deletes test methods kept across many tables keyed by methodid. In
 * methodlist a main row has methodidlink 0, and an additional-data row has a nonzero link.
 * methodToDb runs in one SqlTransaction: it finds any main row with the same lot and product,
 * deletes it when replacing, optionally deletes lower lot versions, checks the count limit, then
 * writes header, children and additional data through MethodTableWriter before committing. Reads
 * find a row id, fill a Method through m_reader and commit the read transaction. initializeMethod
 * must come first, since every call resolves its connection by the name it stores.
 */
#include "datahandling/database/databasemethod.h"

#include <QDate>
#include <QDebug>
#include <QVariant>

#include "common/test.h"
#include "datahandling/database/lotid.h"
#include "datahandling/database/methodschema.h"
#include "datahandling/database/methodtablewriter.h"
#include "datahandling/database/sqliteconnection.h"
#include "datahandling/database/sqltransaction.h"

using DataHandling::MethodSchema;
using DataHandling::MethodTableWriter;
using DataHandling::SqliteConnection;
using DataHandling::SqlTransaction;
using Msg = DataHandlingErrorMessageTable;
using Values = QList<QPair<QString, QVariant>>;

namespace {

// Main rows only; additional-data rows carry a nonzero methodidlink and are not counted.
const char kCountMain[] = "SELECT Count(methodid) FROM methodlist where methodidlink = 0";
// Counts every row, main and additional-data alike, so it is never below kCountMain.
const char kCountAll[] = "SELECT Count(methodid) FROM methodlist";
const char kMainByLotAndProduct[] =
    "SELECT methodid FROM methodlist WHERE productid=:productid AND lotid=:lotid AND methodlist.methodidlink=0";
// GROUP BY leaves one row per methodid; lookups read only the first row, so when one lot has
// several products the first id returned is the one used.
const char kMainByLot[] =
    "SELECT methodid FROM methodlist WHERE lotid=:lotid AND methodlist.methodidlink=0 GROUP by methodlist.methodid";
const char kAddDataByLotAndProduct[] =
    "SELECT methodid FROM methodlist WHERE productid=:productid AND lotid=:lotid AND methodlist.methodidlink != 0";
// Matches main rows only, so an additional-data id yields no row.
const char kLotOfMain[] = "SELECT lotid FROM methodlist WHERE methodid=:methodid AND methodlist.methodidlink=0";
// LIKE narrows the rows; the compare of the prefix makes the base exact and case-sensitive.
const char kMainByLotBase[] =
    "SELECT methodid FROM methodlist WHERE productid=:productid AND lotid LIKE :pattern ESCAPE '\\' "
    "AND substr(lotid, 1, length(:prefix))=:prefix AND methodidlink=0";
// methodListFromDb reads these columns by position as name, lot, product and ISO expiry date.
const char kTestList[] = "SELECT name, lotid, productid, expirydate FROM methodlist WHERE methodlist.methodidlink=0";
const char kMethodInfos[] = "SELECT name, lotid, productid FROM methodlist WHERE methodlist.methodidlink=0";
const char kDistinctNames[] = "SELECT DISTINCT name FROM methodlist";
const char kDistinctProducts[] = "SELECT DISTINCT productid FROM methodlist";

// Deletion of one method: the first eight by the main row, the last three
// by its additional-data row.
const char* const kDeleteMain[] = {
    "DELETE FROM methodlist WHERE methodid=:methodid",
    "DELETE FROM protocollist WHERE methodid=:methodid",
    "DELETE FROM methodsamplelist WHERE methodid=:methodid",
    "DELETE FROM methodscanlist WHERE methodid=:methodid",
    "DELETE FROM methodparamlist WHERE methodid=:methodid",
    "DELETE FROM methodparambin WHERE methodid=:methodid",
    "DELETE FROM methodevaluation WHERE methodid=:methodid",
    "DELETE FROM evaluationcondition WHERE methodid=:methodid",
};
// These three delete by the additional-data row's own id: its methodlist row, its protocol rows
// and its item rows.
const char kDeleteMethodRow[] = "DELETE FROM methodlist WHERE methodid=:methodid";
const char kDeleteProtocolRows[] = "DELETE FROM protocollist WHERE methodid=:methodid";
const char kDeleteItemRows[] = "DELETE FROM methodadddatalist WHERE methodid=:methodid";

// Prepares, binds each value by placeholder name and runs. A failed prepare skips binding and
// returns false with the error left on the query. One query object can serve several statements,
// since each call prepares anew.
bool runBound(QSqlQuery& query, const char* statement, const Values& values)
{
    if (!query.prepare(QString::fromLatin1(statement)))
        return false;
    for (const auto& value : values)
        query.bindValue(value.first, value.second);
    return query.exec();
}

// Bindings for statements with both :productid and :lotid placeholders.
Values lotValues(const QString& lotId, const QString& productId)
{
    return {{QStringLiteral(":productid"), productId}, {QStringLiteral(":lotid"), lotId}};
}

} // namespace

DataBaseMethod::DataBaseMethod()
    : m_reader(*this)
{
}

DataBaseMethod::~DataBaseMethod() = default;

// Looked up by name on each call, using the name stored by initializeMethod.
QSqlDatabase DataBaseMethod::connection() const
{
    return SqliteConnection::database(m_connectionName);
}

// Tells whether the transaction really started; when it did not, its error is recorded so callers
// can simply return false.
bool DataBaseMethod::began(const SqlTransaction& transaction)
{
    if (transaction.isActive())
        return true;
    KT7_DB_ERROR(*this, transaction.lastError());
    return false;
}

// Records the transaction's error and returns false when the commit fails.
bool DataBaseMethod::commit(SqlTransaction& transaction)
{
    if (transaction.commit())
        return true;
    KT7_DB_ERROR(*this, transaction.lastError());
    return false;
}

// ---- schema ----

bool DataBaseMethod::initializeMethod(const QString& path, const QString& connectionName, int maxMethodCount)
{
    // Both are stored before opening, so connection() resolves this name even when the open fails.
    m_connectionName = connectionName;
    m_maxMethodCount = maxMethodCount;
    return createConnectionMethod(path);
}

bool DataBaseMethod::createConnectionMethod(const QString& path)
{
    // The tables are made once, by the opening that adds the connection.
    const SqliteConnection::Opening opening = openConnection(m_connectionName, path);
    // Any result other than Opened or AlreadyOpen is a failure.
    if (opening != SqliteConnection::Opening::Opened)
        return opening == SqliteConnection::Opening::AlreadyOpen;
    // The chain stops at the first failing statement, so the tables after it are not made.
    const bool tables = createMethodListDb() && createProtocolListDb() && createMethodAddDataDb()
        && createMethodSampleListDb() && createMethodScanListDb() && createMethodParamListDb()
        && createParamBinDb() && createMethodEvaluation() && createEvaluationCondition();
    if (!tables)
        return false;
    // The views serve other readers of the file; a failure is only recorded.
    createViewMethodList();
    createViewMethodAddDataList();
    return true;
}

// Runs one schema statement. With logged it first prints the statement to debug output; with
// queryForm the error is recorded from the whole query rather than from its QSqlError alone.
bool DataBaseMethod::createObject(const char* statement, bool logged, bool queryForm)
{
    QSqlDatabase db = connection();
    if (!db.isValid()) {
        KT7_DB_ERROR(*this, db.lastError());
        return false;
    }
    if (logged)
        qDebug().noquote() << statement;
    QSqlQuery query(db);
    if (query.exec(QString::fromLatin1(statement)))
        return true;
    if (queryForm)
        KT7_DB_ERROR(*this, query);
    else
        KT7_DB_ERROR(*this, query.lastError());
    return false;
}

bool DataBaseMethod::createMethodListDb() { return createObject(MethodSchema::createMethodList, true, false); }
bool DataBaseMethod::createProtocolListDb() { return createObject(MethodSchema::createProtocolList, true, false); }
bool DataBaseMethod::createMethodAddDataDb() { return createObject(MethodSchema::createMethodAddDataList, false, true); }
bool DataBaseMethod::createMethodSampleListDb() { return createObject(MethodSchema::createMethodSampleList, true, false); }
bool DataBaseMethod::createMethodScanListDb() { return createObject(MethodSchema::createMethodScanList, true, false); }
bool DataBaseMethod::createMethodParamListDb() { return createObject(MethodSchema::createMethodParamList, true, false); }
bool DataBaseMethod::createParamBinDb() { return createObject(MethodSchema::createMethodParamBin, true, false); }
bool DataBaseMethod::createMethodEvaluation() { return createObject(MethodSchema::createMethodEvaluation, true, false); }
bool DataBaseMethod::createEvaluationCondition() { return createObject(MethodSchema::createEvaluationCondition, true, false); }
bool DataBaseMethod::createViewMethodList() { return createObject(MethodSchema::createViewMethodList, false, true); }
bool DataBaseMethod::createViewMethodAddDataList() { return createObject(MethodSchema::createViewMethodAddDataList, false, true); }

// Returns the first column of the first row. It returns 0 on any failure, so callers must read ok
// to tell a failed count from an empty table.
int DataBaseMethod::countRows(const char* statement, bool* ok)
{
    if (ok)
        *ok = false;
    QSqlDatabase db = connection();
    if (!db.isValid())
        KT7_DB_ERROR(*this, db.lastError());
    QSqlQuery query(db);
    if (db.isValid() && query.exec(QString::fromLatin1(statement)) && query.next()) {
        if (ok)
            *ok = true;
        return query.value(0).toInt();
    }
    KT7_DB_ERROR(*this, query);
    return 0;
}

// With m_maxMethodCount 100 and 100 main rows, the test 100 < 100 is false, so a MaxMethodCount
// warning is raised and true is returned; with 99 main rows it returns false. A failed count also
// returns false, with ok left false.
bool DataBaseMethod::isMethodWarningCountReached(bool* ok)
{
    bool counted = false;
    const int count = countRows(kCountMain, &counted);
    if (ok)
        *ok = counted;
    if (!counted || count < m_maxMethodCount)
        return false;
    raise(Msg::MaxMethodCount, m_maxMethodCount);
    // The error just raised is lowered to warning severity.
    lastError()->setSeverity(Global::SeverityWarning);
    return true;
}

bool DataBaseMethod::isMethodMaxCountReached(bool* ok)
{
    // Counts all rows, additional-data included, and needs strictly more than the limit. A failed
    // count gives 0, which exceeds only a negative limit.
    return countRows(kCountAll, ok) > m_maxMethodCount;
}

// ---- store ----

int DataBaseMethod::getVersionFromLotId(const QString& lotId, bool* ok)
{
    // Parsing is left to LotId; ok tells whether the lot had a version part.
    return DataHandling::LotId::version(lotId, ok);
}

bool DataBaseMethod::methodIdsOfLotBase(const QString& base, const QString& productId, QSqlDatabase db,
                                        QList<int>& ids)
{
    // The dot makes base "A" match lots "A.1" and "A.2" but not "AB.1".
    const QString prefix = base + QLatin1Char('.');
    QSqlQuery query(db);
    const Values values = {{QStringLiteral(":productid"), productId},
                           {QStringLiteral(":pattern"), DataHandling::LotId::likePrefixPattern(prefix)},
                           {QStringLiteral(":prefix"), prefix}};
    if (!runBound(query, kMainByLotBase, values)) {
        KT7_DB_ERROR(*this, query);
        return false;
    }
    // ids is cleared only after the statement ran, so on failure the caller's list stays as it
    // was.
    ids.clear();
    while (query.next()) {
        bool converted = false;
        // A row whose id does not convert to an int is skipped.
        const int id = query.value(0).toInt(&converted);
        if (converted)
            ids.append(id);
    }
    return true;
}

bool DataBaseMethod::getMethodIdsStartWithSameLotId(const QString& base, const QString& productId, QList<int>& ids)
{
    QSqlDatabase db = connection();
    if (!db.isValid())
        return false;
    if (methodIdsOfLotBase(base, productId, db, ids))
        return true;
    // A failed lookup rolls back whatever transaction is open on the connection.
    db.rollback();
    return false;
}

bool DataBaseMethod::deleteLowerVersions(const MethodInfo& info, QSqlDatabase db)
{
    bool hasVersion = false;
    const int newVersion = DataHandling::LotId::version(info.lotId(), &hasVersion);
    // A lot without a version part has no lower versions to remove.
    if (!hasVersion)
        return true;
    QList<int> ids;
    // A failed lookup only skips the rule, as before.
    if (!methodIdsOfLotBase(DataHandling::LotId::base(info.lotId()), info.productId(), db, ids))
        return true;

    struct Stored
    {
        int id;
        QString lotId;
    };
    QList<Stored> lower;
    // The first pass only checks. If any stored lot has a higher version, the store is refused
    // before anything is deleted. For example, when storing version 3 with versions 2 and 5
    // stored, version 2 is collected, then 5 raises NewerMethodVersionExists. Equal versions count
    // as lower.
    for (int id : ids) {
        QSqlQuery query(db);
        // An id whose lot cannot be read, or has no parsable version, is left in place.
        if (!runBound(query, kLotOfMain, {{QStringLiteral(":methodid"), id}}) || !query.next())
            continue;
        const QString storedLot = query.value(0).toString();
        bool ok = false;
        const int storedVersion = DataHandling::LotId::version(storedLot, &ok);
        if (!ok)
            continue;
        if (storedVersion > newVersion) {
            raise(Msg::NewerMethodVersionExists);
            return false;
        }
        lower.append({id, storedLot});
    }
    // The second pass deletes each collected version together with its additional-data rows. Any
    // failure ends the store with DatabaseError naming that lot.
    for (const Stored& stored : lower) {
        bool ok = false;
        const int addId = m_reader.getMethodIdOfMethodAddData(stored.id, db, &ok);
        if (!ok || !deleteMethodRows(stored.id, addId, db)) {
            raise(Msg::DatabaseError, stored.lotId);
            return false;
        }
    }
    return true;
}

bool DataBaseMethod::methodToDb(const Method& method, bool replace, bool deleteLowerVersions)
{
    const MethodInfo& info = method.methodInfo();
    // Every step below runs in this transaction; each early return leaves it uncommitted.
    SqlTransaction transaction(connection());
    if (!began(transaction))
        return false;
    QSqlDatabase& db = transaction.database();

    int existing = 0;
    // Failed has already recorded its error; NotFound simply means a new method.
    const Lookup found = lookupId(kMainByLotAndProduct, lotValues(info.lotId(), info.productId()), db, &existing);
    if (found == Lookup::Failed)
        return false;
    if (found == Lookup::Found) {
        // Without replace, a duplicate is refused with an error naming lot, product and method.
        if (!replace) {
            raise(Msg::MethodAlreadyInDatabase, info.lotId(), info.productId(), info.methodName());
            return false;
        }
        bool ok = false;
        // The additional-data id is read before any row goes; deleteMethodRows treats 0 as none.
        const int addId = m_reader.getMethodIdOfMethodAddData(existing, db, &ok);
        if (!ok || !deleteMethodRows(existing, addId, db)) {
            raise(Msg::DatabaseError, info.lotId());
            return false;
        }
    }
    if (deleteLowerVersions && !this->deleteLowerVersions(info, db))
        return false;
    // Counted inside the transaction, so the rows deleted above make room.
    bool counted = false;
    // A reached limit and a failed count both refuse the store; the limit check counts main rows
    // only.
    if (isMethodWarningCountReached(&counted) || !counted)
        return false;
    if (!insertMethod(method, db))
        return false;
    return commit(transaction);
}

bool DataBaseMethod::insertMethod(const Method& method, QSqlDatabase db)
{
    // The header is written with link 0, the value the queries here use for main rows. The
    // methodId it yields becomes the link of the children and of the additional data.
    MethodTableWriter writer(db);
    MethodTableWriter::Failure failure;
    const int mainLink = 0;
    int methodId = 0;
    if (!writer.insertHeader(method.methodInfo(), &mainLink, &methodId, &failure)
        || !writer.insertChildren(methodId, method, &failure)) {
        // A missing row id goes to the critical log, not to the database error record.
        if (failure.missingRowId)
            qCritical() << __FILE__ << __LINE__ << "methodToDb" << "Test not found!";
        else
            KT7_DB_ERROR(*this, failure.query.lastError());
        return false;
    }
    // Passing db puts the additional data in the caller's transaction, so it is committed or lost
    // with the method.
    if (method.additionalData().isDataAvailable())
        return storeMethodAddData(method.additionalData(), &db, &methodId);
    return true;
}

bool DataBaseMethod::storeMethodAddData(const MethodAdditionalData& data, QSqlDatabase* db, const int* link)
{
    // A caller's transaction is ended here only when the rows fail.
    SqlTransaction transaction = db ? SqlTransaction::adopt(*db) : SqlTransaction(connection());
    if (!began(transaction))
        return false;
    MethodTableWriter::Failure failure;
    if (!MethodTableWriter(transaction.database()).insertAdditionalData(data, link, &failure)) {
        KT7_DB_ERROR(*this, failure.query);
        return false;
    }
    // release leaves the adopted transaction open, so the caller's commit covers these rows too.
    if (db) {
        transaction.release();
        return true;
    }
    return commit(transaction);
}

bool DataBaseMethod::methodAddDataToDb(const MethodAdditionalData& data)
{
    // Stored without a link, in a transaction of its own.
    return storeMethodAddData(data, nullptr, nullptr);
}

// ---- read ----

DataBaseMethod::Lookup DataBaseMethod::lookupId(const char* statement, const Values& values, QSqlDatabase db,
                                                int* id)
{
    // The result is Failed only when the statement cannot run, with the error recorded. It is
    // NotFound for no row or for a first value that is not an int, and Found otherwise. *id is
    // written even when the value does not convert, and is then 0.
    QSqlQuery query(db);
    if (!runBound(query, statement, values)) {
        KT7_DB_ERROR(*this, query);
        return Lookup::Failed;
    }
    if (!query.next())
        return Lookup::NotFound;
    bool ok = false;
    *id = query.value(0).toInt(&ok);
    return ok ? Lookup::Found : Lookup::NotFound;
}

// Returns the id, or 0 when none is found; only a failed statement rolls back the connection's
// transaction. ok is true only for Found.
int DataBaseMethod::lookupIdOrRollback(const char* statement, const Values& values, QSqlDatabase db, bool* ok)
{
    int id = 0;
    const Lookup found = lookupId(statement, values, db, &id);
    if (found == Lookup::Failed)
        db.rollback();
    if (ok)
        *ok = found == Lookup::Found;
    return found == Lookup::Found ? id : 0;
}

int DataBaseMethod::getMethodId(const QString& lotId, const QString& productId, QSqlDatabase db, bool* ok)
{
    return lookupIdOrRollback(kMainByLotAndProduct, lotValues(lotId, productId), db, ok);
}

int DataBaseMethod::getMethodId(const QString& lotId, QSqlDatabase db, bool* ok)
{
    return lookupIdOrRollback(kMainByLot, {{QStringLiteral(":lotid"), lotId}}, db, ok);
}

int DataBaseMethod::getMethodIdOfMethodAddData(int mainId, QSqlDatabase db, bool* ok)
{
    return m_reader.getMethodIdOfMethodAddData(mainId, db, ok);
}

int DataBaseMethod::getMethodIdOfMethodAddData(const QString& lotId, const QString& productId, QSqlDatabase db,
                                               bool* ok)
{
    return lookupIdOrRollback(kAddDataByLotAndProduct, lotValues(lotId, productId), db, ok);
}

// Returns false both when the statement fails and when no main row has that id; only the first
// case records an error and rolls back.
bool DataBaseMethod::getLotIdFromMethodId(int methodId, QString& lotId)
{
    QSqlDatabase db = connection();
    if (!db.isValid())
        return false;
    QSqlQuery query(db);
    if (!runBound(query, kLotOfMain, {{QStringLiteral(":methodid"), methodId}})) {
        KT7_DB_ERROR(*this, query);
        db.rollback();
        return false;
    }
    if (!query.next())
        return false;
    lotId = query.value(0).toString();
    return true;
}

bool DataBaseMethod::loadMethodInfo(int methodId, MethodInfo& info, QSqlDatabase db)
{
    return m_reader.loadMethodInfo(methodId, info, db);
}

bool DataBaseMethod::loadProtocolInfoList(int methodId, QList<ProtocolBase>& list, QSqlDatabase db)
{
    return m_reader.loadProtocolInfoList(methodId, list, db);
}

bool DataBaseMethod::loadMethodSampleList(int methodId, QList<MethodSampleList>& list, QSqlDatabase db)
{
    return m_reader.loadMethodSampleList(methodId, list, db);
}

bool DataBaseMethod::loadMethodScanList(int methodId, QList<MethodScanList>& list, QSqlDatabase db)
{
    return m_reader.loadMethodScanList(methodId, list, db);
}

bool DataBaseMethod::loadMethodParamList(int methodId, QList<ParameterData>& list, QSqlDatabase db)
{
    return m_reader.loadMethodParamList(methodId, list, db);
}

bool DataBaseMethod::loadParamBinList(int methodId, int paramNo, QList<ParaBinData>& list, QSqlDatabase db)
{
    return m_reader.loadParamBinList(methodId, paramNo, list, db);
}

bool DataBaseMethod::loadMethodEvaluation(int methodId, QList<FinalEvalResultRow>& list, QSqlDatabase db)
{
    return m_reader.loadMethodEvaluation(methodId, list, db);
}

bool DataBaseMethod::loadEvaluationCondition(int methodId, int evalNo, QList<QPair<int, int>>& list,
                                             QSqlDatabase db)
{
    return m_reader.loadEvaluationCondition(methodId, evalNo, list, db);
}

bool DataBaseMethod::loadMethodAddData(int methodId, MethodAdditionalData& data, QSqlDatabase db)
{
    return m_reader.loadMethodAddData(methodId, data, db);
}

// Expects the transaction begun by beganAtRow. It reads the header, the body, then any additional
// data, all through the same connection; on failure it leaves the transaction uncommitted.
bool DataBaseMethod::readMethod(int methodId, Method& method, SqlTransaction& transaction)
{
    const QSqlDatabase& db = transaction.database();
    if (!m_reader.loadMethodInfo(methodId, method.methodInfo(), db) || !m_reader.loadMethodBody(methodId, method, db))
        return false;
    bool ok = false;
    const int addId = m_reader.getMethodIdOfMethodAddData(methodId, db, &ok);
    // addId 0 means the method has no additional data, which is not a failure.
    if (!ok || (addId != 0 && !m_reader.loadMethodAddData(addId, method.additionalData(), db)))
        return false;
    // Nothing was written: the end of a read cannot lose anything.
    transaction.commit();
    return true;
}

bool DataBaseMethod::beganAtRow(const char* statement, const Values& values, SqlTransaction& transaction, int* id)
{
    // NotFound fails here without recording an error, so a missing method is a quiet false.
    return began(transaction) && lookupId(statement, values, transaction.database(), id) == Lookup::Found;
}

bool DataBaseMethod::methodFromDb(const QString& lotId, const QString& productId, Method& method)
{
    SqlTransaction transaction(connection());
    int id = 0;
    return beganAtRow(kMainByLotAndProduct, lotValues(lotId, productId), transaction, &id)
           && readMethod(id, method, transaction);
}

bool DataBaseMethod::methodFromDb(const QString& lotId, Method& method)
{
    SqlTransaction transaction(connection());
    int id = 0;
    return beganAtRow(kMainByLot, {{QStringLiteral(":lotid"), lotId}}, transaction, &id)
           && readMethod(id, method, transaction);
}

bool DataBaseMethod::methodAddDataFromDb(MethodAdditionalData& data, const QString& lotId, const QString& productId)
{
    SqlTransaction transaction(connection());
    int addId = 0;
    // This id is the additional-data row's own, so it is loaded directly, with no step through the
    // main row.
    if (!beganAtRow(kAddDataByLotAndProduct, lotValues(lotId, productId), transaction, &addId)
        || !m_reader.loadMethodAddData(addId, data, transaction.database()))
        return false;
    transaction.commit();
    return true;
}

// ---- lists ----

bool DataBaseMethod::methodListFromDb(bool removeExpired)
{
    // Rebuilds m_methodList from every main row with new Test objects. With removeExpired, methods
    // whose expiry lies before today are deleted instead of listed.
    QList<QStringList> rows;
    if (!readTexts(kTestList, 4, rows))
        return false;
    m_methodList.clear();
    const QDate today = QDate::currentDate();
    QList<QStringList> expired;
    for (const QStringList& row : rows) {
        const QDate expiry = QDate::fromString(row.at(3), Qt::ISODate);
        // An expiry one day before today gives daysTo -1 and the method is removed; an expiry of
        // today gives 0 and stays. An empty or unparsable date always stays.
        if (removeExpired && !row.at(3).isEmpty() && expiry.isValid() && today.daysTo(expiry) < 0) {
            expired.append(row);
            continue;
        }
        m_methodList.append(new Test(row.at(0), row.at(1), row.at(2), row.at(3), false, nullptr));
    }
    // Deleted only after the list statement has finished.
    for (const QStringList& row : expired) {
        // Each expired method is deleted in its own transaction. A failure is only logged, and the
        // list is still returned as read.
        if (!deleteMethodFromDb(row.at(1), row.at(2)))
            qCritical() << __FILE__ << __LINE__ << "methodListFromDb" << " - " << "Delete method failed";
    }
    return true;
}

QList<Test*> DataBaseMethod::getMethodList()
{
    // On a failed read the list is emptied, so no stale entries are returned.
    if (!methodListFromDb(false))
        m_methodList.clear();
    return m_methodList;
}

QList<Test*> DataBaseMethod::getMethodListFiltered()
{
    if (!methodListFromDb(true))
        m_methodList.clear();
    return m_methodList;
}

// Reads each row as text, with columns taken by position. rows is replaced only after the
// statement has run, so a failure leaves it untouched.
bool DataBaseMethod::readTexts(const char* statement, int columns, QList<QStringList>& rows)
{
    QSqlDatabase db = connection();
    if (!db.isValid()) {
        KT7_DB_ERROR(*this, db.lastError());
        return false;
    }
    QSqlQuery query(db);
    if (!query.exec(QString::fromLatin1(statement))) {
        KT7_DB_ERROR(*this, query.lastError());
        return false;
    }
    rows.clear();
    while (query.next()) {
        QStringList row;
        for (int column = 0; column < columns; ++column)
            row.append(query.value(column).toString());
        rows.append(row);
    }
    return true;
}

bool DataBaseMethod::readColumn(const char* statement, QStringList& values)
{
    QList<QStringList> rows;
    if (!readTexts(statement, 1, rows))
        return false;
    values.clear();
    // Every row here holds exactly one value.
    for (const QStringList& row : rows)
        values.append(row.first());
    return true;
}

bool DataBaseMethod::listOfDistinctTests(QStringList& names)
{
    return readColumn(kDistinctNames, names);
}

bool DataBaseMethod::listOfDistinctProductId(QStringList& productIds)
{
    return readColumn(kDistinctProducts, productIds);
}

bool DataBaseMethod::listOfMethodInfos(QList<QStringList>& infos)
{
    return readTexts(kMethodInfos, 3, infos);
}

// ---- deletion ----

bool DataBaseMethod::deleteMethodRows(int methodId, int addDataId, QSqlDatabase db)
{
    QSqlQuery query(db);
    // All eight deletions by the main id run first. A table with no matching rows is fine; only a
    // failing statement stops the loop.
    for (const char* statement : kDeleteMain) {
        if (!runBound(query, statement, {{QStringLiteral(":methodid"), methodId}})) {
            KT7_DB_ERROR(*this, query.lastError());
            return false;
        }
    }
    // addDataId 0 means there is no additional-data row to remove.
    if (addDataId == 0)
        return true;
    const Values addValues = {{QStringLiteral(":methodid"), addDataId}};
    if (!runBound(query, kDeleteMethodRow, addValues) || !runBound(query, kDeleteProtocolRows, addValues)) {
        KT7_DB_ERROR(*this, query.lastError());
        return false;
    }
    if (!runBound(query, kDeleteItemRows, addValues)) {
        KT7_DB_ERROR(*this, query);
        return false;
    }
    return true;
}

bool DataBaseMethod::deleteMethodFromDb(const QString& lotId, const QString& productId)
{
    SqlTransaction transaction(connection());
    int id = 0;
    if (!beganAtRow(kMainByLotAndProduct, lotValues(lotId, productId), transaction, &id))
        return false;
    bool ok = false;
    const int addId = m_reader.getMethodIdOfMethodAddData(id, transaction.database(), &ok);
    if (!ok || !deleteMethodRows(id, addId, transaction.database()))
        return false;
    return commit(transaction);
}

bool DataBaseMethod::deleteAllMethodsFromDb()
{
    SqlTransaction transaction(connection());
    if (!began(transaction))
        return false;
    QSqlQuery query(transaction.database());
    // Empties every table listed in MethodSchema::tables within one transaction; the tables
    // themselves remain, and the first failing table stops the loop.
    for (int i = 0; i < MethodSchema::tableCount; ++i) {
        if (!query.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(MethodSchema::tables[i])))) {
            KT7_DB_ERROR(*this, query.lastError());
            return false;
        }
    }
    // The statement is released before the commit.
    query.finish();
    return commit(transaction);
}
