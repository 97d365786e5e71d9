/*
 * Runs one raw-data export at a time: optionally a copy of the result database through
 * DatabaseCopy, then tar, optionally piped into openssl smime, writing one archive file. start
 * checks the tools and resets the run's state, then starts either the copy or the packing;
 * onSnapshotEnded places the copy and packs even when the copy failed; each tool's end counts down
 * m_pendingSteps, and end reports the run through finished. A failed or stopped run removes the
 * archive it made, but only while the name still leads to the same device and inode. m_run counts
 * starts so terminate's wait stops if a new run begins.
 */
#include "servicecollection/rawdataarchive.h"

#include <algorithm>
#include <cerrno>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

#include "common/systempath.h"
#include "servicecollection/tooloutcome.h"

namespace Services {

namespace {

// How long terminate and killAll wait for a tool after each terminate or kill.
constexpr int kReapTimeoutMs = 2000;

// The folder the instrument's "/" stands for: the system root of a desktop
// run or a test, else "/".
QString instrumentRoot()
{
    // Example: a sysroot of "" or "." gives "/"; "/srv/sysroot" stays as it is.
    const QString root = QDir::cleanPath(Kt7Util::SystemPath::sysroot());
    return root.isEmpty() || root == QLatin1String(".") ? QStringLiteral("/") : root;
}

// A path as the instrument names it, without its leading "/": the member
// name tar gives it when packed from the instrument's root.
QString instrumentName(const QString& path)
{
    // Example: with root "/srv/sysroot", "/srv/sysroot/var/log" gives "var/log"; with root "/",
    // "/var/log" gives "var/log" and "/" itself gives ".". A path outside a non-"/" root keeps its
    // full path minus the leading "/".
    const QString root = instrumentRoot();
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (root != QLatin1String("/") && clean.startsWith(root + QLatin1Char('/')))
        return clean.mid(root.size() + 1);
    return clean == QLatin1String("/") ? QStringLiteral(".") : clean.mid(1);
}

} // namespace

RawDataArchive::RawDataArchive(QObject* parent)
    : QObject(parent)
{
    // The copy's end continues the run in onSnapshotEnded.
    connect(&m_copy, &DatabaseCopy::finished, this, &RawDataArchive::onSnapshotEnded);
}

RawDataArchive::~RawDataArchive()
{
    if (!m_running)
        return;
    // Disconnecting first keeps the kills below from reaching onPackingStepEnded and end, so no
    // finished is emitted while this object is being destroyed.
    m_copy.disconnect(this);
    for (QProcess* process : steps())
        process->disconnect(this);
    killAll();
    removeArchive();
}

bool RawDataArchive::isRunning() const
{
    return m_running;
}

QList<QProcess*> RawDataArchive::steps() const
{
    // m_encrypt is null when the archive is not encrypted, and both are null before packing
    // starts.
    QList<QProcess*> processes;
    for (QProcess* process : {m_tar.get(), m_encrypt.get()}) {
        if (process)
            processes << process;
    }
    return processes;
}

bool RawDataArchive::start(const Job& job, QString* why)
{
    if (m_running) {
        *why = QStringLiteral("an export is still running");
        return false;
    }
    // Every needed tool is looked up on the path before any state changes, so a refusal leaves the
    // previous run's state as it was.
    QStringList tools{QStringLiteral("tar")};
    if (!job.certificatePath.isEmpty())
        tools << QStringLiteral("openssl");
    if (!job.database.isEmpty())
        tools << QStringLiteral("sqlite3");
    for (const QString& tool : tools) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            *why = QStringLiteral("%1 cannot be started: not found").arg(tool);
            return false;
        }
    }
    m_job = job;
    // A new run number; terminate's wait loop watches it.
    ++m_run;
    m_failed = false;
    m_archiveMade = false;
    m_details.clear();
    m_copyFailure.clear();
    m_copy.discard();
    m_tar.reset();
    m_encrypt.reset();
    // Without a database the packing starts at once; otherwise the copy must end first.
    if (job.database.isEmpty()) {
        m_running = true;
        startPacking();
        return true;
    }
    // m_running is set only after the copy started, so a refusal here leaves no run that would
    // have to end.
    DatabaseCopy::removeLeftovers(job.workFolder);
    // A freeSpace given in the job takes precedence over the system's.
    m_copy.setFreeSpace(job.freeSpace ? job.freeSpace : DatabaseCopy::systemFreeSpace());
    if (!m_copy.start(job.database, job.workFolder, job.copyTimeoutMs, why))
        return false;
    m_running = true;
    return true;
}

std::unique_ptr<QProcess> RawDataArchive::newStep(const QString& program)
{
    auto process = std::make_unique<QProcess>();
    process->setObjectName(program);
    return process;
}

