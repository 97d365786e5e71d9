#ifndef KT7TEST_SIMULATEDCLOCK_H
#define KT7TEST_SIMULATEDCLOCK_H

#include <atomic>

#include "common/measurementclock.h"

namespace KT7Test {

// The instrument's clock in a test. Running ahead, a wait on it ends at
// once with the clock moved to the wait's end, so incubations take no real
// time. Held, it moves only by advance(): a waiter sleeps in short real
// slices and looks at it again after each.
class SimulatedClock : public MeasurementClock
{
public:
    enum Mode { RunsAhead, Held };

    explicit SimulatedClock(Mode mode = RunsAhead);

    void setMode(Mode mode) { m_mode = mode; }
    qint64 now() const override { return m_now; }
    qint64 sleepSliceMs(qint64 waitMs) override;
    bool isSimulated() const override { return true; }

    // Moves the clock on and announces it; from the thread the clock lives
    // on, its timers fire before this returns.
    void advance(qint64 milliseconds);
    // The time a waiter had left when it last looked at the clock; -1
    // before the first look.
    qint64 waiterLeft() const { return m_waiterLeft; }
    // Runs the event loop until a waiter looked at the clock with exactly
    // this much left (any, for -1); false after the time-out.
    bool waitForWaiter(qint64 left = -1, int timeoutMs = 120000) const;

private:
    std::atomic<Mode> m_mode;
    std::atomic<qint64> m_now {0};
    std::atomic<qint64> m_waiterLeft {-1};
};

} // namespace KT7Test

#endif // KT7TEST_SIMULATEDCLOCK_H
