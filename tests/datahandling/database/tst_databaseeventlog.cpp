/*
 * Exercises DatabaseEventLog, which keeps notifications in an SQLite table eventlog in logevent.db
 * under the named connection LOGEVENT_DB, trims it to a maximum count, builds the newest-first
 * select for display and exports to CSV. init gives every test a fresh temporary folder and log.
 * cleanup destroys the log before removing the named connection and only then deletes the folder,
 * so no object still uses the connection when it is removed. The helpers numbers and exec work
 * through the same named connection, reading or changing rows behind the log's back. The CSV
 * failure tests change PATH or add a fake sqlite3, and restore PATH before any assertion.
 */
#include <QtTest>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>
#include <thread>

#include "common/notification.h"
#include "datahandling/database/databaseeventlog.h"
#include "tests/support/faketools.h"
#include "tests/support/statewait.h"

namespace {

// Builds a WARNINGTYPE notification with information "info N", default text "text" and user
// "anna", wrapped in a QVariant as insertEvent takes it.
QVariant makeEvent(int number, const QString& header, const QString& text = QStringLiteral("text"),
               const QString& user = QStringLiteral("anna"))
{
    Notification notification(Global::WARNINGTYPE, number, header, text);
    notification.setInformation(QStringLiteral("info %1").arg(number));
    notification.setUser(user);
    return QVariant::fromValue(notification);
}

// Emits like the event-log handler does, from whichever thread calls it.
class EventSource : public QObject
{
    Q_OBJECT
signals:
    // Emitted from a plain std::thread, so the connection to the log, which lives on the main
    // thread, is queued.
    void newEventLogNotification(QVariant notification);
};

} // namespace

class TestDatabaseEventLog : public QObject
{
    Q_OBJECT
private slots:
    void insertBeforeInitFails();
    void init();
    void cleanup();

    void createsTheFileInTheFolder();
    void olderFileGetsTheDateIndex();
    void trimsToMaxCount_data();
    void trimsToMaxCount();
    void lineFeedsAreRemoved();
    void selectShowsNewestFirst();
    void notificationFromAnotherThreadIsStored();
    void deleteAllEmptiesTheLog();
    void csvExportIntoPathWithBlankAndQuote();
    void csvExportKeepsFormulaLikeTexts_data();
    void csvExportKeepsFormulaLikeTexts();
    void csvExportFailures_data();
    void csvExportFailures();
    void csvExportOfAnEmptyLogIsTheHeader();
    void csvExportReadsTheFileOfItsOwnInstance();

private:
    QList<int> numbers() const;
    bool exec(const QString& statement) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DatabaseEventLog> m_log;
};

void TestDatabaseEventLog::insertBeforeInitFails()
{
    // Never given a folder: maxCount is -1, the select carries LIMIT -1, which SQLite reads as no
    // limit, and inserting fails.
    DatabaseEventLog log;
    QCOMPARE(log.maxCount(), -1);
    QCOMPARE(log.select(), QStringLiteral("SELECT datetime, (action || ' ' || message) AS action , user, number, "
                                          "info FROM eventlog ORDER BY datetime DESC LIMIT -1 "));
    QVERIFY(!log.insertEvent(makeEvent(1, QStringLiteral("h"))));
}

void TestDatabaseEventLog::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    m_log.reset(new DatabaseEventLog);
}

void TestDatabaseEventLog::cleanup()
{
    m_log.reset();
    QSqlDatabase::removeDatabase(QStringLiteral("LOGEVENT_DB"));
    m_dir.reset();
}

// Ordered by id, which is insertion order, independent of any datetime text changed later; yields
// an empty list when there are no rows.
QList<int> TestDatabaseEventLog::numbers() const
{
    QList<int> result;
    QSqlQuery query(QSqlDatabase::database(QStringLiteral("LOGEVENT_DB")));
    query.exec(QStringLiteral("SELECT number FROM eventlog ORDER BY id"));
    while (query.next())
        result.append(query.value(0).toInt());
    return result;
}

