/*
 * Draws a cassette scene onto a float canvas in layers and turns it into an 8-bit frame with
 * noise, or into a reflectance map. layOut() fills the scene truth and builds the layers bottom to
 * top. drawBase() paints the background, drawer band, disc, gray target and patches. drawLayers()
 * paints the rectangle layers over them, with 4 x 4 supersampling near edges. The shapes are
 * cached as one stage, then copied for the lit and blurred Frame stage or the unlit Reflectance
 * stage, each cached separately; noise is added per call and never enters the cache.
 */
#include "simulation/scenerenderer.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "simulation/scenedrawingcache.h"

namespace Simulation {

namespace {

// Sample offsets of a 4 x 4 grid inside a pixel centred on 0.
const double kSubSamples[4] = { -0.375, -0.125, 0.125, 0.375 };
// Farther than this from an edge, a pixel lies wholly on one side.
const double kHalfDiagonal = 0.71;

// A filled rotated rectangle and what it shows inside.
class Layer
{
public:
    // Flat fills with one gray, Membrane darkens its gray along the lanes' lines, and Code shows
    // the symbol's modules on a label.
    enum class Kind { Flat, Membrane, Code };

    Layer(const cv::RotatedRect& rect, Kind kind, float gray)
        : m_kind(kind)
        , m_rect(rect)
        , m_cos(std::cos(rect.angle * CV_PI / 180.0))
        , m_sin(std::sin(rect.angle * CV_PI / 180.0))
        , m_gray(gray)
    {
    }

    void setMembrane(const cv::Point2d& origin, const std::vector<SceneLane>* lanes)
    {
        m_membraneOrigin = origin;
        m_lanes = lanes;
    }

    void setCode(const cv::Mat& modules, double moduleSize, double symbolOffset, float black)
    {
        m_modules = modules;
        m_moduleSize = moduleSize;
        m_symbolOffset = symbolOffset;
        m_black = black;
    }

    // Rectangle coordinates of a frame point and its distance inside the
    // border (negative outside). Returned by value: kept in registers, not
    // on a sanitizer-watched stack.
    struct Local
    {
        double u;
        double v;
        double inside;
    };

    // Rotates the offset from the centre by minus the angle into rectangle axes with the origin at
    // the top-left corner: for an unrotated 20 x 10 rect centred at (50, 40), frame point (45, 40)
    // gives u 5, v 5 and inside 5.
    Local local(double x, double y) const
    {
        const double dx = x - m_rect.center.x;
        const double dy = y - m_rect.center.y;
        const double u = dx * m_cos + dy * m_sin + m_rect.size.width / 2.0;
        const double v = -dx * m_sin + dy * m_cos + m_rect.size.height / 2.0;
        return { u, v, std::min(std::min(u, m_rect.size.width - u), std::min(v, m_rect.size.height - v)) };
    }

    bool uniform() const { return m_kind == Kind::Flat; }
    float gray() const { return m_gray; }

    // The membrane adds its top-left corner in cassette coordinates, so points can be compared
    // with lane rects given in cassette coordinates.
    float valueAt(double u, double v) const
    {
        switch (m_kind) {
        case Kind::Flat: return m_gray;
        case Kind::Membrane: return membraneAt(u + m_membraneOrigin.x, v + m_membraneOrigin.y);
        case Kind::Code: return codeAt(u - m_symbolOffset, v - m_symbolOffset);
        }
        return m_gray;
    }

    cv::Rect frameBox() const { return m_rect.boundingRect(); }

private:
    float membraneAt(double cu, double cv) const
    {
        // The lines of every lane containing the point add up, so overlapping lines darken more.
        double dip = 0.0;
        for (const SceneLane& lane : *m_lanes) {
            if (cu < lane.rect.x || cu >= lane.rect.x + lane.rect.width || cv < lane.rect.y
                || cv >= lane.rect.y + lane.rect.height)
                continue;
            // Lane column c covers [c, c + 1) of the lane, so its centre is c + 0.5.
            const double column = cu - lane.rect.x - 0.5;
            for (const SceneLine& line : lane.lines) {
                const double d = column - line.centre;
                // A positive flatWidth draws a hard-edged bar of full depth; otherwise a Gaussian
                // cut off at 6 sigma is used, so sigma 2 and depth 30 give 30 at the centre and
                // about 18 two columns away.
                if (line.flatWidth > 0.0)
                    dip += std::abs(d) < line.flatWidth / 2.0 ? line.depth : 0.0;
                else if (std::abs(d) < 6.0 * line.sigma)
                    dip += line.depth * std::exp(-d * d / (2.0 * line.sigma * line.sigma));
            }
        }
        return static_cast<float>(m_gray - dip);
    }

