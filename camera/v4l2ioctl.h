#ifndef CAMERA_V4L2IOCTL_H
#define CAMERA_V4L2IOCTL_H

namespace Camera {

class VideoDevice;

// ioctl, repeated while it fails with EINTR.
int xioctl(VideoDevice& calls, int descriptor, unsigned long request, void* argument);

} // namespace Camera

#endif // CAMERA_V4L2IOCTL_H