bool TestDatabaseEventLog::exec(const QString& statement) const
{
    QSqlQuery query(QSqlDatabase::database(QStringLiteral("LOGEVENT_DB")));
    return query.exec(statement);
}

void TestDatabaseEventLog::createsTheFileInTheFolder()
{
    // The second argument is the maximum row count and the third the row limit of select, as
    // selectShowsNewestFirst shows with 3 inserted and 2 selected.
    QVERIFY(m_log->init(m_dir->path(), 10, 5));
    QCOMPARE(m_log->connectionName(), QStringLiteral("LOGEVENT_DB"));
    QCOMPARE(m_log->absoluteFileName(), m_dir->filePath(QStringLiteral("logevent.db")));
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("logevent.db"))));
    QVERIFY(m_log->insertEvent(makeEvent(1, QStringLiteral("h"))));

    // A second init keeps the open connection on the first file.
    QTemporaryDir other;
    // Returns true, yet the connection stays on the first file: the event inserted before is still
    // what numbers reads.
    QVERIFY(m_log->init(other.path(), 10, 5));
    QCOMPARE(numbers(), QList<int>{1});
}

void TestDatabaseEventLog::olderFileGetsTheDateIndex()
{
    // A file as older versions wrote it: the table without the index.
    {
        // A separate connection named "older" builds the table without the date index; the block
        // closes db and query before removeDatabase, which needs them gone.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
        db.setDatabaseName(m_dir->filePath(QStringLiteral("logevent.db")));
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec("CREATE TABLE eventlog (id INTEGER PRIMARY KEY, datetime TEXT, type INTEGER, "
                           "number INTEGER, action TEXT, message TEXT, info TEXT, user TEXT)"));
        QVERIFY(query.exec("INSERT INTO eventlog (datetime, number, action, message) VALUES "
                           "('2026-01-02 08:00:00', 7, 'a', 'm'), ('2026-01-03 08:00:00', 8, 'b', 'n')"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("older"));

    QVERIFY(m_log->init(m_dir->path(), 10, 5));
    QCOMPARE(numbers(), (QList<int>{7, 8}));
    QSqlQuery plan(QSqlDatabase::database(QStringLiteral("LOGEVENT_DB")));
    // Column 3 of each EXPLAIN QUERY PLAN row is SQLite's detail text.
    QVERIFY(plan.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + m_log->select()));
    QStringList steps;
    while (plan.next())
        steps << plan.value(3).toString();
    // The newest rows come from the index, not from sorting the whole table.
    QVERIFY2(steps.join('|').contains("eventlog_datetime"), qPrintable(steps.join('|')));
    // A TEMP B-TREE step would mean the ORDER BY is sorted over the whole table.
    QVERIFY2(!steps.join('|').contains("TEMP B-TREE"), qPrintable(steps.join('|')));
    // Opened again, it is kept.
    m_log.reset(new DatabaseEventLog);
    // Reopening a file that already has the index must still succeed.
    QVERIFY(m_log->init(m_dir->path(), 10, 5));
}

void TestDatabaseEventLog::trimsToMaxCount_data()
{
    QTest::addColumn<int>("maxCount");
    QTest::addColumn<QList<int>>("kept");
    // Six events with a maximum of 5: event 1, the oldest inserted, is dropped, leaving 2 to 6.
    QTest::newRow("five") << 5 << QList<int>{2, 3, 4, 5, 6};
    QTest::newRow("one") << 1 << QList<int>{6};
    QTest::newRow("more than inserted") << 10 << QList<int>{1, 2, 3, 4, 5, 6};
    // No limit rather than an empty log.
    QTest::newRow("zero") << 0 << QList<int>{1, 2, 3, 4, 5, 6};
    QTest::newRow("negative") << -1 << QList<int>{1, 2, 3, 4, 5, 6};
}

void TestDatabaseEventLog::trimsToMaxCount()
{
    QFETCH(int, maxCount);
    QFETCH(QList<int>, kept);
    // A select limit of 100 keeps that setting out of the trimming result.
    QVERIFY(m_log->init(m_dir->path(), maxCount, 100));
    for (int i = 1; i <= 6; ++i)
        QVERIFY(m_log->insertEvent(makeEvent(i, QStringLiteral("h"))));
    QCOMPARE(numbers(), kept);
}

