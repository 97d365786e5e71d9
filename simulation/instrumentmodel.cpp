#include "simulation/instrumentmodel.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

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

// Frames are worked on in bands of rows: small enough for the cache
// between the steps, and scratch images in the allocator's reused blocks.
const int kBandRows = 8;

bool sameState(const SensorState& a, const SensorState& b)
{
    return a.exposureUs == b.exposureUs && a.gains == b.gains && a.blackLevel == b.blackLevel && a.leds == b.leds;
}

// floor(clamp(v, 0, 255) + 0.5) of float values into bytes, the float sum
// rounded as a pixel's own arithmetic rounds it. No operation with a scalar
// here or below: OpenCV allocates a buffer for the scalar on every call.
// convertTo(alpha 1, beta b) adds b in single float rounding.
class Quantizer
{
public:
    // Changes value.
    void run(cv::Mat& value, cv::Mat& out)
    {
        // Within 0..255 the sum is the clamped value's; outside, the
        // conversion saturates to the same ends.
        value.convertTo(value, CV_32F, 1.0, 0.5);
        // Rounds half to even: one too many where that went up (the
        // subtraction stops at 0 for values below -0.5).
        value.convertTo(out, CV_8U);
        out.convertTo(m_rounded, CV_32F);
        cv::compare(m_rounded, value, m_roundedUp, cv::CMP_GT);
        if (m_ones.size() != out.size())
            m_ones = cv::Mat::ones(out.size(), CV_8UC1);
        cv::min(m_roundedUp, m_ones, m_roundedUp);
        cv::subtract(out, m_roundedUp, out);
    }

private:
    cv::Mat m_rounded;
    cv::Mat m_roundedUp;
    cv::Mat m_ones;
};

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
    const std::shared_ptr<const StateImages> images = stateImages(state);
    const cv::Size frame = size();
    cv::Mat out(frame, CV_8UC1, pixels);
    if (m_noise.empty()) {
        images->frame.copyTo(out);
        return;
    }
    const size_t width = static_cast<size_t>(frame.width);
    const size_t area = static_cast<size_t>(frame.area());
    // A different stretch of the table for every frame; row y starts at
    // (offset + y·width) mod area, so the stretch restarts at the table's
    // beginning once, at wrapRow.
    const size_t offset = (static_cast<size_t>(sequence) * 2654435761u) % area;
    const int wrapRow = static_cast<int>((area - offset + width - 1) / width);
    float* table = const_cast<float*>(m_noise.ptr<float>());
    Quantizer quantizer;
    cv::Mat value;
    for (int top = 0; top < frame.height;) {
        int bottom = std::min(top + kBandRows, frame.height);
        if (top < wrapRow)
            bottom = std::min(bottom, wrapRow);
        const cv::Mat noise(bottom - top, frame.width, CV_32F, table + (offset + top * width) % area);
        cv::multiply(images->spread.rowRange(top, bottom), noise, value);
        cv::add(images->level.rowRange(top, bottom), value, value);
        cv::Mat band = out.rowRange(top, bottom);
        quantizer.run(value, band);
        top = bottom;
    }
}

std::shared_ptr<const InstrumentModel::StateImages> InstrumentModel::stateImages(const SensorState& state) const
{
    const std::lock_guard<std::mutex> lock(m_cacheMutex);
    if (m_cache && sameState(m_cache->state, state))
        return m_cache;
    // The images of the last state are overwritten unless a frame is still
    // being drawn from them: fresh pages for every state cost more than the
    // drawing.
    if (!m_cache || m_cache.use_count() > 1)
        m_cache = std::make_shared<StateImages>();
    fillStateImages(state, *m_cache);
    return m_cache;
}

void InstrumentModel::fillStateImages(const SensorState& state, StateImages& images) const
{
    const cv::Size frame = size();
    std::vector<float> columns;
    std::vector<float> rows;
    lightProfiles(state, columns, rows);
    const std::array<float, 4> factor = channelFactors(state);
    // Even rows: green 1, red; odd rows: blue, green 2. Bands start on even rows.
    const cv::Mat tile = (cv::Mat_<float>(2, 2) << factor[Green1], factor[Red], factor[Blue], factor[Green2]);
    const cv::Mat factors = cv::repeat(tile, kBandRows / 2, (frame.width + 1) / 2).colRange(0, frame.width);
    const cv::Mat columnLight(1, frame.width, CV_32F, columns.data());
    const bool noisy = !m_noise.empty();
    const float base = static_cast<float>(state.blackLevel - 8);
    const float read2 = static_cast<float>(m_optics.readNoise * m_optics.readNoise);
    const float shot = static_cast<float>(m_optics.shotNoise);

    images.state = state;
    images.level.create(frame, CV_32F);
    if (noisy)
        images.spread.create(frame, CV_32F);
    else
        images.frame.create(frame, CV_8UC1);
    cv::Mat light(kBandRows, frame.width, CV_32F);
    cv::Mat signal;
    cv::Mat value;
    Quantizer quantizer;
    for (int top = 0; top < frame.height; top += kBandRows) {
        const int bottom = std::min(top + kBandRows, frame.height);
        const int count = bottom - top;
        for (int y = top; y < bottom; ++y) {
            cv::Mat row = light.row(y - top);
            columnLight.convertTo(row, CV_32F, 1.0, rows[y]);
        }
        // Same order of float operations as a pixel's (factor · R) · (column + row light).
        cv::multiply(factors.rowRange(0, count), m_reflectance.rowRange(top, bottom), signal);
        cv::multiply(signal, light.rowRange(0, count), signal);
        cv::Mat level = images.level.rowRange(top, bottom);
        signal.convertTo(level, CV_32F, 1.0, base);
        if (!noisy) {
            cv::Mat out = images.frame.rowRange(top, bottom);
            level.copyTo(value);
            quantizer.run(value, out);
            continue;
        }
        cv::Mat spread = images.spread.rowRange(top, bottom);
        // max(signal, 0) · shot + read², each step rounded on its own.
        cv::threshold(signal, signal, 0.0, 0.0, cv::THRESH_TOZERO);
        signal.convertTo(spread, CV_32F, shot, 0.0);
        spread.convertTo(spread, CV_32F, 1.0, read2);
        cv::sqrt(spread, spread);
    }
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
