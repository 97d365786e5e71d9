/*
 * Makes a consistent copy of an SQLite database in a fresh temporary folder by running the sqlite3
 * tool read-only. The first try is VACUUM INTO. When that fails while room is there and the
 * database can be read, the copy is made once more, page by page with .backup inside one read
 * transaction. start() launches the tool and returns at once; its end arrives in onToolEnded,
 * which emits finished with success or a described failure. A single-shot timer or stop() kills
 * the tool, and each kill becomes a failure, never a retry. A process-wide set of live copy
 * folders keeps removeLeftovers away from copies still in use.
 */
#include "servicecollection/databasecopy.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSet>
#include <QStorageInfo>

#include "servicecollection/tooloutcome.h"

namespace Services {

namespace {

// How long a killed tool is waited for, both in the destructor and in stop().
constexpr int kCopyReapTimeoutMs = 2000;
// Each copy's folder: the prefix and six characters.
const char kCopyFolderPrefix[] = "export-";
// The QDir wildcard matching the folders QTemporaryDir makes from the prefix and XXXXXX.
const char kCopyFolderPattern[] = "export-??????";

// The folders of the copies alive in this process (all on the main thread);
// a sweep leaves them alone.
QSet<QString>& liveCopies()
{
    // A function-local static built on first use and shared by every DatabaseCopy.
    static QSet<QString> folders;
    return folders;
}

} // namespace

DatabaseCopy::DatabaseCopy(QObject* parent)
    : QObject(parent)
    , m_freeSpace(systemFreeSpace())
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, &DatabaseCopy::onTimedOut);
}

DatabaseCopy::~DatabaseCopy()
{
    if (m_tool) {
        // Disconnected first, so the killed tool's signals cannot reach an object being destroyed.
        m_tool->disconnect(this);
        if (m_tool->state() != QProcess::NotRunning) {
            m_tool->kill();
            m_tool->waitForFinished(kCopyReapTimeoutMs);
        }
    }
    // Removes the temporary folder with its copy and drops it from the live set.
    discard();
}

DatabaseCopy::FreeSpace DatabaseCopy::systemFreeSpace()
{
    // bytesAvailable gives -1 when the storage cannot be queried, a case missingRoom reports on
    // its own.
    return [](const QString& folder) { return QStorageInfo(folder).bytesAvailable(); };
}

void DatabaseCopy::setFreeSpace(FreeSpace freeSpace)
{
    m_freeSpace = std::move(freeSpace);
}

qint64 DatabaseCopy::sizeBound(const QString& database)
{
    // The copy may need as much as the database plus its write-ahead log, and a missing file
    // counts as 0: 10 MB plus a 2 MB -wal needs 12 MB.
    return QFileInfo(database).size() + QFileInfo(database + QStringLiteral("-wal")).size();
}

void DatabaseCopy::removeLeftovers(const QString& workFolder)
{
    if (workFolder.isEmpty())
        return;
    const QFileInfoList folders =
        QDir(workFolder).entryInfoList({QLatin1String(kCopyFolderPattern)}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& folder : folders) {
        // Symbolic links are skipped so that removal never follows one out of the work folder;
        // live copies are compared by the canonical path they were stored under.
        if (folder.isSymLink() || liveCopies().contains(folder.canonicalFilePath()))
            continue;
        if (QDir(folder.absoluteFilePath()).removeRecursively())
            qInfo().noquote() << "Removed" << folder.absoluteFilePath() << "left by an earlier export";
        else
            qCritical().noquote() << "Could not remove" << folder.absoluteFilePath() << "left by an earlier export";
    }
}

bool DatabaseCopy::start(const QString& database, const QString& workFolder, int timeoutMs, QString* why)
{
    // why must not be null; a second start while the tool runs is refused, and the running copy is
    // kept.
    if (isRunning()) {
        *why = QStringLiteral("a copy of %1 is still being made").arg(m_database);
        return false;
    }
    // A finished earlier copy's folder is dropped before its members are overwritten.
    discard();
    m_database = QFileInfo(database).absoluteFilePath();
    m_workFolder = workFolder;
    m_timeoutMs = timeoutMs;
    m_failure.clear();
    m_compactFailure.clear();
    // QTemporaryDir replaces XXXXXX with six characters, which matches kCopyFolderPattern.
    m_folder = std::make_unique<QTemporaryDir>(workFolder + QLatin1Char('/') + QLatin1String(kCopyFolderPrefix)
                                               + QStringLiteral("XXXXXX"));
    m_copyPath = m_folder->filePath(QFileInfo(database).fileName());
    // The copy's name goes into a quoted argument of the statement.
    if (!m_folder->isValid() || m_copyPath.contains(QLatin1Char('\'')) || m_copyPath.contains(QLatin1Char('\n'))) {
        *why = QStringLiteral("no usable folder for a copy of the database: %1").arg(workFolder);
        discard();
        return false;
    }
    // Stored by canonical path so that a sweep, which compares canonical paths, spares this
    // folder.
    liveCopies().insert(QFileInfo(m_folder->path()).canonicalFilePath());
    // The timer starts only once, here, and startTool does not restart it, so the limit covers the
    // page-by-page retry too.
    m_limit.start(timeoutMs);
    startTool({QStringLiteral("VACUUM INTO '%1'").arg(m_copyPath)});
    return true;
}

