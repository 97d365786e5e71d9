/*
 * Guards one int flag with a mutex: a store wakes every waiter, and a wait ends once the value is
 * nonzero or the deadline passes.
 */
#include "measurementworkflow/stepexitflag.h"

#include <QMutexLocker>

int StepExitFlag::value() const
{
    const QMutexLocker locker(&m_mutex);
    return m_value;
}

void StepExitFlag::store(int value)
{
    const QMutexLocker locker(&m_mutex);
    m_value = value;
    m_changed.wakeAll();
}

void StepExitFlag::storeErrorOverContinue(int error)
{
    const QMutexLocker locker(&m_mutex);
    if (m_value == 0)
        m_value = error;
}

int StepExitFlag::waitWhileContinue(const QDeadlineTimer& deadline)
{
    const QMutexLocker locker(&m_mutex);
    while (m_value == 0) {
        // A timed-out wait leaves the loop and returns the flag, which may still be 0.
        if (!m_changed.wait(&m_mutex, deadline))
            break;
    }
    return m_value;
}
