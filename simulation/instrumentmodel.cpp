#include "simulation/instrumentmodel.h"

#include <algorithm>
#include <cmath>

#include "simulation/scenerenderer.h"

namespace Simulation {

namespace {

// Full light up to a quarter of the way, none beyond three quarters; the
// opposite side's share is 1 minus this.
double sideShare(double position)
{
    const double t = std::clamp((position - 0.25) / 0.5, 0.0, 1.0);
    const double c = std::cos(t * M_PI / 2.0);
    return c * c;
}

enum Channel { Red, Green1, Green2, Blue };

} // namespace

InstrumentModel::InstrumentModel(const CassetteScene& scene, const InstrumentOptics& optics)
    : m_optics(optics)
{
    m_reflectance = SceneRenderer::reflectance(scene, &m_truth);
    if (optics.vignetting != 0.0) {
        const double cx = (m_reflectance.cols - 1) / 2.0;
        const double cy = (m_reflectance.rows - 1) / 2.0;
        const double corner = std::max(1.0, cx * cx + cy * cy);
        for (int y = 0; y < m_reflectance.rows; ++y) {
            float* row = m_reflectance.ptr<float>(y);
            for (int x = 0; x < m_reflectance.cols; ++x)
                row[x] *= static_cast<float>(1.0 - optics.vignetting * ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / corner);
        }
    }
    if (optics.readNoise > 0.0 || optics.shotNoise > 0.0) {
        m_noise.create(1, m_reflectance.cols * (m_reflectance.rows + 1), CV_32F);
        cv::RNG rng(optics.seed);
        rng.fill(m_noise, cv::RNG::NORMAL, 0.0, 1.0);
    }
}

double InstrumentModel::field(int group, double x, double y, const cv::Size& size)
{
    const double u = (x + 0.5) / size.width;
    const double v = (y + 0.5) / size.height;
    switch (group) {
    case 1: return sideShare(u) / 2.0;
    case 2: return sideShare(v) / 2.0;
    case 3: return sideShare(1.0 - u) / 2.0;
    case 4: return sideShare(1.0 - v) / 2.0;
    default: return 0.0;
    }
}

void InstrumentModel::lightProfiles(const SensorState& state, std::vector<float>& columns,
                                    std::vector<float>& rows) const
{
    double light[4] = {0.0, 0.0, 0.0, 0.0};
    for (int group = 0; group < 4; ++group) {
        for (int colour = 0; colour < 3; ++colour)
            light[group] += state.leds[group][colour] * m_optics.efficiency[group][colour];
    }
    const cv::Size frame = size();
    columns.resize(static_cast<size_t>(frame.width));
    rows.resize(static_cast<size_t>(frame.height));
    for (int x = 0; x < frame.width; ++x)
        columns[x] = static_cast<float>(light[0] * field(1, x, 0, frame) + light[2] * field(3, x, 0, frame));
    for (int y = 0; y < frame.height; ++y)
        rows[y] = static_cast<float>(light[1] * field(2, 0, y, frame) + light[3] * field(4, 0, y, frame));
}

std::array<float, 4> InstrumentModel::channelFactors(const SensorState& state) const
{
    std::array<float, 4> factors{};
    for (int channel = 0; channel < 4; ++channel)
        factors[channel] = static_cast<float>(state.gains[channel] / 8.0 * m_optics.sensitivity[channel] * response
                                              * state.exposureUs);
    return factors;
}

template<typename Pixel>
void InstrumentModel::forEachPixel(const SensorState& state, const cv::Rect& rect, Pixel& pixel) const
{
    std::vector<float> columns;
    std::vector<float> rows;
    lightProfiles(state, columns, rows);
    const std::array<float, 4> factor = channelFactors(state);
    for (int y = rect.y; y < rect.br().y; ++y) {
        const float* reflectance = m_reflectance.ptr<float>(y);
        // Even rows: green 1, red; odd rows: blue, green 2.
        const float even = (y % 2 == 0) ? factor[Green1] : factor[Blue];
        const float odd = (y % 2 == 0) ? factor[Red] : factor[Green2];
        const float rowLight = rows[y];
        pixel.startRow(y);
        for (int x = rect.x; x < rect.br().x; ++x)
            pixel(x, ((x & 1) ? odd : even) * reflectance[x] * (columns[x] + rowLight));
    }
}

void InstrumentModel::render(const SensorState& state, unsigned sequence, unsigned char* pixels) const
{
    struct Writer {
        unsigned char* out;
        const float* noiseTable;
        size_t width;
        size_t noiseLength;
        size_t offset;
        float base;
        float read2;
        float shot;
        unsigned char* row = nullptr;
        const float* noise = nullptr;

        void startRow(int y)
        {
            row = out + static_cast<size_t>(y) * width;
            noise = noiseTable ? noiseTable + (offset + static_cast<size_t>(y) * width) % noiseLength : nullptr;
        }
        void operator()(int x, float signal)
        {
            float value = base + signal;
            if (noise)
                value += std::sqrt(read2 + shot * std::max(signal, 0.0f)) * noise[x];
            row[x] = static_cast<unsigned char>(std::clamp(value, 0.0f, 255.0f) + 0.5f);
        }
    };
    const cv::Size frame = size();
    const size_t area = static_cast<size_t>(frame.area());
    // A different stretch of the table for every frame.
    const size_t offset = m_noise.empty() ? 0 : (static_cast<size_t>(sequence) * 2654435761u) % area;
    Writer writer{pixels,
                  m_noise.empty() ? nullptr : m_noise.ptr<float>(),
                  static_cast<size_t>(frame.width),
                  area,
                  offset,
                  static_cast<float>(state.blackLevel - 8),
                  static_cast<float>(m_optics.readNoise * m_optics.readNoise),
                  static_cast<float>(m_optics.shotNoise)};
    forEachPixel(state, cv::Rect(cv::Point(), frame), writer);
}

cv::Mat InstrumentModel::frame(const SensorState& state, unsigned sequence) const
{
    cv::Mat image(size(), CV_8UC1);
    render(state, sequence, image.data);
    return image;
}

double InstrumentModel::noiseFreeMean(const SensorState& state, const cv::Rect& rect) const
{
    const cv::Rect inside = rect & cv::Rect(cv::Point(), size());
    if (inside.empty())
        return 0.0;
    struct Sum {
        double base;
        double total = 0.0;
        void startRow(int) {}
        void operator()(int, float signal) { total += std::clamp(base + signal, 0.0, 255.0); }
    } sum{state.blackLevel - 8.0};
    forEachPixel(state, inside, sum);
    return sum.total / inside.area();
}

} // namespace Simulation