void DatabaseCopy::startTool(const QStringList& commands)
{
    // The tool before may be the one reporting.
    if (m_tool) {
        m_tool->disconnect(this);
        // deleteLater rather than delete, because this can run inside that process's own finished
        // handler.
        m_tool.release()->deleteLater();
    }
    m_tool = std::make_unique<QProcess>();
    m_tool->setObjectName(QStringLiteral("sqlite3"));
    // The tool's temporary files go where SQLITE_TMPDIR says.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The tool's temporary files land in the copy's folder and go away with it when it is
    // discarded.
    environment.insert(QStringLiteral("SQLITE_TMPDIR"), m_folder->path());
    m_tool->setProcessEnvironment(environment);
    connect(m_tool.get(), QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &DatabaseCopy::onToolEnded);
    connect(m_tool.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only a failed start ends the run here; other errors are left to the finished signal.
        if (error == QProcess::FailedToStart)
            onToolEnded();
    });
    // Read-only: a missing database is an error, not a new empty file.
    m_tool->start(QStringLiteral("sqlite3"),
                  QStringList{QStringLiteral("-readonly"), QStringLiteral("-cmd"), QStringLiteral(".timeout 60000"),
                              m_database}
                      + commands);
}

void DatabaseCopy::stop()
{
    if (!isRunning())
        return;
    // An earlier reason, such as the timeout's, is kept.
    if (m_failure.isEmpty())
        m_failure = QStringLiteral("stopped");
    // Once the kill is reaped, onToolEnded finds m_failure set and fails without a retry.
    m_tool->kill();
    // Its end, and so the export's, comes before the caller goes on.
    m_tool->waitForFinished(kCopyReapTimeoutMs);
}

bool DatabaseCopy::isRunning() const
{
    return m_tool && m_tool->state() != QProcess::NotRunning;
}

QString DatabaseCopy::folder() const
{
    return m_folder ? m_folder->path() : QString();
}

QString DatabaseCopy::copyPath() const
{
    // Empty once the copy is discarded, even though m_copyPath still holds the last name.
    return m_folder ? m_copyPath : QString();
}

void DatabaseCopy::discard()
{
    if (!m_folder)
        return;
    liveCopies().remove(QFileInfo(m_folder->path()).canonicalFilePath());
    m_folder.reset();
}

void DatabaseCopy::onToolEnded()
{
    // A reason set by stop() or the timeout wins over the tool's own outcome; an empty description
    // counts as success.
    const QString failure = m_failure.isEmpty() ? ToolOutcome::describe(*m_tool) : m_failure;
    if (failure.isEmpty()) {
        m_limit.stop();
        // A success after a failed first step is still logged, since it points to a damaged
        // database.
        if (!m_compactFailure.isEmpty())
            qWarning().noquote() << "The database" << m_database
                                 << "is damaged: copied page by page, as the copy in one step failed:"
                                 << m_compactFailure;
        emit finished(true, QString());
        return;
    }
    // A partial copy is removed before any retry or failure.
    QFile::remove(m_copyPath);
    const QString room = missingRoom();
    const bool readable = QFileInfo::exists(m_database) && m_tool->error() != QProcess::FailedToStart;
    // There is no retry when the copy was stopped or timed out, when room is lacking, or when the
    // database is gone or sqlite3 could not start; a missing-room message replaces the tool's own.
    if (!m_failure.isEmpty() || !room.isEmpty() || !readable) {
        fail(QStringLiteral("copying the database failed: %1; database %2").arg(room.isEmpty() ? failure : room, m_database));
        return;
    }
    // The first failure is kept and the page-by-page copy is started; at a second failure
    // m_compactFailure is already set, and the run ends below with both reasons.
    if (m_compactFailure.isEmpty()) {
        m_compactFailure = failure;
        // One read transaction: the same snapshot whatever the program stores
        // meanwhile. A header value starts it; the schema, maybe on a damaged
        // page, is never parsed.
        startTool({QStringLiteral("BEGIN"), QStringLiteral("PRAGMA schema_version"),
                   QStringLiteral(".backup '%1'").arg(m_copyPath), QStringLiteral("COMMIT")});
        return;
    }
    fail(QStringLiteral("the database is damaged: no copy of it could be made, although there is room for one "
                        "(in one step: %1; page by page: %2); database %3, copied into %4")
             .arg(m_compactFailure, failure, m_database, m_workFolder));
}

QString DatabaseCopy::missingRoom() const
{
    const qint64 needed = sizeBound(m_database);
    const qint64 available = m_freeSpace(m_workFolder);
    // With 12 MB needed, 5 MB free gives the not-enough-room message, while 12 MB free passes.
    if (available >= needed)
        return QString();
    // A failed query tells nothing of the room: the card went or cannot be read.
    if (available < 0)
        return QStringLiteral("the free space cannot be read: %1").arg(m_workFolder);
    return QStringLiteral("not enough room: about %1 bytes needed, %2 free in %3")
        .arg(needed)
        .arg(available)
        .arg(m_workFolder);
}

void DatabaseCopy::fail(const QString& details)
{
    m_limit.stop();
    emit finished(false, details);
}

void DatabaseCopy::onTimedOut()
{
    // A timeout that fires after the tool has ended is ignored.
    if (!isRunning())
        return;
    // Dividing by 1000.0 gives seconds, so 90000 ms reads "90 s"; the kill then ends the run
    // through onToolEnded.
    m_failure = QStringLiteral("it took longer than %1 s").arg(m_timeoutMs / 1000.0);
    m_tool->kill();
}

} // namespace Services
