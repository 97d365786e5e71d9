// The screen switches of the program's window: the navigation chart driven
// through every state its file names, each switch timed from the event to the
// first frame swapped with the new screen. The real screen controller and
// main.qml in the 480 x 273 window over the screens' test context (a stored
// run for the result screens), with the software renderer the instrument
// uses, on a private Xvfb. An argument sets the rounds over the chart.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QTest>

#include "bench/benchscreen.h"
#include "bench/benchtiming.h"
#include "bench/chartgraph.h"
#include "bench/chartwalk.h"
#include "bench/screenswitchclock.h"
#include "datahandling/database/databaseresult.h"
#include "servicecollection/servicecollection.h"
#include "tests/support/logcapture.h"
#include "tests/support/printtemplate.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/resultfixture/resultfixture.h"
#include "tests/support/screencontext/screencontext.h"
#include "tests/support/shellscene/shellscene.h"

namespace {

using KT7Bench::ChartGraph;
using KT7Bench::StateSwitches;

constexpr int kRounds = 3;
// The run the result screens show, as after a measurement.
constexpr int kRunNumber = 1;
constexpr double kAimMedianMs = 50;
constexpr double kAimMaxMs = 100;

double median(const std::vector<double>& values)
{
    return values.empty() ? 0 : KT7Bench::percentileMs(values, 0.5);
}

double maximum(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// The median of the switches after the first, which may make the screen for the first time.
double typicalMs(const StateSwitches& switches)
{
    const std::vector<double> later(switches.ms.begin() + 1, switches.ms.end());
    return median(later.empty() ? switches.ms : later);
}

void printRow(const QString& state, const StateSwitches& switches)
{
    const auto slowest = std::max_element(switches.ms.begin(), switches.ms.end()) - switches.ms.begin();
    const QString raised = switches.raised.isEmpty() ? QString() : QStringLiteral("  raises ") + switches.raised;
    std::printf("%-22s %-22s %3zu %6.1f %6.1f %6.1f %-22s %6.1f%s\n", qPrintable(state),
                qPrintable(switches.screen), switches.ms.size(), switches.ms.front(), typicalMs(switches),
                switches.ms[slowest], qPrintable(switches.from.value(slowest)), median(switches.cpuMs),
                qPrintable(raised));
}

// The table, one row per state in the chart's order; true when every event brought a screen.
bool printFigures(const ChartGraph& graph, const QMap<QString, StateSwitches>& all, const QStringList& unreachable)
{
    std::printf("Screen switch, chart event to the first swapped frame with the new screen (ms):\n");
    std::printf("%-22s %-22s %3s %6s %6s %6s %-22s %6s\n", "state", "screen", "n", "first", "median", "max",
                "(max when leaving)", "cpu");
    std::vector<double> times;
    QStringList slow;
    QStringList overMax;
    QStringList failed;
    for (const QString& region : graph.regions()) {
        for (const QString& state : graph.atomicStates(region)) {
            const StateSwitches switches = all.value(state);
            if (switches.failed > 0)
                failed << QStringLiteral("%1 (%2 times)").arg(state).arg(switches.failed);
            if (switches.ms.empty())
                continue;
            printRow(state, switches);
            times.insert(times.end(), switches.ms.begin(), switches.ms.end());
            if (typicalMs(switches) > kAimMedianMs)
                slow << state;
            if (maximum(switches.ms) > kAimMaxMs)
                overMax << QStringLiteral("%1 %2 ms").arg(state).arg(maximum(switches.ms), 0, 'f', 1);
        }
    }
    std::printf("(n: switches into the state; first: the first of them, which may make its screen the first "
                "time; median: of the later ones; cpu: median CPU time of the process)\n");
    std::printf("All %zu switches: median %.1f ms, 90%% below %.1f ms, max %.1f ms\n", times.size(),
                median(times), times.empty() ? 0 : KT7Bench::percentileMs(times, 0.9), maximum(times));
    std::printf("Aim: median <= %.0f ms per state: %s\n", kAimMedianMs,
                slow.isEmpty() ? "met" : qPrintable(QStringLiteral("not met by ") + slow.join(", ")));
    std::printf("Aim: no switch over %.0f ms: %s\n", kAimMaxMs,
                overMax.isEmpty() ? "met" : qPrintable(QStringLiteral("not met by ") + overMax.join(", ")));
    if (!unreachable.isEmpty())
        std::printf("Not reached by any event: %s\n", qPrintable(unreachable.join(", ")));
    if (!failed.isEmpty())
        std::printf("No new screen after the event: %s\n", qPrintable(failed.join(", ")));
    return failed.isEmpty();
}

// The chart file must be the one the chart was compiled from.
bool sameStates(const ChartGraph& graph, const QScxmlStateMachine& chart)
{
    QStringList file = graph.states();
    QStringList compiled = chart.stateNames(false);
    file.sort();
    compiled.sort();
    if (file == compiled)
        return true;
    std::fprintf(stderr, "bench_screenswitch: the chart file names %s,\nthe compiled chart %s\n",
                 qPrintable(file.join(' ')), qPrintable(compiled.join(' ')));
    return false;
}

// The walk over the program's window; false with a reason on standard error when it could not start.
bool walkChart(const ChartGraph& graph, int rounds, KT7Test::ScreenContext& context,
               QMap<QString, StateSwitches>& switches, QStringList& unreachable)
{
    KT7Test::ShellScene scene(context);
    if (scene.initResult() != 0 || !QTest::qWaitFor([&scene] { return scene.screen() != nullptr; }, 30000)) {
        std::fprintf(stderr, "bench_screenswitch: no first screen\n%s\n", qPrintable(scene.warningText()));
        return false;
    }
    if (!sameStates(graph, *scene.chart()))
        return false;
    // The first screen has started (its checks, its first frames) before the walk.
    QTest::qWait(500);
    KT7Bench::ScreenSwitchClock clock(scene);
    KT7Bench::ChartWalk walk(graph, *scene.chart(), clock);
    // As the review list hands its choice to the detail screen, which forgets it on leaving.
    DetailResultViewModel* detail = scene.controller().getDetailResultViewModel();
    walk.setBeforeEvent([detail] { detail->setResult(kRunNumber); });
    for (int round = 0; round < rounds; ++round) {
        for (const QString& region : graph.regions())
            walk.walkRegion(region);
    }
    switches = walk.switches();
    unreachable = walk.unreachable();
    if (!scene.warningText().isEmpty())
        std::fprintf(stderr, "QML warnings on the way:\n%s\n", qPrintable(scene.warningText()));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (!KT7Bench::onPrivateDisplay())
        return KT7Bench::runOnPrivateDisplay(argc, argv);
    KT7Test::ShellScene::prepareProcess();
    QGuiApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kRounds;

    ChartGraph graph;
    if (!graph.load(QStringLiteral(KT7_SOURCE_DIR "/gui/shell/uistatemachine.scxml"))) {
        std::fprintf(stderr, "bench_screenswitch: %s\n", qPrintable(graph.error()));
        return 1;
    }
    // The figures only: the program's log stays in memory.
    KT7Test::LogCapture log;
    KT7Test::ProgramLogCapture programLog;
    const int standardOutput = KT7Bench::silenceStandardOutput();
    KT7Test::ScreenContext context;
    context.workflow().setRunNumber(kRunNumber);
    if (!context.isValid() || !KT7Test::installPrintTemplate(context.root())
        || !context.collection().databaseResult()->resultToDb(KT7Test::fixtureRun(kRunNumber))) {
        KT7Bench::restoreStandardOutput(standardOutput);
        std::fprintf(stderr, "bench_screenswitch: the screen context did not start\n");
        return 1;
    }
    QMap<QString, StateSwitches> switches;
    QStringList unreachable;
    const bool walked = walkChart(graph, rounds, context, switches, unreachable);
    KT7Bench::restoreStandardOutput(standardOutput);
    return walked && printFigures(graph, switches, unreachable) ? 0 : 1;
}
