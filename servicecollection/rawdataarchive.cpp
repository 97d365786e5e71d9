#include "servicecollection/rawdataarchive.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace Services {

namespace {

constexpr int kReapTimeoutMs = 2000;

} // namespace

RawDataArchive::RawDataArchive(QObject* parent)
    : QObject(parent)
{
}

RawDataArchive::~RawDataArchive()
{
    if (!m_running)
        return;
    for (QProcess* process : steps())
        process->disconnect(this);
    killAll();
    QFile::remove(m_job.archivePath);
}

bool RawDataArchive::isRunning() const
{
    return m_running;
}

QList<QProcess*> RawDataArchive::steps() const
{
    QList<QProcess*> processes;
    for (QProcess* process : {m_copy.get(), m_compact.get(), m_tar.get(), m_encrypt.get()}) {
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
    m_failed = false;
    m_details.clear();
    m_copy.reset();
    m_compact.reset();
    m_tar.reset();
    m_encrypt.reset();
    m_work.reset();
    if (job.database.isEmpty()) {
        m_running = true;
        startPacking();
        return true;
    }
    if (!startSnapshot(why)) {
        m_work.reset();
        return false;
    }
    m_running = true;
    return true;
}

bool RawDataArchive::startSnapshot(QString* why)
{
    m_work = std::make_unique<QTemporaryDir>(m_job.workFolder + QStringLiteral("/export-XXXXXX"));
    m_snapshot = m_work->filePath(QStringLiteral("snapshot.db"));
    // The copy's name goes into a quoted shell argument of the tool.
    if (!m_work->isValid() || m_snapshot.contains(QLatin1Char('\'')) || m_snapshot.contains(QLatin1Char('\n'))) {
        *why = QStringLiteral("no usable folder for a copy of the database in %1").arg(m_job.workFolder);
        return false;
    }
    m_copy = newStep(QStringLiteral("sqlite3"));
    // Read-only: a missing database is an error, not a new empty file. The
    // backup takes the database a few pages at a time and waits out the
    // program's own writes instead of failing on them.
    runDatabaseStep(m_copy.get(),
                    {QStringLiteral("-readonly"), QStringLiteral("-cmd"), QStringLiteral(".timeout 60000"),
                     QFileInfo(m_job.database).absoluteFilePath(),
                     QStringLiteral(".backup '%1'").arg(m_snapshot)},
                    &RawDataArchive::onSnapshotEnded);
    return true;
}

void RawDataArchive::startCompaction()
{
    m_compact = newStep(QStringLiteral("sqlite3"));
    // The tool's temporary files go where SQLITE_TMPDIR says.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SQLITE_TMPDIR"), m_work->path());
    m_compact->setProcessEnvironment(environment);
    runDatabaseStep(m_compact.get(), {m_snapshot, QStringLiteral("VACUUM")}, &RawDataArchive::onCompactionEnded);
}

void RawDataArchive::runDatabaseStep(QProcess* process, const QStringList& arguments,
                                     void (RawDataArchive::*ended)())
{
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, ended);
    connect(process, &QProcess::errorOccurred, this, [this, ended](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            (this->*ended)();
    });
    process->start(QStringLiteral("sqlite3"), arguments);
}

std::unique_ptr<QProcess> RawDataArchive::newStep(const QString& program)
{
    auto process = std::make_unique<QProcess>();
    process->setObjectName(program);
    return process;
}

void RawDataArchive::onSnapshotEnded()
{
    const QString failure = describe(*m_copy);
    if (!failure.isEmpty() && !m_failed) {
        m_details = QStringLiteral("copying the database %1 failed: %2").arg(m_job.database, failure);
        m_failed = true;
    }
    if (m_failed) {
        end(false);
        return;
    }
    if (m_job.compact) {
        startCompaction();
        return;
    }
    if (!placeSnapshot()) {
        end(false);
        return;
    }
    startPacking();
}

void RawDataArchive::onCompactionEnded()
{
    // A copy that could not be compacted is still exported as it is.
    const QString failure = describe(*m_compact);
    if (!failure.isEmpty())
        qCritical().noquote() << "Compacting the copy of" << m_job.database << "before the export failed:" << failure;
    if (m_failed || !placeSnapshot()) {
        end(false);
        return;
    }
    startPacking();
}

