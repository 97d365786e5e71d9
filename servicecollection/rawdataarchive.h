#ifndef SERVICES_RAWDATAARCHIVE_H
#define SERVICES_RAWDATAARCHIVE_H

#include <memory>

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace Services {

// Packs files and folders into one gzip-compressed tar archive in the
// background, optionally piped straight into an S/MIME envelope (DER,
// AES-256-CBC) for a certificate, so that no plain archive is ever stored.
// A database among the files is archived as a consistent copy taken with
// SQLite's online backup, under the database's own name, and can be compacted
// on that copy: the live file is only read, a step at a time, so the program
// keeps writing to it meanwhile. Every run ends with exactly one finished();
// a failed or stopped run leaves no archive and no copy.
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
        // its own in workFolder, which also takes the compaction's files.
        QString database;
        QString workFolder;
        bool compact = false;
    };

    explicit RawDataArchive(QObject* parent = nullptr);
    // A run still going on is killed and its partial archive removed.
    ~RawDataArchive() override;

    // False, and nothing started, when a run is going on or a tool is not
    // there; why says which.
    bool start(const Job& job, QString* why);
    // Stops the run; it ends with finished(false, ...).
    void terminate();
    bool isRunning() const;

signals:
    // details names the exit status, code and output of the failing tool.
    void finished(bool ok, const QString& details);

private:
    bool startSnapshot(QString* why);
    void startCompaction();
    void startPacking();
    std::unique_ptr<QProcess> newStep(const QString& program);
    void runDatabaseStep(QProcess* process, const QStringList& arguments, void (RawDataArchive::*ended)());
    void onSnapshotEnded();
    void onCompactionEnded();
    // Moves the copy to the database's absolute path below the work folder,
    // so that it is archived under the same member name as the database.
    bool placeSnapshot();
    QStringList packedPaths() const;
    void onPackingStepEnded(QProcess* process, bool failedToStart);
    void failStep(QProcess* process, const QString& why);
    void end(bool ok);
    void killAll();
    // Empty when the tool succeeded; reads what is left of its output.
    static QString describe(QProcess& process);

    QList<QProcess*> steps() const;

    Job m_job;
    std::unique_ptr<QTemporaryDir> m_work;
    QString m_snapshot;
    std::unique_ptr<QProcess> m_copy;
    std::unique_ptr<QProcess> m_compact;
    std::unique_ptr<QProcess> m_tar;
    std::unique_ptr<QProcess> m_encrypt;
    int m_pendingSteps = 0;
    bool m_running = false;
    bool m_failed = false;
    QString m_details;
};

} // namespace Services

#endif // SERVICES_RAWDATAARCHIVE_H
