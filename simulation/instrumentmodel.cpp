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

// Noise numbers are drawn this many at a time: a float table of a whole
// frame would double the memory of the start.
const int kNoiseDraw = 1 << 16;

// The noise-free signal (factor · R) · (column + row light) band after band,
// in the order of a pixel's own float operations. Without light it is 0
// everywhere, whatever R is.
class SignalBands
{
public:
    SignalBands(const std::array<float, 4>& factor, std::vector<float> columns, std::vector<float> rows)
        : m_columns(std::move(columns))
        , m_rows(std::move(rows))
        , m_columnLight(1, static_cast<int>(m_columns.size()), CV_32F, m_columns.data())
        , m_signal(cv::Mat::zeros(kBandRows, m_columnLight.cols, CV_32F))
    {
        const auto nonZero = [](float v) { return v != 0.0f; };
        m_lit = (std::any_of(m_columns.begin(), m_columns.end(), nonZero)
                 || std::any_of(m_rows.begin(), m_rows.end(), nonZero))
                && std::any_of(factor.begin(), factor.end(), nonZero);
        if (!m_lit)
            return;
        // Even rows: green 1, red; odd rows: blue, green 2. Two rows more
        // than a band: bands may start on odd rows.
        const int width = m_columnLight.cols;
        const cv::Mat tile = (cv::Mat_<float>(2, 2) << factor[Green1], factor[Red], factor[Blue], factor[Green2]);
        m_factors = cv::repeat(tile, kBandRows / 2 + 1, (width + 1) / 2).colRange(0, width);
        m_light.create(kBandRows, width, CV_32F);
    }
    // The column light looks at the vector.
    SignalBands(const SignalBands&) = delete;
    SignalBands& operator=(const SignalBands&) = delete;

    // Whether run() looks at the reflectance.
    bool lit() const { return m_lit; }

    // Rows top to bottom, at most kBandRows; valid until the next call.
    const cv::Mat& run(const cv::Mat& reflectance, int top, int bottom)
    {
        const int count = bottom - top;
        m_band = m_signal.rowRange(0, count);
        if (!m_lit)
            return m_band;
        for (int y = top; y < bottom; ++y) {
            cv::Mat row = m_light.row(y - top);
            m_columnLight.convertTo(row, CV_32F, 1.0, m_rows[static_cast<size_t>(y)]);
        }
        cv::multiply(m_factors.rowRange(top % 2, top % 2 + count), reflectance.rowRange(top, bottom), m_band);
        cv::multiply(m_band, m_light.rowRange(0, count), m_band);
        return m_band;
    }

private:
    std::vector<float> m_columns;
    std::vector<float> m_rows;
    cv::Mat m_columnLight;
    cv::Mat m_signal;
    cv::Mat m_band;
    cv::Mat m_factors;
    cv::Mat m_light;
    bool m_lit = false;
};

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
    : m_scene(scene)
    , m_truth(SceneRenderer::truth(scene))
    , m_optics(optics)
{
    if (optics.readNoise > 0.0 || optics.shotNoise > 0.0)
        m_noise = noiseTable(optics.seed, m_scene.frameSize.width * (m_scene.frameSize.height + 1));
}

cv::Mat InstrumentModel::noiseTable(unsigned seed, int count)
{
    // The last table is kept for the next model of the same seed and size:
    // drawing millions of normal numbers costs more than a frame, and tests
    // set up a model per case.
    static std::mutex mutex;
    static unsigned keptSeed = 0;
    static cv::Mat kept;
    const std::lock_guard<std::mutex> lock(mutex);
    if (!kept.empty() && keptSeed == seed && kept.cols == count)
        return kept;
    cv::Mat table(1, count, CV_8S);
    cv::RNG rng(seed);
    cv::Mat normal;
    for (int start = 0; start < count; start += kNoiseDraw) {
        const int end = std::min(count, start + kNoiseDraw);
        normal.create(1, end - start, CV_32F);
        rng.fill(normal, cv::RNG::NORMAL, 0.0, 1.0);
        cv::Mat steps = table.colRange(start, end);
        normal.convertTo(steps, CV_8S, noiseSteps);
    }
    keptSeed = seed;
    kept = table;
    return table;
}

