#include "datahandling/database/databaseeventlog.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "common/notification.h"
#include "common/savefilecommit.h"
#include "common/systemcommand.h"
#include "datahandling/database/sqliteconnection.h"

namespace {

// The tool reads a log of a few thousand rows in well under this.
const int kExportTimeoutMs = 60000;
// What the tool writes above the rows; for no rows it writes nothing at all.
const char kCsvHeader[] = "datetime; user; number; action\n";

void logConnectionError(const char* operation, const QSqlError& error)
{
    qCritical() << operation << "Database Error: " << error.type() << " Description: " << error.text()
                << error.nativeErrorCode();
}

void logQueryError(const char* operation, const QSqlQuery& query)
{
    qCritical() << operation << query.lastError().type() << query.lastError().text() << query.lastQuery();
}

QString withoutLineFeeds(QString text)
{
    return text.remove(QLatin1Char('\n'));
}

} // namespace

const char* const DatabaseEventLog::_dbConnection = "LOGEVENT_DB";
const char* const DatabaseEventLog::_dbName = "logevent.db";
const char* const DatabaseEventLog::_dbDateTimeFormat = "yyyy-MM-dd HH:mm:ss";
const char* const DatabaseEventLog::_sqlCreate =
    "CREATE TABLE  IF NOT EXISTS eventlog (id INTEGER PRIMARY KEY, datetime TEXT, type INTEGER, number INTEGER, "
    "action TEXT, message TEXT, info TEXT, user TEXT)";
// The display query reads the newest rows through it; older files get it when opened.
const char* const DatabaseEventLog::_sqlCreateIndex =
    "CREATE INDEX IF NOT EXISTS eventlog_datetime ON eventlog (datetime)";
const char* const DatabaseEventLog::_sqlInsert =
    "INSERT INTO eventlog (datetime, type, number, action, message, info, user) "
    "VALUES (:datetime, :type, :number, :action, :message, :info, :user)";
const char* const DatabaseEventLog::_sqlDelete =
    "DELETE FROM eventlog WHERE ROWID IN (SELECT ROWID FROM eventlog ORDER BY ROWID DESC LIMIT -1 OFFSET :keep)";
const char* const DatabaseEventLog::_sqlDeleteAll = "DELETE FROM eventlog ";
const char* const DatabaseEventLog::_sqlSelect =
    "SELECT datetime, (action || ' ' || message) AS action , user, number, info FROM eventlog "
    "ORDER BY datetime DESC LIMIT %1 ";
// A text that a spreadsheet would take for a formula gets a "'" before it,
// which also makes the tool quote it: it is read as text. The action holds
// texts of peers and methods as the user column holds a person's; the date
// column is guarded as the dates of the results file are.
#define KT7_CSV_TEXT(column)                                                                                 \
    "CASE WHEN substr(" column ", 1, 1) IN ('=', '+', '-', '@', char(9), char(13)) THEN '''' || " column \
    " ELSE " column " END"
const char* const DatabaseEventLog::_sqlSelectCsvExport =
    "SELECT " KT7_CSV_TEXT("eventlog.datetime") " AS datetime, " KT7_CSV_TEXT("user") " AS user, number, "
    KT7_CSV_TEXT("(action || ' ' || message)") " AS action FROM eventlog ORDER BY eventlog.datetime DESC ";
#undef KT7_CSV_TEXT

DatabaseEventLog::DatabaseEventLog(QObject* parent)
    : QObject(parent)
{
}

QString DatabaseEventLog::connectionName() const
{
    return QString::fromLatin1(_dbConnection);
}