void TestDatabaseEventLog::lineFeedsAreRemoved()
{
    QVERIFY(m_log->init(m_dir->path(), 10, 10));
    // After insertion only the line feeds are gone: "two\nlines" becomes "twolines" and "a\r\nb"
    // becomes "a\rb", keeping the carriage return; the apostrophe in the user is stored unchanged.
    Notification notification(Global::ERRORTYPE, 42, QStringLiteral("two\nlines"), QStringLiteral("a\r\nb"));
    notification.setInformation(QStringLiteral("x\ny"));
    notification.setUser(QStringLiteral("o'brien"));
    QVERIFY(m_log->insertEvent(QVariant::fromValue(notification)));

    QSqlQuery query(QSqlDatabase::database(QStringLiteral("LOGEVENT_DB")));
    QVERIFY(query.exec(QStringLiteral("SELECT type, number, action, message, info, user FROM eventlog")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), int(Global::ERRORTYPE));
    QCOMPARE(query.value(1).toInt(), 42);
    QCOMPARE(query.value(2).toString(), QStringLiteral("twolines"));
    QCOMPARE(query.value(3).toString(), QStringLiteral("a\rb"));
    QCOMPARE(query.value(4).toString(), QStringLiteral("xy"));
    QCOMPARE(query.value(5).toString(), QStringLiteral("o'brien"));
}

void TestDatabaseEventLog::selectShowsNewestFirst()
{
    QVERIFY(m_log->init(m_dir->path(), 10, 2));
    for (int i = 1; i <= 3; ++i)
        QVERIFY(m_log->insertEvent(makeEvent(i, QStringLiteral("head %1").arg(i))));
    // Trimming follows insertion, the screen follows the time text.
    QVERIFY(exec(QStringLiteral("UPDATE eventlog SET datetime='2026-01-0' || (4 - number) || ' 10:00:00'")));

    QSqlQuery query(QSqlDatabase::database(m_log->connectionName()));
    QVERIFY(query.exec(m_log->select()));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("2026-01-03 10:00:00"));
    // The action column joins the stored action and message with one space: "head 1" and "text".
    QCOMPARE(query.value(1).toString(), QStringLiteral("head 1 text"));
    QCOMPARE(query.value(2).toString(), QStringLiteral("anna"));
    QCOMPARE(query.value(3).toInt(), 1);
    QCOMPARE(query.value(4).toString(), QStringLiteral("info 1"));
    QVERIFY(query.next());
    QCOMPARE(query.value(3).toInt(), 2);
    QVERIFY(!query.next());
}

void TestDatabaseEventLog::notificationFromAnotherThreadIsStored()
{
    QVERIFY(m_log->init(m_dir->path(), 10, 10));
    EventSource source;
    connect(&source, &EventSource::newEventLogNotification, m_log.get(), &DatabaseEventLog::insertEvent);
    std::thread worker([&source] { emit source.newEventLogNotification(makeEvent(77, QStringLiteral("from worker"))); });
    // After join the emit has finished, yet the slot has not run; it waits in the main thread's
    // queue.
    worker.join();
    // Queued to the main thread: nothing is written until its loop runs.
    QCOMPARE(numbers(), QList<int>{});
    // QTRY lets the event loop run, which delivers the queued insert.
    QTRY_COMPARE_WITH_TIMEOUT(numbers(), QList<int>{77}, KT7Test::kStateWaitMs);
}

void TestDatabaseEventLog::deleteAllEmptiesTheLog()
{
    QVERIFY(m_log->init(m_dir->path(), 10, 10));
    QVERIFY(m_log->insertEvent(makeEvent(1, QStringLiteral("h"))));
    // Clears the rows without breaking the table, so the next insert succeeds.
    QVERIFY(m_log->deleteAll());
    QCOMPARE(numbers(), QList<int>{});
    QVERIFY(m_log->insertEvent(makeEvent(2, QStringLiteral("h"))));
    QCOMPARE(numbers(), QList<int>{2});
}

