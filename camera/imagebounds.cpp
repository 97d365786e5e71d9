#include "camera/imagebounds.h"

#include "camera/settingscontroller.h"
#include "common/settings_camera.h"

namespace KT7ImgProcWorkflow {

bool ImageBounds::roiIsWithinImage(const cv::Mat& image, int x, int y, int width, int height)
{
    return roiIsWithinImage(image.size(), x, y, width, height);
}

bool ImageBounds::roiIsWithinImage(const cv::Size& size, int x, int y, int width, int height)
{
    // In 64 bits: x + width must not wrap round for large values.
    return x >= 0 && y >= 0 && width >= 1 && height >= 1 && qint64(x) + width <= size.width
           && qint64(y) + height <= size.height;
}

bool ImageBounds::roiIsWithinSensor(int x, int y, int width, int height)
{
    const SettingsCamera* camera = SettingsController::instance()->cameraSettings();
    // The sensor's size is fixed; the settings only name it.
    const cv::Size sensor = camera ? cv::Size(camera->imageWidth(), camera->imageHeight()) : cv::Size(2592, 1944);
    return roiIsWithinImage(sensor, x, y, width, height);
}

} // namespace KT7ImgProcWorkflow
