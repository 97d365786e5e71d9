#ifndef SERVICES_RAWDATAARCHIVE_H
#define SERVICES_RAWDATAARCHIVE_H

#include <memory>

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace Services {

// Packs files and folders into one gzip-compressed tar archive in the
// background, optionally piped straight into an S/MIME envelope (DER,
// AES-256-CBC) for a certificate, so that no plain archive is ever stored.
// A database can be compacted first ("sqlite3 <db> VACUUM"). Every run ends
// with exactly one finished(); a failed or stopped run leaves no archive.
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
        // Empty: no compaction. Its temporary files go to compactTempFolder.
        QString compactDatabase;
        QString compactTempFolder;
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
    void startPacking();
    std::unique_ptr<QProcess> newStep(const QString& program);
    void onCompactionEnded();
    void onPackingStepEnded(QProcess* process, bool failedToStart);
    void failStep(QProcess* process, const QString& why);
    void end(bool ok);
    void killAll();
    // Empty when the tool succeeded; reads what is left of its output.
    static QString describe(QProcess& process);

    Job m_job;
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
