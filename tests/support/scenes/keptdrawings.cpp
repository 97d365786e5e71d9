// Linked into every test program and benchmark: tests and benchmarks draw the
// same scenes again and again (a simulated instrument per test case), so the
// renderer keeps the last few drawings, where the program keeps none.

#include "simulation/scenerenderer.h"

namespace {

class KeptDrawings
{
public:
    // A scene at its three stages and the scene before.
    KeptDrawings() { Simulation::SceneRenderer::keepDrawings(6); }
};

const KeptDrawings keptDrawings;

} // namespace
