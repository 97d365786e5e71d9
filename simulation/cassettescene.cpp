/*
 * Builds simulated camera scenes. Named presets fill a CassetteScene's fields or adapt other
 * presets: instrumentWithCassette starts from instrument and borrows typical's lanes and codes.
 * SceneTruth maps cassette points into the frame and gives a lighting factor per pixel.
 * straightenedRegion cuts a rotated rectangle out of a frame as an upright image. All of these
 * share one convention: local (0, 0) is a rectangle's corner, and u runs along its width and v
 * along its height, both turned by the rectangle's angle.
 */
#include "simulation/cassettescene.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace Simulation {

namespace {

// Unit vector along the width after turning by angleDegrees; axisV is the same vector turned a
// further 90°.
cv::Point2d axisU(double angleDegrees)
{
    const double a = angleDegrees * CV_PI / 180.0;
    return { std::cos(a), std::sin(a) };
}

cv::Point2d axisV(double angleDegrees)
{
    const double a = angleDegrees * CV_PI / 180.0;
    return { -std::sin(a), std::cos(a) };
}

} // namespace

// Two lanes of 700 × 60 at x 750, 140 apart in y, each with a line at 150 of depth 50 and one at
// 450 of depth 20.
CassetteScene CassetteScene::typical()
{
    CassetteScene scene;
    SceneLine control;
    control.centre = 150;
    control.depth = 50;
    SceneLine test;
    test.centre = 450;
    test.depth = 20;
    scene.lanes = { { cv::Rect(750, 200, 700, 60), { control, test } },
                    { cv::Rect(750, 340, 700, 60), { control, test } } };
    SceneCode code;
    code.text = "KT7-0001-LOT42";
    code.centre = { 330.0, 300.0 };
    scene.codes = { code };
    return scene;
}

CassetteScene CassetteScene::emptyDrawer()
{
    CassetteScene scene;
    scene.drawCassette = false;
    return scene;
}

CassetteScene CassetteScene::instrument()
{
    CassetteScene scene;
    scene.background = 200;
    scene.drawerGray = 200;
    scene.discGray = 900;
    scene.drawGrayTarget = false;
    scene.drawCassette = false;
    // A little wider than the ROIs, so that the optics' blur stays outside them.
    const int margin = 10;
    const struct {
        cv::Point roi;
        int perMille;
    } patches[] = {{{1821, 1701}, 50}, {{1525, 1707}, 500}, {{946, 1712}, 750}, {{1236, 1712}, 900}};
    // Each 110 × 110 ROI grows by the margin on every side; e.g. {1821, 1701} gives Rect(1811,
    // 1691, 130, 130).
    for (const auto& patch : patches)
        scene.patches.push_back({cv::Rect(patch.roi.x - margin, patch.roi.y - margin, 110 + 2 * margin, 110 + 2 * margin),
                                 patch.perMille});
    scene.blurSigma = 0.8;
    scene.noiseSigma = 0.0;
    scene.lighting = SceneLighting::Flat;
    return scene;
}

CassetteScene CassetteScene::instrumentWithCassette()
{
    CassetteScene scene = instrument();
    const CassetteScene typical = CassetteScene::typical();
    scene.drawCassette = true;
    scene.cassetteGray = 800;
    scene.windowGray = 550;
    scene.membraneGray = 900;
    scene.lanes = typical.lanes;
    // Lines five times deeper: the 50 becomes 250 and the 20 becomes 100.
    for (SceneLane& lane : scene.lanes) {
        for (SceneLine& line : lane.lines)
            line.depth *= 5.0;
    }
    scene.codes = typical.codes;
    for (SceneCode& code : scene.codes) {
        code.black = 60;
        code.white = 900;
    }
    return scene;
}

