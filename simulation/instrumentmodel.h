#ifndef SIMULATION_INSTRUMENTMODEL_H
#define SIMULATION_INSTRUMENTMODEL_H

#include <array>
#include <mutex>
#include <vector>

#include <opencv2/core.hpp>

#include "simulation/cassettescene.h"
#include "simulation/instrumentoptics.h"
#include "simulation/sensorstate.h"

namespace Simulation {

// The one model of the simulated instrument's frames:
//   pixel = clip(round(BLC - 8 + (g/8)·s·k·t·Σ LED·η·E_group(x, y)·R(x, y) + noise), 0, 255)
// summed over the LED groups and colours; g and s are the gain and the
// sensitivity of the pixel's Bayer channel (GRBG: green 1 and red on even
// rows), t the exposure in µs, η a group's efficiency per colour, E its
// light field and R the scene's reflectance, darkened by the vignetting.
// Each group lights the drawer from its own side (1 left, 2 top, 3 right,
// 4 bottom): full on its quarter, none on the opposite one, the four adding
// up to 1 everywhere. The noise is seeded and has the variance
// readNoise² + shotNoise·signal; frame n of a seed is always the same.
// Frames are worked out band by band: no frame-sized buffer but the
// reflectance and the noise table.
class InstrumentModel
{
public:
    // k: a 75 % patch reads 120 at 30 000 µs with LED value 30 in every
    // group, gain x1 and black level 10.
    static constexpr double response = 118.0 / (30000.0 * 30.0 * 0.75);
    // The noise numbers are kept as multiples of 1/noiseSteps in a signed
    // byte: the largest of a frame's worth (about 5.3) lies well inside.
    static constexpr double noiseSteps = 16.0;

    explicit InstrumentModel(const CassetteScene& scene = CassetteScene::instrument(),
                             const InstrumentOptics& optics = InstrumentOptics());

    cv::Size size() const { return m_scene.frameSize; }
    const SceneTruth& truth() const { return m_truth; }
    const InstrumentOptics& optics() const { return m_optics; }

    // Frame `sequence` into size().area() bytes, row after row.
    void render(const SensorState& state, unsigned sequence, unsigned char* pixels) const;
    cv::Mat frame(const SensorState& state, unsigned sequence = 0) const;
    // The mean of the frames over the rectangle (cut to the frame) without
    // noise and rounding.
    double noiseFreeMean(const SensorState& state, const cv::Rect& rect) const;

    // A group's share of the light at a frame point.
    static double field(int group, double x, double y, const cv::Size& size);

private:
    // The light of groups 1 and 3 per column and of groups 2 and 4 per row.
    void lightProfiles(const SensorState& state, std::vector<float>& columns, std::vector<float>& rows) const;
    // Per Bayer channel: (g/8)·s·k·t.
    std::array<float, 4> channelFactors(const SensorState& state) const;
    template<typename Pixel>
    void forEachPixel(const SensorState& state, const cv::Rect& rect, Pixel& pixel) const;
    // The noise numbers of a seed, shared read only.
    static cv::Mat noiseTable(unsigned seed, int count);
    // R times the vignetting, drawn when a frame first needs it: frames
    // without light (the camera's start) do not.
    const cv::Mat& reflectance() const;

    CassetteScene m_scene;
    SceneTruth m_truth;
    InstrumentOptics m_optics;
    mutable std::once_flag m_drawn;
    mutable cv::Mat m_reflectance;
    // Unit normal numbers in steps of 1/noiseSteps, one frame and one row long.
    cv::Mat m_noise;
};

} // namespace Simulation

#endif // SIMULATION_INSTRUMENTMODEL_H
