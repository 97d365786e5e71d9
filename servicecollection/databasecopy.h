#ifndef SERVICES_DATABASECOPY_H
#define SERVICES_DATABASECOPY_H

#include <functional>
#include <memory>

#include <QObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

namespace Services {

// A compact copy of an SQLite database for an export, made in the background
// by the sqlite3 tool into a folder of its own below a work folder. One
// statement copies one read snapshot from start to end: with the database in
// write-ahead-log mode the program keeps storing meanwhile and the copy never
// starts over. That statement reads every row and stops at a damaged page,
// when the export matters most: with room on the card, the same snapshot is
// then copied page by page, damage and all. A copy that takes longer than its
// limit fails. Every start ends with exactly one finished(); the folder goes
// with discard() or the object.
class DatabaseCopy : public QObject
{
    Q_OBJECT
public:
    // The bytes available on the file system of a folder.
    using FreeSpace = std::function<qint64(const QString& folder)>;
    // Room an export leaves free on the card beyond its copies, in bytes:
    // the runs stored while it runs (their images, the growing log) need it.
    static constexpr qint64 kReserve = 100000000;

    explicit DatabaseCopy(QObject* parent = nullptr);
    // A running tool is killed; the folder is removed.
    ~DatabaseCopy() override;

    static FreeSpace systemFreeSpace();
    // Where the copy's folder has too little room, a failed copy is put down
    // to the card, not to the database.
    void setFreeSpace(FreeSpace freeSpace);
    // The most a copy of the database takes: the file and what its log adds.
    static qint64 sizeBound(const QString& database);
    // Removes the copy folders that exports cut short (a power cut, a killed
    // program) left in the work folder; those of copies alive stay.
    static void removeLeftovers(const QString& workFolder);

    // False, and nothing started, when a copy is running or no folder can be
    // made; why says which.
    bool start(const QString& database, const QString& workFolder, int timeoutMs, QString* why);
    // Stops the copy and waits for its end, finished(false, ...).
    void stop();
    bool isRunning() const;
    // The copy's folder and the copy in it (the database's file name); empty
    // when there is none.
    QString folder() const;
    QString copyPath() const;
    // Removes the folder and everything in it.
    void discard();

signals:
    // details names what failed: the time, the room or the database.
    void finished(bool ok, const QString& details);

private:
    // Runs the tool on the database with the statements and dot commands.
    void startTool(const QStringList& commands);
    void onToolEnded();
    void onTimedOut();
    // Empty when the folder holds a copy of the database.
    QString missingRoom() const;
    void fail(const QString& why);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QProcess> m_tool;
    QTimer m_limit;
    QString m_database;
    QString m_workFolder;
    QString m_copyPath;
    QString m_failure;
    // Why the copy in one step failed, once the copy page by page runs.
    QString m_compactFailure;
    FreeSpace m_freeSpace;
    int m_timeoutMs = 0;
};

} // namespace Services

#endif // SERVICES_DATABASECOPY_H