void TestDatabaseEventLog::csvExportIntoPathWithBlankAndQuote()
{
    QVERIFY(m_log->init(m_dir->path(), 10, 10));
    QVERIFY(m_log->insertEvent(makeEvent(1, QStringLiteral("Start"), QStringLiteral("ok"), QStringLiteral("anna"))));
    QVERIFY(m_log->insertEvent(makeEvent(2, QStringLiteral("Said \"hi\""), QStringLiteral("a; b"), QStringLiteral("bert"))));
    // Sets event N's date to 2026-01-0N, so the export lists event 2 first.
    QVERIFY(exec(QStringLiteral("UPDATE eventlog SET datetime='2026-01-0' || number || ' 10:00:00'")));

    // Blank, double quotes and apostrophe in the target name must survive the path being handed
    // on.
    const QString target = m_dir->filePath(QStringLiteral("my \"event\" log's.csv"));
    QVERIFY(m_log->exportEventLog2Csv(target));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Only datetime, user, number and the joined action go out, separated by "; " and ending each
    // line in "\n". Fields holding a blank, quote or semicolon are quoted with inner quotes
    // doubled, as in "Said ""hi"" a; b"; plain values like bert and 2 stay bare.
    const QByteArray expected = "datetime; user; number; action\n"
                                "\"2026-01-02 10:00:00\"; bert; 2; \"Said \"\"hi\"\" a; b\"\n"
                                "\"2026-01-01 10:00:00\"; anna; 1; \"Start ok\"\n";
    QCOMPARE(file.readAll(), expected);
}

void TestDatabaseEventLog::csvExportKeepsFormulaLikeTexts_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("datetime");
    QTest::addColumn<QByteArray>("line");
    const QString ok = QStringLiteral("Start");
    const QString date = QStringLiteral("2026-01-01 10:00:00");
    // Each expected line begins with the fixed quoted date, followed by the user, number and
    // action given.
    auto row = [&date](const char* name, const QString& user, const QString& header, const QByteArray& line) {
        QTest::newRow(name) << user << header << date << "\"2026-01-01 10:00:00\"; " + line;
    };
    // A leading =, +, -, @, tab or carriage return gets an apostrophe in front and the field is
    // quoted; "a=b-c" keeps its signs inside unquoted.
    row("user, equals", "=1+2", ok, "\"'=1+2\"; 1; \"Start ok\"");
    row("user, plus", "+49", ok, "\"'+49\"; 1; \"Start ok\"");
    row("user, minus", "-5", ok, "\"'-5\"; 1; \"Start ok\"");
    row("user, at", "@SUM(A1)", ok, "\"'@SUM(A1)\"; 1; \"Start ok\"");
    row("user, tab", "\t=1", ok, "\"'\t=1\"; 1; \"Start ok\"");
    row("user, carriage return", "\r=1", ok, "\"'\r=1\"; 1; \"Start ok\"");
    row("user, inside only", "a=b-c", ok, "a=b-c; 1; \"Start ok\"");
    row("action, equals", "anna", "=HYPERLINK(1)", "anna; 1; \"'=HYPERLINK(1) ok\"");
    row("action, at", "anna", "@SUM(A1)", "anna; 1; \"'@SUM(A1) ok\"");
    row("action, tab", "anna", "\t+1", "anna; 1; \"'\t+1 ok\"");
    row("action, inside only", "anna", "a-b", "anna; 1; \"a-b ok\"");
    // The date column gets the same apostrophe treatment as user and action.
    QTest::newRow("date, equals") << "anna" << ok << "=cmd|' /C calc'!A0"
                                  << QByteArray("\"'=cmd|' /C calc'!A0\"; anna; 1; \"Start ok\"");
    QTest::newRow("date, minus") << "anna" << ok << "-1" << QByteArray("\"'-1\"; anna; 1; \"Start ok\"");
}

