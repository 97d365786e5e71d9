// The calibration commands on the simulated instrument, through the hardware camera: a 36-frame
// averaged capture at the gray-value target (what the gain calibration takes per trial), the camera
// linearity measurement with 10 points and the black-level search over 0 to 40. Each is printed as
// a whole (wall time) with the frames the sensor handed out, and by its CPU time outside the
// camera: less the CPU time the simulated sensor takes to draw those frames again, so that other
// load on the core does not count. Medians over the rounds. Aim: a 36-frame average at most 0.5 s
// outside rendering on one core.
#include <cstdio>
#include <vector>

#include <QCoreApplication>
#include <QJsonObject>

#include "benchtiming.h"
#include "imageprocessingworkflow/commands/captureimagecommand.h"
#include "imageprocessingworkflow/framework/commandtypes.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "simulation/instrumentsensor.h"
#include "tests/support/simcamera/instrumentbench.h"
#include "tests/support/workflow/commandexchange.h"

namespace {

struct Timing
{
    double totalMs = 0.0;
    double outsideMs = 0.0;
    double frames = 0.0;
};

// Medians of a step's wall time and of its CPU time outside the camera, and the frames a run takes.
Timing measure(KT7Test::InstrumentBench& bench, int rounds, const std::function<bool()>& step)
{
    bool ok = true;
    std::vector<double> totals;
    std::vector<double> outsides;
    size_t frames = 0;
    for (int i = 0; i < rounds; ++i) {
        bench.clearFrameStates();
        double cpuMs = 0.0;
        totals.push_back(KT7Bench::medianMs(1, [&] { cpuMs = KT7Bench::cpuMs([&] { ok = step() && ok; }); }));
        outsides.push_back(cpuMs - KT7Bench::cpuMs([&] { bench.redraw(); }));
        frames += bench.frameStates().size();
    }
    if (!ok)
        std::printf("  (a run failed)\n");
    return {KT7Bench::percentileMs(totals, 0.5), KT7Bench::percentileMs(outsides, 0.5), double(frames) / rounds};
}

void print(const char* what, const Timing& timing, const char* aim = "")
{
    std::printf("%s: %.0f ms, %.0f frames from the sensor, CPU outside the camera %.0f ms%s\n", what, timing.totalMs,
                timing.frames, timing.outsideMs, aim);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    using namespace KT7ImgProcWorkflow;
    {
        KT7Test::InstrumentBench bench;
        if (!bench.isValid()) {
            std::fprintf(stderr, "instrument bench did not start\n");
            return 1;
        }
        print("36-frame averaged capture at the gray-value target", measure(bench, 5, [] {
                  PipelineContext pipeline;
                  CaptureImageCommand capture(true, true);
                  capture.setColor(Global::Green);
                  capture.setNumberAveragedImage(36);
                  return capture.execute(pipeline);
              }),
              " (aim <= 500 ms)");

        const QJsonObject linearity{{"V", "1.0.0"},
                                    {"LowerIntegrationTimeMilliseconds", 5},
                                    {"UpperIntegrationTimeMilliseconds", 45},
                                    {"NumberOfMeasuredPoints", 10},
                                    {"MillisecondsToWaitAfterLightIsOn", 0},
                                    {"LightingBrightness", 30},
                                    {"RoiX", 1096},
                                    {"RoiY", 772},
                                    {"RoiWidth", 400},
                                    {"RoiHeight", 400},
                                    {"GetImages", false},
                                    {"Red", false},
                                    {"Green", true},
                                    {"Blue", false}};
        print("camera linearity, 10 points", measure(bench, 3, [&] {
                  return KT7Test::exchange(CameraLinearityMeasurement, linearity).tag == CameraLinearityMeasurement;
              }));
    }
    {
        // LEDs off with read noise 1.5: the black level is found at 13.
        Simulation::InstrumentOptics dark;
        dark.readNoise = 1.5;
        dark.shotNoise = 0.0;
        KT7Test::InstrumentBench bench(Simulation::CassetteScene::instrument(), dark);
        const QJsonObject search{{"V", "1.0.0"}, {"IntegrationTimeMilliseconds", 10}, {"LowerBLC", 0}, {"UpperBLC", 40}};
        print("black level over 0 to 40", measure(bench, 3, [&] {
                  return KT7Test::exchange(DetermineBLC, search).tag == DetermineBLC;
              }));
    }
    return 0;
}
