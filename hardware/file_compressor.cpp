/*
 * Archives a set of files asynchronously. The files are copied into a fresh time-stamped run
 * folder under the temporary folder, and tar packs that folder into an archive named after the
 * run. openssl optionally encrypts the archive against a certificate, and sync flushes the result
 * before compressionFinished reports it. One QProcess runs the tools in turn, and m_step tells
 * onToolFinished which stage just ended, so only one archive is in flight per compressor. Run
 * folders are registered in a process-wide set so that a sweep of leftovers never removes one in
 * use, and finished runs are removed on the global thread pool.
 */
#include "hardware/file_compressor.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QThreadPool>

#include <boost/format.hpp>
#include <boost/log/trivial.hpp>

#include "common/plainfilename.h"
#include "common/systempath.h"
#include "hardware/hardwareerror.h"
#include "hardware/hardwareinfo.h"

namespace {

// Upper bound on how long the destructor waits for a killed tool to be reaped.
constexpr int kReapTimeoutMs = 1000;

const char kCompressFailed[] = "Could not compress data!";
const char kEncryptFailed[] = "Could not encrypt data!";

std::string str(const QString& text)
{
    return text.toStdString();
}

// An empty path stays empty so that callers can test for it; any other path is resolved through
// SystemPath and made absolute.
QString absolute(const QString& path)
{
    // Tools get absolute paths only, so no path can be read as an option.
    return path.isEmpty() ? path : QFileInfo(Kt7Util::SystemPath::resolve(path)).absoluteFilePath();
}

// The result is only used for the log. The tool receives its arguments separately, so blanks
// inside them need no quoting there.
QString commandLine(const QString& program, const QStringList& arguments)
{
    return (QStringList{program} + arguments).join(QLatin1Char(' '));
}

const char kRunFolderPrefix[] = "ToBeArchived_";

// The run folders of every compressor in this process that are in use or
// still being removed; a sweep of earlier runs leaves them alone, so that no
// two threads remove the same folder.
QMutex runsMutex;
QSet<QString> activeRuns;

// Marks a run as active or done; being a set, marking the same folder twice has no further effect.
void markRun(const QString& runFolder, bool active)
{
    QMutexLocker lock(&runsMutex);
    if (active)
        activeRuns.insert(runFolder);
    else
        activeRuns.remove(runFolder);
}

} // namespace

namespace Hardware {

FileCompressor::FileCompressor(const QString& tempDir, const QString& certificatePath, QObject* parent)
    : QObject(parent)
    , m_tempDir(absolute(tempDir))
    , m_certificatePath(absolute(certificatePath))
    , m_errorNumber(HardwareError::NoError)
{
    // Merged channels send the tool's error output into its standard output.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    connect(&m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &FileCompressor::onToolFinished);
    connect(&m_process, &QProcess::errorOccurred, this, &FileCompressor::onToolError);
    // Created at construction so that the first sweep and copy find the folder; copyIntoRunFolder
    // creates it again if it has gone.
    QDir().mkpath(m_tempDir);
}

FileCompressor::~FileCompressor()
{
    // A tool still running is ended without reporting to a half-destroyed object.
    m_process.disconnect(this);
    // The tool is killed and then given a bounded wait, so destruction is held up by at most
    // kReapTimeoutMs.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(kReapTimeoutMs);
    }
    // A killed tool leaves a truncated file; a finished result (syncing) stays.
    if (m_step == Step::Compressing || m_step == Step::Encrypting) {
        if (m_step == Step::Encrypting)
            QFile::remove(m_encryptedArchivePath);
        // With deletion disabled, only the temporary archive is removed and the run folder is
        // kept.
        deleteRunFiles(m_deleteTempDir ? m_runFolder : QString(), m_tempArchivePath);
    }
    // An idle compressor's last folder belongs to its pending removal.
    if (isBusy())
        endRun();
}

