#include "common/updatejournal.h"

#include <QDebug>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/savefilecommit.h"
#include "common/systempath.h"
#include "common/updateresultfile.h"

namespace Kt7Util {

namespace {

const char kRecord[] = "/opt/Device/tmp/updateInProgress.cfg";
const char kLock[] = "/opt/Device/tmp/updateInProgress.lock";
const char kBackupFolder[] = "/opt/Device/tmp/updateBackup";
const char kResultFile[] = "/opt/Device/tmp/updateResult.cfg";
const char kAsideFolder[] = "/opt/Device/tmp/updateAside";
// Room held on the data partition from the start of a run until its outcome
// is written: kept copies may fill the rest, the record and the result file
// still have room.
const char kReserveName[] = "reserve";
constexpr int kReserveBytes = 64 * 1024;
const char kStagingPrefix[] = ".kt7staging-";
const char kDescriptionSuffix[] = ".entries";
const char kResultKey[] = "result";
const char kFirstLineKey[] = "firstline";
const char kBackupKey[] = "backup";
const char kTemporaryKey[] = "temporary";
const char kOutcomeKey[] = "outcome";
// How often a waiting run tries the lock again: flock has no time-out of its own.
constexpr unsigned long kLockRetryMs = 50;

bool syncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// True while the path names the open file: a lock on a file whose name was
// removed or replaced keeps no other run out.
bool standsAt(int fd, const QString& path)
{
    struct stat opened;
    struct stat named;
    return ::fstat(fd, &opened) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0
           && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

const char kUpdateHolder[] = "update\n";
const char kRecoveryHolder[] = "recovery\n";

// What the lock's file says holds it: empty while a holder has yet to say,
// and for an older updater, which says nothing.
QByteArray heldBy(int fd)
{
    char text[16];
    const ssize_t size = ::pread(fd, text, sizeof text, 0);
    return size > 0 ? QByteArray(text, int(size)) : QByteArray();
}

void markHolder(int fd, const QByteArray& holder)
{
    if (::ftruncate(fd, 0) != 0 || (!holder.isEmpty() && ::pwrite(fd, holder.constData(), size_t(holder.size()), 0) != holder.size()))
        qWarning().noquote() << "Updater: the lock cannot say what holds it:" << ::strerror(errno);
}

QString lockPath()
{
    return SystemPath::resolve(QLatin1String(kLock));
}

bool writeWhole(const QString& path, const QByteArray& content)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && SaveFileCommit::commit(file);
}

// What a save of the file at path cut short before its rename leaves
// beside it: QSaveFile's temporary file, the name and six characters.
void removeSaveLeftovers(const QString& path)
{
    const QFileInfo info(path);
    const QRegularExpression temporary(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(info.fileName()) + QStringLiteral("\\.[A-Za-z0-9]{6}")));
    const QFileInfoList beside =
        info.dir().entryInfoList({info.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::NoSymLinks | QDir::Hidden);
    for (const QFileInfo& one : beside) {
        if (temporary.match(one.fileName()).hasMatch() && !QFile::remove(one.filePath()))
            qCritical().noquote() << "Updater: cannot remove" << one.filePath();
    }
}

bool removeTemporaryPath(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return !info.exists() && !info.isSymLink() ? true : QFile::remove(path);
}

QByteArray recordLine(const char* key, const QString& value)
{
    return QByteArray(key) + '\t' + value.toUtf8() + '\n';
}

struct Record
{
    QString resultFile;
    QStringList firstLine;
    QString backupArchive;
    QStringList temporaries;
    int outcome = -1;
};

bool readRecord(Record& record)
{
    QFile file(SystemPath::resolve(QLatin1String(kRecord)));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& row : file.readAll().split('\n')) {
        const int tab = row.indexOf('\t');
        if (tab < 0)
            continue;
        const QByteArray key = row.left(tab);
        const QString value = QString::fromUtf8(row.mid(tab + 1));
        if (key == kResultKey)
            record.resultFile = value;
        else if (key == kFirstLineKey)
            record.firstLine = value.split(QLatin1Char(';'));
        else if (key == kBackupKey)
            record.backupArchive = value;
        else if (key == kTemporaryKey)
            record.temporaries << value;
        else if (key == kOutcomeKey)
            record.outcome = value.toInt();
    }
    return true;
}

// The folder absolute paths of the instrument stand under.
QString systemRoot()
{
    const QString sysroot = SystemPath::sysroot();
    return sysroot.isEmpty() ? QStringLiteral("/") : QDir::cleanPath(sysroot);
}

bool isBelow(const QString& path, const QString& folder)
{
    return folder == QLatin1String("/") ? path.size() > 1 : path.startsWith(folder + QLatin1Char('/'));
}

// An absolute, clean path below the instrument's root.
bool isSystemPath(const QString& path)
{
    return QDir::isAbsolutePath(path) && QDir::cleanPath(path) == path && isBelow(path, systemRoot());
}

// The path with its links resolved as far as it exists, as the system walks
// it: a ".." after a link leads up from the link's target.
QString realPath(const QString& path)
{
    QString existing = path;
    QString rest;
    while (!QFileInfo::exists(existing) && QFileInfo(existing).path() != existing) {
        rest = QLatin1Char('/') + QFileInfo(existing).fileName() + rest;
        existing = QFileInfo(existing).path();
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    return QDir::cleanPath((canonical.isEmpty() ? existing : canonical) + rest);
}

bool overlapsOne(const QString& path, const QString& guarded, bool holding)
{
    return path == guarded || isBelow(path, guarded) || (holding && isBelow(guarded, path));
}

// The reserve lies in the backup folder, so that whatever removes the one
// removes the other.
QString reservePath()
{
    return QDir(UpdateJournal::backupFolder()).filePath(QLatin1String(kReserveName));
}

// Gives the reserved room back for the outcome to be written.
void dropReserve()
{
    QFile::remove(reservePath());
}

// The record, its lock and the backup folder: what a run keeps open.
QStringList heldPaths()
{
    return {UpdateJournal::recordPath(), lockPath(), UpdateJournal::backupFolder()};
}

// An outcome that no start has read: the start reads the result file and
// removes it. The updater writes only files there, never a link.
bool holdsUnreadOutcome(const QString& resultFile)
{
    return UpdateResultFile::holdsOutcome(resultFile);
}

// The first of the held paths that is a link: the updater makes none, and
// one would lead its reads, writes and removals elsewhere. A link in the
// place of the result file is replaced when it is written.
QString linkAmongOwnPaths()
{
    for (const QString& path : heldPaths()) {
        if (QFileInfo(path).isSymLink())
            return path;
    }
    return QString();
}

UpdateBackup describedBackup(const QString& archive)
{
    QFile description(archive + QLatin1String(kDescriptionSuffix));
    if (!description.open(QIODevice::ReadOnly))
        return UpdateBackup();
    UpdateBackup backup = UpdateBackup::fromText(description.readAll());
    backup.setArchive(archive);
    return backup;
}

// The run ended, and was rolled back where it failed: only its result and
// the removal of the leftovers may be missing.
bool hasFinalOutcome(const Record& record)
{
    return record.outcome == int(UpdateJournal::Outcome::Failed)
           || record.outcome == int(UpdateJournal::Outcome::Succeeded);
}

// Why a record may not be followed; empty when every path it names is one
// the updater itself makes there.
QString refusalOf(const Record& record)
{
    if (!record.resultFile.isEmpty() && record.resultFile != UpdateJournal::resultPath())
        return QStringLiteral("its result file %1 is not %2").arg(record.resultFile, UpdateJournal::resultPath());
    for (const QString& path : record.temporaries) {
        if (!isSystemPath(path) || !QFileInfo(path).fileName().startsWith(QLatin1String(kStagingPrefix)))
            return QStringLiteral("%1 is no staging path").arg(path);
    }
    if (record.backupArchive.isEmpty())
        return QString();
    static const QRegularExpression archiveName(QStringLiteral("^backup[0-9]+\\.tar\\.bz2$"));
    const QFileInfo archive(record.backupArchive);
    if (QDir::cleanPath(record.backupArchive) != record.backupArchive || archive.path() != UpdateJournal::backupFolder()
        || !archiveName.match(archive.fileName()).hasMatch())
        return QStringLiteral("%1 is no archive of the backup folder").arg(record.backupArchive);
    // A run with its outcome restores nothing; a cut while its backup was
    // removed may have taken the description already.
    if (hasFinalOutcome(record))
        return QString();
    const UpdateBackup backup = describedBackup(record.backupArchive);
    if (!backup.isValid())
        return QStringLiteral("the description of %1 cannot be read").arg(record.backupArchive);
    if (backup.extractFolder() != systemRoot())
        return QStringLiteral("the backup extracts into %1").arg(backup.extractFolder());
    for (const QString& root : backup.roots()) {
        if (!isSystemPath(root) || UpdateJournal::overlaps(root, UpdateJournal::ownPaths(), true))
            return QStringLiteral("the backup covers %1").arg(root);
    }
    return UpdateJournal::keptRefusal(backup);
}

} // namespace

QString UpdateJournal::keptRefusal(const UpdateBackup& backup)
{
    for (const QString& path : backup.keptPaths()) {
        // A folder that holds the update's own paths, the root too, only as
        // its status. The path is not resolved again: a link made there since,
        // or kept there, would name another place.
        if ((path != systemRoot() && !isSystemPath(path)) || isOwnAsKept(path, !backup.keepsStatusOnly(path)))
            return QStringLiteral("the backup keeps %1").arg(path);
    }
    return QString();
}

bool UpdateJournal::isOwnAsKept(const QString& keptPath, bool holding)
{
    const QStringList own = ownPaths();
    return std::any_of(own.cbegin(), own.cend(), [&keptPath, holding](const QString& one) {
        return overlapsOne(keptPath, QDir::cleanPath(one), holding) || overlapsOne(keptPath, realPath(one), holding);
    });
}

QString UpdateJournal::asideFolder()
{
    return SystemPath::resolve(QLatin1String(kAsideFolder));
}

void UpdateJournal::setAside(const UpdateBackup& backup, const QStringList& notPutBack)
{
    if (notPutBack.isEmpty())
        return;
    const QString folder = QDir(asideFolder())
                               .filePath(QFileInfo(backup.archive()).fileName() + QLatin1Char('-')
                                         + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmsszzz")));
    const bool setAside = backup.setAside(notPutBack, folder);
    qCritical().noquote() << "Updater: the update is reported as failed;" << notPutBack.join(QStringLiteral(", "))
                          << (notPutBack.size() == 1 ? "cannot be put back, its kept copy is" : "cannot be put back, their kept copies are")
                          << (setAside ? "set aside for service in" : "not all set aside for service in") << folder;
}

QString UpdateJournal::resultPath()
{
    return SystemPath::resolve(QLatin1String(kResultFile));
}

QStringList UpdateJournal::ownPaths()
{
    return heldPaths() << resultPath();
}

bool UpdateJournal::overlaps(const QString& path, const QStringList& guarded, bool holding)
{
    const QString clean = QDir::cleanPath(path);
    const QString real = realPath(path);
    for (const QString& one : guarded) {
        if (overlapsOne(clean, QDir::cleanPath(one), holding) || overlapsOne(real, realPath(one), holding))
            return true;
    }
    return false;
}

QString UpdateJournal::stagingPath(const QString& folder, const QString& purpose)
{
    return QDir::cleanPath(QDir(folder).filePath(QLatin1String(kStagingPrefix) + purpose));
}

QString UpdateJournal::recordPath()
{
    return SystemPath::resolve(QLatin1String(kRecord));
}

QString UpdateJournal::backupFolder()
{
    return SystemPath::resolve(QLatin1String(kBackupFolder));
}

UpdateJournal::UpdateJournal()
    : m_lockWaitMs(LockWaitMs)
{
}

UpdateJournal::~UpdateJournal()
{
    unlock(m_lock);
}

int UpdateJournal::lock(Holder holder, int waitMs, bool* held, QString* why, const std::function<void()>& waiting)
{
    *held = false;
    const QString path = lockPath();
    QDir().mkpath(QFileInfo(path).path());
    const QDeadlineTimer deadline(std::max(0, waitMs));
    bool noticed = false;
    for (;;) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            *why = QStringLiteral("the lock %1 cannot be opened: %2").arg(path, QString::fromLocal8Bit(::strerror(errno)));
            return -1;
        }
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool busy = errno == EWOULDBLOCK || errno == EINTR;
            // Another update runs to its end: one that waited for it would go
            // on after it, under the program that update started again.
            if (!busy || deadline.hasExpired() || heldBy(fd) == kUpdateHolder) {
                *held = busy;
                if (!busy)
                    *why = QStringLiteral("the lock %1 cannot be taken: %2").arg(path, QString::fromLocal8Bit(::strerror(errno)));
                ::close(fd);
                return -1;
            }
            if (!noticed && waiting)
                waiting();
            noticed = true;
            QThread::msleep(std::min<unsigned long>(kLockRetryMs, std::max<qint64>(1, deadline.remainingTime())));
        }
        // An older updater removes the file it held when it lets go; the next
        // run locks the file at the path, and so must this one.
        if (standsAt(fd, path)) {
            markHolder(fd, holder == Holder::Update ? kUpdateHolder : kRecoveryHolder);
            return fd;
        }
        ::close(fd);
    }
}

