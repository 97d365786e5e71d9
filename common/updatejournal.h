#ifndef UPDATEJOURNAL_H
#define UPDATEJOURNAL_H

#include <QString>
#include <QStringList>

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
    static QString recordPath();
    static QString backupFolder();

    // Writes the record; false when it cannot be written (then nothing may change).
    bool begin(const QString& resultFile, const QStringList& firstLine);
    bool isActive() const { return m_active; }

    // Copies the backup's archive and description to the data partition and
    // names the copy in the record; the copy it replaces is removed after.
    // kept receives the copy. Without a begun record, the backup stays as it is.
    bool keepBackup(const UpdateBackup& backup, UpdateBackup* kept);
    // A path the update creates for a moment; named before it is created.
    bool addTemporary(const QString& path);
    bool dropTemporary(const QString& path);

    // Records the outcome, writes the result file and removes the backup
    // copy and the record; false when the result file was not written.
    bool finish(bool succeeded);

    // At start: true when an update was cut short (no updater holds the
    // record's lock any more); its temporary paths are
    // removed, its backup restored and a failed outcome written. A record
    // that already holds an outcome is only completed and removed.
    static bool recover();

    UpdateJournal() = default;
    ~UpdateJournal();
    UpdateJournal(const UpdateJournal&) = delete;
    UpdateJournal& operator=(const UpdateJournal&) = delete;

private:
    bool save() const;
    static void removeLeftovers();
    static bool recoverLocked();
    // An exclusive lock that lives as long as the process holding it.
    static int lock(bool wait);
    static void unlock(int& fd);

    int m_lock = -1;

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
