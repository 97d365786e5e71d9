#ifndef KT7BENCH_CHARTWALK_H
#define KT7BENCH_CHARTWALK_H

#include <functional>
#include <vector>

#include <QMap>
#include <QString>
#include <QStringList>

class QScxmlStateMachine;

namespace KT7Bench {

class ChartGraph;
class ScreenSwitchClock;

// Every switch into one state, in the order they happened.
struct StateSwitches
{
    // The screen the last switch showed.
    QString screen;
    std::vector<double> ms;
    std::vector<double> cpuMs;
    // The state each switch left.
    QStringList from;
    // Events after which no new screen came.
    int failed = 0;
    // A state of another region that entering this one brought, if any.
    QString raised;
};

// Leads a running chart to every atomic state its file names, by the fewest
// events, and times each event with the switch clock.
class ChartWalk
{
public:
    ChartWalk(const ChartGraph& graph, const QScxmlStateMachine& chart, ScreenSwitchClock& clock);

    // Runs before every event: what a screen hands over before it sends one.
    void setBeforeEvent(const std::function<void()>& beforeEvent) { m_beforeEvent = beforeEvent; }
    // To every atomic state of the region, its start state last; what
    // another region does on the way is noted and undone.
    void walkRegion(const QString& region);

    QMap<QString, StateSwitches> switches() const { return m_switches; }
    // The states no event of the file leads to.
    QStringList unreachable() const { return m_unreachable; }

private:
    QString active(const QString& region) const;
    void step(const QString& region, const QString& event);
    // Leads a region back to a state without timing it.
    void restore(const QString& region, const QString& state);

    const ChartGraph& m_graph;
    const QScxmlStateMachine& m_chart;
    ScreenSwitchClock& m_clock;
    std::function<void()> m_beforeEvent;
    QMap<QString, StateSwitches> m_switches;
    QStringList m_unreachable;
};

} // namespace KT7Bench

#endif // KT7BENCH_CHARTWALK_H