// Returns false only when refused as busy. Every other outcome, early validation failures
// included, is reported through compressionFinished and returns true.
bool FileCompressor::compressFiles(const QStringList& files, const QString& targetFolder,
                                   const QString& archiveName, bool encrypt)
{
    if (isBusy()) {
        // The run in flight still owes its own compressionFinished.
        BOOST_LOG_TRIVIAL(error) << boost::format("FileCompressor: '%1%' refused, '%2%' is still being archived")
                                        % str(archiveName) % str(m_archiveName);
        return false;
    }
    m_encrypt = encrypt;
    m_targetFolder = absolute(targetFolder);
    m_archiveName = archiveName;
    // The compression error is preset, so any failure before encryption reports it; encryptArchive
    // later switches to the encryption error.
    m_errorMessage = QLatin1String(kCompressFailed);
    m_errorNumber = HardwareError::CompressionFailed;
    m_copyStart = std::chrono::steady_clock::now();

    // The step is still Idle here, so these early failures need no endRun.
    if (!Kt7Util::PlainFileName::isValid(archiveName)) {
        BOOST_LOG_TRIVIAL(error) << boost::format("FileCompressor: Invalid archive name '%1%'") % str(archiveName);
        emit compressionFinished(errorInfo(), QString());
        return true;
    }
    // An empty folder would put the archive into the file system's root.
    if (m_targetFolder.isEmpty()) {
        BOOST_LOG_TRIVIAL(error) << boost::format("FileCompressor: No target folder for '%1%'") % str(archiveName);
        emit compressionFinished(errorInfo(), QString());
        return true;
    }
    // Leftovers are swept only when deletion is enabled, and before this run registers its own
    // folder.
    if (m_deleteTempDir)
        removeEarlierRuns();
    // copyIntoRunFolder registers the run even when it fails partway, so endRun is needed to
    // unregister it. The partial folder stays on disk until a later sweep.
    if (!copyIntoRunFolder(files)) {
        endRun();
        emit compressionFinished(errorInfo(), QString());
        return true;
    }
    logDuration(m_copyStart, std::chrono::steady_clock::now(), QStringLiteral("SD Card Copy Duration"));

    m_compressionStart = std::chrono::steady_clock::now();
    // Named after the run, so no other run's archive or cleanup can meet it.
    m_tempArchivePath = m_runFolder + QStringLiteral(".tar.gz");
    QFile::remove(m_tempArchivePath);
    // cvz creates a gzip archive and lists what it adds. -C with "." stores the run folder's
    // contents under relative names rather than under their absolute path.
    startStep(Step::Compressing, QStringLiteral("tar"),
              {QStringLiteral("cvz"), QStringLiteral("-f"), m_tempArchivePath, QStringLiteral("-C"), m_runFolder,
               QStringLiteral(".")});
    return true;
}

bool FileCompressor::compressAndEncryptFiles(const QStringList& files, const QString& targetFolder,
                                             const QString& archiveName)
{
    return compressFiles(files, targetFolder, archiveName, true);
}

void FileCompressor::enableDeleteTempDir(bool enable)
{
    m_deleteTempDir = enable;
}

void FileCompressor::enableDurationLog(bool enable)
{
    m_durationLog = enable;
}

bool FileCompressor::isBusy() const
{
    // Busy from a tool's start until finish, fail or endRun sets Idle; a sync still running counts
    // as busy.
    return m_step != Step::Idle;
}

KT7ErrorInfo FileCompressor::errorInfo()
{
    return KT7ErrorInfo(QLatin1String(HardwareInfo::ModuleId()), m_errorNumber, m_errorMessage);
}

void FileCompressor::removeEarlierRuns() const
{
    QSet<QString> active;
    {
        QMutexLocker lock(&runsMutex);
        // Copied under the lock, so the slow removals below run without holding it.
        active = activeRuns;
    }
    const QFileInfoList entries = QDir(m_tempDir).entryInfoList(
        {QLatin1String(kRunFolderPrefix) + QLatin1Char('*')}, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        // For an archive file, the run is its path without ".tar.gz": ToBeArchived_X.tar.gz
        // belongs to run ToBeArchived_X and is spared while that run is active.
        const QString run = entry.isDir() ? path : path.left(path.size() - int(qstrlen(".tar.gz")));
        // Files that match the prefix but do not end in .tar.gz are left alone.
        if (active.contains(run) || (!entry.isDir() && !path.endsWith(QLatin1String(".tar.gz"))))
            continue;
        BOOST_LOG_TRIVIAL(info) << boost::format("FileCompressor: removing '%1%' left by an earlier run") % str(path);
        // Runs synchronously on the caller's thread, unlike the background removal in
        // removeRunFiles.
        deleteRunFiles(entry.isDir() ? path : QString(), entry.isDir() ? QString() : path);
    }
}

void FileCompressor::beginRun(const QString& runFolder)
{
    m_runFolder = runFolder;
    // Registered before the folder is created, so a sweep by another compressor never takes it for
    // a leftover.
    markRun(m_runFolder, true);
}

void FileCompressor::endRun()
{
    // Sets Idle as well as unregistering the run; this is used for failures that end the run
    // outside the tool chain.
    m_step = Step::Idle;
    markRun(m_runFolder, false);
}

