/*
 * Runs ImageProcessing's cassette search, disc search and lane curves on frames drawn by
 * SceneRenderer, whose truth records where the cassette, disc and lines really are. Each search
 * works on the first 1489 rows after a 5-pixel median blur. FindCassette's rectangle is normalised
 * to within ±45 degrees, straightened and cropped, so lane rectangles given relative to the found
 * cassette can cut each lane out for CalculateCurve. Centres, sizes, angles, radii and curve
 * minima are then compared with the truth within pixel tolerances.
 */
#include <QtTest>

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "imageanalysis/image_processing.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/scenes/scenerenderer.h"
#include "tests/support/scenes/sceneselfcheck.h"

using KT7ImageProcessing::ImageProcessing;
using namespace KT7Test;

namespace {

// Rows 0 to 1488 of the frame: the cassette search area.
const int kSearchAreaRows = 1489;
// Pixels cropped from each side of the straightened cassette; laneInFoundCassette gets the same
// value so lane rectangles match the crop.
const int kCsp = 10;

// OpenCV gives angles in (0, 90]; the cassette lies within +-45 degrees.
cv::RotatedRect normalised(cv::RotatedRect rect)
{
    // Example: angle 87 with size 400 x 1000 becomes angle -3 with size 1000 x 400, the same
    // rectangle described from its other side.
    if (rect.angle > 45.0f) {
        rect.angle -= 90.0f;
        std::swap(rect.size.width, rect.size.height);
    }
    return rect;
}

cv::Mat smoothedSearchArea(const cv::Mat& frame)
{
    cv::Mat smoothed;
    // Only the search area is smoothed, so row and column indices still match the frame's.
    cv::medianBlur(frame.rowRange(0, kSearchAreaRows), smoothed, 5);
    return smoothed;
}

// The found cassette the way the find-cassette step cuts it: bounding box,
// straightened, CSP frame off, centre crop to the found size.
cv::Mat foundCassette(const cv::Mat& searchArea, const cv::RotatedRect& found)
{
    const cv::RotatedRect rect = normalised(found);
    const cv::Mat region = searchArea(rect.boundingRect());
    // Corners uncovered by the rotation are filled with 200.
    const cv::Mat straight = ImageProcessing::cropSurroundingPixels(
        ImageProcessing::rotateMat(region, rect.angle, cv::Scalar(200)), kCsp);
    // Found size less the cropped border on both sides: a found width of 1000 leaves 980.
    const double w = rect.size.width - 2 * kCsp;
    const double h = rect.size.height - 2 * kCsp;
    // Centred crop: with a straightened width of 1100 and w = 980, the crop starts at column 60.
    return straight(cv::Rect(cvRound((straight.cols - w) / 2), cvRound((straight.rows - h) / 2), cvRound(w), cvRound(h)));
}

// Five per-column profiles of one lane, as CalculateCurve fills them, with one value per cassette
// column.
struct LaneCurves
{
    std::vector<double> mean, median, minimum, maximum, sum;
};

// The curves of every lane, cut from the cassette that FindCassette found.
std::vector<LaneCurves> laneCurves(const SceneFrame& frame)
{
    const cv::Mat searchArea = smoothedSearchArea(frame.image);
    cv::RotatedRect found;
    // 600 x 1800 is the reference cassette size and 0.05 the tolerance. An empty result means a
    // search failed, and callers notice it by comparing the lane count with the truth.
    if (!ImageProcessing::FindCassette(searchArea, 600, 1800, found, 0.05f))
        return {};
    const cv::Mat cassette = foundCassette(searchArea, found);
    std::vector<LaneCurves> lanes(frame.truth.lanes.size());
    for (size_t i = 0; i < lanes.size(); ++i) {
        LaneCurves& c = lanes[i];
        if (!ImageProcessing::CalculateCurve(cassette(frame.truth.laneInFoundCassette(i, kCsp)), c.mean, c.median,
                                             c.minimum, c.maximum, c.sum))
            return {};
    }
    return lanes;
}

int argMin(const std::vector<double>& curve, int from, int to)
{
    // Index into the whole curve of the smallest value in [from, to); on ties, the first one wins.
    return static_cast<int>(std::min_element(curve.begin() + from, curve.begin() + to) - curve.begin());
}

} // namespace

class TestGeneratedFrames : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void findsCassetteAtEveryAngle_data();
    void findsCassetteAtEveryAngle();
    void refusesReferenceSixPercentTooLarge();
    void findsDrawerDisc();
    void laneCurvesDipAtTheLines();
    void flatLineDipsByItsDepth();
};

void TestGeneratedFrames::initTestCase()
{
    // The searches log every rejected contour; thousands of lines would only slow the test.
    KT7Test::setProgramLogThreshold(KT7Test::ProgramLogLevel::Info);
}

void TestGeneratedFrames::findsCassetteAtEveryAngle_data()
{
    QTest::addColumn<double>("angle");
    for (double angle : { 0.0, 1.0, -1.0, 3.0, -3.0, 5.0, -5.0 })
        QTest::newRow(qPrintable(QString("%1 degrees").arg(angle))) << angle;
}

