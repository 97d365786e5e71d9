#ifndef KT7BENCH_BENCHFRAMES_H
#define KT7BENCH_BENCHFRAMES_H

#include <cstdio>
#include <functional>
#include <vector>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "bench/benchscreen.h"
#include "bench/benchtiming.h"
#include "tests/support/shellscene/shellscene.h"

// Frames of a shown window, for the benchmarks that show screens.
namespace KT7Bench {

// Waits for the window's next swapped frame, asking for one.
inline bool nextFrame(QQuickWindow* window)
{
    bool swapped = false;
    const QMetaObject::Connection connection =
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [&swapped] { swapped = true; });
    window->update();
    const bool ok = QTest::qWaitFor([&swapped] { return swapped; }, 10000);
    QObject::disconnect(connection);
    return ok;
}

// The times of entering a screen, one a round, in milliseconds.
struct EntryFigures
{
    std::vector<double> loads;   // the viewmodel's init
    std::vector<double> screens; // the screen made anew
    std::vector<double> frames;  // its first frame
    std::vector<double> entries; // the three
};

// Leaves and enters a screen rounds times: leave (untimed) and load run the
// viewmodel's deinit and init, remake makes the screen anew; then the first
// frame is awaited.
inline bool measureEntries(int rounds, QQuickWindow* window, const std::function<void()>& leave,
                           const std::function<void()>& load, const std::function<bool()>& remake,
                           EntryFigures& figures)
{
    for (int round = 0; round < rounds; ++round) {
        leave();
        QElapsedTimer clock;
        clock.start();
        load();
        const double loaded = clock.nsecsElapsed() / 1e6;
        if (!remake())
            return false;
        const double made = clock.nsecsElapsed() / 1e6;
        if (!nextFrame(window))
            return false;
        const double drawn = clock.nsecsElapsed() / 1e6;
        figures.loads.push_back(loaded);
        figures.screens.push_back(made - loaded);
        figures.frames.push_back(drawn - made);
        figures.entries.push_back(drawn);
    }
    return true;
}

struct FlickFigures
{
    bool done = false;
    // From synchronizing to the swap, one a frame.
    std::vector<double> frameTimes;
    int flicks = 0;
    double velocity = 0;
    double seconds = 0;

    double framesPerSecond() const { return seconds > 0 ? frameTimes.size() / seconds : 0; }
};

// Flicks the view from the top to its end, each flick at its top speed, a
// new one whenever the last has come to rest.
inline FlickFigures flickToEnd(QQuickWindow* window, QQuickItem* view)
{
    FlickFigures figures;
    QElapsedTimer frameClock;
    const QMetaObject::Connection synchronizing = QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window, [&frameClock] { frameClock.start(); }, Qt::DirectConnection);
    const QMetaObject::Connection swapped = QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] { figures.frameTimes.push_back(frameClock.nsecsElapsed() / 1e6); }, Qt::DirectConnection);
    figures.velocity = view->property("maximumFlickVelocity").toDouble();
    const auto atEnd = [view] { return view->property("atYEnd").toBool(); };
    QElapsedTimer flicking;
    flicking.start();
    while (!atEnd() && flicking.elapsed() < 120000) {
        if (!view->property("moving").toBool()) {
            QMetaObject::invokeMethod(view, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, -figures.velocity));
            ++figures.flicks;
        }
        QTest::qWait(5);
    }
    const bool rested = QTest::qWaitFor([view] { return !view->property("moving").toBool(); }, 10000);
    figures.seconds = flicking.nsecsElapsed() / 1e9;
    QObject::disconnect(synchronizing);
    QObject::disconnect(swapped);
    figures.done = rested && atEnd() && !figures.frameTimes.empty();
    return figures;
}

// One figure line: what, value, unit and the aim.
inline void printFigure(FILE* out, const char* what, double value, const char* unit, const char* aim)
{
    std::fprintf(out, "  %-44s %9.2f %-6s %s\n", what, value, unit, aim);
}

inline void printFlick(FILE* out, const char* what, const FlickFigures& flick, const char* aim)
{
    printFigure(out, what, flick.framesPerSecond(), "fps", aim);
    printFigure(out, "  a frame, median", percentileMs(flick.frameTimes, 0.5), "ms", "");
    printFigure(out, "  a frame, 95th percentile", percentileMs(flick.frameTimes, 0.95), "ms", "");
}

// The main body of a benchmark that shows screens: started again on a
// private display, with the program's scene settings and an application;
// body gets the real standard output for its figures.
inline int runScreenBench(int argc, char** argv, const std::function<int(FILE* figures)>& body)
{
    if (!onPrivateDisplay())
        return runOnPrivateDisplay(argc, argv);
    KT7Test::ShellScene::prepareProcess();
    QGuiApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    FILE* real = fdopen(silenceStandardOutput(), "w");
    return body(real ? real : stdout);
}

} // namespace KT7Bench

#endif // KT7BENCH_BENCHFRAMES_H
