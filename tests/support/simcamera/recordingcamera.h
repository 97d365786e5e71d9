#ifndef KT7TEST_RECORDINGCAMERA_H
#define KT7TEST_RECORDINGCAMERA_H

#include <QStringList>

#include "tests/support/simcamera/simulatedcamera.h"

namespace KT7Test {

// The simulated camera writing down the calls a capture makes to it:
// "on <colour>/<brightness> ...", "exposure <µs>", "capture", "off <colour> ...".
class RecordingCamera : public SimulatedCamera
{
public:
    using SimulatedCamera::SimulatedCamera;

    QStringList calls;

    bool setGlobalIntegrationTime(unsigned microseconds) override;
    bool switchLightsOn(const std::vector<std::tuple<Global::Color, int>>& lights) override;
    bool switchLightsOff(const std::vector<Global::Color>& colors) override;
    cv::Mat getUnmodifiedImageCapture() override;
};

} // namespace KT7Test

#endif // KT7TEST_RECORDINGCAMERA_H
