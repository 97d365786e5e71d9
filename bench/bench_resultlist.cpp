// The result review screen over 300 and 1000 stored results, in the
// program's 480 x 273 window on a private Xvfb with the software renderer:
// entering the screen (load, model, sort, first frame), a search change,
// Select All, flicks through the whole grid (frames per second) and the
// two export texts of all results.
#include <cstdio>
#include <vector>

#include <QDateTime>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "bench/benchframes.h"
#include "bench/benchscreen.h"
#include "bench/benchtiming.h"
#include "common/guisettings.h"
#include "common/kt7settings.h"
#include "common/settings_system.h"
#include "common/settingsdevice.h"
#include "datahandling/database/databaseresult.h"
#include "gui/viewmodels/measurement/resultlistsearchmodel.h"
#include "gui/viewmodels/measurement/reviewresultviewmodel.h"
#include "gui/viewmodels/system/resultexporttext.h"
#include "servicecollection/servicecollection.h"
#include "tests/support/resultfixture/resultfixture.h"
#include "tests/support/screencontext/screencontext.h"
#include "tests/support/screenkit/screenkit.h"

namespace {

const int kRounds = 7;
// Where the figures go: the real standard output.
FILE* figures = stdout;

// Runs are stored a minute apart, oldest first, as a device fills up.
bool store(DataBaseResult& db, int count)
{
    const QDateTime first(QDate(2026, 1, 5), QTime(8, 0));
    for (int runNo = 1; runNo <= count; ++runNo) {
        RunInfo run = KT7Test::fixtureRun(runNo);
        run.runData()->setCreateDate(first.addSecs(60 * runNo).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        if (!db.resultToDb(run)) {
            std::fprintf(stderr, "store of run %d failed\n", runNo);
            return false;
        }
    }
    return true;
}

void print(const char* what, double value, const char* unit, const char* aim)
{
    KT7Bench::printFigure(figures, what, value, unit, aim);
}

bool measure(int count)
{
    KT7Test::ScreenContext context([count](KT7Test::ScreenContext& prepared) {
        // The raw-data file then carries the external temperature too.
        prepared.bench().editSettings([count](KT7Settings& settings) {
            settings.settingsDevice()->setResultMaxCount(count + 10);
            settings.settingsSystem()->setOptionExternalTemperatureSensor(true);
        });
    });
    if (!context.isValid()) {
        std::fprintf(stderr, "the screen context did not start\n");
        return false;
    }
    DataBaseResult& db = *context.collection().databaseResult();
    QElapsedTimer stored;
    stored.start();
    if (!store(db, count))
        return false;
    std::fprintf(figures, "%d stored results (stored in %.1f s)\n", count, stored.elapsed() / 1000.0);

    ReviewResultViewModel review;
    KT7Test::ScreenKit kit(&context);
    review.init(&context);
    if (!kit.load(QStringLiteral("ReviewResult"), &review)) {
        std::fprintf(stderr, "%s\n", qPrintable(kit.problem()));
        return false;
    }
    QQuickWindow* window = kit.window();
    ResultListSearchModel* list = review.getResultList();
    if (list->rowCount() != count) {
        std::fprintf(stderr, "the list shows %d results\n", list->rowCount());
        return false;
    }

    // Entering: the viewmodel loads and sorts, the screen is made, the first frame drawn.
    KT7Bench::EntryFigures entering;
    const auto leave = [&] { review.deinit(); };
    const auto load = [&] { review.init(&context); };
    if (!KT7Bench::measureEntries(kRounds, window, leave, load, [&kit] { return kit.reload(); }, entering))
        return false;
    const double entry = KT7Bench::percentileMs(entering.entries, 0.5);
    print("entry: load, model and sort", KT7Bench::percentileMs(entering.loads, 0.5), "ms", "");
    print("entry: screen made", KT7Bench::percentileMs(entering.screens, 0.5), "ms", "");
    print("entry: first frame", KT7Bench::percentileMs(entering.frames, 0.5), "ms", "");
    print("entry: whole", entry, "ms", count == 300 ? "(aim <= 100 ms)" : "");

    // A search change and back, each to its next frame.
    bool narrow = false;
    const double search = KT7Bench::medianMs(kRounds * 2, [&] {
        narrow = !narrow;
        list->setSearchTerm(narrow ? QStringLiteral("pat-1") : QString());
        KT7Bench::nextFrame(window);
    });
    print("search change to the next frame", search, "ms", "");

    // Select All and Unselect All on every visible result.
    bool all = false;
    const double select = KT7Bench::medianMs(kRounds * 2, [&] {
        all = !all;
        if (all)
            list->selectAll();
        else
            list->unSelectAll();
    });
    print("Select All / Unselect All", select, "ms", count == 1000 ? "(aim <= 5 ms)" : "");
    list->selectAll();
    const double selectFrame = KT7Bench::medianMs(1, [&] { KT7Bench::nextFrame(window); });
    list->unSelectAll();
    KT7Bench::nextFrame(window);
    print("  then its frame", selectFrame, "ms", "");

    // Flicks from the top to the end of the grid, each at the grid's top speed, a new
    // one whenever the last has come to rest: the frames drawn and the time each took
    // from synchronizing to its swap.
    QQuickItem* grid = KT7Test::ScreenKit::child(kit.screen(), QStringLiteral("resultGrid"));
    if (!grid)
        return false;
    const KT7Bench::FlickFigures flick = KT7Bench::flickToEnd(window, grid);
    if (!flick.done)
        return false;
    KT7Bench::printFlick(figures, "flick through the grid", flick, "(aim >= 50 frames/s)");
    std::fprintf(figures, "  (%zu frames, %d flicks at %.0f px/s over %.0f px in %.2f s)\n", flick.frameTimes.size(),
                 flick.flicks, flick.velocity, grid->property("contentHeight").toDouble(), flick.seconds);

    // The results and raw-data texts of every stored result.
    QVector<int> runs;
    for (int runNo = 1; runNo <= count; ++runNo)
        runs << runNo;
    const ResultExportText text(&db, context.gui().dateFormat(), QStringLiteral("SN123"));
    QString results, rawData;
    const double resultsMs = KT7Bench::medianMs(3, [&] { results = text.results(runs); });
    const double rawMs = KT7Bench::medianMs(3, [&] { rawData = text.rawData(runs, true); });
    print("export: results text", resultsMs, "ms", "");
    print("export: raw-data text", rawMs, "ms", "");
    print("export: both", resultsMs + rawMs, "ms", count == 300 ? "(aim <= 200 ms)" : "");
    std::fprintf(figures, "  (%d + %d characters)\n\n", results.size(), rawData.size());
    std::fflush(figures);
    review.deinit();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    return KT7Bench::runScreenBench(argc, argv, [](FILE* out) {
        figures = out;
        std::fprintf(figures, "Result review screen, software renderer, medians of %d rounds\n\n", kRounds);
        for (int count : {300, 1000}) {
            if (!measure(count))
                return 1;
        }
        return 0;
    });
}
