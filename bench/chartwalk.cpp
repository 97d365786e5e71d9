/*
 * Drives a running chart to every atomic state of one region along ChartGraph routes. Each event
 * is submitted through ScreenSwitchClock, and the timed result is filed under the state active
 * afterwards. The chart's current state is read from isActive on the region's atomic states. When
 * an event changes another region, the change is recorded and that region is led back by untimed
 * events.
 */
#include "bench/chartwalk.h"

#include <QScxmlStateMachine>
#include <QTest>

#include "bench/chartgraph.h"
#include "bench/screenswitchclock.h"

namespace KT7Bench {

namespace {

// Lets the deferred work of a switch (deleting the old screen) end before the next one.
constexpr int kSettleMs = 50;

} // namespace

ChartWalk::ChartWalk(const ChartGraph& graph, const QScxmlStateMachine& chart, ScreenSwitchClock& clock)
    : m_graph(graph)
    , m_chart(chart)
    , m_clock(clock)
{
}

// The first atomic state of the region the chart reports active, in document order. Empty when
// none is.
QString ChartWalk::active(const QString& region) const
{
    for (const QString& state : m_graph.atomicStates(region)) {
        if (m_chart.isActive(state))
            return state;
    }
    return QString();
}

void ChartWalk::walkRegion(const QString& region)
{
    // The start state is moved to the end, so the walk finishes where the region began. For
    // example, A, B, C with start A become B, C, A.
    QStringList targets = m_graph.atomicStates(region);
    const QString start = m_graph.entered(region);
    targets.removeAll(start);
    targets << start;
    for (const QString& target : targets) {
        const QString current = active(region);
        if (current == target)
            continue;
        const auto events = m_graph.route(current, target);
        // A target no route reaches is recorded once and skipped.
        if (!events) {
            if (!m_unreachable.contains(target))
                m_unreachable << target;
            continue;
        }
        for (const QString& event : *events)
            step(region, event);
    }
}

void ChartWalk::step(const QString& region, const QString& event)
{
    // The other regions' active states are taken before the event, so side effects can be detected
    // after it.
    QMap<QString, QString> others;
    for (const QString& other : m_graph.regions()) {
        if (other != region)
            others.insert(other, active(other));
    }
    const QString left = active(region);
    if (m_beforeEvent)
        m_beforeEvent();
    const ScreenSwitchClock::Switch timed = m_clock.submit(event);
    QTest::qWait(kSettleMs);
    // Filed under the state active after the event, which need not be the route's target. An event
    // that brought no new screen only raises failed.
    StateSwitches& entered = m_switches[active(region)];
    if (timed.shown) {
        entered.screen = timed.screen;
        entered.ms.push_back(timed.ms);
        entered.cpuMs.push_back(timed.cpuMs);
        entered.from << left;
    } else {
        ++entered.failed;
    }
    // Every other region that moved is recorded as raised and led back without timing.
    for (auto other = others.cbegin(); other != others.cend(); ++other) {
        if (active(other.key()) != other.value()) {
            entered.raised = active(other.key());
            restore(other.key(), other.value());
        }
    }
}

void ChartWalk::restore(const QString& region, const QString& state)
{
    const auto events = m_graph.route(active(region), state);
    // Without a route, nothing is sent and the region stays where it is.
    for (const QString& event : events.value_or(QStringList())) {
        m_clock.submit(event);
        QTest::qWait(kSettleMs);
    }
}

} // namespace KT7Bench
