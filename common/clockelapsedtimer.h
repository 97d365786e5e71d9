#ifndef KT7UTIL_CLOCKELAPSEDTIMER_H
#define KT7UTIL_CLOCKELAPSEDTIMER_H

#include <QElapsedTimer>
#include <QtGlobal>

#include "common/measurementclock.h"

namespace Kt7Util {

// A QElapsedTimer on a MeasurementClock: the plain one on the steady clock;
// on a simulated one it counts only what the clock was moved on.
class ClockElapsedTimer
{
public:
    // Not owned; outlives the timer. None is the steady clock.
    explicit ClockElapsedTimer(MeasurementClock* clock = MeasurementClock::steady());

    void start();
    // The time since the start, and starts again.
    qint64 restart();
    qint64 elapsed() const;
    qint64 nsecsElapsed() const;

private:
    bool onSteadyClock() const { return !m_clock || !m_clock->isSimulated(); }

    MeasurementClock* m_clock;
    QElapsedTimer m_steady;
    qint64 m_startedMs = 0;
};

} // namespace Kt7Util

#endif // KT7UTIL_CLOCKELAPSEDTIMER_H