void TestGeneratedFrames::findsCassetteAtEveryAngle()
{
    QFETCH(double, angle);
    CassetteScene scene = CassetteScene::typical();
    scene.cassetteAngle = angle;
    // Each angle gets its own seed, 5 to 15, so the rows differ in noise too.
    scene.seed = static_cast<unsigned int>(10 + angle);
    const SceneFrame frame = SceneRenderer::render(scene);

    cv::RotatedRect found;
    QVERIFY(ImageProcessing::FindCassette(smoothedSearchArea(frame.image), 600, 1800, found, 0.05f));
    // Normalising puts the found angle in the same ±45 degree range as the truth.
    const cv::RotatedRect rect = normalised(found);
    const cv::RotatedRect& truth = frame.truth.cassette;
    QVERIFY2(cv::norm(rect.center - truth.center) <= 1.0,
             qPrintable(QString("centre %1, %2").arg(rect.center.x).arg(rect.center.y)));
    QVERIFY2(std::abs(rect.size.width - truth.size.width) <= 1.0f && std::abs(rect.size.height - truth.size.height) <= 1.0f,
             qPrintable(QString("size %1 x %2").arg(rect.size.width).arg(rect.size.height)));
    QVERIFY2(std::abs(rect.angle - truth.angle) <= 0.2f, qPrintable(QString("angle %1").arg(rect.angle)));
}

void TestGeneratedFrames::refusesReferenceSixPercentTooLarge()
{
    CassetteScene scene = CassetteScene::typical();
    scene.cassetteAngle = 3.0;
    const cv::Mat searchArea = smoothedSearchArea(SceneRenderer::render(scene).image);
    const cv::RotatedRect untouched(cv::Point2f(1, 2), cv::Size2f(3, 4), 5);
    cv::RotatedRect rect = untouched;
    // 636 x 1908 is 6% above the true size, beyond the 0.05 tolerance; the failing call must leave
    // rect as it was.
    QVERIFY(!ImageProcessing::FindCassette(searchArea, 636, 1908, rect, 0.05f));
    QCOMPARE(rect.center, untouched.center);
    // The same area still passes with the right reference, so the refusal comes from the size
    // alone.
    QVERIFY(ImageProcessing::FindCassette(searchArea, 600, 1800, rect, 0.05f));
}

void TestGeneratedFrames::findsDrawerDisc()
{
    const SceneFrame frame = SceneRenderer::render(CassetteScene::emptyDrawer());
    const cv::Point2d centre = frame.truth.discCentre;
    // A 260 x 260 window centred on the disc; circles come back in window coordinates and are
    // shifted back below.
    const cv::Rect drawerArea(cvRound(centre.x) - 130, cvRound(centre.y) - 130, 260, 260);
    cv::Mat smoothed;
    cv::medianBlur(frame.image(drawerArea), smoothed, 5);
    const std::vector<cv::Vec3f> circles = ImageProcessing::findCircles(smoothed, 200, 40, 35);
    QCOMPARE(circles.size(), size_t(1));
    const cv::Point2d found(circles[0][0] + drawerArea.x, circles[0][1] + drawerArea.y);
    QVERIFY2(cv::norm(found - centre) <= 2.0, qPrintable(QString("%1, %2").arg(found.x).arg(found.y)));
    QVERIFY2(std::abs(circles[0][2] - frame.truth.discRadius) <= 2.0, qPrintable(QString::number(circles[0][2])));
}

void TestGeneratedFrames::laneCurvesDipAtTheLines()
{
    CassetteScene scene = CassetteScene::typical();
    scene.cassetteAngle = 3.0;
    scene.lighting = SceneLighting::Flat;
    const SceneFrame frame = SceneRenderer::render(scene);
    const std::vector<LaneCurves> lanes = laneCurves(frame);
    QCOMPARE(lanes.size(), frame.truth.lanes.size());

    for (size_t i = 0; i < lanes.size(); ++i) {
        for (const SceneLine& line : frame.truth.lanes[i].lines) {
            // A window of 40 pixels each side of the drawn line, together with flat lighting,
            // keeps other lines and shading out of the minimum search.
            const int from = cvRound(line.centre) - 40;
            const int to = cvRound(line.centre) + 40;
            for (const std::vector<double>* curve : { &lanes[i].mean, &lanes[i].median }) {
                const int at = argMin(*curve, from, to);
                QVERIFY2(std::abs(at - line.centre) <= 1.0,
                         qPrintable(QString("lane %1: line at %2 found at %3").arg(i).arg(line.centre).arg(at)));
            }
        }
    }
}

void TestGeneratedFrames::flatLineDipsByItsDepth()
{
    CassetteScene scene = CassetteScene::typical();
    scene.cassetteAngle = -1.0;
    scene.lighting = SceneLighting::Flat;
    SceneLine flat;
    flat.centre = 300;
    flat.depth = 40;
    flat.flatWidth = 10;
    // One 700 x 60 lane holding a single line, 40 deep, with a flat bottom 10 pixels wide at
    // column 300.
    scene.lanes = { { cv::Rect(750, 200, 700, 60), { flat } } };
    const SceneFrame frame = SceneRenderer::render(scene);
    // The self check confirms the rendered frame matches its truth before the curves are judged.
    QVERIFY(SceneSelfCheck::problems(frame).empty());
    const std::vector<LaneCurves> lanes = laneCurves(frame);
    QCOMPARE(lanes.size(), size_t(1));

    for (const std::vector<double>* curve : { &lanes[0].mean, &lanes[0].median }) {
        std::vector<double> sorted = *curve;
        // The median of the whole curve stands for the membrane level, because the line covers
        // only a few of the 700 columns.
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        const double membrane = sorted[sorted.size() / 2];
        const int bottom = argMin(*curve, 280, 320);
        // The dip below the membrane must be 40, give or take 4.
        QVERIFY2(std::abs(membrane - (*curve)[bottom] - 40.0) <= 4.0,
                 qPrintable(QString("dip %1").arg(membrane - (*curve)[bottom])));
        // Any column of the 10-pixel flat bottom may hold the minimum, hence 5 pixels of slack
        // around 300.
        QVERIFY(std::abs(bottom - 300) <= 5);
    }
}

QTEST_APPLESS_MAIN(TestGeneratedFrames)
#include "tst_generated_frames.moc"
