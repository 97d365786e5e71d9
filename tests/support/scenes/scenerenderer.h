#ifndef KT7TEST_SCENERENDERER_H
#define KT7TEST_SCENERENDERER_H

// The scene renderer lives with the simulated instrument; tests keep its name.
#include "simulation/scenerenderer.h"
#include "tests/support/scenes/cassettescene.h"
#include "tests/support/scenes/codesymbol.h"

namespace KT7Test {

using Simulation::SceneRenderer;

} // namespace KT7Test

#endif // KT7TEST_SCENERENDERER_H
