#ifndef KT7TEST_SIMULATEDCAMERA_H
#define KT7TEST_SIMULATEDCAMERA_H

#include <array>
#include <random>
#include <set>

#include "camera/icamerainterface.h"
#include "tests/support/scenes/cassettescene.h"

namespace KT7Test {

// A camera over a generated cassette scene. The gray-value target region of
// every frame is uniform at a·t + b (t the exposure in microseconds, clipped
// to 0..255); the rest of the scene scales with it. Times are kept in
// SettingsCamera as the hardware camera keeps them, so the searches of the
// base run for real. Lights act on the LED driver handed over, as the
// hardware camera's do.
class SimulatedCamera : public KT7ImgProcWorkflow::ICameraInterface
{
public:
    struct ExposureModel
    {
        double slope = 0.004; // gray values per microsecond
        double offset = 0.0;
    };

    explicit SimulatedCamera(const CassetteScene& scene = CassetteScene::emptyDrawer());

    void setExposureModel(const ExposureModel& model) { m_model = model; }
    // Gaussian noise of this sigma on every frame, from a fixed seed.
    void setNoise(double sigma, unsigned seed);
    // Capture number n (from 1, counting every capture) comes back empty
    // with error 4, as a failing sensor's would.
    void failCapture(unsigned n) { m_failingCaptures.insert(n); }
    unsigned captureCount() const { return m_captureCount; }
    unsigned exposure() const { return m_exposure; }
    // The gray of the target region at an exposure time.
    double grayAt(unsigned microseconds) const;
    unsigned short gain(int channel) const { return m_gains.at(channel); }
    bool initCalled() const { return m_initCalled; }

    bool init() override;
    void setLightingControl(Hardware::Lighting* lighting) override { m_lighting = lighting; }
    bool applyCameraParametersOnCamera() override { return true; }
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
    unsigned short gainBlack() override { return m_gains[0]; }
    unsigned short gainRed() override { return m_gains[1]; }
    unsigned short gainGreen1() override { return m_gains[2]; }
    unsigned short gainGreen2() override { return m_gains[4]; }
    unsigned short gainBlue() override { return m_gains[3]; }
    void setGainBlack(unsigned short gain) override { m_gains[0] = gain; }
    void setGainRed(unsigned short gain) override { m_gains[1] = gain; }
    void setGainGreen1(unsigned short gain) override { m_gains[2] = gain; }
    void setGainGreen2(unsigned short gain) override { m_gains[4] = gain; }
    void setGainBlue(unsigned short gain) override { m_gains[3] = gain; }
    cv::Mat getImageCapture(Global::Color color) override;
    using ICameraInterface::getImageCapture;

private:
    cv::Mat frameAt(unsigned microseconds);
    bool setOnValues(Global::Color color, int brightness);

    CassetteScene m_scene;
    cv::Mat m_base; // the rendered scene as 32-bit floats
    ExposureModel m_model;
    double m_noiseSigma = 0.0;
    std::mt19937 m_random;
    std::set<unsigned> m_failingCaptures;
    unsigned m_captureCount = 0;
    unsigned m_exposure = 0;
    Global::Color m_currentColor = Global::Green;
    std::array<unsigned short, 5> m_gains {};
    Hardware::Lighting* m_lighting = nullptr;
    bool m_initCalled = false;
};

} // namespace KT7Test

#endif // KT7TEST_SIMULATEDCAMERA_H
