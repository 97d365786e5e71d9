#ifndef KT7TEST_SCENESELFCHECK_H
#define KT7TEST_SCENESELFCHECK_H

#include <string>
#include <vector>

#include "tests/support/scenes/cassettescene.h"

namespace KT7Test {

// Checks that a frame shows what its truth says, independently of the
// algorithms under test: every code, straightened by its truth, decodes
// with zxing-cpp to its text, and every lane's median is the membrane gray
// (times the lighting there).
class SceneSelfCheck
{
public:
    // One text per problem; empty when the frame is right.
    static std::vector<std::string> problems(const SceneFrame& frame);

    // The text zxing-cpp reads in an upright 8-bit image, empty when none.
    static std::string decode(const cv::Mat& image, CodeFormat format);

    // Median gray value of an 8-bit image.
    static int median(const cv::Mat& image);
};

} // namespace KT7Test

#endif // KT7TEST_SCENESELFCHECK_H
