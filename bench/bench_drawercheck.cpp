// The drawer check's image work per capture: median smoothing and the circle
// search on the 260 x 260 reference area around the drawer feature of an
// instrument frame (the settings reads around it are cached values).
// Aim: at most 5 ms per image on one core.
#include <cstdio>

#include "benchtiming.h"
#include "imageprocessingworkflow/calibration/findfeaturecommand.h"
#include "simulation/instrumentmodel.h"

int main()
{
    const Simulation::InstrumentModel model;
    Simulation::SensorState state;
    state.exposureUs = 30000.0;
    for (auto& group : state.leds)
        group = {{0, 30, 0}};
    const cv::Mat frame = model.frame(state);
    const cv::Rect area(2028, 1630, 260, 260);
    size_t found = 0;
    const double ms = KT7Bench::medianMs(200, [&] {
        using KT7ImgProcWorkflow::FindFeatureCommand;
        found = FindFeatureCommand::searchCircles(FindFeatureCommand::smoothed(frame(area))).size();
    });
    std::printf("drawer check per image (smoothing and circle search, %zu circle): %.2f ms (aim <= 5 ms)\n", found,
                ms);
    return found == 1 ? 0 : 1;
}
