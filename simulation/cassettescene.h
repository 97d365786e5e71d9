#ifndef SIMULATION_CASSETTESCENE_H
#define SIMULATION_CASSETTESCENE_H

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "simulation/codesymbol.h"

namespace Simulation {

// Coordinates used by the scene:
// - frame: the camera frame, pixel centres at integers (OpenCV's geometry);
// - cassette: the straightened cassette body, origin at its top-left
//   corner, pixel x covering [x, x + 1); the found-cassette image of the
//   find-cassette step is this with the CSP frame cut off;
// - lane: the lane's own image, column 0 at the lane's left edge.

// One control or test line: a vertical dip across the whole lane.
struct SceneLine
{
    double centre = 0.0;    // lane column of the line's middle
    double depth = 40.0;    // gray values below the membrane (2..80)
    double flatWidth = 0.0; // > 0: flat-bottomed line of this width
    double sigma = 3.0;     // with flatWidth 0: Gaussian profile of this sigma
};

// A horizontal lane of the membrane; rect in cassette coordinates.
struct SceneLane
{
    cv::Rect rect;
    std::vector<SceneLine> lines;
};

// A 2D code on a white, not square label of quiet zone and extra width.
struct SceneCode
{
    CodeFormat format = CodeFormat::DataMatrix;
    std::string text;
    int moduleSize = 10;       // pixels per module: 7, 9, 10 or 20 on the instrument
    int quietModules = 3;      // at least 3: the reader's opening kernel is two modules wide
    int extraLabelModules = 4; // label wider than tall by this many modules
    bool onCassette = true;    // centre and angle relative to the cassette (left out without one), else in the frame
    cv::Point2d centre;        // label centre
    double angle = 0.0;        // degrees, as cv::RotatedRect
    int black = 15;            // 0..30
    int white = 225;           // 215..235
};

// A plain filled rotated rectangle in frame coordinates.
struct SceneRectangle
{
    cv::RotatedRect rect;
    int gray = 230;
};

// A flat square of one gray value on the drawer.
struct ScenePatch
{
    cv::Rect rect;
    int gray = 0;
};

enum class SceneLighting { Flat, Radial, Linear };

// Everything that makes a frame. The defaults are the instrument settings'
// defaults (sensor size, drawer disc, gray-value target, saturation) and a
// typical 1800 x 600 cassette with two lanes and a DataMatrix code.
struct CassetteScene
{
    unsigned int seed = 1;
    cv::Size frameSize { 2592, 1944 };
    int background = 50;      // 40..60

    int drawerBandTop = 1490; // rows from here down show the drawer
    int drawerGray = 110;
    bool drawDisc = true;
    cv::Point2d discCentre { 2158.0, 1760.0 };
    double discRadius = 65.0;
    int discGray = 30;
    bool drawGrayTarget = true;
    cv::Rect grayTargetRect { 946, 1712, 110, 110 };
    int grayTargetGray = 120;
    std::vector<ScenePatch> patches;

    bool drawCassette = true;
    cv::Point2d cassetteCentre { 1295.5, 743.5 }; // frame; .5 puts an upright body on pixel borders
    cv::Size cassetteSize { 1800, 600 };
    double cassetteAngle = 0.0; // degrees, as cv::RotatedRect: positive turns clockwise on screen
    int cassetteGray = 190;     // 170..210
    cv::Rect window { 650, 150, 900, 300 }; // cassette coordinates
    int windowGray = 135;       // 120..150
    cv::Rect membrane { 700, 180, 800, 240 };
    int membraneGray = 215;     // 200..225, below the saturation value 240
    std::vector<SceneLane> lanes;
    std::vector<SceneCode> codes;
    std::vector<SceneRectangle> rectangles;

    double blurSigma = 0.8;
    double noiseSigma = 2.0; // 1..3
    SceneLighting lighting = SceneLighting::Radial;
    double lightingEdgeFactor = 0.85; // at the corners (radial) or the right edge (linear)

    // Two 700 x 60 lanes, each with a control and a test line, and a
    // DataMatrix code left of the window.
    static CassetteScene typical();
    // The drawer with its disc and the gray-value target, no cassette.
    static CassetteScene emptyDrawer();

    // Scenes of the simulated instrument, whose gray values are reflectances
    // in per mille (SceneRenderer::reflectance): floor 0.20, the drawer disc
    // 0.90 and patches of 5, 50, 75 and 90 % under the calibration settings'
    // default ROIs (75 % under the gray-value target), no cassette. Lighting,
    // blur and noise come from the instrument, not from the scene.
    static constexpr double reflectanceScale = 1000.0;
    static CassetteScene instrument();
    // The same with the typical cassette (lanes, lines, DataMatrix code).
    static CassetteScene instrumentWithCassette();
    // The drawer pulled out: the floor only.
    static CassetteScene instrumentDrawerOpen();
    // The instrument's drawer with a white method card above the disc and the
    // patches, carrying one DataMatrix code placed in the frame.
    static CassetteScene instrumentWithCard();
    // The drawer background only, with the given codes placed in the
    // frame (not on a cassette): what a barcode search sees.
    static CassetteScene codesOnly(const std::vector<SceneCode>& codes);
};

// What was drawn, for checking what an algorithm found.
struct SceneTruth
{
    struct Code
    {
        CodeFormat format = CodeFormat::DataMatrix;
        std::string text;
        int moduleSize = 0;
        cv::Size modules;           // columns x rows of the symbol
        bool encodedByLibdmtx = false;
        cv::RotatedRect symbol;     // frame, without quiet zone
        cv::RotatedRect label;      // frame
    };

    bool hasCassette = false;
    cv::RotatedRect cassette;       // frame; size and angle as drawn
    int membraneGray = 0;
    std::vector<SceneLane> lanes;   // rects in cassette coordinates
    std::vector<Code> codes;
    std::vector<SceneRectangle> rectangles;
    cv::Point2d discCentre;
    double discRadius = 0.0;        // 0 when no disc was drawn
    cv::Rect grayTargetRect;        // empty when no target was drawn
    int grayTargetGray = 0;
    cv::Size frameSize;
    SceneLighting lighting = SceneLighting::Flat;
    double lightingEdgeFactor = 1.0;

    // The factor the lighting multiplied a frame point's gray value by.
    double lightingFactor(double x, double y) const;

    // A lane in found-cassette coordinates: straightened and cut by csp on each side.
    cv::Rect laneInFoundCassette(size_t lane, int csp) const;
    // Frame point of a cassette-coordinate point.
    cv::Point2d cassetteToFrame(const cv::Point2d& point) const;
    // The straightened cassette (cassette coordinates) sampled from a frame.
    cv::Mat straightenedCassette(const cv::Mat& frame) const;
};

// The upright content of a rotated rectangle of a frame with pad pixels
// around it; pixel (pad, pad) has its centre at the rectangle's point (0.5, 0.5).
cv::Mat straightenedRegion(const cv::Mat& frame, const cv::RotatedRect& rect, int pad);

struct SceneFrame
{
    cv::Mat image; // 8-bit, one channel, frameSize
    SceneTruth truth;
};

// Frame point of a point given in the coordinates of a rotated rectangle
// (origin at its top-left corner before rotation).
cv::Point2d rotatedRectToFrame(const cv::RotatedRect& rect, const cv::Point2d& local);

} // namespace Simulation

#endif // SIMULATION_CASSETTESCENE_H