bool FileCompressor::copyIntoRunFolder(const QStringList& files)
{
    // Millisecond time stamps keep runs apart, and the loop below handles collisions.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss-zzz"));
    const QString base = QStringLiteral("%1/%2%3").arg(m_tempDir, QLatin1String(kRunFolderPrefix), stamp);
    QString runFolder = base;
    // A folder left by an earlier run in the same millisecond is never shared.
    for (int n = 2; QFileInfo::exists(runFolder) || QFileInfo::exists(runFolder + QStringLiteral(".tar.gz")); ++n)
        runFolder = QStringLiteral("%1_%2").arg(base).arg(n);
    beginRun(runFolder);
    // mkdir rather than mkpath fails when the folder already exists, so a folder that appeared in
    // between is never shared.
    if (!QDir().mkpath(m_tempDir) || !QDir().mkdir(m_runFolder)) {
        BOOST_LOG_TRIVIAL(error) << boost::format("FileCompressor: Could not create directory '%1%'")
                                        % str(m_runFolder);
        return false;
    }
    // An empty file list still succeeds and yields an archive of an empty folder.
    for (const QString& file : files) {
        const QFileInfo source(file);
        if (!source.exists()) {
            BOOST_LOG_TRIVIAL(error) << boost::format("FileCompressor: File '%1%' does not exists!") % str(file);
            return false;
        }
        // Only the file name is kept, so two sources with the same name meet at one destination.
        // QFile::copy does not overwrite, so the second copy fails.
        const QString destination = m_runFolder + QLatin1Char('/') + source.fileName();
        if (!QFile::copy(file, destination)) {
            BOOST_LOG_TRIVIAL(error) << boost::format("FileCompressor: Could not copy '%1%' to '%2%'") % str(file)
                                            % str(destination);
            return false;
        }
    }
    return true;
}

void FileCompressor::onCompressionFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    logDuration(m_compressionStart, std::chrono::steady_clock::now(), QStringLiteral("Compression Duration"));
    // On failure the partial archive is removed, and fail() reports the error and cleans up.
    if (failedStep(exitCode, exitStatus, "Compressing", m_tempArchivePath))
        return;
    if (m_encrypt) {
        encryptArchive();
        return;
    }
    m_archivePath = m_targetFolder + QLatin1Char('/') + m_archiveName + QStringLiteral(".tar.gz");
    // QFile::rename does not replace an existing file, so an older archive of the same name is
    // removed first.
    QFile::remove(m_archivePath);
    if (!QFile::rename(m_tempArchivePath, m_archivePath)) {
        BOOST_LOG_TRIVIAL(error) << boost::format("Could not move file from '%1%' to '%2%'") % str(m_tempArchivePath)
                                        % str(m_archivePath);
        QFile::remove(m_archivePath);
        fail();
        return;
    }
    // The result is reported only after sync has run.
    finishWithResult(m_archivePath);
}

void FileCompressor::encryptArchive()
{
    m_errorMessage = QLatin1String(kEncryptFailed);
    m_errorNumber = HardwareError::EncryptionFailed;
    // Without a certificate the step ends before any tool runs, and no encrypted file is created.
    if (m_certificatePath.isEmpty()) {
        BOOST_LOG_TRIVIAL(error) << "Public SSL key path is empty!";
        // The run folder and the archive stay for a later look.
        endRun();
        emit compressionFinished(errorInfo(), QString());
        return;
    }
    m_encryptedArchivePath = m_targetFolder + QLatin1Char('/') + m_archiveName + QStringLiteral(".enc");
    m_encryptionStart = std::chrono::steady_clock::now();
    // smime -encrypt with AES-256-CBC encrypts the archive for the certificate. The output is
    // binary DER written straight into the target folder.
    startStep(Step::Encrypting, QStringLiteral("openssl"),
              {QStringLiteral("smime"), QStringLiteral("-encrypt"), QStringLiteral("-binary"),
               QStringLiteral("-aes-256-cbc"), QStringLiteral("-in"), m_tempArchivePath, QStringLiteral("-out"),
               m_encryptedArchivePath, QStringLiteral("-outform"), QStringLiteral("DER"), m_certificatePath});
}

void FileCompressor::onEncryptionFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    logDuration(m_encryptionStart, std::chrono::steady_clock::now(), QStringLiteral("Encryption Duration"));
    // A half-written .enc file at the target is removed on failure.
    if (failedStep(exitCode, exitStatus, "Encrypting", m_encryptedArchivePath))
        return;
    // The unencrypted temporary archive is removed with the run files once sync is done.
    finishWithResult(m_encryptedArchivePath);
}

