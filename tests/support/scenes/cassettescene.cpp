/*
 * Builds stock test scenes and maps between a rotated rectangle's upright pixel grid and the
 * camera frame. typical() gives two lanes, each with a control line and a test line, plus one
 * code. emptyDrawer() and codesOnly() switch parts of the scene off. rotatedRectToFrame turns
 * upright rectangle coordinates into frame coordinates, and straightenedRegion uses the same axes
 * to resample a rectangle upright, which SceneTruth applies to its cassette.
 */
#include "tests/support/scenes/cassettescene.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace KT7Test {

namespace {

// For an angle of 90 degrees, u is (0, 1) and v is (-1, 0), so the rectangle's width runs down the
// frame.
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

CassetteScene CassetteScene::codesOnly(const std::vector<SceneCode>& codes)
{
    CassetteScene scene = emptyDrawer();
    scene.drawDisc = false;
    scene.drawGrayTarget = false;
    scene.drawerBandTop = scene.frameSize.height;
    // Putting the band's top at the frame height leaves no drawer band inside the frame.
    scene.codes = codes;
    for (SceneCode& code : scene.codes)
        code.onCassette = false;
    return scene;
}

cv::Point2d rotatedRectToFrame(const cv::RotatedRect& rect, const cv::Point2d& local)
{
    const cv::Point2d centre(rect.center);
    // Local coordinates count from the rectangle's upright top-left corner, so local (width/2,
    // height/2) maps to the rectangle's centre.
    return centre + (local.x - rect.size.width / 2.0) * axisU(rect.angle)
        + (local.y - rect.size.height / 2.0) * axisV(rect.angle);
}

cv::Rect SceneTruth::laneInFoundCassette(size_t lane, int csp) const
{
    // Shifts the lane up and left by csp in both coordinates. at() throws for a lane index out of
    // range.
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
    const double loss = 1.0 - lightingEdgeFactor;
    switch (lighting) {
    case SceneLighting::Flat: return 1.0;
    // Falls from 1 at x = 0 to lightingEdgeFactor at the last column, and max(1, ...) keeps a
    // one-column frame from dividing by zero.
    case SceneLighting::Linear: return 1.0 - loss * x / std::max(1.0, frameSize.width - 1.0);
    case SceneLighting::Radial: break;
    }
    const double cx = (frameSize.width - 1) / 2.0;
    const double cy = (frameSize.height - 1) / 2.0;
    // share is the squared distance from the frame centre divided by that of a corner, so the
    // factor is 1 at the centre and lightingEdgeFactor at the corners.
    const double share = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / std::max(1.0, cx * cx + cy * cy);
    return 1.0 - loss * share;
}

cv::Mat straightenedRegion(const cv::Mat& frame, const cv::RotatedRect& rect, int pad)
{
    // The 0.5 samples pixel centres, and pad widens the sampled area by pad pixels on every side.
    const cv::Point2d origin = rotatedRectToFrame(rect, { 0.5 - pad, 0.5 - pad });
    const cv::Point2d u = axisU(rect.angle);
    const cv::Point2d v = axisV(rect.angle);
    const cv::Matx23d toFrame(u.x, v.x, origin.x, u.y, v.y, origin.y);
    const cv::Size size(cvRound(rect.size.width) + 2 * pad, cvRound(rect.size.height) + 2 * pad);
    cv::Mat straight;
    // With WARP_INVERSE_MAP, output pixel (i, j) takes the frame value at origin + i·u + j·v.
    // Samples beyond the frame repeat its edge.
    cv::warpAffine(frame, straight, toFrame, size, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
    return straight;
}

} // namespace KT7Test
