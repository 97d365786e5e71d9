// The event log screen over 100 000 stored entries, in the program's
// 480 x 273 window on a private Xvfb with the software renderer: entering
// the screen (query, model, screen, first frame) and flicks through the
// 200 rows it lists (frames per second).
#include <cstdio>
#include <vector>

#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "bench/benchframes.h"
#include "bench/benchscreen.h"
#include "bench/benchtiming.h"
#include "common/kt7settings.h"
#include "common/settingsdevice.h"
#include "datahandling/database/databaseeventlog.h"
#include "gui/viewmodels/system/eventlogviewmodel.h"
#include "servicecollection/servicecollection.h"
#include "tests/support/screencontext/screencontext.h"
#include "tests/support/screenkit/screenkit.h"

namespace {

// The settings below raise the log's maximum to 101 000, so storing all 100 000 entries triggers
// no trim.
const int kEntries = 100000;
const int kRounds = 7;
// Starts as stdout and is replaced by the stream that runScreenBench hands to the callback in
// main.
FILE* figures = stdout;

void print(const char* what, double value, const char* unit, const char* aim)
{
    KT7Bench::printFigure(figures, what, value, unit, aim);
}

// Entries a few seconds apart, oldest first, as the instrument writes them.
bool store(DatabaseEventLog& log)
{
    // The inserts use the log's own connection, so the rows land in the database the screen reads.
    QSqlDatabase db = QSqlDatabase::database(log.connectionName());
    QSqlQuery insert(db);
    // All 100 000 inserts run in one transaction with one prepared statement. On any failure the
    // function returns false without committing.
    if (!db.transaction()
        || !insert.prepare(QStringLiteral("INSERT INTO eventlog (datetime, type, number, action, message, info, user) "
                                          "VALUES (?, 1, 5002, ?, '', '', 'ADMIN')")))
        return false;
    // Each entry is 7 s after the previous one; entry 3, for example, lands 21 s after the first.
    const QDateTime first(QDate(2025, 1, 1), QTime(8, 0));
    for (int i = 0; i < kEntries; ++i) {
        insert.addBindValue(first.addSecs(7 * i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        insert.addBindValue(QStringLiteral("User ADMIN logged in %1").arg(i));
        if (!insert.exec())
            return false;
    }
    return db.commit();
}

bool measure()
{
    // The maximum count is changed in the context's preparation callback, before the context is
    // used to store or show anything.
    KT7Test::ScreenContext context([](KT7Test::ScreenContext& prepared) {
        prepared.bench().editSettings([](KT7Settings& settings) {
            settings.settingsDevice()->setEventLogMaxCount(kEntries + 1000);
        });
    });
    if (!context.isValid()) {
        std::fprintf(stderr, "the screen context did not start\n");
        return false;
    }
    DatabaseEventLog& log = *context.collection().databaseEventLog();
    QElapsedTimer stored;
    stored.start();
    if (!store(log)) {
        std::fprintf(stderr, "storing the entries failed\n");
        return false;
    }
    std::fprintf(figures, "%d stored entries (stored in %.1f s)\n", kEntries, stored.elapsed() / 1000.0);

    EventLogViewModel viewModel;
    KT7Test::ScreenKit kit(&context);
    viewModel.init(&context);
    if (!kit.load(QStringLiteral("EventLog"), &viewModel)) {
        std::fprintf(stderr, "%s\n", qPrintable(kit.problem()));
        return false;
    }
    QQuickWindow* window = kit.window();
    // The list must hold exactly the log's display count, which is the 200 rows the flicks go
    // through. Any other count stops the benchmark.
    if (viewModel.getEventLogList()->rowCount() != log.maxCountDisplay()) {
        std::fprintf(stderr, "the list shows %d entries\n", viewModel.getEventLogList()->rowCount());
        return false;
    }

    KT7Bench::EntryFigures entering;
    // Each round leaves the screen through deinit and enters it again through init and a reload.
    // measureEntries splits every entry into the query and model, screen and first-frame times.
    const auto leave = [&] { viewModel.deinit(); };
    const auto load = [&] { viewModel.init(&context); };
    if (!KT7Bench::measureEntries(kRounds, window, leave, load, [&kit] { return kit.reload(); }, entering))
        return false;
    print("entry: query and model", KT7Bench::percentileMs(entering.loads, 0.5), "ms", "");
    print("entry: screen made", KT7Bench::percentileMs(entering.screens, 0.5), "ms", "");
    print("entry: first frame", KT7Bench::percentileMs(entering.frames, 0.5), "ms", "");
    print("entry: whole", KT7Bench::percentileMs(entering.entries, 0.5), "ms", "(aim <= 100 ms)");

    // The list is looked up as a child named eventList; if it is not found, the benchmark fails.
    QQuickItem* list = KT7Test::ScreenKit::child(kit.screen(), QStringLiteral("eventList"));
    if (!list)
        return false;
    // The list is flicked until its end, with the time of every frame recorded. A run that does
    // not reach the end counts as a failure.
    const KT7Bench::FlickFigures flick = KT7Bench::flickToEnd(window, list);
    if (!flick.done)
        return false;
    KT7Bench::printFlick(figures, "flick through the rows", flick, "");
    std::fprintf(figures, "  (%zu frames, %d flicks in %.2f s)\n\n", flick.frameTimes.size(), flick.flicks,
                 flick.seconds);
    std::fflush(figures);
    viewModel.deinit();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // The callback receives the output stream for the figures and returns the exit code, 1 if any
    // step of measure failed.
    return KT7Bench::runScreenBench(argc, argv, [](FILE* out) {
        figures = out;
        std::fprintf(figures, "Event log screen, software renderer, medians of %d rounds\n\n", kRounds);
        return measure() ? 0 : 1;
    });
}
