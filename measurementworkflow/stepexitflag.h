#ifndef STEPEXITFLAG_H
#define STEPEXITFLAG_H

#include <QDeadlineTimer>
#include <QMutex>
#include <QWaitCondition>

// One step-exit flag of the measurement with its own mutex. A store wakes
// the waiters while it still holds the mutex, and a waiter tests the flag
// under that mutex before it waits, so a store that comes just before the
// wait is seen and no wake is lost.
class StepExitFlag
{
public:
    StepExitFlag() = default;
    StepExitFlag(const StepExitFlag&) = delete;
    StepExitFlag& operator=(const StepExitFlag&) = delete;

    int value() const;
    void store(int value);
    // Stores the error only over 0: a skip or stop already stored stays.
    void storeErrorOverContinue(int error);
    // Until the flag is no longer 0 or the deadline passes; the flag then.
    int waitWhileContinue(const QDeadlineTimer& deadline);

    QWaitCondition* waitCondition() { return &m_changed; }

private:
    mutable QMutex m_mutex;
    QWaitCondition m_changed;
    int m_value = 0;
};

#endif // STEPEXITFLAG_H
