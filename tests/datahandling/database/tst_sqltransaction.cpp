/*
 * Exercises SqlTransaction, a guard over a QSqlDatabase transaction, on two SQLite connections to
 * one file. Leaving the guard's scope rolls back, and commit() ends the transaction once. An
 * immediate lock shuts a second writer out, and beginning fails on a missing or closed connection.
 * adopt() takes over a transaction begun elsewhere until release() gives it up. init() creates the
 * table through the first connection and opens the second, and row counts read through the second
 * connection show what reached the file.
 */
#include <QtTest>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

#include "datahandling/database/sqltransaction.h"

using DataHandling::SqlTransaction;

namespace {

const char kFirst[] = "transaction-first";
const char kSecond[] = "transaction-second";

} // namespace

class TestSqlTransaction : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void leavingTheScopeRollsBack_data();
    void leavingTheScopeRollsBack();
    void committedWorkStays();
    void immediateLockKeepsOtherWritersOut();
    void beginFailsOnAClosedConnection();
    void adoptedTransactionEndsWithTheGuard();

private:
    QSqlDatabase open(const char* name) const;
    int rows(const char* name) const;
    bool insert(QSqlDatabase db) const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSqlTransaction::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    QSqlDatabase db = open(kFirst);
    QVERIFY(db.isOpen());
    QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE t (v INTEGER)")));
    QVERIFY(open(kSecond).isOpen());
}

void TestSqlTransaction::cleanup()
{
    for (const char* name : {kFirst, kSecond}) {
        // Both connections are closed and removed before the directory goes, so no handle stays on
        // its file.
        QSqlDatabase::database(QLatin1String(name), false).close();
        QSqlDatabase::removeDatabase(QLatin1String(name));
    }
    m_dir.reset();
}

QSqlDatabase TestSqlTransaction::open(const char* name) const
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(name));
    db.setDatabaseName(m_dir->filePath(QStringLiteral("t.db")));
    // A second writer gives up at once instead of waiting.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
    db.open();
    return db;
}

// Returns -1 when the query fails, a value that no expected count of 0 or 1 can match.
int TestSqlTransaction::rows(const char* name) const
{
    QSqlQuery query(QSqlDatabase::database(QLatin1String(name)));
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM t")) || !query.next())
        return -1;
    return query.value(0).toInt();
}

bool TestSqlTransaction::insert(QSqlDatabase db) const
{
    return QSqlQuery(db).exec(QStringLiteral("INSERT INTO t (v) VALUES (1)"));
}

void TestSqlTransaction::leavingTheScopeRollsBack_data()
{
    QTest::addColumn<bool>("immediate");
    QTest::newRow("deferred") << false;
    QTest::newRow("immediate") << true;
}

void TestSqlTransaction::leavingTheScopeRollsBack()
{
    QFETCH(bool, immediate);
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(kFirst));
    {
        SqlTransaction transaction(db, immediate ? SqlTransaction::Lock::Immediate : SqlTransaction::Lock::Deferred);
        QVERIFY(transaction.isActive());
        QVERIFY(insert(transaction.database()));
        // The same connection sees its own uncommitted row.
        QCOMPARE(rows(kFirst), 1);
    }
    QCOMPARE(rows(kFirst), 0);
    // Nothing is left open: the connection can begin again and other connections write.
    QVERIFY(db.transaction());
    QVERIFY(db.rollback());
    // With the busy timeout at zero, this insert would fail at once if the guard still held a
    // lock.
    QVERIFY(insert(QSqlDatabase::database(QLatin1String(kSecond))));
}

void TestSqlTransaction::committedWorkStays()
{
    {
        SqlTransaction transaction(QSqlDatabase::database(QLatin1String(kFirst)));
        QVERIFY(insert(transaction.database()));
        QVERIFY(transaction.commit());
        QVERIFY(!transaction.isActive());
        // A second commit has nothing to end.
        QVERIFY(!transaction.commit());
    }
    // Counting through the other connection shows the row was committed to the file.
    QCOMPARE(rows(kSecond), 1);
}

void TestSqlTransaction::immediateLockKeepsOtherWritersOut()
{
    SqlTransaction transaction(QSqlDatabase::database(QLatin1String(kFirst)), SqlTransaction::Lock::Immediate);
    QVERIFY(transaction.isActive());
    SqlTransaction second(QSqlDatabase::database(QLatin1String(kSecond)), SqlTransaction::Lock::Immediate);
    // The first connection's immediate lock makes the second begin fail at once, leaving an error
    // and nothing to commit.
    QVERIFY(!second.isActive());
    QVERIFY(second.lastError().isValid());
    QVERIFY(!second.commit());
}

void TestSqlTransaction::beginFailsOnAClosedConnection()
{
    // Passing false looks up the unknown name without opening it, which gives an invalid
    // connection.
    SqlTransaction missing(QSqlDatabase::database(QStringLiteral("no such connection"), false));
    QVERIFY(!missing.isActive());
    QSqlDatabase closed = QSqlDatabase::database(QLatin1String(kSecond));
    closed.close();
    SqlTransaction onClosed(closed, SqlTransaction::Lock::Immediate);
    QVERIFY(!onClosed.isActive());
    QVERIFY(onClosed.lastError().isValid());
}

void TestSqlTransaction::adoptedTransactionEndsWithTheGuard()
{
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(kFirst));
    QVERIFY(db.transaction());
    QVERIFY(insert(db));
    {
        SqlTransaction adopted = SqlTransaction::adopt(db);
        QVERIFY(adopted.isActive());
    }
    // The insert made before adopt() is rolled back when the adopting guard leaves scope.
    QCOMPARE(rows(kFirst), 0);

    // Handed on, the guard leaves the transaction to whoever ends it.
    QVERIFY(db.transaction());
    QVERIFY(insert(db));
    {
        SqlTransaction handedOn = SqlTransaction::adopt(db);
        handedOn.release();
    }
    QVERIFY(db.commit());
    // Only the second insert survives: the first was rolled back, and after release() the guard
    // left the commit to the connection.
    QCOMPARE(rows(kSecond), 1);
}

QTEST_GUILESS_MAIN(TestSqlTransaction)
#include "tst_sqltransaction.moc"
