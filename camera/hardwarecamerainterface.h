#ifndef KT7IMGPROCWORKFLOW_HARDWARECAMERAINTERFACE_H
#define KT7IMGPROCWORKFLOW_HARDWARECAMERAINTERFACE_H

#include <memory>

#include "camera/icamerainterface.h"
#include "camera/sensorinterface.h"

namespace KT7ImgProcWorkflow {

class DrawerCheck;
class FrameSum;

// The production camera: the MT9P031 through Camera::SensorInterface and
// the four RGB LED groups through Hardware::Lighting. Averages at the
// gray-value target take one exposure-controlled frame and a burst.
//
// Images handed out own their pixels (the frame's buffer, adopted without
// a copy), so a holder may keep one across later captures. Each operation
// holds Kt7Util::CameraLock while it drives the sensor or the LEDs.
class HardwareCameraInterface : public ICameraInterface
{
public:
    HardwareCameraInterface();
    ~HardwareCameraInterface() override;

    // For the camera choice at start-up (CameraChoice::HardwareCameraFactory).
    static std::unique_ptr<ICameraInterface> create();

    // Throws std::runtime_error when the sensor cannot be set up.
    bool init() override;
    void setLightingControl(Hardware::Lighting* lighting) override;
    cv::Mat getMeanImageCaptureByGrayValueTarget(unsigned count, bool flatfieldCorrection, Global::Color color,
                                                 bool ignoreSaturation) override;
    bool applyCameraParametersOnCamera() override;
    bool setIntegrationTime(unsigned microseconds, Global::Color color) override;
    bool setGlobalIntegrationTime(unsigned microseconds) override;
    bool switchLightsOn(const std::vector<std::tuple<Global::Color, int>>& colorBrightness) override;
    bool switchLightsOn(const std::vector<Global::Color>& colors, const QString& profile) override;
    bool switchLightsOff(const std::vector<Global::Color>& colors) override;
    void switchGroupOn(Hardware::Lighting::Group group, Global::Color color) override;
    void switchGroupOn(Hardware::Lighting::Group group, Global::Color color, int brightness) override;
    void resetLighting() override;
    bool switchDefaultLightsOn() override;
    bool switchAllLightsOff() override;
    cv::Mat getUnmodifiedImageCapture() override;
    unsigned short gainBlack() override;
    unsigned short gainRed() override;
    unsigned short gainGreen1() override;
    unsigned short gainGreen2() override;
    unsigned short gainBlue() override;
    bool setBlackLevelCorrection(unsigned short target) override;
    void setGainBlack(unsigned short gain) override;
    void setGainRed(unsigned short gain) override;
    void setGainGreen1(unsigned short gain) override;
    void setGainGreen2(unsigned short gain) override;
    void setGainBlue(unsigned short gain) override;
    cv::Mat getImageCapture(Global::Color color) override;
    using ICameraInterface::getImageCapture;

private:
    // The on-value of a colour in the four groups; false without a driver.
    bool setOnValues(Global::Color color, int brightness);
    bool hasLighting() const;
    // One attempt of the burst average: 1 done, 0 a frame missed the target, -1 failed.
    int burstAverage(unsigned count, Global::Color color, bool ignoreSaturation, cv::Mat& average);
    // The burst after the exposure-controlled frame, judged and added to the sum; as burstAverage.
    int sumBurst(unsigned frames, Global::Color color, DrawerCheck& drawer, FrameSum& sum);

    Camera::SensorInterface m_sensorInterface;
    Camera::Frame m_lastFrame;
    Hardware::Lighting* m_lightingControl = nullptr;
    unsigned m_globalIntegrationTime = 0;
    Global::Color m_currentColor = Global::Green;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_HARDWARECAMERAINTERFACE_H
