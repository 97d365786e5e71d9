// Stores 300 runs with two 1 MiB images each in a new result file, then
// lists them and reads single runs back; prints the time per store (also
// with the oldest run trimmed at the maximum), per list of 300 and per
// whole-run read (with its minor page faults: each fresh page of a copy of
// an image counts), and the file size.
// The allocator is set as the instrument program sets it; with KT7_BENCH_DEFAULT_ALLOCATOR set it
// keeps the C library's own thresholds.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QSqlQuery>

#include "benchtiming.h"
#include "common/allocatorthresholds.h"
#include "common/result.h"
#include "common/settings_system.h"
#include "datahandling/database/databaseresult.h"
#include "datahandling/model/runinfo.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures
{
    double mean = 0;
    double median = 0;
    double max = 0;
};

Figures figures(std::vector<double> times)
{
    Figures f;
    if (times.empty())
        return f;
    std::sort(times.begin(), times.end());
    for (double t : times)
        f.mean += t;
    f.mean /= double(times.size());
    f.median = times[times.size() / 2];
    f.max = times.back();
    return f;
}

void print(const char* what, const Figures& f, const char* aim)
{
    std::printf("%-34s mean %7.2f ms  median %7.2f ms  max %7.2f ms   (aim %s)\n", what, f.mean, f.median, f.max,
                aim);
}

QByteArray noise(int bytes, quint32 seed)
{
    QByteArray data(bytes, Qt::Uninitialized);
    for (int i = 0; i < bytes; ++i) {
        seed = seed * 1664525u + 1013904223u;
        data[i] = static_cast<char>(seed >> 24);
    }
    return data;
}

// Two samples, two scans of the whole axis, three parameters.
RunInfo benchRun(const QByteArray& first, const QByteArray& second)
{
    RunInfo run;
    run.reset();
    Method method;
    method.methodInfo().setMethodName(QStringLiteral("CRP quantitative"));
    method.methodInfo().setLotId(QStringLiteral("L2024.2"));
    method.methodInfo().setProductId(QStringLiteral("P-100"));
    method.methodInfo().setExpiryDate(QStringLiteral("2030-06-30"));
    for (int no = 1; no <= 2; ++no) {
        MethodSampleList sample;
        sample.setSampleNo(no);
        sample.setSampleName(QStringLiteral("Sample %1").arg(no));
        method.sampleList().append(sample);
        MethodScanList scan;
        scan.setScanNo(no);
        scan.setSampleNo(no);
        method.scanList().append(scan);
    }
    for (int no = 1; no <= 3; ++no) {
        ParameterData parameter;
        parameter.setName(QStringLiteral("P%1").arg(no));
        parameter.setNumber(no);
        ParaBinData bin;
        bin.setNo(1);
        bin.setResult(QStringLiteral("low"));
        parameter.setBinList({bin});
        method.parameterList().append(parameter);
        TParameterResult result;
        result.binResult = QStringLiteral("low");
        result.peakResult.SetResult(1.25 * no, true, QStringLiteral("AU"), QString(), 2);
        run.resultData()->ParameterResult().append(result);
    }
    run.setMethod(&method);
    run.runData()->setCreateDate(QStringLiteral("2026-12-12 10:11:12"));
    run.runData()->setTestSampleId(QStringLiteral("PAT-1"));
    run.rawData()->setSampleData(1, first, 36.5, 22.0, 45.0);
    run.rawData()->setSampleData(2, second, 36.5, 22.0, 45.0);
    for (int no = 1; no <= 2; ++no) {
        std::vector<double> curve(Scan::AxisPoints);
        for (size_t i = 0; i < curve.size(); ++i)
            curve[i] = 1000.0 * std::sin(0.01 * double(i) * no) + 0.001234567 * double(i);
        Scan scan;
        scan.setData(no, 1, int(curve.size()), curve, QString());
        run.rawData()->scans().append(scan);
    }
    return run;
}

