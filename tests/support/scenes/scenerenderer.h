#ifndef KT7TEST_SCENERENDERER_H
#define KT7TEST_SCENERENDERER_H

#include "tests/support/scenes/cassettescene.h"

namespace KT7Test {

// Draws a scene into an 8-bit frame with its ground truth. Shapes are area
// sampled (4 x 4 samples per pixel wherever an edge, a line or a code module
// passes), then the lighting, the blur and the seeded Gaussian noise are
// applied. The same scene always gives the same frame.
class SceneRenderer
{
public:
    // Throws std::runtime_error when a code's text cannot be encoded.
    static SceneFrame render(const CassetteScene& scene);
};

} // namespace KT7Test

#endif // KT7TEST_SCENERENDERER_H
