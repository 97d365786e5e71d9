#ifndef CAMERA_ADOPTEDPIXELS_H
#define CAMERA_ADOPTEDPIXELS_H

#include <opencv2/core.hpp>

namespace Camera {

// An 8-bit one-channel image that takes over a malloc block of rows x cols
// bytes without copying it: the block is freed with the image's last
// header, so an image kept across later captures keeps its pixels.
cv::Mat adoptPixels(unsigned char* data, int rows, int cols);

} // namespace Camera

#endif // CAMERA_ADOPTEDPIXELS_H
