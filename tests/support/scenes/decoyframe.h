#ifndef KT7TEST_DECOYFRAME_H
#define KT7TEST_DECOYFRAME_H

#include <opencv2/core.hpp>

namespace KT7Test {

// A 2592 x 1944 frame of 16 dark squares of a code's size, noisy inside
// like modules but holding no code: every square is a candidate that no
// decoder reads, the slowest frame for a barcode search.
cv::Mat codeSizedSquaresFrame();

} // namespace KT7Test

#endif // KT7TEST_DECOYFRAME_H