const cv::Mat& InstrumentModel::reflectance() const
{
    std::call_once(m_drawn, [this] {
        cv::Mat drawn = SceneRenderer::reflectance(m_scene);
        const double vignetting = m_optics.vignetting;
        if (vignetting != 0.0) {
            const double cx = (drawn.cols - 1) / 2.0;
            const double cy = (drawn.rows - 1) / 2.0;
            const double corner = std::max(1.0, cx * cx + cy * cy);
            for (int y = 0; y < drawn.rows; ++y) {
                float* row = drawn.ptr<float>(y);
                for (int x = 0; x < drawn.cols; ++x)
                    row[x] *= static_cast<float>(1.0 - vignetting * ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / corner);
            }
        }
        m_reflectance = drawn;
    });
    return m_reflectance;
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
    const cv::Mat& drawn = reflectance();
    for (int y = rect.y; y < rect.br().y; ++y) {
        const float* reflectance = drawn.ptr<float>(y);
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
    const cv::Size frame = size();
    cv::Mat out(frame, CV_8UC1, pixels);
    std::vector<float> columns;
    std::vector<float> rows;
    lightProfiles(state, columns, rows);
    SignalBands bands(channelFactors(state), std::move(columns), std::move(rows));
    const cv::Mat unlit;
    const cv::Mat& drawn = bands.lit() ? reflectance() : unlit;
    const bool noisy = !m_noise.empty();
    const size_t width = static_cast<size_t>(frame.width);
    const size_t area = static_cast<size_t>(frame.area());
    // A different stretch of the table for every frame; row y starts at
    // (offset + y·width) mod area, so the stretch restarts at the table's
    // beginning once, at wrapRow.
    const size_t offset = (static_cast<size_t>(sequence) * 2654435761u) % area;
    const int wrapRow = noisy ? static_cast<int>((area - offset + width - 1) / width) : frame.height;
    schar* table = noisy ? const_cast<schar*>(m_noise.ptr<schar>()) : nullptr;
    const float base = static_cast<float>(state.blackLevel - 8);
    const float read2 = static_cast<float>(m_optics.readNoise * m_optics.readNoise);
    const float shot = static_cast<float>(m_optics.shotNoise);
    cv::Mat levels(kBandRows, frame.width, CV_32F);
    cv::Mat spreads(kBandRows, frame.width, CV_32F);
    cv::Mat noises(kBandRows, frame.width, CV_32F);
    Quantizer quantizer;
    for (int top = 0; top < frame.height;) {
        int bottom = std::min(top + kBandRows, frame.height);
        if (top < wrapRow)
            bottom = std::min(bottom, wrapRow);
        const int count = bottom - top;
        const cv::Mat& signal = bands.run(drawn, top, bottom);
        cv::Mat level = levels.rowRange(0, count);
        signal.convertTo(level, CV_32F, 1.0, base);
        cv::Mat band = out.rowRange(top, bottom);
        if (noisy) {
            cv::Mat spread = spreads.rowRange(0, count);
            // max(signal, 0) · shot + read², each step rounded on its own.
            cv::threshold(signal, spread, 0.0, 0.0, cv::THRESH_TOZERO);
            spread.convertTo(spread, CV_32F, shot, 0.0);
            spread.convertTo(spread, CV_32F, 1.0, read2);
            cv::sqrt(spread, spread);
            const cv::Mat steps(count, frame.width, CV_8S, table + (offset + top * width) % area);
            cv::Mat noise = noises.rowRange(0, count);
            steps.convertTo(noise, CV_32F, 1.0 / noiseSteps);
            cv::multiply(spread, noise, noise);
            cv::add(level, noise, level);
        }
        quantizer.run(level, band);
        top = bottom;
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
