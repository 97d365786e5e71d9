#ifndef CAMERA_PIXELDATA_H
#define CAMERA_PIXELDATA_H

#include <cstddef>

namespace Camera {

// One captured frame. The bytes are a malloc block owned by the receiver
// (release with free()); length is the bytes the driver filled, pixelCount
// is set by the sensor driver from the frame size in force.
struct pixelData_t {
    unsigned char* data;
    size_t length;
    size_t pixelCount;
};

} // namespace Camera

#endif // CAMERA_PIXELDATA_H
