// SCPI commands over the studio link against a service collection on fake
// devices: the round trip of the cheapest queries on one connection, and a
// curve stretch of the last run over the whole curve.
#include <chrono>
#include <cstdio>
#include <vector>

#include <QCoreApplication>

#include "bench/benchtiming.h"
#include "tests/support/resultfixture/resultfixture.h"
#include "tests/support/scpibench/scpibench.h"

namespace {

// Drops every log message except fatal ones, which still reach standard error, so the program's
// logging stays out of the figures on standard output.
void quietLog(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

void roundTrips(KT7Test::ScpiBench& bench, const QString& line, int rounds)
{
    std::vector<double> times;
    times.reserve(rounds);
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const QString answer = bench.ask(line);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        // Any answer not starting with "Ok:" ends the rounds at once: the line, the round index
        // and the answer are printed, and no figures for this line.
        if (!answer.startsWith(QLatin1String("Ok:"))) {
            std::printf("%s: answer %d was %s\n", qPrintable(line), i, qPrintable(answer));
            return;
        }
    }
    std::printf("%-28s median %.3f ms, 99th percentile %.3f ms (%d rounds, aim: median <= 0.3 ms)\n",
                qPrintable(line), KT7Bench::percentileMs(times, 0.5), KT7Bench::percentileMs(times, 0.99), rounds);
}

void wholeCurve(KT7Test::ScpiBench& bench, const QString& line, int rounds)
{
    int size = 0;
    // Only the length of the last round's answer is kept for the report; each answer is discarded
    // once its size is taken.
    const double median = KT7Bench::medianMs(rounds, [&] { size = bench.ask(line).size(); });
    std::printf("%-28s median %.3f ms for a %d-character answer (%d rounds)\n", qPrintable(line), median, size,
                rounds);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(&quietLog);

    KT7Test::ScpiBench bench;
    if (!bench.isValid()) {
        std::printf("no SCPI bench\n");
        return 1;
    }
    roundTrips(bench, QStringLiteral("SYS:VER?"), 10000);
    roundTrips(bench, QStringLiteral("SYS:STA?"), 10000);

    // The reply must be exactly "Ok:"; anything else ends the program with exit code 1 before a
    // run is finished.
    if (bench.ask(QStringLiteral("SYS:MEAS:STA 1")) != QLatin1String("Ok:")) {
        std::printf("remote start refused\n");
        return 1;
    }
    // The fixture run is finished under the workflow's current run number, so the curve queries
    // below have a run to read.
    bench.workflow().finishRun(KT7Test::fixtureRun(bench.workflow().runNumber()));
    wholeCurve(bench, QStringLiteral("RES:MEADATA1? 0,95"), 200);
    // The end bound is the largest 32-bit int value, set against the short 0 to 95 stretch above.
    wholeCurve(bench, QStringLiteral("RES:MEADATA1? 0,2147483647"), 200);
    return 0;
}
