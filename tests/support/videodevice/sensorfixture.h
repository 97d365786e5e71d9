#ifndef KT7TEST_SENSORFIXTURE_H
#define KT7TEST_SENSORFIXTURE_H

#include <opencv2/core.hpp>

#include "tests/support/videodevice/simulatedmt9p031.h"
#include "tests/support/videodevice/v4l2fixture.h"

namespace KT7Test {

// The camera sensor of the instrument, simulated: the device layer over the
// recording fake with a SimulatedMt9p031 attached, the sensor's I2C client
// "2-0048" of the driver "mt9p031" in sysfs, and Camera::SensorInterface
// using this layer while the fixture lives. Sensor objects of a test must
// go before the fixture does.
class SensorFixture
{
public:
    // The scene is the frame at the reference exposure and a gain of 32.
    explicit SensorFixture(const cv::Mat& scene = uniformScene(100), double referenceExposureUs = 30000.0);
    ~SensorFixture();
    SensorFixture(const SensorFixture&) = delete;
    SensorFixture& operator=(const SensorFixture&) = delete;

    bool isValid() const { return m_valid; }

    // A full sensor frame of one gray value.
    static cv::Mat uniformScene(int gray);

    V4l2Fixture v4l2;
    SimulatedMt9p031 sensor;

private:
    bool m_valid;
};

} // namespace KT7Test

#endif // KT7TEST_SENSORFIXTURE_H