// One pass on a new file in the working folder; pragma (if any) is set on
// the connection first.
bool measure(const char* title, const char* pragma, bool externalSensor)
{
    const int runs = 300;
    const int imageBytes = 1024 * 1024;
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/bench_resultdatabase-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("result.db"));
    SettingsSystem settings;
    settings.setFilePath(dir.filePath(QStringLiteral("kt7_system.ini")));
    settings.setOptionExternalTemperatureSensor(externalSensor);
    DataBaseResult db;
    if (!dir.isValid() || !db.initializeResult(path, QString::fromLatin1(title), runs, &settings)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        return false;
    }
    if (pragma) {
        QSqlQuery query(db.database());
        query.exec(QString::fromLatin1(pragma));
    }
    RunInfo run = benchRun(noise(imageBytes, 1), noise(imageBytes, 2));

    const auto storeRuns = [&db, &run](int first, int last, std::vector<double>& times) {
        for (int runNo = first; runNo <= last; ++runNo) {
            run.runData()->setRunNumber(runNo);
            const auto start = Clock::now();
            if (!db.resultToDb(run)) {
                std::fprintf(stderr, "store of run %d failed\n", runNo);
                return false;
            }
            times.push_back(msSince(start));
        }
        return true;
    };
    std::vector<double> stores;
    if (!storeRuns(1, runs, stores))
        return false;

    std::vector<double> lists;
    for (int i = 0; i < 50; ++i) {
        const auto start = Clock::now();
        const QList<Result*> list = db.getResultListWithResultText(false);
        lists.push_back(msSince(start));
        if (list.size() != runs) {
            std::fprintf(stderr, "list holds %d runs\n", list.size());
            return false;
        }
        qDeleteAll(list);
    }

    std::vector<double> reads;
    std::vector<double> readCpu;
    std::vector<double> readFaults;
    for (int runNo = 1; runNo <= runs; runNo += 3) {
        RunInfo read;
        const long faults = KT7Bench::processMinorFaults();
        const double cpu = KT7Bench::processCpuMs();
        const auto start = Clock::now();
        if (!db.singleResultFromDb(read, runNo)) {
            std::fprintf(stderr, "read of run %d failed\n", runNo);
            return false;
        }
        reads.push_back(msSince(start));
        readCpu.push_back(KT7Bench::processCpuMs() - cpu);
        readFaults.push_back(double(KT7Bench::processMinorFaults() - faults));
    }

    // The maximum is reached: each store also deletes the oldest run.
    std::vector<double> trimmingStores;
    if (!storeRuns(runs + 1, runs + 50, trimmingStores))
        return false;

    std::printf("%s: %d runs of two %d KiB images, file in %s\n", title, runs, imageBytes / 1024,
                qPrintable(QDir::tempPath()));
    print("store", figures(stores), "<= 20 ms");
    print("store at the maximum (trims one)", figures(trimmingStores), "-");
    print("list of 300 with result texts", figures(lists), "<= 10 ms");
    print("whole-run read", figures(reads), "<= 10 ms");
    print("  its CPU time", figures(readCpu), "-");
    std::printf("%-34s median %.0f\n", "  its minor page faults", figures(readFaults).median);
    std::printf("%-34s %.1f MiB\n\n", "file size", double(QFileInfo(path).size()) / (1024.0 * 1024.0));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // As the instrument program sets its allocator at its start.
    if (!qEnvironmentVariableIsSet("KT7_BENCH_DEFAULT_ALLOCATOR"))
        Kt7Util::AllocatorThresholds::keepRunBuffers();
    QCoreApplication app(argc, argv);
    // The program's log lines are not figures.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // Every commit waits for the disk; the second pass shows what is left
    // without those waits (the work of the program and of SQLite).
    const bool done = measure("result database, durable commits", nullptr, false)
                      && measure("result database, no disk flushes", "PRAGMA synchronous=OFF", false)
                      && measure("result database, external temperature sensor option on", nullptr, true);
    return done ? 0 : 1;
}
