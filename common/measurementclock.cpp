/*
 * The steady clock is one function-local instance. now() counts from the first call of the base
 * now() by any clock, not from construction.
 */
#include "common/measurementclock.h"

#include <QElapsedTimer>

namespace {

QElapsedTimer startedClock()
{
    QElapsedTimer clock;
    clock.start();
    return clock;
}

} // namespace

MeasurementClock* MeasurementClock::steady()
{
    static MeasurementClock clock;
    return &clock;
}

MeasurementClock::~MeasurementClock() = default;

qint64 MeasurementClock::now() const
{
    static const QElapsedTimer since = startedClock();
    return since.elapsed();
}

qint64 MeasurementClock::sleepSliceMs(qint64 waitMs)
{
    return waitMs;
}
