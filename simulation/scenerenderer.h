#ifndef SIMULATION_SCENERENDERER_H
#define SIMULATION_SCENERENDERER_H

#include <cstddef>

#include "simulation/cassettescene.h"

namespace Simulation {

// Draws a scene into an 8-bit frame with its ground truth. Shapes are area
// sampled (4 x 4 samples per pixel wherever an edge, a line or a code module
// passes), then the lighting, the blur and the seeded Gaussian noise are
// applied. The same scene always gives the same frame; with drawings kept,
// drawing a scene again (any seed) only adds its noise.
class SceneRenderer
{
public:
    // How many of the last drawings (a scene at one stage: shapes, lit and
    // blurred, blurred) are kept for the next; none at first.
    static void keepDrawings(size_t count);
    // Throws std::runtime_error when a code's text cannot be encoded.
    static SceneFrame render(const CassetteScene& scene);
    // What render() and reflectance() tell of the scene, without drawing it.
    // Throws as they do.
    static SceneTruth truth(const CassetteScene& scene);
    // The scene's shapes, blurred, without lighting and noise: one float per
    // pixel, the gray values divided by the scale. With the instrument
    // scenes' scale, the reflectance of each pixel.
    static cv::Mat reflectance(const CassetteScene& scene, SceneTruth* truth = nullptr,
                               double scale = CassetteScene::reflectanceScale);
};

} // namespace Simulation

#endif // SIMULATION_SCENERENDERER_H
