#ifndef KT7TEST_DRAWERFRAME_H
#define KT7TEST_DRAWERFRAME_H

#include "simulation/instrumentmodel.h"

namespace KT7Test {

// A frame of the scene under green light in every group (30 at 30 000 µs):
// the drawer disc reads near 144, the floor near 32.
inline cv::Mat drawerFrame(const Simulation::CassetteScene& scene)
{
    Simulation::SensorState state;
    state.exposureUs = 30000;
    for (auto& group : state.leds)
        group[1] = 30;
    return Simulation::InstrumentModel(scene).frame(state);
}

} // namespace KT7Test

#endif // KT7TEST_DRAWERFRAME_H
