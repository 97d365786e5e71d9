#ifndef DATAHANDLING_DATABASEMETHOD_H
#define DATAHANDLING_DATABASEMETHOD_H

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "datahandling/database/databaseerrorrecord.h"
#include "datahandling/database/methodtablereader.h"
#include "datahandling/database/sqltransaction.h"
#include "datahandling/model/method.h"

class Test;

// The stored test methods ("method.db"): one main methodlist row per method,
// identified by lot id and product id, its child rows and, when the method
// has additional data, a second methodlist row linked to the main one.
// Used on the main thread only. Every failure gives false and leaves its
// message in lastError().
class DataBaseMethod : protected DataHandling::DatabaseErrorRecord
{
public:
    using DataHandling::DatabaseErrorRecord::lastError;
    using DataHandling::DatabaseErrorRecord::setLastError;

    DataBaseMethod();
    ~DataBaseMethod();

    // Schema.
    bool initializeMethod(const QString& path, const QString& connectionName, int maxMethodCount);
    // A valid connection of the name is kept as it is.
    bool createConnectionMethod(const QString& path);
    bool createMethodListDb();
    bool createProtocolListDb();
    bool createMethodAddDataDb();
    bool createMethodSampleListDb();
    bool createMethodScanListDb();
    bool createMethodParamListDb();
    bool createParamBinDb();
    bool createMethodEvaluation();
    bool createEvaluationCondition();
    bool createViewMethodList();
    bool createViewMethodAddDataList();

    int maxMethodCount() const { return m_maxMethodCount; }
    // True from a count of main rows equal to the maximum, with message 20.
    bool isMethodWarningCountReached(bool* ok = nullptr);
    // True when all methodlist rows together exceed the maximum.
    bool isMethodMaxCountReached(bool* ok = nullptr);

    // Store. In one transaction: a stored method of the same lot and product
    // is replaced (or the store refused), with deleteLowerVersions the stored
    // versions of the same lot base and product are deleted when none is
    // newer (otherwise refused), the count is checked and the method written.
    // Any failure leaves the file as it was.
    bool methodToDb(const Method& method, bool replace, bool deleteLowerVersions);
    // With db the rows go into the caller's transaction (rolled back on
    // failure); without, into a transaction of its own.
    bool storeMethodAddData(const MethodAdditionalData& data, QSqlDatabase* db, const int* link);
    bool methodAddDataToDb(const MethodAdditionalData& data);
    static int getVersionFromLotId(const QString& lotId, bool* ok = nullptr);
    // Main rows of the product whose lot id is base + "." + anything (exact, case-sensitive base).
    bool getMethodIdsStartWithSameLotId(const QString& base, const QString& productId, QList<int>& ids);

    // Read.
    bool methodFromDb(const QString& lotId, const QString& productId, Method& method);
    bool methodFromDb(const QString& lotId, Method& method);
    bool methodAddDataFromDb(MethodAdditionalData& data, const QString& lotId, const QString& productId);
    bool loadMethodInfo(int methodId, MethodInfo& info, QSqlDatabase db);
    bool loadProtocolInfoList(int methodId, QList<ProtocolBase>& list, QSqlDatabase db);
    bool loadMethodSampleList(int methodId, QList<MethodSampleList>& list, QSqlDatabase db);
    bool loadMethodScanList(int methodId, QList<MethodScanList>& list, QSqlDatabase db);
    bool loadMethodParamList(int methodId, QList<ParameterData>& list, QSqlDatabase db);
    bool loadParamBinList(int methodId, int paramNo, QList<ParaBinData>& list, QSqlDatabase db);
    bool loadMethodEvaluation(int methodId, QList<FinalEvalResultRow>& list, QSqlDatabase db);
    bool loadEvaluationCondition(int methodId, int evalNo, QList<QPair<int, int>>& list, QSqlDatabase db);
    bool loadMethodAddData(int methodId, MethodAdditionalData& data, QSqlDatabase db);
    // Lookups: 0 with ok false when no row matches; a failed statement also
    // rolls the caller's transaction back.
    int getMethodId(const QString& lotId, const QString& productId, QSqlDatabase db, bool* ok);
    int getMethodId(const QString& lotId, QSqlDatabase db, bool* ok);
    int getMethodIdOfMethodAddData(int mainId, QSqlDatabase db, bool* ok);
    int getMethodIdOfMethodAddData(const QString& lotId, const QString& productId, QSqlDatabase db, bool* ok);
    bool getLotIdFromMethodId(int methodId, QString& lotId);

    // Lists. The Test objects belong to the receiver.
    bool methodListFromDb(bool removeExpired);
    QList<Test*> getMethodList();
    // Deletes the methods whose expiry date lies before today and leaves them out.
    QList<Test*> getMethodListFiltered();
    bool listOfDistinctTests(QStringList& names);
    bool listOfDistinctProductId(QStringList& productIds);
    // Name, lot id and product id of every stored method.
    bool listOfMethodInfos(QList<QStringList>& infos);

    // Deletion.
    bool deleteMethodFromDb(const QString& lotId, const QString& productId);
    bool deleteAllMethodsFromDb();

private:
    enum class Lookup { Found, NotFound, Failed };

    QSqlDatabase connection() const;
    // Whether the transaction has begun; false with message 7 otherwise.
    bool began(const DataHandling::SqlTransaction& transaction);
    bool commit(DataHandling::SqlTransaction& transaction);
    // Whether the transaction has begun and a lookup in it finds a row.
    bool beganAtRow(const char* statement, const QList<QPair<QString, QVariant>>& values,
                    DataHandling::SqlTransaction& transaction, int* id);
    bool createObject(const char* statement, bool logged, bool queryForm);
    // The first row's integer of a statement with bound values; no rollback.
    Lookup lookupId(const char* statement, const QList<QPair<QString, QVariant>>& values, QSqlDatabase db,
                    int* id);
    int lookupIdOrRollback(const char* statement, const QList<QPair<QString, QVariant>>& values,
                           QSqlDatabase db, bool* ok);
    bool methodIdsOfLotBase(const QString& base, const QString& productId, QSqlDatabase db, QList<int>& ids);
    // Deletes a main row with its children and its additional data, inside the caller's transaction.
    bool deleteMethodRows(int methodId, int addDataId, QSqlDatabase db);
    bool deleteLowerVersions(const MethodInfo& info, QSqlDatabase db);
    bool insertMethod(const Method& method, QSqlDatabase db);
    // Ends the transaction when the method was read.
    bool readMethod(int methodId, Method& method, DataHandling::SqlTransaction& transaction);
    bool readTexts(const char* statement, int columns, QList<QStringList>& rows);
    bool readColumn(const char* statement, QStringList& values);
    int countRows(const char* statement, bool* ok);

    QString m_connectionName;
    DataHandling::MethodTableReader m_reader;
    QList<Test*> m_methodList;
    int m_maxMethodCount = 100;
};

#endif // DATAHANDLING_DATABASEMETHOD_H
