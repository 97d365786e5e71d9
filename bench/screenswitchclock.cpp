/*
 * Times a chart event until the screen it brings is drawn. Two connections made in the constructor
 * record what the wait needs: each frame swap pushes a moment (wall clock and process CPU time)
 * into m_swaps under a mutex, and each new last child of the screen loader sets m_newest and
 * m_newestAt. submit clears the swaps, sends the event, and pumps the event loop until the newest
 * child is the shown screen and a swap has followed its arrival. Both connections are removed in
 * the destructor.
 */
#include "bench/screenswitchclock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include "bench/benchtiming.h"
#include "tests/support/shellscene/shellscene.h"

namespace KT7Bench {

ScreenSwitchClock::ScreenSwitchClock(KT7Test::ShellScene& scene)
    : m_scene(scene)
    , m_loader(scene.find(QStringLiteral("screenLoader")))
{
    if (QQuickWindow* window = scene.window()) {
        // Runs on whichever thread emits the swap, hence the mutex around m_swaps.
        m_swapConnection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] {
            const Moment swapped = now();
            const std::lock_guard<std::mutex> lock(m_swapsMutex);
            m_swaps.push_back(swapped);
        }, Qt::DirectConnection);
    }
    if (m_loader) {
        // A new screen joins the loader as its last child, before the loader hands it out.
        m_childConnection = QObject::connect(m_loader.data(), &QQuickItem::childrenChanged, [this] {
            const QList<QQuickItem*> children = m_loader->childItems();
            // Only a different last child counts, so a removal that leaves the same last child
            // keeps its arrival time.
            if (!children.isEmpty() && children.last() != m_newest) {
                m_newest = children.last();
                m_newestAt = now();
            }
        });
    }
}

ScreenSwitchClock::~ScreenSwitchClock()
{
    QObject::disconnect(m_swapConnection);
    QObject::disconnect(m_childConnection);
}

ScreenSwitchClock::Moment ScreenSwitchClock::now()
{
    return {std::chrono::steady_clock::now(), processCpuMs()};
}

ScreenSwitchClock::Switch ScreenSwitchClock::submit(const QString& event, int timeoutMs)
{
    Switch result;
    // Without a loader or a chart, returns the Switch as constructed, without submitting anything.
    if (!m_loader || !m_scene.chart())
        return result;
    // Taken before the event, so a screen made earlier is not mistaken for the new one.
    const QPointer<QQuickItem> before = m_newest;
    {
        const std::lock_guard<std::mutex> lock(m_swapsMutex);
        m_swaps.clear();
    }
    // Wakes the wait below now and then, should no event come.
    QTimer heartbeat;
    // WaitForMoreEvents could block indefinitely. The 5 ms timer wakes it so the timeout is
    // checked.
    heartbeat.start(5);
    QElapsedTimer waited;
    waited.start();
    const Moment start = now();
    m_scene.chart()->submitEvent(event);
    while (waited.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QQuickItem* shown = m_scene.screen();
        // Waits until a child has arrived since submission and the scene shows it.
        if (!m_newest || m_newest == before || shown != m_newest)
            continue;
        const std::lock_guard<std::mutex> lock(m_swapsMutex);
        for (const Moment& swapped : m_swaps) {
            // The first swap after the screen joined ends the timing. For example, with submission
            // at 0 ms, the child at 12 ms and swaps at 8 and 20 ms, ms is 20.
            if (swapped.wall > m_newestAt.wall) {
                result.shown = true;
                result.screen = shown->property("name").toString();
                result.ms = std::chrono::duration<double, std::milli>(swapped.wall - start.wall).count();
                result.cpuMs = swapped.cpuMs - start.cpuMs;
                return result;
            }
        }
    }
    // On timeout the result is left as constructed, with shown not set.
    return result;
}

} // namespace KT7Bench
