#ifndef UPDATEJOURNAL_H
#define UPDATEJOURNAL_H

#include <QString>
#include <QStringList>

#include <functional>

#include "common/updatebackup.h"

namespace Kt7Util {

// The persistent "update in progress" record beside the result file, and the
// copy of the armed backup on the data partition. Written before an update
// changes anything and kept until its outcome is written, so that an update
// cut short (a power cut, a killed updater) is rolled back and reported as
// failed when the updater or the instrument program starts next.
class UpdateJournal
{
public:
    // What a start found.
    enum class Recovery {
        // No record, or one whose run had ended and that is now cleared.
        Nothing,
        // A run cut short (or whose rollback had failed) is rolled back and reported failed.
        RolledBack,
        // The record is kept as it was: it names paths that are not its own,
        // its backup could not be restored, or the record, its lock or the
        // backup folder is a link. No update may run until it is recovered;
        // each start tries again.
        Failed,
        // A record is there, but its lock cannot be opened (a folder in its
        // place, a read-only or full data partition): what the run left is
        // not known. Nothing is changed; no update can run.
        Unreachable,
    };
    // Why begin() let nothing change.
    enum class Refusal {
        None,
        // Another update holds the lock, or a start's recovery still holds it
        // after lockWaitMs(): that run writes the result file and ends the update.
        AnotherRun,
        // A run that ended without finishing (killed, crashed) left its
        // record: it is recovered as at a start, rolled back and reported
        // failed, or kept when that fails. This run ends as one that a start
        // found cut short does.
        LeftOverRolledBack,
        LeftOverKept,
        // The result file holds an outcome that no start has read yet (of a
        // recovered run, or of a run this one waited for): the instrument
        // program reports it first, and this run writes nothing over it.
        UnreadOutcome,
        // The record, its lock or the backup folder cannot be opened or
        // written, or is a link.
        Unreachable,
        // The data partition has no room for the reserve or the record.
        NoRoom,
    };
    // The outcomes the result file can carry.
    enum class Outcome { Failed = 0, Succeeded = 1, RollbackFailed = 2 };

    static QString recordPath();
    static QString backupFolder();
    // The one result file a recovery writes.
    static QString resultPath();
    // The record, its lock, the backup folder and the result file: no backup
    // may hold them and no step may remove or write them.
    static QStringList ownPaths();
    // True when path is one of the given paths or lies inside one, or, with
    // holding, when it is a folder that holds one; links are resolved.
    static bool overlaps(const QString& path, const QStringList& guarded, bool holding);
    // Why a start's recovery would not follow the backup's kept entries (see
    // UpdateBackup::keep): one outside the instrument or among the update's
    // own paths, or a folder that holds them kept as more than its status.
    // Empty when it would; the updater keeps nothing that it refuses. Read
    // as written: each kept entry is its place as it was when kept, a kept
    // link is the link, never what it names.
    static QString keptRefusal(const UpdateBackup& backup);
    // overlaps() for a real path as a keep names it: the path is not
    // resolved again, a link there is the link.
    static bool isOwnAsKept(const QString& keptPath, bool holding);
    // Where the kept copies of entries a restore could not put back are set
    // aside for service.
    static QString asideFolder();
    // Sets aside the kept copies of the backup's entries that a restore
    // could not put back and says which they are: what the update changed
    // there stays, the failure is reported, and later updates still run.
    static void setAside(const UpdateBackup& backup, const QStringList& notPutBack);
    // Where a step stages what it installs into folder; the only temporary
    // paths a recovery removes.
    static QString stagingPath(const QString& folder, const QString& purpose);

    // Takes the lock and writes the record; false, with refusal set, when
    // nothing may change (see Refusal).
    bool begin(const QString& resultFile, const QStringList& firstLine, Refusal* refusal = nullptr);
    // How long begin() waits for the lock that a start's recovery (or an
    // updater that does not say what holds it) holds, unless set otherwise:
    // a recovery at start is over by then. Another update is not waited for.
    static constexpr int LockWaitMs = 30000;
    int lockWaitMs() const { return m_lockWaitMs; }
    void setLockWaitMs(int milliseconds) { m_lockWaitMs = milliseconds; }
    // Called once, on the thread of begin(), when begin() starts to wait for the lock.
    void setWaitNotice(std::function<void()> notice) { m_waitNotice = std::move(notice); }
    // True while another process holds the lock.
    static bool isHeldElsewhere();
    bool isActive() const { return m_active; }

    // Copies the backup's archive and description to the data partition and
    // names the copy in the record; the copy it replaces is removed after.
    // kept receives the copy. Without a begun record, the backup stays as it is.
    bool keepBackup(const UpdateBackup& backup, UpdateBackup* kept);
    // Writes the description of the kept backup again, once it keeps more
    // (see UpdateBackup::keep); before the step changes what it keeps.
    bool describeBackup(const UpdateBackup& kept);
    // A path the update creates for a moment; named before it is created.
    bool addTemporary(const QString& path);
    bool dropTemporary(const QString& path);

    // Records the outcome and writes the result file; false when the result
    // file was not written. A run that began no record leaves an outcome no
    // start has read as it is. The backup copy and the record are removed,
    // except after a failed rollback: then the next start restores the backup.
    bool finish(Outcome outcome);
    bool finish(bool succeeded) { return finish(succeeded ? Outcome::Succeeded : Outcome::Failed); }

    // At start, when no updater holds the record's lock any more: an update
    // cut short, or whose rollback failed, has its staging paths removed, its
    // backup restored and a failed outcome written. A record that already
    // holds its final outcome is only completed and removed, its backup
    // needed no more; a backup folder that no record names is removed.
    // why: the reason of a failed recovery.
    static Recovery recover(QString* why = nullptr);

    UpdateJournal();
    ~UpdateJournal();
    UpdateJournal(const UpdateJournal&) = delete;
    UpdateJournal& operator=(const UpdateJournal&) = delete;

private:
    bool save() const;
    static void removeLeftovers();
    static Recovery recoverLeftovers(QString* why);
    // With the lock held: what a run that ended without finishing left.
    static Recovery recoverHeld(QString* why);
    static Recovery recoverLocked(QString* why);
    enum class Holder { Update, Recovery };
    // An exclusive lock that lives as long as the process holding it, marked
    // with what holds it; -1 when it cannot be opened (why says so) or, with
    // held set, when another holds it: an update at once, a recovery after waitMs.
    static int lock(Holder holder, int waitMs, bool* held, QString* why,
                    const std::function<void()>& waiting = std::function<void()>());
    static void unlock(int& fd);

    int m_lock = -1;
    int m_lockWaitMs;
    std::function<void()> m_waitNotice;

    bool m_active = false;
    QString m_resultFile;
    QStringList m_firstLine;
    QString m_backupArchive;
    QStringList m_temporaries;
    int m_outcome = -1;
    int m_backupCount = 0;
};

} // namespace Kt7Util

#endif // UPDATEJOURNAL_H
