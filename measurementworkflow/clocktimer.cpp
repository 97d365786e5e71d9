/*
 * Drives timeout either from the QTimer or, for a simulated clock, from the clock's advanced
 * signal. start and setClock both stop first, so at most one source is active.
 */
#include "measurementworkflow/clocktimer.h"

#include "common/measurementclock.h"

ClockTimer::ClockTimer(QObject* parent)
    : QObject(parent)
    , m_clock(MeasurementClock::steady())
{
    connect(&m_timer, &QTimer::timeout, this, &ClockTimer::timeout);
}

void ClockTimer::setClock(MeasurementClock* clock)
{
    stop();
    m_clock = clock ? clock : MeasurementClock::steady();
}

void ClockTimer::start()
{
    stop();
    if (!m_clock || !m_clock->isSimulated()) {
        m_timer.start();
        return;
    }
    m_simulatedActive = true;
    // The first simulated deadline lies one interval after the clock's present time.
    m_next = m_clock->now() + m_timer.interval();
    m_advanced = connect(m_clock, &MeasurementClock::advanced, this, &ClockTimer::onAdvanced);
}

void ClockTimer::stop()
{
    m_timer.stop();
    m_simulatedActive = false;
    disconnect(m_advanced);
}

bool ClockTimer::isActive() const
{
    return m_timer.isActive() || m_simulatedActive;
}

void ClockTimer::onAdvanced()
{
    // A receiver may stop or restart the timer from its slot.
    while (m_simulatedActive && m_clock && m_clock->now() >= m_next) {
        // With interval 100 and a jump of 350 ms past start, three timeouts fire and m_next
        // becomes 400. qMax keeps an interval of 0 from looping forever.
        m_next += qMax(1, m_timer.interval());
        emit timeout();
    }
}
