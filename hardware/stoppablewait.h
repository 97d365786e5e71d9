#ifndef HARDWARE_STOPPABLEWAIT_H
#define HARDWARE_STOPPABLEWAIT_H

#include <QMutex>
#include <QWaitCondition>

namespace Hardware {

// The pause between two readings of a series, which another thread can cut
// short. A stop ends the current series; a shutdown also every later one, so
// that a series started after it cannot keep its thread from finishing.
// Shared between the thread that waits and those that stop it.
class StoppableWait
{
public:
    // Waits up to the time or until a stop; true when stopped.
    bool waitFor(unsigned long milliseconds);
    bool stopRequested() const;

    void requestStop();
    void requestShutdown();
    // Forgets a stop (not a shutdown), at the start of a new series.
    void clearStop();

    QWaitCondition* condition() { return &m_condition; }

private:
    mutable QMutex m_mutex;
    QWaitCondition m_condition;
    bool m_stop = false;
    bool m_shutdown = false;
};

} // namespace Hardware

#endif // HARDWARE_STOPPABLEWAIT_H
