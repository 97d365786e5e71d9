#include "hardware/stoppablewait.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

namespace Hardware {

bool StoppableWait::waitFor(unsigned long milliseconds)
{
    QMutexLocker lock(&m_mutex);
    const QDeadlineTimer deadline(static_cast<qint64>(milliseconds));
    // The predicate guards against wake-ups that are not a stop, and against
    // a stop that came before the wait began.
    while (!m_stop && !m_shutdown && !deadline.hasExpired())
        m_condition.wait(&m_mutex, deadline);
    return m_stop || m_shutdown;
}

bool StoppableWait::stopRequested() const
{
    QMutexLocker lock(&m_mutex);
    return m_stop || m_shutdown;
}

void StoppableWait::requestStop()
{
    QMutexLocker lock(&m_mutex);
    m_stop = true;
    m_condition.wakeAll();
}

void StoppableWait::requestShutdown()
{
    QMutexLocker lock(&m_mutex);
    m_shutdown = true;
    m_condition.wakeAll();
}

void StoppableWait::clearStop()
{
    QMutexLocker lock(&m_mutex);
    m_stop = false;
}

} // namespace Hardware
