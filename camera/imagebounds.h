#ifndef KT7IMGPROCWORKFLOW_IMAGEBOUNDS_H
#define KT7IMGPROCWORKFLOW_IMAGEBOUNDS_H

#include <opencv2/core.hpp>

namespace KT7ImgProcWorkflow {

// Whether a rectangle (x, y, width, height) lies inside an image: at least one
// pixel wide and high, not starting left of or above it, not reaching past it.
class ImageBounds
{
public:
    static bool roiIsWithinImage(const cv::Mat& image, int x, int y, int width, int height);
    static bool roiIsWithinImage(const cv::Size& size, int x, int y, int width, int height);
    // Against the sensor size of the camera settings (2592 by 1944).
    static bool roiIsWithinSensor(int x, int y, int width, int height);
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_IMAGEBOUNDS_H
