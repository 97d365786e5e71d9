#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QtTest>

#include "common/kt7errorinfo.h"
#include "common/settings_system.h"
#include "tests/support/logcapture.h"
#include "tests/support/resultfixture/resultfixture.h"

using namespace KT7Test;

namespace {

// Sorts by name so the result can be compared with a sorted expected list. The type is pasted into
// the SQL text, and callers pass only the literals "table" or "view". A failed exec gives an empty
// list, not an error.
QStringList names(QSqlDatabase db, const QString& type)
{
    QStringList list;
    QSqlQuery query(db);
    query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = '%1' ORDER BY name").arg(type));
    while (query.next())
        list << query.value(0).toString();
    return list;
}

QStringList columns(QSqlDatabase db, const QString& table)
{
    QStringList list;
    QSqlQuery query(db);
    query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    while (query.next())
        list << query.value(QStringLiteral("name")).toString();
    return list;
}

// Writes a file as an older program version left it, on a connection of its own.
bool writeOlderFile(const QString& path, const QStringList& statements)
{
    bool ok = true;
    {
        // The connection has a name of its own, so it never collides with the connection
        // DataBaseResult later opens on the same path.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
        db.setDatabaseName(path);
        ok = db.open();
        for (const QString& statement : statements)
            ok = ok && exec(db, statement);
        db.close();
    }
    // This runs only after the block has destroyed db; removing a connection that a live
    // QSqlDatabase still holds makes Qt warn that it is still in use.
    QSqlDatabase::removeDatabase(QStringLiteral("older"));
    return ok;
}

} // namespace

class TestDataBaseResultSchema : public QObject
{
    Q_OBJECT
private slots:
    void newFileHasEveryTableAndView();
    void olderFileGetsTheMissingColumns_data();
    void olderFileGetsTheMissingColumns();
    void externalSensorOptionAddsColumnsAndChangesTheView();
    void secondInitializeKeepsTheConnection();
    void unopenableFile();
    void failedCountIsNoMaximum();
    void pragmasForCompacting();
    void lastErrorPerThread();
};

void TestDataBaseResultSchema::newFileHasEveryTableAndView()
{
    ResultFile file;
    QVERIFY(file.isOpen());
    QSqlDatabase db = file.connection();
    // resultTables comes from the fixture and is sorted to match the ORDER BY name in names().
    QStringList tables = resultTables();
    tables.sort();
    QCOMPARE(names(db, "table"), tables);
    QCOMPARE(names(db, "view"),
             (QStringList{"view_singleDetailsParameterResults", "view_singleParameterResults", "view_singleResult"}));
    bool ok = false;
    // An empty file reports a count of 0 and a minimum result id of 0, with ok set; an empty file
    // is not an error.
    QCOMPARE(file.db().resultCount(&ok), 0);
    QVERIFY(ok);
    QCOMPARE(file.db().minResultid(&ok), 0);
    QVERIFY(ok);
    QVERIFY(!file.db().isResultMaxCountReached(&ok));
    QCOMPARE(file.db().lastError()->number(), 0);
}

void TestDataBaseResultSchema::olderFileGetsTheMissingColumns_data()
{
    QTest::addColumn<QString>("resultList");
    QTest::addColumn<QStringList>("unsentColumns");
    // An old resultlist has neither unsent nor methodresultorg, so the upgrade must add both, with
    // unsent defaulting to 0.
    QTest::newRow("before unsent and methodresultorg")
        << "CREATE TABLE resultlist(resultid INTEGER PRIMARY KEY, runNo INTEGER, finalresult TEXT, "
           "refcheckstatus TEXT, placeholder TEXT, UNIQUE(runNo))"
        << QStringList{"unsent"};
    // A column that differs only in case must count as present. Exactly one case-insensitive match
    // is expected, in its original spelling; a second column added as "unsent" would show up as
    // two matches.
    QTest::newRow("unsent under another case")
        << "CREATE TABLE resultlist(resultid INTEGER PRIMARY KEY, runNo INTEGER, finalresult TEXT, "
           "refcheckstatus TEXT, placeholder TEXT, Unsent INTEGER default 0, UNIQUE(runNo))"
        << QStringList{"Unsent"};
}