void TestDatabaseEventLog::csvExportKeepsFormulaLikeTexts()
{
    QFETCH(QString, user);
    QFETCH(QString, header);
    QFETCH(QString, datetime);
    QFETCH(QByteArray, line);
    QVERIFY(m_log->init(m_dir->path(), 10, 10));
    QVERIFY(m_log->insertEvent(makeEvent(1, header, QStringLiteral("ok"), user)));
    QSqlQuery query(QSqlDatabase::database(m_log->connectionName()));
    // Bound rather than spliced, so dates holding quotes and pipes reach the table verbatim.
    QVERIFY(query.prepare(QStringLiteral("UPDATE eventlog SET datetime=?")));
    query.addBindValue(datetime);
    QVERIFY(query.exec());
    const QString target = m_dir->filePath(QStringLiteral("events.csv"));
    QVERIFY(m_log->exportEventLog2Csv(target));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), "datetime; user; number; action\n" + line + "\n");
}

void TestDatabaseEventLog::csvExportFailures_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("sqlite3 missing") << "missing";
    QTest::newRow("sqlite3 fails") << "exit";
    QTest::newRow("target folder missing") << "folder";
}

void TestDatabaseEventLog::csvExportFailures()
{
    QFETCH(QString, failure);
    QVERIFY(m_log->init(m_dir->path(), 10, 10));
    QVERIFY(m_log->insertEvent(makeEvent(1, QStringLiteral("h"))));

    QString target = m_dir->filePath(QStringLiteral("export.csv"));
    const QByteArray path = qgetenv("PATH");
    // Built with no tools, so binDir starts empty.
    KT7Test::FakeTools tools{QStringList()};
    if (failure == QLatin1String("missing")) {
        // With PATH pointing only at the empty bin folder, no sqlite3 can be found.
        qputenv("PATH", QFile::encodeName(tools.binDir()));
    } else if (failure == QLatin1String("exit")) {
        QVERIFY(tools.addTool(QStringLiteral("sqlite3")));
        // The fake prints part of a header and exits 1; the export must still fail and leave no
        // file.
        tools.setOutput(QStringLiteral("sqlite3"), "datetime; user\r\n");
        tools.setExitCode(QStringLiteral("sqlite3"), 1);
    } else if (failure == QLatin1String("folder")) {
        target = m_dir->filePath(QStringLiteral("no/such/export.csv"));
    }
    const bool exported = m_log->exportEventLog2Csv(target);
    // Restored before the checks, because a failing QVERIFY returns at once and would leave PATH
    // changed for later tests.
    qputenv("PATH", path);
    QVERIFY(!exported);
    // No partial file is left behind in any failure case.
    QVERIFY(!QFile::exists(target));
}

void TestDatabaseEventLog::csvExportOfAnEmptyLogIsTheHeader()
{
    QVERIFY(m_log->init(m_dir->path(), 10, 10));
    const QString target = m_dir->filePath(QStringLiteral("export.csv"));
    QVERIFY(m_log->exportEventLog2Csv(target));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // An empty log still exports the header line alone.
    QCOMPARE(file.readAll(), QByteArray("datetime; user; number; action\n"));
}

void TestDatabaseEventLog::csvExportReadsTheFileOfItsOwnInstance()
{
    QVERIFY(m_log->init(m_dir->path(), 10, 10));
    QVERIFY(m_log->insertEvent(makeEvent(7, QStringLiteral("h"))));
    QTemporaryDir other;
    QVERIFY(other.isValid());
    DatabaseEventLog second;
    // A second instance initialised later on another folder must not redirect the first one's
    // export: the file written by m_log still holds event 7.
    QVERIFY(second.init(other.path(), 10, 10));
    QCOMPARE(second.absoluteFileName(), other.filePath(QStringLiteral("logevent.db")));

    const QString target = m_dir->filePath(QStringLiteral("export.csv"));
    QVERIFY(m_log->exportEventLog2Csv(target));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("; anna; 7; \"h text\""));
}

// Runs without a GUI application; its event loop is what delivers the queued insert in
// notificationFromAnotherThreadIsStored.
QTEST_GUILESS_MAIN(TestDatabaseEventLog)
#include "tst_databaseeventlog.moc"
