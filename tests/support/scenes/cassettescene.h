#ifndef KT7TEST_CASSETTESCENE_H
#define KT7TEST_CASSETTESCENE_H

// The scene generator lives with the simulated instrument; tests keep its names.
#include "simulation/cassettescene.h"

namespace KT7Test {

using Simulation::CassetteScene;
using Simulation::SceneCode;
using Simulation::SceneFrame;
using Simulation::SceneLane;
using Simulation::SceneLighting;
using Simulation::SceneLine;
using Simulation::ScenePatch;
using Simulation::SceneRectangle;
using Simulation::SceneTruth;
using Simulation::rotatedRectToFrame;
using Simulation::straightenedRegion;
using Simulation::CodeFormat;
using Simulation::CodeSymbol;

} // namespace KT7Test

#endif // KT7TEST_CASSETTESCENE_H