void TestDataBaseResultSchema::olderFileGetsTheMissingColumns()
{
    QFETCH(QString, resultList);
    QFETCH(QStringList, unsentColumns);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("result.db"));
    // One run (runNo 5) and one sample row exist before the upgrade, so the checks below see what
    // the added columns give to rows that already exist.
    QVERIFY(writeOlderFile(path, {resultList, "INSERT INTO resultlist (runNo, finalresult) VALUES (5, 'neg')",
                                  "CREATE TABLE samplelist(id INTEGER PRIMARY KEY, sampleid INTEGER, imagedata BLOB)",
                                  "INSERT INTO samplelist (sampleid) VALUES (1)",
                                  "CREATE TABLE subresultlist(id INTEGER PRIMARY KEY, paramno INTEGER, "
                                  "resultid INTEGER, ratiovalueac REAL)"}));

    DataBaseResult result;
    // The data tag keeps the connection name distinct for each data row of this test.
    QVERIFY(result.initializeResult(path, QStringLiteral("RESULT-older-") + QTest::currentDataTag(), 500, nullptr));
    QSqlDatabase db = result.database();
    const QStringList resultColumns = columns(db, "resultlist");
    QCOMPARE(resultColumns.filter(QStringLiteral("unsent"), Qt::CaseInsensitive), unsentColumns);
    QVERIFY(resultColumns.contains(QStringLiteral("methodresultorg")));
    QCOMPARE(scalar(db, "SELECT unsent FROM resultlist").toInt(), 0);
    QVERIFY(scalar(db, "SELECT methodresultorg FROM resultlist").isNull());
    // Added sample columns fill existing rows with their defaults, here -300 and -1.
    QCOMPARE(scalar(db, "SELECT temperaturetempsens || '/' || humidityampsens FROM samplelist").toString(),
             QStringLiteral("-300/-1"));
    QVERIFY(columns(db, "samplelist").contains(QStringLiteral("resultid")));
    QVERIFY(columns(db, "subresultlist").contains(QStringLiteral("ratioactext")));
    bool ok = false;
    // The old run has unsent 0 from the added column, so it is the next run to send.
    QCOMPARE(result.getNextResultToSend(&ok), 5);
}

void TestDataBaseResultSchema::externalSensorOptionAddsColumnsAndChangesTheView()
{
    // The second argument is the external-sensor option, off at first.
    ResultFile file(500, false);
    QVERIFY(!columns(file.connection(), "samplelist").contains(QStringLiteral("temperatureexttempsens")));

    QVERIFY(file.reopen(500, true));
    QSqlDatabase db = file.connection();
    QVERIFY(columns(db, "samplelist").contains(QStringLiteral("temperatureexttempsens")));
    QVERIFY(columns(db, "samplelist").contains(QStringLiteral("unittempexttempsens")));
    QVERIFY(columns(db, "view_singleResult").contains(QStringLiteral("temperatur")));

    // Switching the option off again keeps the added sample columns but leaves view_singleResult
    // without the temperatur column.
    QVERIFY(file.reopen(500, false));
    db = file.connection();
    QVERIFY(columns(db, "samplelist").contains(QStringLiteral("temperatureexttempsens")));
    QVERIFY(!columns(db, "view_singleResult").contains(QStringLiteral("temperatur")));
}