void RawDataArchive::onSnapshotEnded(bool ok, const QString& details)
{
    // Emitted whatever the copy's outcome, even when the run has already failed.
    emit copyEnded();
    // m_failed is set when terminate stopped the run; a good copy that cannot be placed ends it
    // too.
    if (m_failed || (ok && !placeSnapshot())) {
        end(false);
        return;
    }
    // A failed copy does not stop the export: the rest is packed and the copy's reason is reported
    // by end.
    if (!ok) {
        // The logs tell what went wrong with it; they are needed most now.
        qCritical().noquote() << "Exporting without the database:" << details;
        m_copyFailure = details;
        m_copy.discard();
    }
    startPacking();
}

bool RawDataArchive::placeSnapshot()
{
    // Example: database "/data/results.db" is moved to "<copy folder>/data/results.db", so tar run
    // in the copy folder names it "data/results.db", the same as the live file.
    const QString target = m_copy.folder() + QLatin1Char('/') + instrumentName(m_job.database);
    if (QDir().mkpath(QFileInfo(target).absolutePath()) && QFile::rename(m_copy.copyPath(), target))
        return true;
    m_details = QStringLiteral("the copy of the database could not be moved: %1 to %2").arg(m_job.database, target);
    m_failed = true;
    return false;
}

QStringList RawDataArchive::packedPaths() const
{
    // Every member is named as on the instrument, whatever folder a desktop
    // run or a test keeps its files in. "--add-file": a name is never read
    // as an option; "-C" before it sets the folder it is found in.
    QStringList arguments;
    // The last folder given with "-C", so consecutive paths from the same folder share one.
    QString folder;
    const auto add = [&arguments, &folder](const QString& from, const QString& name) {
        if (from != folder)
            arguments << QStringLiteral("-C") << from;
        folder = from;
        arguments << QStringLiteral("--add-file=") + name;
    };
    // An empty copy folder counts as no copy; the database path is then left out of the archive.
    const bool copied = !m_copy.folder().isEmpty();
    for (const QString& path : m_job.paths) {
        // A database without a copy is never packed live.
        if (path != m_job.database)
            add(instrumentRoot(), instrumentName(path));
        else if (copied)
            add(m_copy.folder(), instrumentName(m_job.database));
    }
    // Example: paths "/var/log" and "/data/results.db" with a copy give "-C / --add-file=var/log
    // -C <copy folder> --add-file=data/results.db". An empty list means nothing to pack, which
    // startPacking treats as a failure.
    return arguments;
}

bool RawDataArchive::createArchive()
{
    QFile file(m_job.archivePath);
    struct stat made = {};
    // NewOnly refuses an existing file, so a file the run did not make is never written to or
    // removed later; fstat records the new file's device and inode.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || ::fstat(file.handle(), &made) != 0) {
        m_details = QStringLiteral("the archive could not be made (%1): %2").arg(file.errorString(), m_job.archivePath);
        m_failed = true;
        return false;
    }
    m_archiveMade = true;
    m_archiveDevice = quint64(made.st_dev);
    m_archiveInode = quint64(made.st_ino);
    return true;
}

void RawDataArchive::removeArchive()
{
    if (!m_archiveMade)
        return;
    m_archiveMade = false;
    struct stat found = {};
    if (::stat(QFile::encodeName(m_job.archivePath).constData(), &found) != 0) {
        // Gone with its medium, a pulled stick, say: it cannot be removed now.
        if (errno != ENOENT)
            qCritical().noquote() << "Partial export" << m_job.archivePath
                                  << "could not be removed:" << qt_error_string(errno);
        return;
    }
    // After an unmount the name leads elsewhere: that file is not the run's.
    if (quint64(found.st_dev) != m_archiveDevice || quint64(found.st_ino) != m_archiveInode) {
        qCritical().noquote() << "Partial export" << m_job.archivePath
                              << "not removed: the name no longer leads to the file the export made";
        return;
    }
    if (!QFile::remove(m_job.archivePath))
        qCritical().noquote() << "Partial export" << m_job.archivePath << "could not be removed";
}

