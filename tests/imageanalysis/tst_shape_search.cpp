/*
 * Checks the shape searches of ImageProcessing against small synthetic images drawn with OpenCV,
 * where every expected size and position follows from the drawn pixels. Data-driven slots feed
 * rows from their _data twin through QFETCH. The tests cover the relative tolerance check,
 * cassette search by minimum-area rectangle, contour thresholding, choice of the biggest contour,
 * rectangle classification, the area of interest and circle search. ProgramLogCapture collects the
 * log lines and errors each call writes, so the tests can check messages next to return values.
 */
#include <QtTest>

#include <opencv2/imgproc.hpp>

#include "imageanalysis/image_processing.h"
#include "tests/support/programlogcapture.h"

using KT7ImageProcessing::ImageProcessing;

Q_DECLARE_METATYPE(cv::Mat)
Q_DECLARE_METATYPE(cv::Rect)

namespace {

// A white block whose contour's minimum-area rectangle is width x height
// (the contour runs through the outer pixel centres).
cv::Mat blockOf(int width, int height)
{
    // A block filled (width + 1) x (height + 1) pixels gives a contour spanning exactly width x
    // height, e.g. 291 x 621 filled pixels for 290 x 620.
    cv::Mat image(800, 800, CV_8UC1, cv::Scalar(0));
    image(cv::Rect(50, 60, width + 1, height + 1)).setTo(255);
    return image;
}

// minAreaRect may report the sides in either order depending on the angle, so both orders are
// accepted.
bool sameSize(const cv::RotatedRect& rect, float width, float height)
{
    return (rect.size.width == width && rect.size.height == height)
        || (rect.size.width == height && rect.size.height == width);
}

} // namespace

class TestShapeSearch : public QObject
{
    Q_OBJECT
private slots:
    void relativeTolerance_data();
    void relativeTolerance();
    void findCassetteSizes_data();
    void findCassetteSizes();
    void findCassetteOnEmptyImage();
    void contourThresholdLog_data();
    void contourThresholdLog();
    void biggestContour();
    void biggestContourOfEqualAreasIsTheFirst();
    void rectangles();
    void areaOfInterest_data();
    void areaOfInterest();
    void circles();
};

// With reference 100 and tolerance 0.05 the band is 95 to 105, and the rows at 95 and 105 require
// both bounds to count as inside.
void TestShapeSearch::relativeTolerance_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<bool>("inside");
    QTest::newRow("95 lower bound") << 95.0f << true;
    QTest::newRow("105 upper bound") << 105.0f << true;
    QTest::newRow("105.1") << 105.1f << false;
    QTest::newRow("94.9") << 94.9f << false;
    QTest::newRow("100") << 100.0f << true;
}

void TestShapeSearch::relativeTolerance()
{
    QFETCH(float, value);
    QFETCH(bool, inside);
    // The reference comes first, the measured value second.
    QCOMPARE(ImageProcessing::inRelativeTolerance(100.0f, value, 0.05f), inside);
}

void TestShapeSearch::findCassetteSizes_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("found");
    // Reference: height 600, width 300, tolerance 0.05.
    QTest::newRow("290 x 620 upright") << 290 << 620 << true;
    QTest::newRow("610 x 295 turned") << 610 << 295 << true;
    QTest::newRow("300 x 640 too tall") << 300 << 640 << false;
    QTest::newRow("640 x 300 too long turned") << 640 << 300 << false;
    QTest::newRow("284 x 600 too narrow") << 284 << 600 << false;
}

void TestShapeSearch::findCassetteSizes()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, found);
    // The output starts from a distinct value so a failing search can be shown to leave it
    // untouched.
    const cv::RotatedRect untouched(cv::Point2f(1, 2), cv::Size2f(3, 4), 5);
    cv::RotatedRect rect = untouched;
    KT7Test::ProgramLogCapture log;
    QCOMPARE(ImageProcessing::FindCassette(blockOf(width, height), 600, 300, rect, 0.05f), found);
    if (found) {
        QVERIFY(sameSize(rect, float(width), float(height)));
        // The contour runs from column 50 to 50 + width, so its centre is 50 + width / 2, e.g. 195
        // for width 290.
        QVERIFY(std::abs(rect.center.x - (50 + width / 2.0f)) < 0.01f);
        QVERIFY(log.lines("debug").filter("FindCassette: Cassette found with the dimensions").size() == 1);
    } else {
        QCOMPARE(rect.center, untouched.center);
        QCOMPARE(rect.size, untouched.size);
        QVERIFY(!log.lines("debug").filter("not fitting criteria for searched cassette").isEmpty());
    }
}

