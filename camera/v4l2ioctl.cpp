/*
 * Passes the request to the device interface and returns its result; only a -1 with errno EINTR
 * calls again, so other failures keep their errno.
 */
#include "camera/v4l2ioctl.h"

#include <cerrno>

#include "camera/videodevice.h"

namespace Camera {

int xioctl(VideoDevice& calls, int descriptor, unsigned long request, void* argument)
{
    int result;
    do {
        result = calls.ioctl(descriptor, request, argument);
    } while (result == -1 && errno == EINTR);
    return result;
}

} // namespace Camera