void TestDataBaseResultSchema::secondInitializeKeepsTheConnection()
{
    QTemporaryDir dir;
    DataBaseResult result;
    const QString name = QStringLiteral("RESULT-twice");
    QVERIFY(result.initializeResult(dir.filePath(QStringLiteral("result.db")), name, 5, nullptr));
    for (int runNo = 1; runNo <= 3; ++runNo)
        QVERIFY(result.resultToDb(fixtureRun(runNo)));
    QVERIFY(!result.isResultMaxCountReached());

    // Same connection name, another path and a maximum of 2. The path is never opened, so the
    // missing directory is not created and the three runs stay. Only the maximum changes, so a
    // count of 3 now reaches it.
    QVERIFY(result.initializeResult(dir.filePath(QStringLiteral("missing/other.db")), name, 2, nullptr));
    QVERIFY(result.isResultMaxCountReached());
    QCOMPARE(result.resultCount(), 3);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("missing"))));
}

void TestDataBaseResultSchema::unopenableFile()
{
    QTemporaryDir dir;
    DataBaseResult result;
    LogCapture log;
    // The parent directory does not exist, so opening fails with error number 7. The later count
    // and store calls fail as well, and error 7 is still reported afterwards.
    QVERIFY(!result.initializeResult(dir.filePath(QStringLiteral("missing/result.db")), "RESULT-missing", 5, nullptr));
    QCOMPARE(result.lastError()->number(), 7);
    bool ok = true;
    // Without an open file, the count is -1 and ok is cleared.
    QCOMPARE(result.resultCount(&ok), -1);
    QVERIFY(!ok);
    QVERIFY(!result.resultToDb(fixtureRun(1)));
    QCOMPARE(result.lastError()->number(), 7);
}

void TestDataBaseResultSchema::failedCountIsNoMaximum()
{
    ResultFile file(0);
    QVERIFY(file.db().resultToDb(fixtureRun(1)));
    // Renaming resultlist makes every count query fail from here on.
    QVERIFY(exec(file.connection(), "ALTER TABLE resultlist RENAME TO moved"));
    LogCapture log;
    bool ok = true;
    // A failed count is not taken as a full file. The check returns false, clears ok and sets
    // error number 15; the warning check behaves the same way.
    QVERIFY(!file.db().isResultMaxCountReached(&ok));
    QVERIFY(!ok);
    QCOMPARE(file.db().lastError()->number(), 15);
    QVERIFY(!file.db().isResultWarningCountReached(&ok));
    QVERIFY(!ok);
}

void TestDataBaseResultSchema::pragmasForCompacting()
{
    ResultFile file;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("o'brien"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(file.db().setPragmaSettingsForDefragmentation(1, folder));
    QSqlDatabase db = file.connection();
    // temp_store 1 is SQLite's FILE mode, so temporary data goes to the directory set just before.
    QCOMPARE(scalar(db, "PRAGMA temp_store").toInt(), 1);
    QCOMPARE(scalar(db, "PRAGMA temp_store_directory").toString(), folder);
}

void TestDataBaseResultSchema::lastErrorPerThread()
{
    ResultFile file;
    LogCapture log;
    // Deleting run 4, which does not exist, fails with error number 16 on the main thread.
    QVERIFY(!file.db().deleteSingleResultFromDb(4));
    QCOMPARE(file.db().lastError()->number(), 16);

    int workerNumber = -1;
    int workerCount = -1;
    std::unique_ptr<QThread> worker(QThread::create([&]() {
        // The worker reads its own last error, 0, not the main thread's 16.
        workerNumber = file.db().lastError()->number();
        file.db().resultToDb(fixtureRun(1));
        workerCount = file.db().resultCount();
    }));
    worker->start();
    // wait() comes before the plain ints the worker wrote are read.
    worker->wait();
    QCOMPARE(workerNumber, 0);
    QCOMPARE(workerCount, 1);
    // The worker's store did not replace the main thread's error, and the run it stored is visible
    // here.
    QCOMPARE(file.db().lastError()->number(), 16);
    QCOMPARE(file.db().resultCount(), 1);
}

QTEST_GUILESS_MAIN(TestDataBaseResultSchema)
#include "tst_databaseresult_schema.moc"
