#include "common/commandchain.h"

#include <QDebug>
#include <QTimer>

#include "common/systemcommand.h"

namespace {
constexpr int kDefaultStepTimeoutMs = 30000;
constexpr int kStepReapTimeoutMs = 1000;
}

Kt7Util::CommandChain::CommandChain(QObject* parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
    , m_stepTimeoutMs(kDefaultStepTimeoutMs)
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &Kt7Util::CommandChain::stepTimedOut);
}

Kt7Util::CommandChain::~CommandChain()
{
    if (!m_process)
        return;
    // No signal may reach a half-destroyed chain; the running tool is not left behind.
    m_process->disconnect(this);
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(kStepReapTimeoutMs);
    }
    delete m_process;
}

void Kt7Util::CommandChain::setStepTimeout(int milliseconds)
{
    m_stepTimeoutMs = milliseconds;
}

int Kt7Util::CommandChain::stepTimeout() const
{
    return m_stepTimeoutMs;
}

bool Kt7Util::CommandChain::start(const QList<Command>& commands)
{
    if (m_running)
        return false;
    m_running = true;
    m_allOk = true;
    m_pending = commands;
    // Started from the event loop, so a caller connected after start() still hears finished().
    QTimer::singleShot(0, this, &Kt7Util::CommandChain::startNext);
    return true;
}

bool Kt7Util::CommandChain::isRunning() const
{
    return m_running;
}

void Kt7Util::CommandChain::startNext()
{
    if (m_pending.isEmpty()) {
        m_running = false;
        emit finished(m_allOk);
        return;
    }
    m_current = m_pending.takeFirst();
    m_timedOut = false;
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_process, &QProcess::errorOccurred, this, &Kt7Util::CommandChain::stepFailedToStart);
    connect(m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &Kt7Util::CommandChain::stepFinished);
    m_timer->start(m_stepTimeoutMs);
    m_process->start(m_current.program, m_current.arguments);
}

void Kt7Util::CommandChain::stepFailedToStart(QProcess::ProcessError error)
{
    // Other errors are followed by finished(), which ends the step.
    if (error == QProcess::FailedToStart)
        endStep(false, m_process->errorString());
}

void Kt7Util::CommandChain::stepFinished()
{
    if (m_timedOut) {
        endStep(false, QStringLiteral("timed out"));
        return;
    }
    const QString why = Kt7Util::SystemCommand::failureText(*m_process);
    endStep(why.isEmpty(), why);
}

void Kt7Util::CommandChain::stepTimedOut()
{
    if (!m_process)
        return;
    m_timedOut = true;
    // finished() follows the kill and ends the step.
    m_process->kill();
}

void Kt7Util::CommandChain::endStep(bool ok, const QString& why)
{
    m_timer->stop();
    if (!ok) {
        m_allOk = false;
        qWarning().noquote() << m_current.program << m_current.arguments.join(QLatin1Char(' '))
                             << "failed:" << why;
    }
    m_process->disconnect(this);
    m_process->deleteLater();
    m_process = nullptr;
    // The next tool starts from the event loop, outside the finished process's signal.
    QTimer::singleShot(0, this, &Kt7Util::CommandChain::startNext);
}
