#ifndef COMMANDCHAIN_H
#define COMMANDCHAIN_H

#include <QList>
#include <QObject>
#include <QProcess>
#include <QStringList>

class QTimer;

namespace Kt7Util {

// Runs system tools one after the other without blocking the calling thread:
// each tool is started only when the one before it has ended. A failing tool
// does not stop the chain; finished() tells whether every tool succeeded
// (started, finished in time, normal exit, code 0).
class CommandChain : public QObject
{
    Q_OBJECT
public:
    struct Command
    {
        QString program;
        QStringList arguments;
    };

    explicit CommandChain(QObject* parent = nullptr);
    ~CommandChain() override;

    // Longest time one tool may take before it is killed and counted failed.
    void setStepTimeout(int milliseconds);
    int stepTimeout() const;

    // False (and nothing started) while a chain is still running.
    bool start(const QList<Command>& commands);
    bool isRunning() const;

signals:
    void finished(bool ok);

private:
    void startNext();
    void stepFailedToStart(QProcess::ProcessError error);
    void stepFinished();
    void stepTimedOut();
    void endStep(bool ok, const QString& why);

    QList<Command> m_pending;
    QProcess* m_process = nullptr;
    QTimer* m_timer = nullptr;
    Command m_current;
    int m_stepTimeoutMs;
    bool m_running = false;
    bool m_allOk = true;
    bool m_timedOut = false;
};

} // namespace Kt7Util

#endif // COMMANDCHAIN_H
