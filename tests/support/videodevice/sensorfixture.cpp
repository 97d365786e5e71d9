/*
 * Attaches the simulated sensor to the recording fake, creates the sensor's sysfs driver folder,
 * and makes Camera::SensorInterface use this device layer until the destructor clears it.
 */
#include "tests/support/videodevice/sensorfixture.h"

#include "camera/sensorinterface.h"

namespace KT7Test {

SensorFixture::SensorFixture(const cv::Mat& scene, double referenceExposureUs)
    : sensor(scene, referenceExposureUs)
{
    sensor.attach(v4l2.fake);
    m_valid = v4l2.isValid() && v4l2.sysroot.mkpath(QStringLiteral("/sys/bus/i2c/drivers/mt9p031/2-0048"));
    Camera::SensorInterface::setDeviceLayer(&v4l2.dev);
}

SensorFixture::~SensorFixture()
{
    Camera::SensorInterface::setDeviceLayer(nullptr);
}

cv::Mat SensorFixture::uniformScene(int gray)
{
    // 1944 rows of 2592 single-channel 8-bit pixels, all set to gray.
    return cv::Mat(1944, 2592, CV_8UC1, cv::Scalar(gray));
}

} // namespace KT7Test
