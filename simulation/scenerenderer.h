#ifndef SIMULATION_SCENERENDERER_H
#define SIMULATION_SCENERENDERER_H

#include "simulation/cassettescene.h"

namespace Simulation {

// Draws a scene into an 8-bit frame with its ground truth. Shapes are area
// sampled (4 x 4 samples per pixel wherever an edge, a line or a code module
// passes), then the lighting, the blur and the seeded Gaussian noise are
// applied. The same scene always gives the same frame; the last few drawings
// are kept, so drawing a scene again (any seed) only adds its noise.
class SceneRenderer
{
public:
    // Throws std::runtime_error when a code's text cannot be encoded.
    static SceneFrame render(const CassetteScene& scene);
    // The scene's shapes, blurred, without lighting and noise: one float per
    // pixel, the gray values divided by the scale. With the instrument
    // scenes' scale, the reflectance of each pixel.
    static cv::Mat reflectance(const CassetteScene& scene, SceneTruth* truth = nullptr,
                               double scale = CassetteScene::reflectanceScale);
};

} // namespace Simulation

#endif // SIMULATION_SCENERENDERER_H
