#ifndef DATAHANDLING_DATABASEEVENTLOG_H
#define DATAHANDLING_DATABASEEVENTLOG_H

#include <QObject>
#include <QString>
#include <QVariant>

// The event log ("logevent.db"): one row per notification, trimmed to the
// newest maxCount rows after every insertion. Lives in the main thread; a
// notification emitted on another thread reaches insertEvent queued.
// Failures show in the results and the critical log only.
class DatabaseEventLog : public QObject
{
    Q_OBJECT
public:
    explicit DatabaseEventLog(QObject* parent = nullptr);

    // maxCount of 0 or less keeps every row.
    bool init(const QString& folder, int maxCount, int maxCountDisplay);
    // Stores one Notification carried in the variant, line feeds removed.
    bool insertEvent(QVariant notification);
    // The screen's query: the newest maxCountDisplay rows.
    QString select() const;
    QString connectionName() const;
    bool deleteAll();
    // The whole log as CSV ("; " separated, with a header line) written by
    // the sqlite3 tool into fileName; an empty log gives the header line alone.
    // False when the tool fails or the file cannot be written.
    bool exportEventLog2Csv(const QString& fileName);

    int maxCount() const { return _maxCount; }
    int maxCountDisplay() const { return _maxCountDisplay; }
    QString absoluteFileName() const { return m_absoluteFileName; }
    // The name of the database file in its folder.
    static QString fileName() { return QLatin1String(_dbName); }
    // The folder as init was given it, which may differ from the configured one.
    QString folder() const { return m_folder; }

private:
    static const char* const _dbConnection;
    static const char* const _dbName;
    static const char* const _dbDateTimeFormat;
    static const char* const _sqlCreate;
    static const char* const _sqlCreateIndex;
    static const char* const _sqlInsert;
    static const char* const _sqlDelete;
    static const char* const _sqlDeleteAll;
    static const char* const _sqlSelect;
    static const char* const _sqlSelectCsvExport;

    QString m_absoluteFileName;
    QString m_folder;
    int _maxCount = -1;
    int _maxCountDisplay = -1;
};

#endif // DATAHANDLING_DATABASEEVENTLOG_H
