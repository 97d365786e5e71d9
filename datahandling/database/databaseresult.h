#ifndef DATAHANDLING_DATABASERESULT_H
#define DATAHANDLING_DATABASERESULT_H

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

#include "datahandling/database/resultconnections.h"
#include "datahandling/database/resultschema.h"
#include "datahandling/database/sqltransaction.h"

class KT7ErrorInfo;
class Method;
class MethodAdditionalData;
class Result;
class RunInfo;
class SettingsSystem;

// The stored measurement runs ("result.db"): per run a header row, its
// parameter results, sample images, scan curves and a copy of its method,
// plus the queue of results not yet delivered to the laboratory host.
//
// The measurement worker stores runs while the main thread lists, reads and
// deletes them: every thread works on its own connection to the file, opened
// on its first use, and sees its own lastError(). Every failure gives false
// (or -1) and leaves its message there.
class DataBaseResult
{
public:
    DataBaseResult();
    ~DataBaseResult();
    DataBaseResult(const DataBaseResult&) = delete;
    DataBaseResult& operator=(const DataBaseResult&) = delete;

    // Schema.
    bool initializeResult(const QString& path, const QString& connectionName, int maxResultCount,
                          SettingsSystem* settings);
    bool createConnectionResult(const QString& path);
    bool createResultListDb();
    bool createSubResultListDb();
    bool createSampleListDb();
    bool createRawDataListDb();
    bool createResultMethodListDb();
    bool createMethodListDb();
    bool createProtocolListDb();
    bool createAddDataDb();
    bool createMethodSampleListDb();
    bool createMethodScanListDb();
    bool createMethodParamListDb();
    bool createParamBinDb();
    bool createMethodEvaluation();
    bool createEvaluationCondition();
    bool createSingleResultView();
    bool createSingleResultParameterView();
    bool createSingleResultDetailsParameterView();

    // The calling thread's last error; the object keeps ownership.
    KT7ErrorInfo* lastError() const;
    void setLastError(const QSqlError& error, const QString& file, int line, const QString& function);
    void setLastError(const QSqlQuery& query, const QString& file, int line, const QString& function);
    // The calling thread's connection to the file.
    QSqlDatabase database();
    // The file open, which may differ from the configured one; empty before it opened.
    QString filePath() const;

    // Counts and limits.
    int resultCount(bool* ok = nullptr);
    int getResultsCount(bool* ok = nullptr);
    bool isResultMaxCountReached(bool* ok = nullptr);
    // True once when the count reaches the maximum minus 1 (message 19, a
    // warning); again after the count has dropped below that.
    bool isResultWarningCountReached(bool* ok = nullptr);
    int minResultid(bool* ok = nullptr);
    bool setPragmaSettingsForDefragmentation(int tempStore, QString directory);

    // Store: the whole run in one transaction, in which the oldest runs give
    // way while more than the maximum are stored (those the host has first).
    bool resultToDb(const RunInfo& run);
    bool storeMethodAddData(const MethodAdditionalData& data, QSqlDatabase* db, const int* link);

    // Read.
    bool singleResultFromDb(int runNo, QString& name, QString& productId, QString& lotId, QDate& expiryDate,
                            QString& userId, QDateTime& dateTime, QString& result, QString& sampleId);
    bool singleResultFromDb(int runNo, QString& name, QString& productId, QString& lotId, QDate& expiryDate,
                            QString& userId, QDateTime& dateTime, QString& result, QString& sampleId,
                            QString& temperature, QString& temperatureUnit);
    // The whole run; a failed read leaves the run as it was.
    bool singleResultFromDb(RunInfo& run, int runNo);
    bool singleParameterResultsFromDb(int runNo, QStringList& list);
    bool singleParameterDetailsResultsFromDb(int runNo, QStringList& list, bool reportedOnly);
    bool singleAdditionalParameterFromDb(int runNo, QStringList& list);
    bool dilutionInfoFromDb(int runNo, QString& first, QString& second);
    bool getRunnumberList(QList<int>& list);
    // The list items have no parent and belong to the caller.
    bool resultListFromDb(bool toSendOnly);
    QList<Result*> getResultList(bool toSendOnly);
    bool resultListWithResultTextFromDb(bool toSendOnly);
    QList<Result*> getResultListWithResultText(bool toSendOnly);
    // The method copy of a run, inside the caller's transaction, which it ends.
    bool methodFromDb(int resultId, QSqlDatabase& db, Method& method);
    int getMethodId(int resultId, QSqlDatabase& db, bool* ok = nullptr);
    int getMethodIdOfMethodAddData(int methodId, QSqlDatabase& db, bool* ok = nullptr);

