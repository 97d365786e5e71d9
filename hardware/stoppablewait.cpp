#include "hardware/stoppablewait.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

namespace Hardware {

void StoppableWait::announceSeries()
{
    QMutexLocker lock(&m_mutex);
    ++m_announced;
}

quint64 StoppableWait::beginSeries()
{
    QMutexLocker lock(&m_mutex);
    ++m_begun;
    // A series begun without being announced counts as asked for now.
    m_announced = qMax(m_announced, m_begun);
    return m_begun;
}

bool StoppableWait::waitFor(unsigned long milliseconds, quint64 series)
{
    QMutexLocker lock(&m_mutex);
    const QDeadlineTimer deadline(static_cast<qint64>(milliseconds));
    // The predicate guards against wake-ups that are not a stop, and against
    // a stop that came before the wait began.
    while (!stoppedLocked(series) && !deadline.hasExpired())
        m_condition.wait(&m_mutex, deadline);
    return stoppedLocked(series);
}

bool StoppableWait::pause(unsigned long milliseconds)
{
    QMutexLocker lock(&m_mutex);
    const QDeadlineTimer deadline(static_cast<qint64>(milliseconds));
    while (!m_shutdown && !deadline.hasExpired())
        m_condition.wait(&m_mutex, deadline);
    return m_shutdown;
}

bool StoppableWait::isStopped(quint64 series) const
{
    QMutexLocker lock(&m_mutex);
    return stoppedLocked(series);
}

void StoppableWait::requestStop()
{
    QMutexLocker lock(&m_mutex);
    m_stoppedThrough = m_announced;
    m_condition.wakeAll();
}

void StoppableWait::requestShutdown()
{
    QMutexLocker lock(&m_mutex);
    m_shutdown = true;
    m_condition.wakeAll();
}

bool StoppableWait::stoppedLocked(quint64 series) const
{
    return m_shutdown || series <= m_stoppedThrough;
}

} // namespace Hardware
