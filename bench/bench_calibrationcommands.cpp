// The reference-card calibration (tag 10), the LED brightness adjustment
// (tag 29) and the initialization check (tag 25) on the simulated instrument
// under the hardware camera, one core: the frames each takes, its wall time,
// and the time outside the camera (wall time less the simulated sensor's
// drawing of the same frames).
#include <cstdio>
#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

#include <boost/log/core.hpp>

#include "bench/benchtiming.h"
#include "camera/hardwarecamerainterface.h"
#include "common/kt7settings.h"
#include "common/settings_calibration.h"
#include "common/settingsfilepath.h"
#include "imageprocessingworkflow/calibration/initializationcheckcommand.h"
#include "imageprocessingworkflow/calibration/lightingbrightnessadjustmentcommand.h"
#include "imageprocessingworkflow/calibration/setgrayvaluetargetcommand.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "tests/support/faketools.h"
#include "tests/support/simcamera/instrumentbench.h"

using namespace KT7ImgProcWorkflow;

namespace {

// Builds a 110 x 110 pixel square as a JSON object, with X and Y as its top-left corner and W and
// H as its size.
QJsonObject roi(int x, int y)
{
    return {{QStringLiteral("X"), x}, {QStringLiteral("Y"), y}, {QStringLiteral("W"), 110}, {QStringLiteral("H"), 110}};
}

// The request runs with an integration-time window of 20000 to 40000 µs and a background reference
// of 150. That reference is the target in the "green to 150" label. The test area and the
// seventy-five percent square share one ROI at (946, 1712). The other three squares lie to its
// right at x = 1236, 1525 and 1821.
QJsonObject grayValueTargetRequest()
{
    return {{QStringLiteral("V"), QStringLiteral("4.0.0")},
            {QStringLiteral("EnableLinearityCheck"), true},
            {QStringLiteral("TestAreaRoi"), roi(946, 1712)},
            {QStringLiteral("TestAreaBackgroundAbsoluteTolerance"), 0.8},
            {QStringLiteral("LowerIntegrationTimeMicrosec"), 20000},
            {QStringLiteral("UpperIntegrationTimeMicrosec"), 40000},
            {QStringLiteral("SeventyFivePercentRoi"), roi(946, 1712)},
            {QStringLiteral("NinetyPercentRoi"), roi(1236, 1712)},
            {QStringLiteral("FiftyPercentRoi"), roi(1525, 1707)},
            {QStringLiteral("FivePercentRoi"), roi(1821, 1701)},
            {QStringLiteral("Color"), 1},
            {QStringLiteral("TestAreaBackgroundReferenceValue"), 150},
            {QStringLiteral("FivePercentValue"), 0},
            {QStringLiteral("FivePercentWarningLevelTolerance"), 4},
            {QStringLiteral("FivePercentBlockingLevelTolerance"), 5},
            {QStringLiteral("FiftyPercentValue"), 0},
            {QStringLiteral("FiftyPercentWarningLevelTolerance"), 4},
            {QStringLiteral("FiftyPercentBlockingLevelTolerance"), 5},
            {QStringLiteral("SeventyFivePercentValue"), 0},
            {QStringLiteral("SeventyFivePercentTolerance"), 1},
            {QStringLiteral("NinetyPercentValue"), 0},
            {QStringLiteral("NinetyPercentWarningLevelTolerance"), 4},
            {QStringLiteral("NinetyPercentBlockingLevelTolerance"), 5}};
}

// Counts the VIDIOC_DQBUF calls the bench's video fake has recorded since its last clearCalls.
// Each one is a buffer the camera handed out, so this is the frame count the figures print.
int frames(KT7Test::InstrumentBench& bench)
{
    return bench.video().names().count(QStringLiteral("VIDIOC_DQBUF"));
}

// Runs the command once on a fresh bench and prints its figures.
void measure(const char* name, const Simulation::InstrumentOptics& optics,
             const std::function<std::shared_ptr<void>(KT7Test::InstrumentBench&)>& prepare,
             const std::function<bool(PipelineContext&)>& command)
{
    // Each measurement gets its own bench built with the given optics. Settings changed by one
    // command's preparation, such as tag 29's integration limits, therefore never reach the next
    // command.
    KT7Test::InstrumentBench bench(Simulation::CassetteScene::instrument(), optics);
    if (!bench.isValid()) {
        std::fprintf(stderr, "%s: instrument bench did not start\n", name);
        return;
    }
    // Whatever the preparation made lives while the command runs.
    const std::shared_ptr<void> prepared = prepare(bench);
    // The call log and the frame states are cleared after the preparation. The frame count and the
    // redraw then cover only what the command itself takes from the sensor.
    bench.video().clearCalls();
    bench.clearFrameStates();

    PipelineContext pipeline;
    bool passed = false;
    // With one round, the median is simply the wall time of this single run. The pass flag is
    // captured from inside the timed lambda.
    const double wallMs = KT7Bench::medianMs(1, [&] { passed = command(pipeline); });
    const int taken = frames(bench);
    // Redrawing the frame states the command left times the simulated sensor alone. Subtracting
    // that from the wall time gives the figure outside the camera.
    const double cameraMs = KT7Bench::medianMs(1, [&] { bench.redraw(); });
    std::printf("%s: %s, %d frames, wall %.0f ms, outside the camera %.0f ms (sensor %.0f ms)\n", name,
                passed ? "passed" : "FAILED", taken, wallMs, wallMs - cameraMs, cameraMs);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // Logging is switched off for the whole process, so log output does not weigh on the timed
    // runs.
    boost::log::core::get()->set_logging_enabled(false);
    const Simulation::InstrumentOptics defaults;

    measure("tag 10, green to 150", defaults, [](KT7Test::InstrumentBench&) { return std::shared_ptr<void>(); },
            [](PipelineContext& pipeline) {
                // The && short-circuits: if the request does not parse, execute is never called
                // and the line prints FAILED.
                SetGrayValueTargetCommand command;
                return command.fromJson(grayValueTargetRequest()) && command.execute(pipeline);
            });

    // Green needs 1 350 000 / b µs: the bisection runs 30, 143, 87, 59, 45.
    Simulation::InstrumentOptics dimGreen;
    // In every efficiency group, only the green entry is lowered to two thirds. The other colours
    // keep their defaults.
    for (auto& group : dimGreen.efficiency)
        group[Global::Green] = 2.0 / 3.0;
    measure("tag 29, green 30 -> 45", dimGreen,
            [](KT7Test::InstrumentBench& bench) {
                // The search limits of 2000 and 15000 µs are written into the bench's calibration
                // settings before the command is built and calls loadSettings.
                bench.calibration().setLowerIntegrationTimeForGrayValueTargetSearch(2000);
                bench.calibration().setUpperIntegrationTimeForGrayValueTargetSearch(15000);
                // An empty pointer, because this preparation leaves nothing that must stay alive
                // during the command.
                return std::shared_ptr<void>();
            },
            [](PipelineContext& pipeline) {
                LightingBrightnessAdjustmentCommand command;
                command.loadSettings();
                command.setColor(Global::Green);
                return command.execute(pipeline);
            });

    measure("tag 25, red/green/blue", defaults,
            [](KT7Test::InstrumentBench& bench) {
                // The SD card listed and mounted, by fakes in front of the bench's own.
                auto tools = std::make_shared<KT7Test::FakeTools>(QStringList{QStringLiteral("blkid"),
                                                                              QStringLiteral("mount")});
                // The card's device path and mount point come from the bench's own settings. The
                // fake blkid and mount output therefore names the same card the command looks for.
                const SettingsFilePath* paths = bench.settings().settingsFilePath();
                const QByteArray card = paths->sdCardLocation().toUtf8();
                // The fake blkid prints one line giving the card device with an ext4 type.
                tools->setOutput(QStringLiteral("blkid"), card + ": TYPE=\"ext4\"\n");
                // The fake mount prints one line that lists the card mounted read-write at the
                // configured mount point.
                tools->setOutput(QStringLiteral("mount"),
                                 card + " on " + paths->sdCardMountPoint().toUtf8() + " type ext4 (rw)\n");
                // Returned as shared_ptr<void> so that measure's prepared keeps the fakes
                // installed until the command has finished and measure returns.
                return std::static_pointer_cast<void>(tools);
            },
            [](PipelineContext& pipeline) {
                InitializationCheckCommand command;
                return command.execute(pipeline);
            });
    return 0;
}
