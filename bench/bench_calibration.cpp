// The calibration commands on the simulated instrument, through the hardware camera: a 36-frame
// averaged capture at the gray-value target (what the gain calibration takes per trial), the camera
// linearity measurement with 10 points and the black-level search over 0 to 40. Each is printed as
// a whole with the frames the sensor handed out; the average also outside the camera: less its
// frames times the median time to render one (the frames the sensor drops after a new exposure
// render cheaper, so that estimate is not made for the other two). Aim: a 36-frame average at most
// 0.5 s outside rendering on one core.
#include <cstdio>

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
    double frames = 0.0;
};

// Median time of a step and the frames one run takes.
Timing measure(KT7Test::InstrumentBench& bench, int rounds, const std::function<bool()>& step)
{
    bool ok = true;
    const int before = bench.video().names().count(QStringLiteral("VIDIOC_DQBUF"));
    Timing timing;
    timing.totalMs = KT7Bench::medianMs(rounds, [&] { ok = step() && ok; });
    timing.frames = double(bench.video().names().count(QStringLiteral("VIDIOC_DQBUF")) - before) / rounds;
    if (!ok)
        std::printf("  (a run failed)\n");
    return timing;
}

void print(const char* what, const Timing& timing)
{
    std::printf("%s: %.0f ms, %.0f frames from the sensor\n", what, timing.totalMs, timing.frames);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    using namespace KT7ImgProcWorkflow;
    double renderMs = 0.0;
    {
        KT7Test::InstrumentBench bench;
        if (!bench.isValid()) {
            std::fprintf(stderr, "instrument bench did not start\n");
            return 1;
        }
        const Simulation::SensorState state = bench.sensor().state();
        cv::Mat frame(bench.model().size(), CV_8UC1);
        unsigned sequence = 0;
        renderMs = KT7Bench::medianMs(20, [&] { bench.model().render(state, sequence++, frame.data); });
        std::printf("render one frame: %.1f ms\n", renderMs);

        const Timing average = measure(bench, 5, [] {
            PipelineContext pipeline;
            CaptureImageCommand capture(true, true);
            capture.setColor(Global::Green);
            capture.setNumberAveragedImage(36);
            return capture.execute(pipeline);
        });
        print("36-frame averaged capture at the gray-value target", average);
        std::printf("  outside rendering: %.0f ms (aim <= 500 ms)\n", average.totalMs - average.frames * renderMs);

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
