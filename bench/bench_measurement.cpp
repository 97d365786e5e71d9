// A whole touch-screen measurement on the simulated instrument (incubation 0, one sample) through the
// worker on its thread, split by the worker's steps, then each step alone: drawer check, cassette
// orientation and barcode, the sample's IPM (capture, curves, PNG) with the linearity check, the PNG
// encoding, the evaluation, the storing of the run and its result JSON; and the same run from the
// facade's startRun to its processFinished, whose difference to the worker's run is the facade's
// share. The result phase (evaluation, store, result JSON) also counts the process's CPU time and
// minor page faults: memory given back after one run and taken again by the next shows there. Aims
// on one core: the run at most 2 s, the store at most 20 ms, the result phase at most 25 ms.
// The allocator is set as the instrument program sets it; with KT7_BENCH_DEFAULT_ALLOCATOR set it
// keeps the C library's own thresholds.
#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <opencv2/imgcodecs.hpp>

#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/trivial.hpp>

#include "benchtiming.h"
#include "common/allocatorthresholds.h"
#include "common/instrumentrunnumber.h"
#include "common/instrumentstatus.h"
#include "common/hardwaresettings.h"
#include "common/kt7settings.h"
#include "datahandling/model/datamodel.h"
#include "datahandling/model/runinfo.h"
#include "imageprocessingworkflow/commands/captureimagecommand.h"
#include "imageprocessingworkflow/framework/utility.h"
#include "ktmath/evaluation.h"
#include "measurementworkflow/imageprocessingwrapper.h"
#include "measurementworkflow/measurementworkflow.h"
#include "tests/support/measurement/measurementfixture.h"
#include "tests/support/measurement/workflowrecorder.h"
#include "tests/support/simcamera/camerabench.h"

namespace {

using Clock = std::chrono::steady_clock;
using Step = MeasurementSharedData::WorkstepType;

const int kRuns = 7;
const int kRounds = 7;

// When the worker entered each step of one run, with the process's CPU time and page faults then.
struct StepLog
{
    struct Entry
    {
        Step step;
        Clock::time_point time;
        double cpuMs;
        long faults;
    };
    std::mutex mutex;
    std::vector<Entry> entries;

    void add(Step step, Clock::time_point time)
    {
        std::lock_guard<std::mutex> lock(mutex);
        entries.push_back({step, time, KT7Bench::processCpuMs(), KT7Bench::processMinorFaults()});
    }

    // The first entry of from and the last of to.
    std::pair<Entry, Entry> span(Step from, Step to)
    {
        std::lock_guard<std::mutex> lock(mutex);
        Entry start{from, {}, 0, 0};
        Entry end{to, {}, 0, 0};
        bool started = false;
        for (const auto& entry : entries) {
            if (entry.step == from && !started) {
                start = entry;
                started = true;
            }
            if (entry.step == to)
                end = entry;
        }
        return {start, end};
    }

