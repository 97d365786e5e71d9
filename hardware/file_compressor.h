#ifndef HARDWARE_FILE_COMPRESSOR_H
#define HARDWARE_FILE_COMPRESSOR_H

#include <chrono>

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "common/kt7errorinfo.h"

namespace Hardware {

// Packs files into a gzip-compressed tar archive in a target folder,
// optionally encrypted for a certificate (S/MIME, DER, AES-256-CBC).
// The files are copied into a run folder inside the temporary folder first;
// tar and openssl run in the background and every run ends with exactly one
// compressionFinished, so the owner's thread needs an event loop.
class FileCompressor : public QObject
{
    Q_OBJECT
public:
    FileCompressor(const QString& tempDir, const QString& certificatePath, QObject* parent = nullptr);
    // Kills a running tool and removes what the run left half-written.
    ~FileCompressor() override;

    // False when refused (logged, no signal) because a run is still going
    // on; otherwise exactly one compressionFinished follows. A run first
    // removes the run folders earlier runs left in the temporary folder.
    bool compressFiles(const QStringList& files, const QString& targetFolder, const QString& archiveName,
                       bool encrypt = false);
    bool compressAndEncryptFiles(const QStringList& files, const QString& targetFolder,
                                 const QString& archiveName);
    // Whether a finished run removes what it created in the temporary folder.
    void enableDeleteTempDir(bool enable);
    // Appends the durations of copy, compression and encryption to
    // "FileCompressionDuration.txt" in the working folder.
    void enableDurationLog(bool enable);
    bool isBusy() const;

    KT7ErrorInfo errorInfo();

signals:
    void compressionFinished(const KT7ErrorInfo& errorInfo, const QString& outputFilePath);

private slots:
    void onCompressionFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onEncryptionFinished(int exitCode, QProcess::ExitStatus exitStatus);

private:
    using TimePoint = std::chrono::steady_clock::time_point;
    enum class Step { Idle, Compressing, Encrypting, Syncing };

    bool copyIntoRunFolder(const QStringList& files);
    // Removes the run folders and archives earlier runs left behind, except
    // those of runs still going on in this process.
    void removeEarlierRuns() const;
    void beginRun(const QString& runFolder);
    // The run is over and its folder stays: later runs may remove it.
    void endRun();
    void encryptArchive();
    // Logs a failed tool, removes what it left half-written and ends the run.
    bool failedStep(int exitCode, QProcess::ExitStatus exitStatus, const char* action, const QString& partialFile);
    void startStep(Step step, const QString& program, const QStringList& arguments);
    void onToolFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onToolError(QProcess::ProcessError error);
    // Flushes the result to its medium, then reports success.
    void finishWithResult(const QString& outputFilePath);
    void finish(const QString& outputFilePath);
    void fail();
    // In the background; the folder counts as in use until it is gone.
    void removeRunFiles();
    void logDuration(TimePoint start, TimePoint end, const QString& label) const;
    static void deleteRunFiles(const QString& runFolder, const QString& tempArchive);

    QProcess m_process;
    Step m_step = Step::Idle;
    QString m_tempDir;
    QString m_certificatePath;
    QString m_runFolder;
    QString m_tempArchivePath;
    QString m_targetFolder;
    QString m_archiveName;
    QString m_archivePath;
    QString m_encryptedArchivePath;
    QString m_resultPath;
    QString m_errorMessage;
    QString m_commandLine;
    bool m_deleteTempDir = true;
    bool m_encrypt = false;
    bool m_durationLog = false;
    int m_errorNumber;
    TimePoint m_copyStart;
    TimePoint m_compressionStart;
    TimePoint m_encryptionStart;
};

} // namespace Hardware

#endif // HARDWARE_FILE_COMPRESSOR_H