bool FileCompressor::failedStep(int exitCode, QProcess::ExitStatus exitStatus, const char* action,
                                const QString& partialFile)
{
    // Only a normal exit with code 0 counts as success. A crash, or a start failure routed here as
    // a crash, fails the stage.
    if (exitStatus == QProcess::NormalExit && exitCode == 0)
        return false;
    BOOST_LOG_TRIVIAL(error) << boost::format("%1% data exited with the error status code %2%. Used command:\n%3%")
                                    % action % exitCode % str(m_commandLine);
    QFile::remove(partialFile);
    fail();
    return true;
}

void FileCompressor::startStep(Step step, const QString& program, const QStringList& arguments)
{
    m_step = step;
    // Kept for this step's error log.
    m_commandLine = commandLine(program, arguments);
    // Asynchronous: the outcome arrives through onToolFinished or onToolError.
    m_process.start(program, arguments);
}

void FileCompressor::onToolFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    // m_step routes the single shared finished signal to the stage that started the tool.
    switch (m_step) {
    case Step::Compressing:
        onCompressionFinished(exitCode, exitStatus);
        break;
    case Step::Encrypting:
        onEncryptionFinished(exitCode, exitStatus);
        break;
    case Step::Syncing:
        // A failed sync is only logged, and the archive is still reported as made.
        if (exitStatus != QProcess::NormalExit || exitCode != 0)
            BOOST_LOG_TRIVIAL(error) << boost::format("FileCompressor: sync exited with %1%") % exitCode;
        finish(m_resultPath);
        break;
    case Step::Idle:
        break;
    }
}

void FileCompressor::onToolError(QProcess::ProcessError error)
{
    // Other errors are followed by finished(); a tool that never started is not.
    if (error != QProcess::FailedToStart)
        return;
    BOOST_LOG_TRIVIAL(error) << boost::format("FileCompressor: Could not start '%1%': %2%") % str(m_commandLine)
                                    % str(m_process.errorString());
    // Routed as a crash so that the current stage fails through its normal path.
    onToolFinished(-1, QProcess::CrashExit);
}

void FileCompressor::finishWithResult(const QString& outputFilePath)
{
    // The owner unmounts the target once it hears of the result.
    m_resultPath = outputFilePath;
    // With no arguments, sync flushes every mounted file system.
    startStep(Step::Syncing, QStringLiteral("sync"), {});
}

void FileCompressor::finish(const QString& outputFilePath)
{
    // The preset error is cleared so that the report carries NoError.
    m_errorNumber = HardwareError::NoError;
    m_errorMessage.clear();
    // Idle is set before the signal, so a receiver may start the next archive at once.
    m_step = Step::Idle;
    removeRunFiles();
    emit compressionFinished(errorInfo(), outputFilePath);
}

void FileCompressor::fail()
{
    m_step = Step::Idle;
    removeRunFiles();
    // The error number and message set for the stage remain, so the report tells a compression
    // failure from an encryption failure.
    emit compressionFinished(errorInfo(), QString());
}

void FileCompressor::removeRunFiles()
{
    // With deletion off, the files stay and the run is only unregistered.
    if (!m_deleteTempDir) {
        markRun(m_runFolder, false);
        return;
    }
    // Copied so that the background task never touches the members of a compressor that may be
    // gone by then.
    const QString runFolder = m_runFolder;
    const QString tempArchive = m_tempArchivePath;
    QThreadPool::globalInstance()->start([runFolder, tempArchive] {
        deleteRunFiles(runFolder, tempArchive);
        // Unregistered only after removal, so no sweep starts on the same folder meanwhile.
        markRun(runFolder, false);
    });
}

void FileCompressor::logDuration(TimePoint start, TimePoint end, const QString& label) const
{
    if (!m_durationLog)
        return;
    // A relative name, so the file lands in the process's working folder and is appended to across
    // runs.
    QFile file(QStringLiteral("FileCompressionDuration.txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count();
    file.write(QStringLiteral("%1: %2 ms\n").arg(label).arg(ms).toUtf8());
}

// Static, so the thread-pool task can call it without an object.
void FileCompressor::deleteRunFiles(const QString& runFolder, const QString& tempArchive)
{
    // QDir("") is the working folder: never remove that.
    if (!runFolder.isEmpty())
        QDir(runFolder).removeRecursively();
    if (!tempArchive.isEmpty())
        QFile::remove(tempArchive);
}

} // namespace Hardware
