#include "tests/support/simulatedclock.h"

#include <algorithm>

#include <QTest>

namespace KT7Test {

namespace {

// Short enough that a held waiter sees an advance at once, long enough not
// to keep a loaded machine busy.
const qint64 kHeldSliceMs = 5;

} // namespace

SimulatedClock::SimulatedClock(Mode mode)
    : m_mode(mode)
{
}

qint64 SimulatedClock::sleepSliceMs(qint64 waitMs)
{
    m_waiterLeft = waitMs;
    if (m_mode == Held)
        return std::min(waitMs, kHeldSliceMs);
    advance(waitMs);
    return 0;
}

void SimulatedClock::advance(qint64 milliseconds)
{
    m_now += milliseconds;
    emit advanced();
}

bool SimulatedClock::waitForWaiter(qint64 left, int timeoutMs) const
{
    return QTest::qWaitFor(
        [this, left] {
            const qint64 seen = m_waiterLeft;
            return left < 0 ? seen >= 0 : seen == left;
        },
        timeoutMs);
}

} // namespace KT7Test
