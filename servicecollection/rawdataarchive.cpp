#include "servicecollection/rawdataarchive.h"

#include <QDebug>
#include <QFile>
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
    for (QProcess* process : {m_compact.get(), m_tar.get(), m_encrypt.get()}) {
        if (process)
            process->disconnect(this);
    }
    killAll();
    QFile::remove(m_job.archivePath);
}

bool RawDataArchive::isRunning() const
{
    return m_running;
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
    if (!job.compactDatabase.isEmpty())
        tools << QStringLiteral("sqlite3");
    for (const QString& tool : tools) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            *why = QStringLiteral("%1 cannot be started: not found").arg(tool);
            return false;
        }
    }
    m_job = job;
    m_running = true;
    m_failed = false;
    m_details.clear();
    m_compact.reset();
    m_tar.reset();
    m_encrypt.reset();
    if (job.compactDatabase.isEmpty()) {
        startPacking();
        return true;
    }
    m_compact = newStep(QStringLiteral("sqlite3"));
    // The tool's temporary files go where SQLITE_TMPDIR says, not where a
    // pragma on another connection would put them.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SQLITE_TMPDIR"), job.compactTempFolder);
    m_compact->setProcessEnvironment(environment);
    QProcess* compact = m_compact.get();
    connect(compact, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &RawDataArchive::onCompactionEnded);
    connect(compact, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onCompactionEnded();
    });
    m_compact->start(QStringLiteral("sqlite3"), {job.compactDatabase, QStringLiteral("VACUUM")});
    return true;
}

std::unique_ptr<QProcess> RawDataArchive::newStep(const QString& program)
{
    auto process = std::make_unique<QProcess>();
    process->setObjectName(program);
    return process;
}

void RawDataArchive::onCompactionEnded()
{
    // A database that could not be compacted is still exported as it is.
    const QString failure = describe(*m_compact);
    if (!failure.isEmpty())
        qCritical().noquote() << "Compacting" << m_job.compactDatabase << "before the export failed:" << failure;
    if (m_failed) {
        end(false);
        return;
    }
    startPacking();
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
                             encrypt ? QStringLiteral("-") : m_job.archivePath, QStringLiteral("--")};
    tarArguments << m_job.paths;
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
    for (QProcess* process : {m_compact.get(), m_tar.get(), m_encrypt.get()}) {
        if (process && process->state() != QProcess::NotRunning)
            process->terminate();
    }
}

void RawDataArchive::end(bool ok)
{
    m_running = false;
    if (!ok && QFile::exists(m_job.archivePath) && !QFile::remove(m_job.archivePath))
        qCritical().noquote() << "Partial export" << m_job.archivePath << "could not be removed";
    emit finished(ok, ok ? QString() : m_details);
}

void RawDataArchive::killAll()
{
    for (QProcess* process : {m_compact.get(), m_tar.get(), m_encrypt.get()}) {
        if (process && process->state() != QProcess::NotRunning) {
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