bool RawDataArchive::placeSnapshot()
{
    const QString target = m_work->path() + QDir::cleanPath(QFileInfo(m_job.database).absoluteFilePath());
    if (QDir().mkpath(QFileInfo(target).absolutePath()) && QFile::rename(m_snapshot, target))
        return true;
    m_details = QStringLiteral("the copy of the database %1 could not be moved to %2").arg(m_job.database, target);
    m_failed = true;
    return false;
}

QStringList RawDataArchive::packedPaths() const
{
    QStringList paths;
    if (m_work)
        paths << QStringLiteral("-C") << m_work->path();
    paths << QStringLiteral("--");
    for (const QString& path : m_job.paths) {
        // The copy, relative to the work folder: tar stores an absolute path
        // without its leading "/", so the member name is the database's own.
        paths << (m_work && path == m_job.database
                      ? QDir::cleanPath(QFileInfo(m_job.database).absoluteFilePath()).mid(1)
                      : path);
    }
    return paths;
}

void RawDataArchive::startPacking()
{
    const bool encrypt = !m_job.certificatePath.isEmpty();
    m_tar = newStep(QStringLiteral("tar"));
    if (encrypt) {
        m_encrypt = newStep(QStringLiteral("openssl"));
        m_tar->setStandardOutputProcess(m_encrypt.get());
    }
    m_pendingSteps = encrypt ? 2 : 1;
    for (QProcess* process : {m_tar.get(), m_encrypt.get()}) {
        if (!process)
            continue;
        connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
                [this, process]() { onPackingStepEnded(process, false); });
        connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                onPackingStepEnded(process, true);
        });
    }
    // "--force-local": a colon in a name must not make tar reach for a remote
    // host; the paths after "--" are never read as options.
    QStringList tarArguments{QStringLiteral("--force-local"), QStringLiteral("-cz"), QStringLiteral("-f"),
                             encrypt ? QStringLiteral("-") : m_job.archivePath};
    tarArguments << packedPaths();
    if (encrypt) {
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
    const QString failure = failedToStart ? QStringLiteral("%1 could not be started: %2")
                                                .arg(process->objectName(), process->errorString())
                                          : describe(*process);
    if (!failure.isEmpty())
        failStep(process, failure);
    if (--m_pendingSteps == 0)
        end(!m_failed);
}

void RawDataArchive::failStep(QProcess* process, const QString& why)
{
    if (!m_failed)
        m_details = why;
    m_failed = true;
    // The other tool's output is of no use now; it must not wait on a dead pipe.
    for (QProcess* other : {m_tar.get(), m_encrypt.get()}) {
        if (other && other != process && other->state() != QProcess::NotRunning)
            other->kill();
    }
}

void RawDataArchive::terminate()
{
    if (!m_running)
        return;
    if (!m_failed)
        m_details = QStringLiteral("export stopped");
    m_failed = true;
    for (QProcess* process : steps()) {
        if (process->state() != QProcess::NotRunning)
            process->terminate();
    }
}

void RawDataArchive::end(bool ok)
{
    m_running = false;
    if (!ok && QFile::exists(m_job.archivePath) && !QFile::remove(m_job.archivePath))
        qCritical().noquote() << "Partial export" << m_job.archivePath << "could not be removed";
    m_work.reset();
    emit finished(ok, ok ? QString() : m_details);
}

void RawDataArchive::killAll()
{
    for (QProcess* process : steps()) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(kReapTimeoutMs);
        }
    }
}

QString RawDataArchive::describe(QProcess& process)
{
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
        && process.error() != QProcess::FailedToStart)
        return QString();
    // Whatever is left unread of the tool's output tells why.
    return QStringLiteral("%1: exit status %2, exit code %3, error output: %4 output: %5")
        .arg(process.objectName(),
             process.exitStatus() == QProcess::NormalExit ? QStringLiteral("normal") : QStringLiteral("crashed"))
        .arg(process.exitCode())
        .arg(QString::fromLocal8Bit(process.readAllStandardError()).trimmed(),
             QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed());
}

} // namespace Services
