#ifndef SERVICES_RAWDATAARCHIVE_H
#define SERVICES_RAWDATAARCHIVE_H

#include <memory>

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "servicecollection/databasecopy.h"

namespace Services {

// Packs files and folders into one gzip-compressed tar archive in the
// background, optionally piped straight into an S/MIME envelope (DER,
// AES-256-CBC) for a certificate, so that no plain archive is ever stored.
// A database among the files is archived as a compact, consistent copy under
// the database's own name: one statement of SQLite copies it from a single
// read snapshot, so the program keeps storing meanwhile (the database must be
// in write-ahead-log mode) and the copy never starts over. The copy has a
// time limit. A database that cannot be copied is left out and everything
// else is packed all the same: the run ends failed, naming why, and its
// archive stays. Every run ends with exactly one finished(); a run whose
// packing failed or that was stopped leaves no archive, no run leaves a
// copy, and copies a killed program left behind are removed at the next
// start. The archive is a new file: a file already under its name is never
// written, and a partial archive is removed only while it is the file the
// run made (not another one under that name, on another medium, say).
class RawDataArchive : public QObject
{
    Q_OBJECT
public:
    struct Job
    {
        QStringList paths;
        QString archivePath;
        // Empty: no encryption.
        QString certificatePath;
        // Empty: no database. Otherwise one of paths, copied into a folder of
        // its own in workFolder, which also takes SQLite's temporary files.
        QString database;
        QString workFolder;
        // The copy fails when it takes longer.
        int copyTimeoutMs = 30 * 60 * 1000;
        // Empty: the file system's own figure.
        DatabaseCopy::FreeSpace freeSpace;
    };

    explicit RawDataArchive(QObject* parent = nullptr);
    // A run still going on is killed and its partial archive removed.
    ~RawDataArchive() override;

    // False, and nothing started, when a run is going on or a tool is not
    // there; why says which.
    bool start(const Job& job, QString* why);
    // Stops the run and waits for its end, finished(false, why), so that
    // its partial archive is gone before the medium is let go.
    void terminate(const QString& why);
    bool isRunning() const;

signals:
    // The database's snapshot is no longer held.
    void copyEnded();
    // details names the exit status, code and output of the failing tool, or
    // why the database could not be copied.
    void finished(bool ok, const QString& details);

private:
    void startPacking();
    std::unique_ptr<QProcess> newStep(const QString& program);
    void onSnapshotEnded(bool ok, const QString& details);
    // Moves the copy to the database's instrument path below the copy's
    // folder, so that it is archived under the same member name as the database.
    bool placeSnapshot();
    // tar's arguments naming what it packs; empty when there is nothing.
    QStringList packedPaths() const;
    // Makes the archive's file, which must not exist yet, and remembers it.
    bool createArchive();
    // Removes the archive when it is still the file createArchive made.
    void removeArchive();
    void onPackingStepEnded(QProcess* process, bool failedToStart);
    void failStep(QProcess* process, const QString& why);
    // With the archive packed, the run fails only when the database was left out.
    void end(bool packed);
    void killAll();

    QList<QProcess*> steps() const;

    Job m_job;
    DatabaseCopy m_copy;
    std::unique_ptr<QProcess> m_tar;
    std::unique_ptr<QProcess> m_encrypt;
    int m_pendingSteps = 0;
    // Counts the starts, so that waiting for a stopped run never waits for the next.
    int m_run = 0;
    bool m_running = false;
    bool m_failed = false;
    QString m_details;
    // The archive's file as made by this run: its medium and its number there.
    bool m_archiveMade = false;
    quint64 m_archiveDevice = 0;
    quint64 m_archiveInode = 0;
    // Why the database was left out; empty when it was copied.
    QString m_copyFailure;
};

} // namespace Services

#endif // SERVICES_RAWDATAARCHIVE_H
