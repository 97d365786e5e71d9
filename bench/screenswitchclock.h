#ifndef KT7BENCH_SCREENSWITCHCLOCK_H
#define KT7BENCH_SCREENSWITCHCLOCK_H

#include <chrono>
#include <mutex>
#include <vector>

#include <QMetaObject>
#include <QPointer>
#include <QString>

class QQuickItem;

namespace KT7Test {
class ShellScene;
}

namespace KT7Bench {

// Times chart events in the shell's window: from submitting an event to the
// first frame swapped with the screen it brought in.
class ScreenSwitchClock
{
public:
    struct Switch
    {
        // False when no new screen reached the window in time.
        bool shown = false;
        // The new screen's name.
        QString screen;
        double ms = 0;
        // The process's CPU time over the same span.
        double cpuMs = 0;
    };

    explicit ScreenSwitchClock(KT7Test::ShellScene& scene);
    ~ScreenSwitchClock();
    ScreenSwitchClock(const ScreenSwitchClock&) = delete;
    ScreenSwitchClock& operator=(const ScreenSwitchClock&) = delete;

    Switch submit(const QString& event, int timeoutMs = 10000);

private:
    struct Moment
    {
        std::chrono::steady_clock::time_point wall;
        double cpuMs = 0;
    };
    static Moment now();

    KT7Test::ShellScene& m_scene;
    QPointer<QQuickItem> m_loader;
    // The loader's newest screen item and when it joined the loader.
    QPointer<QQuickItem> m_newest;
    Moment m_newestAt;
    // Swaps may be reported on the render thread.
    std::mutex m_swapsMutex;
    std::vector<Moment> m_swaps;
    QMetaObject::Connection m_swapConnection;
    QMetaObject::Connection m_childConnection;
};

} // namespace KT7Bench

#endif // KT7BENCH_SCREENSWITCHCLOCK_H