bool DatabaseEventLog::init(const QString& folder, int maxCount, int maxCountDisplay)
{
    m_folder = folder;
    m_absoluteFileName = QDir(folder).absoluteFilePath(QString::fromLatin1(_dbName));
    _maxCount = maxCount;
    _maxCountDisplay = maxCountDisplay;

    QSqlDatabase db = DataHandling::SqliteConnection::database(connectionName());
    if (!db.isValid()) {
        QSqlError error;
        if (!DataHandling::SqliteConnection::addAndOpen(connectionName(), m_absoluteFileName, QString(), &error)) {
            logConnectionError("init", error);
            return false;
        }
        db = DataHandling::SqliteConnection::database(connectionName());
    } else if (!db.isOpen()) {
        logConnectionError("init", db.lastError());
        return false;
    }
    QSqlQuery query(db);
    if (!query.exec(QString::fromLatin1(_sqlCreate)) || !query.exec(QString::fromLatin1(_sqlCreateIndex))) {
        logConnectionError("init", query.lastError());
        return false;
    }
    return true;
}

bool DatabaseEventLog::insertEvent(QVariant notification)
{
    Notification event = notification.value<Notification>();
    event.setHeader(withoutLineFeeds(event.header()));
    event.setText(withoutLineFeeds(event.text()));
    event.setInformation(withoutLineFeeds(event.information()));

    QSqlDatabase db = DataHandling::SqliteConnection::database(connectionName());
    if (!db.isValid())
        return false;

    QSqlQuery query(db);
    query.prepare(QString::fromLatin1(_sqlInsert));
    query.bindValue(QStringLiteral(":datetime"),
                    QDateTime::currentDateTime().toString(QString::fromLatin1(_dbDateTimeFormat)));
    query.bindValue(QStringLiteral(":type"), int(event.type()));
    query.bindValue(QStringLiteral(":number"), event.number());
    query.bindValue(QStringLiteral(":action"), event.header());
    query.bindValue(QStringLiteral(":message"), event.text());
    query.bindValue(QStringLiteral(":info"), event.information());
    query.bindValue(QStringLiteral(":user"), event.user());
    const bool inserted = query.exec();
    if (!inserted)
        logQueryError("insertEvent", query);

    // A limit of 0 or less means no limit: it must never empty the log.
    if (_maxCount <= 0)
        return inserted;
    query.prepare(QString::fromLatin1(_sqlDelete));
    query.bindValue(QStringLiteral(":keep"), _maxCount);
    const bool trimmed = query.exec();
    if (!trimmed)
        logQueryError("insertEvent", query);
    return inserted && trimmed;
}

QString DatabaseEventLog::select() const
{
    return QString::fromLatin1(_sqlSelect).arg(_maxCountDisplay);
}

bool DatabaseEventLog::deleteAll()
{
    QSqlDatabase db = DataHandling::SqliteConnection::database(connectionName());
    if (!db.isValid()) {
        logConnectionError("deleteAll", db.lastError());
        return false;
    }
    QSqlQuery query(db);
    if (query.exec(QString::fromLatin1(_sqlDeleteAll)))
        return true;
    logQueryError("deleteAll", query);
    return false;
}

bool DatabaseEventLog::exportEventLog2Csv(const QString& fileName)
{
    // The statement goes to the tool as one argument; nothing passes a shell.
    const QStringList arguments = {QStringLiteral("-header"),
                                   QStringLiteral("-csv"),
                                   QStringLiteral("-separator"),
                                   QStringLiteral("; "),
                                   m_absoluteFileName,
                                   QString::fromLatin1(_sqlSelectCsvExport) + QLatin1Char(';')};
    Kt7Util::SystemCommand::Options options;
    options.timeoutMs = kExportTimeoutMs;
    // Warnings on standard error must not end up in the file.
    options.mergeChannels = false;
    const Kt7Util::SystemCommand::Result tool =
        Kt7Util::SystemCommand::run(QStringLiteral("sqlite3"), arguments, options);
    if (!tool.ok) {
        qCritical() << "exportEventLog2Csv" << "sqlite3:" << tool.errorText << tool.errorOutput;
        return false;
    }
    const QByteArray csv = tool.output.isEmpty() ? QByteArray(kCsvHeader) : tool.output;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size()
        || !Kt7Util::SaveFileCommit::commit(file)) {
        qCritical() << "exportEventLog2Csv" << fileName << file.errorString();
        return false;
    }
    return true;
}