    double between(Step from, Step to)
    {
        const auto [start, end] = span(from, to);
        return std::chrono::duration<double, std::milli>(end.time - start.time).count();
    }
};

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

void print(const char* what, double ms)
{
    std::printf("  %-48s %9.2f ms\n", what, ms);
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The run through the facade: header, claim, the worker's run, the relays.
bool facadeRuns(KT7Test::MeasurementFixture& fixture, std::vector<double>& runs, std::vector<double>& startCalls)
{
    DataModel model;
    model.setCurrentMethod(QVariant::fromValue(KT7Test::MeasurementFixture::method(0)));
    // Clear of the run numbers the worker's runs stored.
    if (!fixture.services().runnumber()->setRunnumber(5000))
        return false;
    MeasurementWorkflow workflow;
    KT7Test::WorkflowRecorder recorder(&workflow);
    if (!workflow.init(&fixture.services(), &model))
        return false;
    const QString finished = QStringLiteral("processFinished");
    for (int run = 1; run <= kRuns; ++run) {
        InstrumentStatus().setState(InstrumentStatus::DeviceReady);
        recorder.clear();
        const auto start = Clock::now();
        const bool started = workflow.startRun();
        startCalls.push_back(millisecondsSince(start));
        if (!started || !recorder.waitFor(finished) || !recorder.events(finished).at(0).first.toBool())
            return false;
        runs.push_back(millisecondsSince(start));
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // As the instrument program sets its allocator at its start.
    if (!qEnvironmentVariableIsSet("KT7_BENCH_DEFAULT_ALLOCATOR"))
        Kt7Util::AllocatorThresholds::keepRunBuffers();
    QCoreApplication application(argc, argv);
    boost::log::core::get()->set_filter(boost::log::trivial::severity >= boost::log::trivial::fatal);
    // The worker and the commands log every step; only the figures are wanted here.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    KT7Test::MeasurementFixture fixture;
    if (!fixture.isValid()) {
        std::fprintf(stderr, "measurement fixture did not start\n");
        return 1;
    }
    StepLog log;
    fixture.worker().setWorkstepHook([&log](Step step) { log.add(step, Clock::now()); });

    std::vector<double> whole, checks, sample, evaluateAndStore, resultCpu, resultFaults;
    for (int run = 1; run <= kRuns; ++run) {
        {
            std::lock_guard<std::mutex> lock(log.mutex);
            log.entries.clear();
        }
        fixture.recorder().clear();
        const auto start = Clock::now();
        if (!fixture.run(KT7Test::MeasurementFixture::method(0), KT7Test::MeasurementFixture::runData(run))
            || !fixture.recorder().names().contains(QStringLiteral("newJsonResult"))) {
            std::fprintf(stderr, "run %d failed\n", run);
            return 1;
        }
        const auto end = Clock::now();
        whole.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        log.add(MeasurementSharedData::WorkstepDone, end);
        checks.push_back(log.between(MeasurementSharedData::WorkstepRunStart, MeasurementSharedData::WorkstepMeasurement));
        sample.push_back(log.between(MeasurementSharedData::WorkstepRawData, MeasurementSharedData::WorkstepEvaluation));
        evaluateAndStore.push_back(log.between(MeasurementSharedData::WorkstepEvaluation, MeasurementSharedData::WorkstepDone));
        const auto result = log.span(MeasurementSharedData::WorkstepEvaluation, MeasurementSharedData::WorkstepDone);
        resultCpu.push_back(result.second.cpuMs - result.first.cpuMs);
        resultFaults.push_back(double(result.second.faults - result.first.faults));
    }
    std::printf("Whole measurement through the worker, median of %d runs:\n", kRuns);
    print("run (queued start to processReady)", median(whole));
    print("drawer, orientation and barcode checks", median(checks));
    print("sample: climate, IPM, PNG, linearity check", median(sample));
    print("evaluation, store, result JSON (to processReady)", median(evaluateAndStore));
    print("  its CPU time, every thread", median(resultCpu));
    std::printf("  %-48s %9.0f\n", "  its minor page faults", median(resultFaults));

    std::vector<double> throughFacade, startCalls;
    if (!facadeRuns(fixture, throughFacade, startCalls)) {
        std::fprintf(stderr, "run through the facade failed\n");
        return 1;
    }
    std::printf("The same run through the facade, median of %d runs:\n", kRuns);
    print("run (startRun to processFinished)", median(throughFacade));
    print("startRun call (header, claim, method copy)", median(startCalls));
    print("facade's share (facade run less worker run)", median(throughFacade) - median(whole));

    // The steps alone, on this thread, median of kRounds.
    MeasurementSharedData shared;
    ImageProcessingWrapper wrapper;
    wrapper.setSettings(fixture.bench().settings().hardwareSettings()->settingsImageProcessing());
    shared.setIpwStopper(wrapper.getIpwStopper());
    const auto poll = [&shared] { return shared.getStopMeasurement(); };
    const auto callback = [] {};
    const Method method = fixture.shared().runInfo()->methodData() ? *fixture.shared().runInfo()->methodData()
                                                                   : Method();
    const QStringList ipms = method.ipmTextList();
    bool ok = true;
    std::printf("Each step alone, median of %d rounds:\n", kRounds);
    print("drawer check (capture, drawer test)", KT7Bench::medianMs(kRounds, [&] {
              KT7ErrorInfo error;
              bool inserted = false;
              ok = wrapper.drawerDetection(inserted, error, QDeadlineTimer(), poll, false) && inserted && ok;
          }));
    print("orientation and barcode (capture, per IPM)", KT7Bench::medianMs(kRounds, [&] {
              KT7ErrorInfo error;
              bool orientationOk = false;
              QList<QList<QString>> barcodes;
              ok = wrapper.cassetteOrientationCheck(orientationOk, barcodes, error, ipms, true, true, QDeadlineTimer(),
                                                    poll, callback)
                  && ok;
          }));
    QByteArray png;
    print("IPM: capture, curves, PNG, linearity check", KT7Bench::medianMs(kRounds, [&] {
              KT7ErrorInfo error;
              ImageProcessingWrapper::PeakCurveList curves;
              ok = wrapper.scanCuveList(ipms.value(0), curves, png, error, poll, callback) && ok;
          }));
    const cv::Mat frame = KT7Test::MeasurementFixture::renderedFrame(KT7Test::MeasurementFixture::scene());
    std::size_t frameBytes = 0;
    print("PNG of the frame alone (level 9)", KT7Bench::medianMs(kRounds, [&] {
              frameBytes = KT7ImgProcWorkflow::Utility::matToPng(frame, 9).size();
              ok = frameBytes > 0 && ok;
          }));
    std::size_t adaptiveBytes = 0;
    print("  for comparison: OpenCV's PNG, adaptive filters", KT7Bench::medianMs(kRounds, [&] {
              std::vector<uchar> adaptive;
              cv::imencode(".png", frame, adaptive,
                           {cv::IMWRITE_PNG_COMPRESSION, 9, cv::IMWRITE_PNG_STRATEGY, cv::IMWRITE_PNG_STRATEGY_RLE});
              adaptiveBytes = adaptive.size();
          }));
    std::printf("Frame PNG %zu bytes (OpenCV's %zu bytes)\n", frameBytes, adaptiveBytes);

    RunInfo stored = *fixture.shared().runInfo();
    Evaluation evaluation;
    evaluation.Initialize(QString(), false, QString());
    print("evaluation", KT7Bench::medianMs(kRounds, [&] {
              ok = evaluation.AttachRawData(&stored) && evaluation.EvalData() == 0 && ok;
              evaluation.DetachRawData();
          }));
    int runNo = 1000;
    print("store in result.db", KT7Bench::medianMs(kRounds, [&] {
              stored.runData()->setRunNumber(++runNo);
              ok = fixture.services().results().resultToDb(stored) && ok;
          }));
    std::vector<double> jsonFaults;
    print("result JSON (RunInfo::createJson)", KT7Bench::medianMs(kRounds, [&] {
              const long faults = KT7Bench::processMinorFaults();
              ok = !stored.createJson(false).isEmpty() && ok;
              jsonFaults.push_back(double(KT7Bench::processMinorFaults() - faults));
          }));
    std::printf("  %-48s %9.0f\n", "  its minor page faults", median(jsonFaults));
    std::printf("PNG size %d bytes; %s\n", png.size(), ok ? "all steps succeeded" : "A STEP FAILED");
    std::printf("Aims: run <= 2000 ms, store <= 20 ms, result phase <= 25 ms\n");
    return ok ? 0 : 1;
}
