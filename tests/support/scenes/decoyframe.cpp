/*
 * Draws a 4 by 4 grid of dark 220-pixel squares on mid gray, each with a 20-pixel dark border
 * around uniform noise. The noise comes from a fixed seed, so every call gives the same frame.
 */
#include "tests/support/scenes/decoyframe.h"

namespace KT7Test {

cv::Mat codeSizedSquaresFrame()
{
    cv::Mat frame(1944, 2592, CV_8UC1, cv::Scalar(190));
    cv::RNG random(27);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const cv::Rect square(300 + column * 420, 100 + row * 320, 220, 220);
            frame(square).setTo(40);
            cv::Mat inside = frame(cv::Rect(square.x + 20, square.y + 20, 180, 180));
            random.fill(inside, cv::RNG::UNIFORM, 20, 220);
        }
    }
    return frame;
}

} // namespace KT7Test
