/*
 * Forwards each call to QElapsedTimer while the clock is null or not simulated. Otherwise it
 * measures from the clock's now() in milliseconds, so nanoseconds are only milliseconds times
 * 1000000.
 */
#include "common/clockelapsedtimer.h"

namespace Kt7Util {

ClockElapsedTimer::ClockElapsedTimer(MeasurementClock* clock)
    : m_clock(clock)
{
}

void ClockElapsedTimer::start()
{
    if (onSteadyClock())
        m_steady.start();
    else
        m_startedMs = m_clock->now();
}

qint64 ClockElapsedTimer::restart()
{
    const qint64 before = elapsed();
    start();
    return before;
}

qint64 ClockElapsedTimer::elapsed() const
{
    return onSteadyClock() ? m_steady.elapsed() : m_clock->now() - m_startedMs;
}

qint64 ClockElapsedTimer::nsecsElapsed() const
{
    return onSteadyClock() ? m_steady.nsecsElapsed() : elapsed() * 1000000;
}

} // namespace Kt7Util