    // Deletion and the queue of results for the host.
    int getNextResultToSend(bool* ok = nullptr);
    // Reads the first queued run that can be read into run; false when there
    // is none. Queued runs that cannot be read are passed over, stay where
    // they are, and their numbers are added to unreadable.
    bool nextReadableResultToSend(RunInfo& run, QList<int>* unreadable);
    int getUnsentValueFromResult(int runNo, bool* ok = nullptr);
    bool setSingleResultUnsentFlag(int runNo, int value);
    bool resetNextResultToSend(int value);
    int getImagesCount(bool* ok = nullptr);
    bool deleteSingleResultFromDb(int runNo);
    // One run by its resultid, in a transaction of its own on db.
    bool deleteSingleResult(int resultId, QSqlDatabase& db);
    bool deleteAllResultsFromDb();
    // Deleted runs leave the file and its log only once no reader (an
    // export's copy) holds an older snapshot: a checkpoint refused for one
    // is owed, and runs here, at the next store or after the next deletion.
    void runOwedCheckpoint();

private:
    DataHandling::DatabaseErrorRecord& errors() const;
    bool externalSensor() const;
    // The calling thread's connection; records message 7 when it cannot be opened.
    bool open(QSqlDatabase& db);
    // Whether the transaction has begun; the error is recorded otherwise.
    bool beganWrite(const DataHandling::SqlTransaction& transaction);
    bool commit(DataHandling::SqlTransaction& transaction);
    bool createStep(const char* statement, bool logged, bool queryForm);
    bool addColumns(const DataHandling::ResultSchema::Column* columns, int count);
    bool createView(const char* statement);
    // Readers (an export's copy) see one snapshot without holding back the
    // stores, and the stores never restart them. The mode stays with the file.
    void useWriteAheadLog();
    // Deleted runs leave the log as well as the file, where no reader still
    // needs them; otherwise the checkpoint is owed.
    void checkpointAfterDeletion(QSqlDatabase& db);
    // The run the trimming deletes next: one the host has, else the oldest.
    int resultIdToTrim(QSqlDatabase& db, bool* ok);
    void trim(QSqlDatabase& db);
    bool readResultList(bool toSendOnly, bool withText);
    // The header of the view; with temperature given, the external sensor's columns too.
    bool readHeader(int runNo, QString& name, QString& productId, QString& lotId, QDate& expiryDate,
                    QString& userId, QDateTime& dateTime, QString& result, QString& sampleId, QString* temperature,
                    QString* temperatureUnit);
    // Runs a statement and hands each row over; a failure is message 7.
    bool readRows(const QString& statement, const std::function<void(const QSqlQuery&)>& row);
    // The first value of a statement's first row; a failure is message 15.
    int readCount(const char* statement, int failValue, bool* ok);
    // Every row of one run, inside the caller's transaction.
    bool deleteRunRows(int resultId, QSqlDatabase& db);
    // One statement of a deletion, bound to the given values; a failure is message 15.
    bool deleteStep(QSqlDatabase& db, const QString& statement, const QVariantList& values,
                    QSqlQuery* result = nullptr);

    DataHandling::ResultConnections m_connections;
    std::atomic<int> m_maxResultCount{500};
    std::atomic<int> m_warningCount{499};
    std::atomic<SettingsSystem*> m_settings{nullptr};
    std::atomic<bool> m_checkpointOwed{false};

    // Guards the warning latch and the cached result list.
    QMutex m_mutex;
    bool m_warningRaised = false;
    QList<Result*> m_resultList;
};

#endif // DATAHANDLING_DATABASERESULT_H
