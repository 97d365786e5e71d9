// The lighting check's own work, outside the camera: 12 frames (each LED
// group in each colour alone) handed over ready-made, judged for darkness
// and searched for the drawer disc. The frames are the simulated
// instrument's, drawn once before the timing.
#include <array>
#include <cstdio>

#include <boost/log/core.hpp>

#include "bench/benchtiming.h"
#include "camera/camerainterfacecontroller.h"
#include "camera/dummycamerainterface.h"
#include "camera/hardwarecamerainterface.h"
#include "imageprocessingworkflow/calibration/lightingcheckcommand.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "tests/support/simcamera/instrumentbench.h"

using namespace KT7ImgProcWorkflow;

namespace {

// Hands over the frame of the group and colour switched on last.
class ReplayCamera : public DummyCameraInterface
{
public:
    explicit ReplayCamera(const Simulation::InstrumentModel& model)
    {
        for (int group = 0; group < 4; ++group) {
            for (int color = 0; color < 3; ++color) {
                Simulation::SensorState state;
                state.exposureUs = LightingCheckCommand::IntegrationTimeUs;
                state.leds[group][color] = LightingCheckCommand::LedValue;
                m_frames[group][color] = model.frame(state);
            }
        }
    }
    void switchGroupOn(Hardware::Lighting::Group group, Global::Color color, int) override
    {
        m_group = group - 1;
        m_color = color;
    }
    cv::Mat getUnmodifiedImageCapture() override { return m_frames[m_group][m_color]; }

private:
    std::array<std::array<cv::Mat, 3>, 4> m_frames;
    int m_group = 0;
    int m_color = 0;
};

} // namespace

int main()
{
    boost::log::core::get()->set_logging_enabled(false);
    KT7Test::InstrumentBench bench;
    if (!bench.isValid())
        return 1;
    ReplayCamera camera(bench.model());
    CameraInterfaceController::instance()->setCameraInterface(&camera);
    PipelineContext pipeline;
    bool passed = false;
    const double ms = KT7Bench::medianMs(20, [&] {
        LightingCheckCommand check;
        passed = check.execute(pipeline);
    });
    CameraInterfaceController::instance()->setCameraInterface(&bench.cameraInterface());
    std::printf("lighting check outside the camera (12 frames: darkness and drawer search): %.1f ms, %.2f ms per "
                "frame%s\n",
                ms, ms / 12, passed ? "" : " (the check failed)");
    return passed ? 0 : 1;
}