void TestShapeSearch::findCassetteOnEmptyImage()
{
    cv::RotatedRect rect(cv::Point2f(1, 2), cv::Size2f(3, 4), 5);
    KT7Test::ProgramLogCapture log;
    QVERIFY(!ImageProcessing::FindCassette(cv::Mat(), 600, 300, rect, 0.05f));
    QCOMPARE(rect.size, cv::Size2f(3, 4));
    QCOMPARE(log.errors(), QStringList { "FindCassette: Image is empty!" });
}

void TestShapeSearch::contourThresholdLog_data()
{
    QTest::addColumn<int>("threshold");
    QTest::newRow("fixed 128") << 128;
    QTest::newRow("Otsu") << 0;
}

void TestShapeSearch::contourThresholdLog()
{
    QFETCH(int, threshold);
    // The image has two gray levels, so a fixed threshold of 128 and Otsu both separate the
    // square, while the logged value differs.
    cv::Mat image(50, 50, CV_8UC1, cv::Scalar(40));
    image(cv::Rect(10, 10, 20, 20)).setTo(200);
    cv::Mat ignored;
    // Threshold 0 selects Otsu, so the expected log value is computed here with the same OpenCV
    // call.
    const double otsu = cv::threshold(image, ignored, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    KT7Test::ProgramLogCapture log;
    ImageProcessing::ContourList contours;
    ImageProcessing::FindConture(image, threshold, contours);
    QCOMPARE(contours.size(), size_t(1));
    QCOMPARE(log.lines("debug"),
             QStringList { QString("Used threshold for finding contour: %1").arg(threshold ? threshold : otsu) });

    // An empty image logs an error and leaves the earlier contour in the list, so the size stays
    // 1.
    ImageProcessing::FindConture(cv::Mat(), threshold, contours);
    QCOMPARE(contours.size(), size_t(1));
    QCOMPARE(log.errors(), QStringList { "Image is empty!" });
}

void TestShapeSearch::biggestContour()
{
    cv::Mat image(200, 300, CV_8UC1, cv::Scalar(0));
    // The contours measure 20 x 10 and 60 x 40, and the larger must win.
    image(cv::Rect(10, 10, 21, 11)).setTo(255);
    image(cv::Rect(100, 50, 61, 41)).setTo(255);
    cv::Mat crop;
    cv::RotatedRect rect;
    QVERIFY(ImageProcessing::findBiggestContour(image, crop, &rect));
    QVERIFY(sameSize(rect, 60, 40));
    QCOMPARE(crop.size(), cv::Size(61, 41));
    // The crop points into the image at row 50, column 100, so it shares the image's memory rather
    // than being a copy.
    QCOMPARE(crop.data, image.ptr(50) + 100);
    QVERIFY(ImageProcessing::findBiggestContour(image, crop));

    cv::Mat untouched;
    // An all-black image has no contour: the crop stays empty and the rectangle keeps its previous
    // 60 x 40.
    QVERIFY(!ImageProcessing::findBiggestContour(cv::Mat(100, 100, CV_8UC1, cv::Scalar(0)), untouched, &rect));
    QVERIFY(untouched.empty());
    QVERIFY(sameSize(rect, 60, 40));
    QVERIFY(!ImageProcessing::findBiggestContour(cv::Mat(), untouched));

    // A lone pixel has a contour of no area: the best box stays all zero.
    cv::Mat speck(50, 50, CV_8UC1, cv::Scalar(0));
    speck.at<uchar>(20, 30) = 255;
    QVERIFY(ImageProcessing::findBiggestContour(speck, crop, &rect));
    QCOMPARE(rect.size, cv::Size2f(0, 0));
    // With the best box all zero, the crop is one pixel at the image's first byte, not at the
    // pixel that was set.
    QCOMPARE(crop.size(), cv::Size(1, 1));
    QCOMPARE(crop.data, speck.data);
}

void TestShapeSearch::biggestContourOfEqualAreasIsTheFirst()
{
    cv::Mat image(200, 300, CV_8UC1, cv::Scalar(0));
    // The contours are 30 x 20 and 20 x 30, both of area 600, so only order can decide between
    // them.
    image(cv::Rect(10, 10, 31, 21)).setTo(255);
    image(cv::Rect(150, 120, 21, 31)).setTo(255);
    ImageProcessing::ContourList contours;
    ImageProcessing::FindConture(image, 0, contours);
    QCOMPARE(contours.size(), size_t(2));
    const cv::RotatedRect first = cv::minAreaRect(contours[0]);
    const cv::RotatedRect second = cv::minAreaRect(contours[1]);
    QCOMPARE(first.size.area(), second.size.area());

    cv::Mat crop;
    cv::RotatedRect rect;
    QVERIFY(ImageProcessing::findBiggestContour(image, crop, &rect));
    // On equal area the first contour in FindConture's order is kept.
    QCOMPARE(rect.center, first.center);
    QVERIFY(rect.center != second.center);
}

void TestShapeSearch::rectangles()
{
    cv::Mat image(300, 400, CV_8UC1, cv::Scalar(0));
    const std::vector<cv::Point> triangle { { 20, 200 }, { 120, 200 }, { 70, 110 } };
    cv::fillPoly(image, std::vector<std::vector<cv::Point>> { triangle }, cv::Scalar(255));
    image(cv::Rect(200, 40, 60, 60)).setTo(255);
    cv::circle(image, cv::Point(320, 220), 40, cv::Scalar(255), cv::FILLED);

    ImageProcessing::ContourList contours;
    ImageProcessing::FindConture(image, 0, contours);
    QCOMPARE(contours.size(), size_t(3));
    int accepted = 0;
    for (const auto& contour : contours) {
        const cv::Rect box = cv::boundingRect(contour);
        // Only the square starts at column 200, so its bounding box identifies it among the three
        // shapes.
        const bool isSquare = box.x == 200;
        QCOMPARE(ImageProcessing::isRectangle(contour), isSquare);
        accepted += isSquare ? 1 : 0;
    }
    QCOMPARE(accepted, 1);
    QVERIFY(!ImageProcessing::isRectangle({}));

    const std::vector<cv::RotatedRect> found = ImageProcessing::findRectangles(image);
    QCOMPARE(found.size(), size_t(1));
    // The 60-pixel square gives a contour through the outer pixel centres of 59 x 59.
    QVERIFY(sameSize(found[0], 59, 59));
}

void TestShapeSearch::areaOfInterest_data()
{
    QTest::addColumn<cv::Mat>("image");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    // The block covers columns 20 to 39 and rows 10 to 29, and the expected box starts one pixel
    // before it, at 19 and 9, with 21 x 21 reaching column and row 39.
    cv::Mat block(50, 60, CV_8UC1, cv::Scalar(0));
    block(cv::Rect(20, 10, 20, 20)).setTo(255);
    QTest::newRow("block columns 20-39, rows 10-29") << block << true << 19 << 9 << 21 << 21;
    // Failing rows still expect fixed values in the rectangle, so the output is checked on every
    // row, not only on success.
    QTest::newRow("uniform") << cv::Mat(50, 60, CV_8UC1, cv::Scalar(128)) << false << 59 << 49 << 0 << 0;
    cv::Mat column(40, 1, CV_8UC1, cv::Scalar(0));
    column.rowRange(20, 40).setTo(255);
    QTest::newRow("one column") << column << false << 0 << 19 << 0 << 1;
    cv::Mat band(40, 60, CV_8UC1, cv::Scalar(0));
    band.colRange(30, 60).setTo(255);
    QTest::newRow("vertical edge only") << band << false << 29 << 39 << 1 << 0;
}

void TestShapeSearch::areaOfInterest()
{
    QFETCH(cv::Mat, image);
    QFETCH(bool, found);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, width);
    QFETCH(int, height);
    // A start value of all -1 proves the function writes every field.
    cv::Rect rect(-1, -1, -1, -1);
    QCOMPARE(ImageProcessing::findAreaOfInterest(image, 3, rect), found);
    QCOMPARE(rect, cv::Rect(x, y, width, height));
}

void TestShapeSearch::circles()
{
    cv::Mat image(200, 200, CV_8UC1, cv::Scalar(120));
    // A dark filled disc on a lighter ground gives one clear circle; centre and radius may each be
    // off by up to 2 pixels.
    cv::circle(image, cv::Point(90, 110), 40, cv::Scalar(30), cv::FILLED, cv::LINE_AA);
    const std::vector<cv::Vec3f> circles = ImageProcessing::findCircles(image, 100, 40, 20);
    QVERIFY(!circles.empty());
    QVERIFY(std::abs(circles[0][0] - 90) <= 2 && std::abs(circles[0][1] - 110) <= 2);
    QVERIFY(std::abs(circles[0][2] - 40) <= 2);

    KT7Test::ProgramLogCapture log;
    // An empty image returns no circles and logs exactly one error.
    QVERIFY(ImageProcessing::findCircles(cv::Mat(), 100, 40, 20).empty());
    QCOMPARE(log.errors().size(), 1);
}

QTEST_APPLESS_MAIN(TestShapeSearch)
#include "tst_shape_search.moc"