void UpdateJournal::unlock(int& fd)
{
    if (fd < 0)
        return;
    // The file stays: an older updater waiting on it would otherwise hold
    // a file that no later run opens.
    markHolder(fd, QByteArray());
    ::close(fd);
    fd = -1;
}

bool UpdateJournal::isHeldElsewhere()
{
    const int fd = ::open(QFile::encodeName(lockPath()).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

bool UpdateJournal::begin(const QString& resultFile, const QStringList& firstLine, Refusal* refusal)
{
    Refusal unasked = Refusal::None;
    Refusal& refused = refusal ? *refusal : unasked;
    refused = Refusal::None;
    m_active = false;
    const QString link = linkAmongOwnPaths();
    if (!link.isEmpty()) {
        qCritical().noquote() << "Updater: no update can run," << link << "is a link";
        refused = Refusal::Unreachable;
        return false;
    }
    // finish() reports a run that cannot reach its record as failed.
    m_resultFile = resultFile;
    m_firstLine = firstLine;
    if (m_lock < 0) {
        bool held = false;
        QString why;
        m_lock = lock(Holder::Update, m_lockWaitMs, &held, &why, m_waitNotice);
        if (held) {
            qCritical().noquote() << "Updater: no update can run, another run still holds" << lockPath();
            refused = Refusal::AnotherRun;
            return false;
        }
        if (m_lock < 0) {
            qCritical().noquote() << "Updater: no update can run," << why;
            refused = Refusal::Unreachable;
            return false;
        }
        // A record still here is a run that ended without finishing: it is
        // recovered before anything changes, and never written over.
        const Recovery leftOver = recoverHeld(&why);
        if (leftOver == Recovery::RolledBack || leftOver == Recovery::Failed) {
            if (leftOver == Recovery::Failed)
                qCritical().noquote() << "Updater: the record" << recordPath() << "is kept, no update can run:" << why;
            refused = leftOver == Recovery::RolledBack ? Refusal::LeftOverRolledBack : Refusal::LeftOverKept;
            unlock(m_lock);
            return false;
        }
        // Taken only now, after what held the lock may have written it.
        if (holdsUnreadOutcome(resultFile)) {
            qCritical().noquote() << "Updater: no update can run before the outcome in" << resultFile
                                  << "is reported";
            refused = Refusal::UnreadOutcome;
            unlock(m_lock);
            return false;
        }
    }
    m_backupArchive.clear();
    m_temporaries.clear();
    m_outcome = -1;
    // The room for the outcome first: nothing the run keeps may take it. A
    // full data partition is told apart from one out of reach by the errno
    // of what failed, taken before anything else can set it.
    errno = 0;
    const bool reserved = QDir().mkpath(backupFolder()) && writeWhole(reservePath(), QByteArray(kReserveBytes, '\0'));
    bool full = !reserved && errno == ENOSPC;
    if (!reserved)
        qCritical().noquote() << "Updater: no room for the outcome can be held in" << backupFolder();
    errno = 0;
    m_active = reserved && save();
    full = full || (reserved && !m_active && errno == ENOSPC);
    if (!m_active) {
        // A refused run leaves nothing, not even an empty backup folder.
        dropReserve();
        QDir().rmdir(backupFolder());
        qCritical().noquote() << "Updater: the record" << recordPath() << "cannot be written";
        if (full)
            qCritical().noquote() << "Updater: the data partition has no room for the update";
        refused = full ? Refusal::NoRoom : Refusal::Unreachable;
    }
    return m_active;
}

bool UpdateJournal::keepBackup(const UpdateBackup& backup, UpdateBackup* kept)
{
    *kept = backup;
    if (!m_active)
        return true;
    const QString folder = backupFolder();
    const QString copy = folder + QStringLiteral("/backup%1.tar.bz2").arg(++m_backupCount);
    QFile::remove(copy);
    UpdateBackup persistent = backup;
    persistent.setArchive(copy);
    const QString previous = m_backupArchive;
    m_backupArchive = copy;
    // The record still names the previous copy when it cannot name this one.
    if (!QDir().mkpath(folder) || !QFile::copy(backup.archive(), copy) || !syncFile(copy)
        || !writeWhole(copy + QLatin1String(kDescriptionSuffix), persistent.toText()) || !save()) {
        qCritical().noquote() << "Updater: the backup cannot be kept in" << folder;
        m_backupArchive = previous;
        QFile::remove(copy);
        QFile::remove(copy + QLatin1String(kDescriptionSuffix));
        return false;
    }
    if (!previous.isEmpty()) {
        QFile::remove(previous);
        QFile::remove(previous + QLatin1String(kDescriptionSuffix));
    }
    *kept = persistent;
    return true;
}

bool UpdateJournal::describeBackup(const UpdateBackup& kept)
{
    if (!m_active || kept.archive() != m_backupArchive)
        return true;
    return writeWhole(kept.archive() + QLatin1String(kDescriptionSuffix), kept.toText());
}

bool UpdateJournal::addTemporary(const QString& path)
{
    if (!m_active)
        return true;
    m_temporaries << path;
    return save();
}

bool UpdateJournal::dropTemporary(const QString& path)
{
    if (!m_active)
        return true;
    m_temporaries.removeAll(path);
    return save();
}

bool UpdateJournal::finish(Outcome outcome)
{
    m_outcome = int(outcome);
    if (m_active)
        dropReserve();
    if (m_active && !save())
        qCritical().noquote() << "Updater: the outcome cannot be recorded in" << recordPath();
    // Without the lock, a result there is another run's that no start has read.
    const bool unread = m_lock < 0 && holdsUnreadOutcome(m_resultFile);
    if (unread)
        qCritical().noquote() << "Updater: the result file" << m_resultFile
                              << "holds an earlier outcome not yet reported; this run's outcome" << m_outcome
                              << "is not written";
    const bool written = !unread && UpdateResultFile::write(m_resultFile, m_firstLine, m_outcome);
    // A backup that could not be restored is the only way back: kept for the next start.
    if (m_active && outcome != Outcome::RollbackFailed)
        removeLeftovers();
    m_active = false;
    unlock(m_lock);
    return written;
}

bool UpdateJournal::save() const
{
    QByteArray text = recordLine(kResultKey, m_resultFile) + recordLine(kFirstLineKey, m_firstLine.join(QLatin1Char(';')));
    if (!m_backupArchive.isEmpty())
        text += recordLine(kBackupKey, m_backupArchive);
    for (const QString& path : m_temporaries)
        text += recordLine(kTemporaryKey, path);
    if (m_outcome >= 0)
        text += recordLine(kOutcomeKey, QString::number(m_outcome));
    return writeWhole(recordPath(), text);
}

void UpdateJournal::removeLeftovers()
{
    // The record first: a cut between the two leaves a backup folder that
    // nothing names, which the next start removes, never a record whose
    // backup is gone.
    QFile::remove(recordPath());
    QDir(backupFolder()).removeRecursively();
}

UpdateJournal::Recovery UpdateJournal::recover(QString* why)
{
    QString reason;
    const Recovery recovery = recoverLeftovers(&reason);
    if (recovery == Recovery::Failed)
        qCritical().noquote() << "Updater: the record" << recordPath() << "is kept, no update can run:" << reason;
    else if (recovery == Recovery::Unreachable)
        qCritical().noquote() << "Updater: the record" << recordPath() << "cannot be reached, no update can run:" << reason;
    if (why)
        *why = reason;
    return recovery;
}

UpdateJournal::Recovery UpdateJournal::recoverLeftovers(QString* why)
{
    // Neither absent nor to be followed: what the run left is unknown.
    const QString link = linkAmongOwnPaths();
    if (!link.isEmpty()) {
        *why = link + QStringLiteral(" is a link");
        return Recovery::Failed;
    }
    if (!QFileInfo::exists(recordPath()) && !QFileInfo::exists(backupFolder()))
        return Recovery::Nothing;
    // A running updater holds the lock: its record is no leftover.
    bool running = false;
    int held = lock(Holder::Recovery, 0, &running, why);
    if (running)
        return Recovery::Nothing;
    if (held < 0)
        return Recovery::Unreachable;
    const Recovery recovery = recoverHeld(why);
    unlock(held);
    return recovery;
}

UpdateJournal::Recovery UpdateJournal::recoverHeld(QString* why)
{
    // First, so that no cut later in the recovery leaves them with nothing
    // to find them by.
    removeSaveLeftovers(recordPath());
    removeSaveLeftovers(resultPath());
    if (QFileInfo::exists(recordPath()))
        return recoverLocked(why);
    QDir(backupFolder()).removeRecursively();
    return Recovery::Nothing;
}

UpdateJournal::Recovery UpdateJournal::recoverLocked(QString* why)
{
    Record record;
    if (!readRecord(record)) {
        *why = QStringLiteral("the record cannot be read");
        return Recovery::Failed;
    }
    const QString refusal = refusalOf(record);
    if (!refusal.isEmpty()) {
        *why = QStringLiteral("the record is not the updater's: ") + refusal;
        return Recovery::Failed;
    }
    const bool rollBack = record.outcome < 0 || record.outcome == int(Outcome::RollbackFailed);
    if (rollBack) {
        qCritical().noquote() << "Updater: an update was cut short or not rolled back; it is being rolled back";
        for (const QString& path : record.temporaries) {
            if (!removeTemporaryPath(path))
                qCritical().noquote() << "Updater: cannot remove" << path;
        }
        if (!record.backupArchive.isEmpty()) {
            // Only the archive holds later updates back: a kept entry that
            // cannot be put back is set aside and reported.
            const UpdateBackup backup = describedBackup(record.backupArchive);
            QString restoreFailure;
            QStringList notPutBack;
            if (!backup.restore(&restoreFailure, &notPutBack)) {
                *why = QStringLiteral("the backup %1 could not be restored: %2").arg(record.backupArchive, restoreFailure);
                return Recovery::Failed;
            }
            setAside(backup, notPutBack);
            if (!notPutBack.isEmpty())
                *why = QStringLiteral("%1 cannot be put back").arg(notPutBack.join(QStringLiteral(", ")));
        }
        dropReserve();
        if (UpdateResultFile::write(record.resultFile, record.firstLine, int(Outcome::Failed)))
            qCritical().noquote() << "Updater: it is rolled back and reported as failed";
        else
            qCritical().noquote() << "Updater: it is rolled back; its failure cannot be written";
    } else if (!record.resultFile.isEmpty() && !QFileInfo::exists(record.resultFile)) {
        dropReserve();
        UpdateResultFile::write(record.resultFile, record.firstLine, record.outcome);
    }
    removeLeftovers();
    return rollBack ? Recovery::RolledBack : Recovery::Nothing;
}

} // namespace Kt7Util
