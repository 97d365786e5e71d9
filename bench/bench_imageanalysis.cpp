// Time of the image steps of one measurement on a generated 2592 x 1944
// frame, on one core: the median smoothing of the search area, the cassette
// search, the straightening of a 3 degree cassette and the curves of a lane.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/trivial.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/benchtiming.h"
#include "imageanalysis/image_processing.h"
#include "tests/support/scenes/scenerenderer.h"

using KT7ImageProcessing::ImageProcessing;
using KT7Bench::medianMs;

int main()
{
    // One core for OpenCV, the setting the printed times assume.
    cv::setNumThreads(1);
    // The cassette search logs every rejected contour at debug level.
    boost::log::core::get()->set_filter(boost::log::trivial::severity >= boost::log::trivial::warning);

    KT7Test::CassetteScene scene = KT7Test::CassetteScene::typical();
    // The 3 degree tilt gives the rotation step a real angle to straighten.
    scene.cassetteAngle = 3.0;
    KT7Test::SceneFrame frame;
    // The frame kept is the one drawn by the last run.
    const double render = medianMs(3, [&] { frame = KT7Test::SceneRenderer::render(scene); });
    // The top 1489 rows, the area the cassette search sees.
    const cv::Mat searchArea = frame.image.rowRange(0, 1489);

    cv::Mat smoothed;
    const double median = medianMs(21, [&] { cv::medianBlur(searchArea, smoothed, 5); });

    cv::RotatedRect found;
    bool ok = true;
    // Once a search fails, ok stays false and && skips the later calls, so the later runs time
    // nothing.
    const double search = medianMs(21, [&] { ok = ok && ImageProcessing::FindCassette(smoothed, 600, 1800, found, 0.05f); });

    const cv::Mat box = smoothed(ImageProcessing::getValidBoundingRect(found, smoothed));
    // An angle over 45 is taken as a small tilt the other way: 87 degrees becomes -3.
    float angle = found.angle > 45.0f ? found.angle - 90.0f : found.angle;
    cv::Mat straight;
    // 200 fills the corners the rotation uncovers.
    const double rotation = medianMs(11, [&] { straight = ImageProcessing::rotateMat(box, angle, cv::Scalar(200)); });

    // The lane is cut from the scene's known truth, not from the search result, so the curve time
    // doesn't depend on the search.
    const cv::Mat lane = frame.truth.straightenedCassette(frame.image)(frame.truth.lanes.at(0).rect);
    std::vector<double> means, medians, minima, maxima, sums;
    // 100 lanes per timed run, and the median is divided by 100 to give the time of one lane.
    const int lanesPerRun = 100;
    const double curves = medianMs(21, [&] {
        for (int i = 0; i < lanesPerRun; ++i)
            ImageProcessing::CalculateCurve(lane, means, medians, minima, maxima, sums);
    }) / lanesPerRun;

    std::printf("image analysis on one core, 2592 x 1944 frame, cassette 1800 x 600 at 3 degrees (%s)\n",
                ok ? "found" : "NOT FOUND");
    std::printf("  median 5 over the %d x %d search area: %7.2f ms\n", searchArea.cols, searchArea.rows, median);
    std::printf("  FindCassette on it:                    %7.2f ms\n", search);
    std::printf("  median + FindCassette:                 %7.2f ms (aim <= 20 ms)\n", median + search);
    std::printf("  Lanczos rotation of the %d x %d box:  %7.2f ms\n", box.cols, box.rows, rotation);
    std::printf("  CalculateCurve of a %d x %d lane:      %7.4f ms (aim <= 0.1 ms)\n", lane.cols, lane.rows, curves);
    std::printf("  (drawing the frame with the scene generator: %.0f ms)\n", render);
    // A missed cassette makes the exit code 1.
    return ok ? 0 : 1;
}
