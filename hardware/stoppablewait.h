#ifndef HARDWARE_STOPPABLEWAIT_H
#define HARDWARE_STOPPABLEWAIT_H

#include <QMutex>
#include <QWaitCondition>

namespace Hardware {

// The pause between two readings of a series, which another thread can cut
// short. Series are numbered in the order they are asked for: a stop ends
// every series asked for before it, also one still waiting in a queue; a
// shutdown ends every series, also later ones, so that none can keep its
// thread from finishing. Shared between the thread that waits and those that
// stop it.
class StoppableWait
{
public:
    // Called where a series is asked for, before it is queued.
    void announceSeries();
    // Called where the series begins; its number for the calls below.
    quint64 beginSeries();
    // Waits up to the time or until the series is stopped; true when stopped.
    bool waitFor(unsigned long milliseconds, quint64 series);
    bool isStopped(quint64 series) const;
    // A pause inside a reading: waits up to the time or until the shutdown;
    // true when shut down.
    bool pause(unsigned long milliseconds);

    void requestStop();
    void requestShutdown();

    QWaitCondition* condition() { return &m_condition; }

private:
    mutable QMutex m_mutex;
    QWaitCondition m_condition;
    bool stoppedLocked(quint64 series) const;

    // Series asked for and begun so far; every series up to m_stoppedThrough is stopped.
    quint64 m_announced = 0;
    quint64 m_begun = 0;
    quint64 m_stoppedThrough = 0;
    bool m_shutdown = false;
};

} // namespace Hardware

#endif // HARDWARE_STOPPABLEWAIT_H