    float codeAt(double su, double sv) const
    {
        // su and sv are measured from the symbol's top-left, so the quiet zone and any extra label
        // modules fall outside the module grid and show the label gray.
        if (su < 0.0 || sv < 0.0)
            return m_gray;
        // With moduleSize 4, su 9.5 falls in column 2.
        const int col = static_cast<int>(su / m_moduleSize);
        const int row = static_cast<int>(sv / m_moduleSize);
        if (col >= m_modules.cols || row >= m_modules.rows)
            return m_gray;
        return m_modules.at<std::uint8_t>(row, col) ? m_black : m_gray;
    }

    Kind m_kind;
    cv::RotatedRect m_rect;
    double m_cos;
    double m_sin;
    float m_gray;
    cv::Point2d m_membraneOrigin;
    const std::vector<SceneLane>* m_lanes = nullptr;
    cv::Mat m_modules;
    double m_moduleSize = 1.0;
    double m_symbolOffset = 0.0;
    float m_black = 0.0f;
};

cv::RotatedRect cassetteChild(const SceneTruth& truth, const cv::Rect& rect)
{
    // A child rect is given in cassette coordinates and takes the cassette's angle; only its
    // centre is mapped to the frame.
    const cv::Point2d centre = truth.cassetteToFrame({ rect.x + rect.width / 2.0, rect.y + rect.height / 2.0 });
    return cv::RotatedRect(cv::Point2f(centre), cv::Size2f(rect.size()), truth.cassette.angle);
}

SceneTruth::Code placeCode(const CassetteScene& scene, const SceneTruth& truth, const SceneCode& code,
                           const CodeSymbol& symbol)
{
    SceneTruth::Code placed;
    placed.format = code.format;
    placed.text = code.text;
    placed.moduleSize = code.moduleSize;
    placed.modules = cv::Size(symbol.cols(), symbol.rows());
    placed.encodedByLibdmtx = symbol.encodedByLibdmtx();
    const double m = code.moduleSize;
    // The label holds the symbol plus a quiet zone on each side, and its width adds the extra
    // modules: a 10 x 10 symbol with 2 quiet modules, 0 extra and module 4 gives 56 x 56.
    const cv::Size2f labelSize(static_cast<float>((symbol.cols() + 2 * code.quietModules + code.extraLabelModules) * m),
                               static_cast<float>((symbol.rows() + 2 * code.quietModules) * m));
    cv::Point2d centre = code.centre;
    double angle = code.angle;
    // A code on the cassette has its centre in cassette coordinates and turns with the cassette.
    if (code.onCassette) {
        centre = truth.cassetteToFrame(code.centre);
        angle += scene.cassetteAngle;
    }
    placed.label = cv::RotatedRect(cv::Point2f(centre), labelSize, static_cast<float>(angle));
    const double offset = code.quietModules * m;
    // The symbol sits quietModules modules in from the label's top-left corner, so the extra label
    // modules lie past its right edge.
    const cv::Point2d symbolCentre = rotatedRectToFrame(
        placed.label, { offset + symbol.cols() * m / 2.0, offset + symbol.rows() * m / 2.0 });
    placed.symbol = cv::RotatedRect(cv::Point2f(symbolCentre),
                                    cv::Size2f(static_cast<float>(symbol.cols() * m), static_cast<float>(symbol.rows() * m)),
                                    static_cast<float>(angle));
    return placed;
}

void drawBase(const CassetteScene& scene, cv::Mat& canvas)
{
    canvas.setTo(scene.background);
    // Clamping keeps rowRange valid: a top of -5 paints the whole frame, and one beyond the height
    // paints no rows.
    const int drawerTop = std::clamp(scene.drawerBandTop, 0, canvas.rows);
    canvas.rowRange(drawerTop, canvas.rows).setTo(scene.drawerGray);

    if (scene.drawDisc) {
        const double r = scene.discRadius;
        // The box reaches a pixel beyond the disc on each side and is clipped to the canvas, so
        // only pixels the edge can touch are sampled.
        const cv::Rect box = cv::Rect(cvFloor(scene.discCentre.x - r - 1), cvFloor(scene.discCentre.y - r - 1),
                                      cvCeil(2 * r + 3), cvCeil(2 * r + 3))
            & cv::Rect(cv::Point(), canvas.size());
        for (int y = box.y; y < box.br().y; ++y) {
            float* row = canvas.ptr<float>(y);
            for (int x = box.x; x < box.br().x; ++x) {
                int inside = 0;
                for (double sy : kSubSamples) {
                    for (double sx : kSubSamples) {
                        const double dx = x + sx - scene.discCentre.x;
                        const double dy = y + sy - scene.discCentre.y;
                        inside += dx * dx + dy * dy <= r * r ? 1 : 0;
                    }
                }
                // Blends toward discGray by the share of the 16 samples inside: 4 samples inside
                // move a pixel a quarter of the way.
                row[x] += static_cast<float>((scene.discGray - row[x]) * inside / 16.0);
            }
        }
    }
    // The gray target and the patches are plain axis-aligned fills, clipped to the canvas, each
    // painted over what came before.
    if (scene.drawGrayTarget)
        canvas(scene.grayTargetRect & cv::Rect(cv::Point(), canvas.size())).setTo(scene.grayTargetGray);
    for (const ScenePatch& patch : scene.patches)
        canvas(patch.rect & cv::Rect(cv::Point(), canvas.size())).setTo(patch.gray);
}

void drawLayers(const std::vector<Layer>& layers, cv::Mat& canvas)
{
    if (layers.empty())
        return;
    cv::Rect region = layers.front().frameBox();
    for (const Layer& layer : layers)
        region |= layer.frameBox();
    // Grows the union of the layer boxes by one pixel on each side to cover pixels whose samples
    // can touch a border, then clips it to the canvas.
    region = (region + cv::Size(2, 2) - cv::Point(1, 1)) & cv::Rect(cv::Point(), canvas.size());

    for (int y = region.y; y < region.br().y; ++y) {
        float* row = canvas.ptr<float>(y);
        for (int x = region.x; x < region.br().x; ++x) {
            // Searches from the top layer down for the first one the pixel may touch; a flat layer
            // that surely covers the whole pixel is written directly.
            auto top = layers.rbegin();
            for (; top != layers.rend(); ++top) {
                const double inside = top->local(x, y).inside;
                if (inside < -kHalfDiagonal)
                    continue;
                if (inside > kHalfDiagonal && top->uniform()) {
                    row[x] = top->gray();
                    // Setting top to rend makes the check below skip sampling for this pixel.
                    top = layers.rend();
                }
                break;
            }
            if (top == layers.rend())
                continue;
            // The layers above lie farther than any sample from the pixel centre.
            const float base = row[x];
            double sum = 0.0;
            for (double sy : kSubSamples) {
                for (double sx : kSubSamples) {
                    float value = base;
                    // Each sample takes the value of the highest layer from top down that contains
                    // it, otherwise the base; the 16 results are averaged.
                    for (auto layer = top; layer != layers.rend(); ++layer) {
                        const Layer::Local at = layer->local(x + sx, y + sy);
                        if (at.inside >= 0.0) {
                            value = layer->valueAt(at.u, at.v);
                            break;
                        }
                    }
                    sum += value;
                }
            }
            row[x] = static_cast<float>(sum / 16.0);
        }
    }
}

void applyLighting(const SceneTruth& truth, cv::Mat& canvas)
{
    // Other lighting multiplies each pixel by the truth's factor at its position.
    if (truth.lighting == SceneLighting::Flat)
        return;
    for (int y = 0; y < canvas.rows; ++y) {
        float* row = canvas.ptr<float>(y);
        for (int x = 0; x < canvas.cols; ++x)
            row[x] = static_cast<float>(row[x] * truth.lightingFactor(x, y));
    }
}

// What the scene shows where, bottom to top, with its truth.
std::vector<Layer> layOut(const CassetteScene& scene, SceneTruth& truth)
{
    // truth takes the scene's geometry in every case; the disc radius and gray target rect are
    // zeroed when those are not drawn.
    truth.hasCassette = scene.drawCassette;
    truth.cassette = cv::RotatedRect(cv::Point2f(scene.cassetteCentre), cv::Size2f(scene.cassetteSize),
                                     static_cast<float>(scene.cassetteAngle));
    truth.membraneGray = scene.membraneGray;
    truth.rectangles = scene.rectangles;
    truth.discCentre = scene.discCentre;
    truth.discRadius = scene.drawDisc ? scene.discRadius : 0.0;
    truth.grayTargetRect = scene.drawGrayTarget ? scene.grayTargetRect : cv::Rect();
    truth.grayTargetGray = scene.grayTargetGray;
    truth.frameSize = scene.frameSize;
    truth.lighting = scene.lighting;
    truth.lightingEdgeFactor = scene.lightingEdgeFactor;

    // Bottom to top.
    std::vector<Layer> layers;
    if (scene.drawCassette) {
        // The membrane layer points at this copy of the lanes, so truth must outlive the layers
        // and keep its lanes vector unchanged while they are used.
        truth.lanes = scene.lanes;
        layers.emplace_back(truth.cassette, Layer::Kind::Flat, static_cast<float>(scene.cassetteGray));
        layers.emplace_back(cassetteChild(truth, scene.window), Layer::Kind::Flat, static_cast<float>(scene.windowGray));
        Layer membrane(cassetteChild(truth, scene.membrane), Layer::Kind::Membrane, static_cast<float>(scene.membraneGray));
        membrane.setMembrane(cv::Point2d(scene.membrane.tl()), &truth.lanes);
        layers.push_back(membrane);
    }
    for (const SceneRectangle& rectangle : scene.rectangles)
        layers.emplace_back(rectangle.rect, Layer::Kind::Flat, static_cast<float>(rectangle.gray));
    for (const SceneCode& code : scene.codes) {
        // A code on the cassette is skipped when no cassette is drawn, and then gets no truth
        // entry either.
        if (code.onCassette && !scene.drawCassette)
            continue;
        const CodeSymbol symbol = CodeSymbol::encode(code.text, code.format);
        truth.codes.push_back(placeCode(scene, truth, code, symbol));
        Layer label(truth.codes.back().label, Layer::Kind::Code, static_cast<float>(code.white));
        // The symbol offset is the quiet zone's width in pixels, so module (0, 0) starts
        // quietModules modules in from the label's corner.
        label.setCode(symbol.modules(), code.moduleSize, code.quietModules * double(code.moduleSize),
                      static_cast<float>(code.black));
        layers.push_back(label);
    }
    return layers;
}

// The shapes of the scene on a float canvas, with what was drawn.
cv::Mat drawScene(const CassetteScene& scene, SceneTruth& truth)
{
    const std::vector<Layer> layers = layOut(scene, truth);
    cv::Mat canvas(scene.frameSize, CV_32F);
    drawBase(scene, canvas);
    drawLayers(layers, canvas);
    return canvas;
}

SceneDrawingCache& drawings()
{
    // None unless asked for: a program draws its scene once.
    static SceneDrawingCache cache(0);
    return cache;
}

SceneDrawingCache::Drawing shapes(const CassetteScene& scene)
{
    // Both the Frame and Reflectance stages start from this cached drawing.
    return drawings().drawing(SceneDrawingCache::Stage::Shapes, scene, [&scene] {
        SceneDrawingCache::Drawing drawn;
        drawn.canvas = drawScene(scene, drawn.truth);
        return drawn;
    });
}

// A stage of the scene: its shapes, lit when asked, then blurred.
SceneDrawingCache::Drawing shaded(SceneDrawingCache::Stage stage, const CassetteScene& scene)
{
    return drawings().drawing(stage, scene, [stage, &scene] {
        SceneDrawingCache::Drawing drawn = shapes(scene);
        // Cloned because the shapes canvas is shared with the cache, and lighting and blur change
        // it in place.
        drawn.canvas = drawn.canvas.clone();
        if (stage == SceneDrawingCache::Stage::Frame)
            applyLighting(drawn.truth, drawn.canvas);
        // Blur applies to both stages; only Frame is lit.
        if (scene.blurSigma > 0.0)
            cv::GaussianBlur(drawn.canvas, drawn.canvas, cv::Size(0, 0), scene.blurSigma);
        return drawn;
    });
}

} // namespace

SceneFrame SceneRenderer::render(const CassetteScene& scene)
{
    const SceneDrawingCache::Drawing drawn = shaded(SceneDrawingCache::Stage::Frame, scene);
    SceneFrame frame;
    frame.truth = drawn.truth;
    // Noise is drawn from the scene's seed on each call, so equal seeds give equal frames.
    if (scene.noiseSigma > 0.0) {
        cv::Mat noise(drawn.canvas.size(), CV_32F);
        cv::RNG rng(scene.seed);
        rng.fill(noise, cv::RNG::NORMAL, 0.0, scene.noiseSigma);
        // Into the noise: the drawing is shared.
        cv::add(drawn.canvas, noise, noise);
        // convertTo rounds and saturates to the 0 to 255 range.
        noise.convertTo(frame.image, CV_8U);
    } else {
        drawn.canvas.convertTo(frame.image, CV_8U);
    }
    return frame;
}

void SceneRenderer::keepDrawings(size_t count)
{
    drawings().setCapacity(count);
}

SceneTruth SceneRenderer::truth(const CassetteScene& scene)
{
    SceneTruth truth;
    // Lays the scene out without drawing it, so no pixels are painted and the cache is not
    // touched.
    layOut(scene, truth);
    return truth;
}

cv::Mat SceneRenderer::reflectance(const CassetteScene& scene, SceneTruth* truth, double scale)
{
    const SceneDrawingCache::Drawing drawn = shaded(SceneDrawingCache::Stage::Reflectance, scene);
    if (truth)
        *truth = drawn.truth;
    // Division yields a new matrix, leaving the cached canvas unchanged; a scale of 255 maps a
    // gray of 255 to 1.
    return drawn.canvas / scale;
}

} // namespace Simulation