CassetteScene CassetteScene::instrumentWithCard()
{
    CassetteScene scene = instrument();
    SceneRectangle card;
    card.rect = cv::RotatedRect(cv::Point2f(1296.0f, 720.0f), cv::Size2f(2200.0f, 1100.0f), 0.0f);
    card.gray = 850;
    scene.rectangles.push_back(card);
    SceneCode code;
    code.text = "KT7-CARD";
    code.onCassette = false;
    code.centre = { 500.0, 720.0 };
    // Reflectances in per mille, as the cassette's code.
    code.black = 60;
    code.white = 900;
    scene.codes = { code };
    return scene;
}

CassetteScene CassetteScene::instrumentDrawerOpen()
{
    CassetteScene scene = instrument();
    scene.drawDisc = false;
    scene.patches.clear();
    return scene;
}

CassetteScene CassetteScene::codesOnly(const std::vector<SceneCode>& codes)
{
    CassetteScene scene = emptyDrawer();
    scene.drawDisc = false;
    scene.drawGrayTarget = false;
    scene.drawerBandTop = scene.frameSize.height;
    scene.codes = codes;
    for (SceneCode& code : scene.codes)
        code.onCassette = false;
    return scene;
}

// Local (w/2, h/2) lands on the centre; e.g. angle 0, centre (100, 50), size 40 × 20: local (0, 0)
// gives (80, 40).
cv::Point2d rotatedRectToFrame(const cv::RotatedRect& rect, const cv::Point2d& local)
{
    const cv::Point2d centre(rect.center);
    return centre + (local.x - rect.size.width / 2.0) * axisU(rect.angle)
        + (local.y - rect.size.height / 2.0) * axisV(rect.angle);
}

cv::Rect SceneTruth::laneInFoundCassette(size_t lane, int csp) const
{
    // e.g. rect (750, 200, 700, 60) with csp 10 gives (740, 190, 700, 60).
    return lanes.at(lane).rect - cv::Point(csp, csp);
}

cv::Point2d SceneTruth::cassetteToFrame(const cv::Point2d& point) const
{
    return rotatedRectToFrame(cassette, point);
}

cv::Mat SceneTruth::straightenedCassette(const cv::Mat& frame) const
{
    return straightenedRegion(frame, cassette, 0);
}

double SceneTruth::lightingFactor(double x, double y) const
{
    // lightingEdgeFactor is the factor reached at the far edge: Linear falls from 1 at x = 0 to it
    // at the last column, and Radial from 1 at the centre to it at the corners.
    const double loss = 1.0 - lightingEdgeFactor;
    switch (lighting) {
    case SceneLighting::Flat: return 1.0;
    case SceneLighting::Linear: return 1.0 - loss * x / std::max(1.0, frameSize.width - 1.0);
    case SceneLighting::Radial: break;
    }
    const double cx = (frameSize.width - 1) / 2.0;
    const double cy = (frameSize.height - 1) / 2.0;
    // max(1, ...) keeps a one-pixel frame from dividing by zero.
    const double share = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / std::max(1.0, cx * cx + cy * cy);
    return 1.0 - loss * share;
}

cv::Mat straightenedRegion(const cv::Mat& frame, const cv::RotatedRect& rect, int pad)
{
    // The origin is the centre of the first output pixel: half a pixel in from the corner, then
    // pad pixels further out.
    const cv::Point2d origin = rotatedRectToFrame(rect, { 0.5 - pad, 0.5 - pad });
    const cv::Point2d u = axisU(rect.angle);
    const cv::Point2d v = axisV(rect.angle);
    // Maps output (x, y) to frame points, which WARP_INVERSE_MAP lets warpAffine use as given;
    // pixels beyond the frame repeat its edge.
    const cv::Matx23d toFrame(u.x, v.x, origin.x, u.y, v.y, origin.y);
    const cv::Size size(cvRound(rect.size.width) + 2 * pad, cvRound(rect.size.height) + 2 * pad);
    cv::Mat straight;
    cv::warpAffine(frame, straight, toFrame, size, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
    return straight;
}

} // namespace Simulation