void RawDataArchive::startPacking()
{
    const QStringList paths = packedPaths();
    // Both failures end the run; createArchive has already set the reason.
    if (paths.isEmpty() || !createArchive()) {
        end(false);
        return;
    }
    const bool encrypt = !m_job.certificatePath.isEmpty();
    m_tar = newStep(QStringLiteral("tar"));
    if (encrypt) {
        m_encrypt = newStep(QStringLiteral("openssl"));
        // tar writes to "-", its standard output, which becomes openssl's input; otherwise tar
        // writes the archive itself.
        m_tar->setStandardOutputProcess(m_encrypt.get());
    }
    // Each step's end, by finishing or by failing to start, lowers this count; end runs when it
    // reaches zero.
    m_pendingSteps = encrypt ? 2 : 1;
    for (QProcess* process : {m_tar.get(), m_encrypt.get()}) {
        if (!process)
            continue;
        connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
                [this, process]() { onPackingStepEnded(process, false); });
        connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
            // Only failing to start is handled here, since a process that never started emits no
            // finished.
            if (error == QProcess::FailedToStart)
                onPackingStepEnded(process, true);
        });
    }
    // "--force-local": a colon in a name must not make tar reach for a remote host.
    QStringList tarArguments{QStringLiteral("--force-local"), QStringLiteral("-cz"), QStringLiteral("-f"),
                             encrypt ? QStringLiteral("-") : m_job.archivePath};
    tarArguments << paths;
    if (encrypt) {
        // openssl has no input file, so it encrypts what tar sends it, for the certificate's
        // holder, into archivePath.
        m_encrypt->start(QStringLiteral("openssl"),
                         {QStringLiteral("smime"), QStringLiteral("-encrypt"), QStringLiteral("-binary"),
                          QStringLiteral("-aes-256-cbc"), QStringLiteral("-stream"), QStringLiteral("-outform"),
                          QStringLiteral("DER"), QStringLiteral("-out"), m_job.archivePath,
                          m_job.certificatePath});
    }
    m_tar->start(QStringLiteral("tar"), tarArguments);
}

void RawDataArchive::onPackingStepEnded(QProcess* process, bool failedToStart)
{
    // An empty description means the tool succeeded; a non-empty one fails the run.
    const QString failure = failedToStart ? QStringLiteral("%1 could not be started: %2")
                                                .arg(process->objectName(), process->errorString())
                                          : ToolOutcome::describe(*process);
    if (!failure.isEmpty())
        failStep(process, failure);
    // The run ends once every started step has reported; it counts as packed only when no step
    // failed.
    if (--m_pendingSteps == 0)
        end(!m_failed);
}

void RawDataArchive::failStep(QProcess* process, const QString& why)
{
    // The first reason is kept; later ones only follow from it.
    if (!m_failed)
        m_details = why;
    m_failed = true;
    // The other tool's output is of no use now; it must not wait on a dead pipe.
    for (QProcess* other : {m_tar.get(), m_encrypt.get()}) {
        if (other && other != process && other->state() != QProcess::NotRunning)
            other->kill();
    }
}

void RawDataArchive::terminate(const QString& why)
{
    if (!m_running)
        return;
    if (!m_failed)
        m_details = why;
    m_failed = true;
    // Stopping the copy while it runs is expected to end it through onSnapshotEnded, which sees
    // m_failed and ends the run.
    m_copy.stop();
    for (QProcess* process : steps()) {
        if (process->state() != QProcess::NotRunning)
            process->terminate();
    }
    // The caller lets the medium go next: the partial archive must be gone by then.
    const int run = m_run;
    // The loop stops when the run ends, when a new run starts meanwhile, or when no tool is left
    // running.
    while (m_running && run == m_run) {
        const QList<QProcess*> running = steps();
        const auto next = std::find_if(running.begin(), running.end(),
                                       [](QProcess* process) { return process->state() != QProcess::NotRunning; });
        if (next == running.end())
            break;
        // Each tool gets kReapTimeoutMs after terminate, then is killed; if it still does not end,
        // the wait gives up.
        if (!(*next)->waitForFinished(kReapTimeoutMs)) {
            (*next)->kill();
            if (!(*next)->waitForFinished(kReapTimeoutMs))
                break;
        }
    }
}

void RawDataArchive::end(bool packed)
{
    // Cleared first, so a receiver of finished can start the next run.
    m_running = false;
    if (!packed)
        removeArchive();
    // On success the archive stays on the medium; it is no longer the run's to remove.
    m_archiveMade = false;
    m_copy.discard();
    QStringList problems;
    if (!m_copyFailure.isEmpty())
        problems << m_copyFailure + (packed ? QStringLiteral("; everything else was exported") : QString());
    if (!packed && !m_details.isEmpty())
        problems << m_details;
    // Success needs both a packed archive and nothing to report.
    emit finished(packed && problems.isEmpty(), problems.join(QStringLiteral("; ")));
}

void RawDataArchive::killAll()
{
    for (QProcess* process : steps()) {
        // Only tools still running are killed; each is waited for up to kReapTimeoutMs.
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(kReapTimeoutMs);
        }
    }
}

} // namespace Services
