#ifndef KT7TEST_CHARTPATHS_H
#define KT7TEST_CHARTPATHS_H

#include <QCoreApplication>
#include <QList>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>

#include "tests/support/statewait.h"

namespace KT7Test {

// One event of a path and the atomic screen state it leads to.
struct ChartStep
{
    QString event;
    QString state;
};

// The steps that lead the navigation chart from its first screen, init, to
// the given atomic screen state.
QList<ChartStep> stepsTo(const QString& state);
// Their events alone.
QStringList pathTo(const QString& state);

// Waits until the chart is in the state, within the shared ceiling.
template<typename Chart>
bool reaches(const Chart& chart, const QString& state)
{
    return chart.isActive(state) || QTest::qWaitFor([&] { return chart.isActive(state); }, kStateWaitMs);
}

// Waits until the chart has worked through its queue, which it does from the
// event loop at its own pace, and then hands over what the step posted (its
// log lines come as posted events).
inline bool settled(QSignalSpy& stable)
{
    if (!stable.wait(kStateWaitMs) && stable.isEmpty())
        return false;
    QCoreApplication::sendPostedEvents();
    return true;
}

// Starts the chart and waits until it is in its first states.
template<typename Chart>
bool startAndSettle(Chart& chart)
{
    QSignalSpy stable(&chart, &Chart::reachedStableState);
    chart.start();
    return settled(stable);
}

// Submits the event and waits until the chart has processed it.
template<typename Chart>
bool submitAndSettle(Chart& chart, const QString& event)
{
    QSignalSpy stable(&chart, &Chart::reachedStableState);
    chart.submitEvent(event);
    return settled(stable);
}

// Submits the steps one by one, each once the chart has processed the one
// before, and waits for the last state; false when it is not reached. The
// chart drops an event it has no transition for where it is, so a walk may
// start anywhere on the way.
template<typename Chart>
bool walk(Chart& chart, const QList<ChartStep>& steps)
{
    for (const ChartStep& step : steps) {
        if (!submitAndSettle(chart, step.event))
            return false;
    }
    return steps.isEmpty() || reaches(chart, steps.last().state);
}

template<typename Chart>
bool walkTo(Chart& chart, const QString& state)
{
    return walk(chart, stepsTo(state));
}

} // namespace KT7Test

#endif // KT7TEST_CHARTPATHS_H
