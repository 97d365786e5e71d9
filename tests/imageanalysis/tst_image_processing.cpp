/*
 * Checks ImageProcessing's static helpers one at a time on small hand-built matrices whose results
 * can be worked out exactly. Covered are the mean, bit-depth maxima and per-column lane curves,
 * the signal, saturation and darkness checks, and standard deviations. Flat-field factors and
 * their use, morphology and sharpening, rotation, border cropping, clipping rotated boxes to the
 * image, and loading from disk follow. Failure paths are tested too: a helper returns a sentinel
 * and logs an error (read back through ProgramLogCapture), or it throws. Outputs passed in
 * pre-filled show whether a helper replaces, clears or appends to them.
 */
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "imageanalysis/image_processing.h"
#include "tests/support/programlogcapture.h"

using KT7ImageProcessing::ImageProcessing;

// Registers vector and Rect types so they can serve as QTest data columns.
Q_DECLARE_METATYPE(std::vector<int>)
Q_DECLARE_METATYPE(std::vector<double>)
Q_DECLARE_METATYPE(cv::Rect)

namespace {

// An 8-bit image of count pixels of value fill, the first special of them set to value.
cv::Mat pixelsWith(int count, int fill, int special, int value)
{
    // One row of count pixels; pixelsWith(4, 10, 1, 50) gives 50 10 10 10.
    cv::Mat image(1, count, CV_8UC1, cv::Scalar(fill));
    image.colRange(0, special).setTo(value);
    return image;
}

std::vector<double> floatsOf(const cv::Mat& matrix)
{
    // Reads row by row as float, so it only suits CV_32F matrices; flatfieldFactors checks the
    // type first.
    std::vector<double> values;
    for (int y = 0; y < matrix.rows; ++y)
        for (int x = 0; x < matrix.cols; ++x)
            values.push_back(matrix.at<float>(y, x));
    return values;
}

} // namespace

class TestImageProcessing : public QObject
{
    Q_OBJECT
private slots:
    void meanOfEmptyImage();
    void maxValueByBitDepth_data();
    void maxValueByBitDepth();
    void curveMedian_data();
    void curveMedian();
    void curvePerColumn();
    void curveMatchesSortedReference();
    void curveRefusesOtherTypes_data();
    void curveRefusesOtherTypes();
    void curveOfImageWithoutColumns();
    void histogramTests_data();
    void histogramTests();
    void signalThresholdZeroIsQuiet();
    void saturationOfFloatImageIsRefused();
    void standardDeviations();
    void flatfieldFactors_data();
    void flatfieldFactors();
    void applyFlatfield();
    void applyFlatfieldRefusesMismatch_data();
    void applyFlatfieldRefusesMismatch();
    void filters();
    void rotateBelowThresholdSharesPixels();
    void rotateTurnsCounterClockwiseKeepingSize();
    void cropIsView();
    void validBoundingRect_data();
    void validBoundingRect();
    void loadRawImage_data();
    void loadRawImage();
    void loadMissingImage();
};

void TestImageProcessing::meanOfEmptyImage()
{
    KT7Test::ProgramLogCapture log;
    // An empty image yields -1 and one error line.
    QCOMPARE(ImageProcessing::Mean(cv::Mat()), -1.0);
    QCOMPARE(log.errors(), QStringList { "Mean: Image is empty!" });
    // 50 + 10 + 10 + 10 = 80 over 4 pixels gives 20.
    QCOMPARE(ImageProcessing::Mean(pixelsWith(4, 10, 1, 50)), 20.0);
}

void TestImageProcessing::maxValueByBitDepth_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("expected");
    QTest::newRow("8U") << CV_8UC1 << 255.0;
    QTest::newRow("8S") << CV_8SC1 << 127.0;
    QTest::newRow("16U 3 channels") << CV_16UC3 << 65535.0;
    QTest::newRow("16S") << CV_16SC1 << 32767.0;
    QTest::newRow("32S") << CV_32SC1 << 2147483647.0;
    // 32F and 64F report the largest finite float and double.
    QTest::newRow("32F") << CV_32FC1 << 3.4028234663852886e38;
    QTest::newRow("64F") << CV_64FC1 << 1.7976931348623157e308;
    // Half-float has no entry and throws; the negative expected value marks this row.
    QTest::newRow("16F unknown") << CV_16FC1 << -1.0;
}

void TestImageProcessing::maxValueByBitDepth()
{
    QFETCH(int, type);
    QFETCH(double, expected);
    // Pixel values are left uninitialised; only the type is read.
    const cv::Mat image(2, 2, type);
    if (expected < 0) {
        QVERIFY_EXCEPTION_THROWN(ImageProcessing::getMaxValueByBitDepth(image), std::runtime_error);
        try {
            ImageProcessing::getMaxValueByBitDepth(image);
        } catch (const std::runtime_error& e) {
            QCOMPARE(QString(e.what()), QString("Unknown bit depth!"));
        }
        return;
    }
    QCOMPARE(ImageProcessing::getMaxValueByBitDepth(image), expected);
}

void TestImageProcessing::curveMedian_data()
{
    QTest::addColumn<std::vector<int>>("column");
    QTest::addColumn<double>("median");
    // For an even count whose two middle values differ, the median is the lower one plus 0.5, not
    // their mean: 10 and 20 give 10.5, not 15.
    QTest::newRow("10 20: lower value plus a half") << std::vector<int> { 20, 10 } << 10.5;
    QTest::newRow("10 20 30") << std::vector<int> { 30, 10, 20 } << 20.0;
    QTest::newRow("10 10 20 20") << std::vector<int> { 20, 10, 20, 10 } << 10.5;
    // Sorted, this is 10 20 20 30; both middle values are 20, so no half is added.
    QTest::newRow("10 20 20 30: count jumps past the half") << std::vector<int> { 10, 20, 30, 20 } << 20.0;
    QTest::newRow("one row") << std::vector<int> { 77 } << 77.0;
    // Sorted 0 255 255 has an odd count and takes the middle value, 255.
    QTest::newRow("0 and 255") << std::vector<int> { 255, 0, 255 } << 255.0;
}

void TestImageProcessing::curveMedian()
{
    QFETCH(std::vector<int>, column);
    QFETCH(double, median);
    cv::Mat image(static_cast<int>(column.size()), 1, CV_8UC1);
    for (size_t i = 0; i < column.size(); ++i)
        image.at<uchar>(static_cast<int>(i)) = static_cast<uchar>(column[i]);
    std::vector<double> means, medians, minima, maxima, sums;
    QVERIFY(ImageProcessing::CalculateCurve(image, means, medians, minima, maxima, sums));
    QCOMPARE(medians, std::vector<double> { median });
}

void TestImageProcessing::curvePerColumn()
{
    // Three columns, read through a view with a row stride wider than the lane.
    cv::Mat frame(4, 6, CV_8UC1, cv::Scalar(0));
    // Columns 2 to 4 of a 6-wide frame, so each lane row starts 6 bytes after the previous one,
    // not 3.
    const cv::Mat lane = frame(cv::Rect(2, 0, 3, 4));
    const uchar values[4][3] = { { 10, 200, 5 }, { 20, 200, 7 }, { 30, 201, 9 }, { 40, 255, 11 } };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x)
            frame.at<uchar>(y, x + 2) = values[y][x];

    // means starts with a stale 1.0; the exact comparison below shows it is replaced, not appended
    // to.
    std::vector<double> means { 1.0 }, medians, minima, maxima, sums;
    QVERIFY(ImageProcessing::CalculateCurve(lane, means, medians, minima, maxima, sums));
    // Column 0 holds 10 20 30 40: sum 100, mean 25, median 20 + 0.5 because 20 and 30 differ.
    // Column 1 holds 200 200 201 255: sum 856, mean 214, median 200.5. Column 2 holds 5 7 9 11:
    // mean 8, median 7.5.
    QCOMPARE(means, (std::vector<double> { 25.0, 214.0, 8.0 }));
    QCOMPARE(medians, (std::vector<double> { 20.5, 200.5, 7.5 }));
    QCOMPARE(minima, (std::vector<double> { 10.0, 200.0, 5.0 }));
    QCOMPARE(maxima, (std::vector<double> { 40.0, 255.0, 11.0 }));
    QCOMPARE(sums, (std::vector<double> { 100.0, 856.0, 32.0 }));
}

void TestImageProcessing::curveMatchesSortedReference()
{
    // Lanes wider than one tile of columns, one after the other: nothing of
    // one call may remain in the next.
    cv::RNG rng(17);
    // Widths 100 and 700 span more than one tile. Heights 1, 2 and 59 cover a single row, an even
    // count and an odd count, and the fixed seed repeats the same lanes on every run.
    for (const cv::Size size : { cv::Size(100, 60), cv::Size(33, 1), cv::Size(700, 2), cv::Size(65, 59) }) {
        cv::Mat lane(size, CV_8UC1);
        rng.fill(lane, cv::RNG::UNIFORM, 0, 256);
        // A constant first column covers the case of equal middle values.
        lane.col(0).setTo(200);
        std::vector<double> means, medians, minima, maxima, sums;
        QVERIFY(ImageProcessing::CalculateCurve(lane, means, medians, minima, maxima, sums));
        QCOMPARE(int(medians.size()), size.width);
        for (int x = 0; x < size.width; ++x) {
            std::vector<int> column;
            for (int y = 0; y < size.height; ++y)
                column.push_back(lane.at<uchar>(y, x));
            std::sort(column.begin(), column.end());
            const size_t h = column.size() / 2;
            // Reference median: the upper middle value, or the lower one plus 0.5 when the two
            // middle values of an even count differ.
            double expected = column[h];
            if (column.size() % 2 == 0 && column[h - 1] != column[h])
                expected = column[h - 1] + 0.5;
            QCOMPARE(medians[x], expected);
            QCOMPARE(minima[x], double(column.front()));
            QCOMPARE(maxima[x], double(column.back()));
            QCOMPARE(sums[x], double(std::accumulate(column.begin(), column.end(), 0)));
            QCOMPARE(means[x], sums[x] / size.height);
        }
    }
}

void TestImageProcessing::curveRefusesOtherTypes_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("3 channels") << CV_8UC3;
    QTest::newRow("16-bit") << CV_16UC1;
}

void TestImageProcessing::curveRefusesOtherTypes()
{
    QFETCH(int, type);
    KT7Test::ProgramLogCapture log;
    // Every output starts non-empty, and a refused type must clear all five.
    std::vector<double> means { 1 }, medians { 1 }, minima { 1 }, maxima { 1 }, sums { 1 };
    QVERIFY(!ImageProcessing::CalculateCurve(cv::Mat(3, 3, type, cv::Scalar::all(9)), means, medians, minima, maxima, sums));
    QVERIFY(means.empty() && medians.empty() && minima.empty() && maxima.empty() && sums.empty());
    // The error names the numeric OpenCV type code.
    QCOMPARE(log.errors(), QStringList { QString("CalculateCurve: Unsupported image type %1").arg(type) });
}

void TestImageProcessing::curveOfImageWithoutColumns()
{
    std::vector<double> means { 1 }, medians { 1 }, minima { 1 }, maxima { 1 }, sums { 1 };
    // A 0 x 0 8-bit image is accepted and gives five empty curves.
    QVERIFY(ImageProcessing::CalculateCurve(cv::Mat(0, 0, CV_8UC1), means, medians, minima, maxima, sums));
    QVERIFY(means.empty() && medians.empty() && minima.empty() && maxima.empty() && sums.empty());
}

void TestImageProcessing::histogramTests_data()
{
    QTest::addColumn<QString>("test");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("fill");
    QTest::addColumn<int>("special");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<int>("debugLines");

    // Two pixels of 1000 below threshold 1 are tolerated; three fail and log one debug line.
    QTest::newRow("signal: 2 black of 1000 tolerated") << "signal" << 1000 << 100 << 2 << 0 << 1 << true << 0;
    QTest::newRow("signal: 3 black of 1000 fail") << "signal" << 1000 << 100 << 3 << 0 << 1 << false << 1;
    // 50 pixels exactly at threshold 20 count as signal, so only values below the threshold count
    // against it.
    QTest::newRow("signal: value at the threshold counts as signal") << "signal" << 1000 << 100 << 50 << 20 << 20 << true << 0;
    // Four saturated pixels of 1000 are enough, whether at the threshold 250 or at 255, and log
    // one debug line; three are not.
    QTest::newRow("saturated: 4 of 1000 at 250") << "saturated" << 1000 << 100 << 4 << 250 << 250 << true << 1;
    QTest::newRow("saturated: 4 of 1000 at 255") << "saturated" << 1000 << 100 << 4 << 255 << 250 << true << 1;
    QTest::newRow("saturated: 3 of 1000 not") << "saturated" << 1000 << 100 << 3 << 255 << 250 << false << 0;
    // 249 is below 250 and is not counted, however many such pixels there are.
    QTest::newRow("saturated: 249 is below") << "saturated" << 1000 << 100 << 10 << 249 << 250 << false << 0;
    // 99 of 100 pixels at or below 10 make the image dark; 98 do not.
    QTest::newRow("dark: 99 of 100 at 10") << "dark" << 100 << 200 << 99 << 10 << 10 << true << 0;
    QTest::newRow("dark: 98 of 100 not") << "dark" << 100 << 200 << 98 << 10 << 10 << false << 0;
    // 11 is above threshold 10, so an image made entirely of 11 is not dark.
    QTest::newRow("dark: 11 is above") << "dark" << 100 << 11 << 0 << 0 << 10 << false << 0;
}

void TestImageProcessing::histogramTests()
{
    QFETCH(QString, test);
    QFETCH(int, pixels);
    QFETCH(int, fill);
    QFETCH(int, special);
    QFETCH(int, value);
    QFETCH(int, threshold);
    QFETCH(bool, expected);
    QFETCH(int, debugLines);

    KT7Test::ProgramLogCapture log;
    // Reshaped to 2-D: 1000 pixels become 100 rows of 10, and 100 pixels become 10 rows of 10.
    const cv::Mat image = pixelsWith(pixels, fill, special, value).reshape(1, pixels / 10);
    bool result = false;
    if (test == "signal")
        result = ImageProcessing::imageHasSignal(image, threshold);
    else if (test == "saturated")
        result = ImageProcessing::imageIsSaturated(image, threshold);
    else
        result = ImageProcessing::imageIsDark(image, threshold);
    QCOMPARE(result, expected);
    QCOMPARE(log.lines("debug").size(), debugLines);
}

void TestImageProcessing::signalThresholdZeroIsQuiet()
{
    KT7Test::ProgramLogCapture log;
    // Threshold 0 with an all-zero image, and an empty image, both return false without any log
    // line.
    QVERIFY(!ImageProcessing::imageHasSignal(pixelsWith(1000, 0, 0, 0), 0));
    QVERIFY(!ImageProcessing::imageHasSignal(cv::Mat(), 5));
    QVERIFY(log.lines("debug").isEmpty());
    QVERIFY(log.errors().isEmpty());
}

void TestImageProcessing::saturationOfFloatImageIsRefused()
{
    // A float image never counts as saturated, even at 1e30, while half-float throws.
    QVERIFY(!ImageProcessing::imageIsSaturated(cv::Mat(4, 4, CV_32FC1, cv::Scalar(1e30)), 250));
    QVERIFY_EXCEPTION_THROWN(ImageProcessing::imageIsSaturated(cv::Mat(4, 4, CV_16FC1), 250), std::runtime_error);
}

void TestImageProcessing::standardDeviations()
{
    // The rows are 0 2 4 and 2 2 2, so the columns are 0 2, 2 2 and 4 2.
    const cv::Mat image = (cv::Mat_<uchar>(2, 3) << 0, 2, 4, 2, 2, 2);
    std::vector<double> rows { -1.0 };
    // Results are appended: rows keeps its -1 first. Row 0 then gives sqrt(8 / 3), from mean 2 and
    // squared deviations 4, 0 and 4 over 3, and row 1 gives 0.
    QVERIFY(ImageProcessing::getStandardDeviationPerRow(image, rows));
    QCOMPARE(rows.size(), size_t(3));
    QCOMPARE(rows[0], -1.0);
    QVERIFY(qAbs(rows[1] - std::sqrt(8.0 / 3.0)) < 1e-9);
    QCOMPARE(rows[2], 0.0);

    std::vector<double> cols;
    QVERIFY(ImageProcessing::getStandardDeviationPerColumn(image, cols));
    // Each column has 2 values: 0 and 2 give 1, while 2 and 2 give 0.
    QCOMPARE(cols, (std::vector<double> { 1.0, 0.0, 1.0 }));
    // An empty image returns false and leaves the previous three values in place.
    QVERIFY(!ImageProcessing::getStandardDeviationPerColumn(cv::Mat(), cols));
    QCOMPARE(cols.size(), size_t(3));
}

void TestImageProcessing::flatfieldFactors_data()
{
    QTest::addColumn<std::vector<int>>("white");
    QTest::addColumn<std::vector<double>>("factors");
    // Each factor is the mean of all pixels divided by that pixel: the mean 150 gives 150 / 100 =
    // 1.5 and 150 / 200 = 0.75.
    QTest::newRow("100 and 200") << std::vector<int> { 100, 200 } << std::vector<double> { 1.5, 0.75 };
    // Black pixels still count in the mean (300 / 3 = 100) but get factor 0 instead of a division
    // by zero.
    QTest::newRow("black pixel gets 0") << std::vector<int> { 0, 100, 200 } << std::vector<double> { 0.0, 1.0, 0.5 };
    // An all-black image yields zeros, not a failure.
    QTest::newRow("all black") << std::vector<int> { 0, 0 } << std::vector<double> { 0.0, 0.0 };
}

void TestImageProcessing::flatfieldFactors()
{
    QFETCH(std::vector<int>, white);
    QFETCH(std::vector<double>, factors);
    cv::Mat image(1, static_cast<int>(white.size()), CV_8UC1);
    for (size_t i = 0; i < white.size(); ++i)
        image.at<uchar>(static_cast<int>(i)) = static_cast<uchar>(white[i]);
    const cv::Mat matrix = ImageProcessing::calculateFlatfieldCorrectionMatrix(image);
    QCOMPARE(matrix.type(), CV_32FC1);
    QCOMPARE(floatsOf(matrix), factors);
}

void TestImageProcessing::applyFlatfield()
{
    const cv::Mat image = (cv::Mat_<uchar>(1, 3) << 100, 200, 7);
    const cv::Mat matrix = (cv::Mat_<float>(1, 3) << 1.5f, 1.5f, 0.5f);
    const cv::Mat corrected = ImageProcessing::applyFlatfieldCorrection(image, matrix, CV_8UC1);
    QCOMPARE(corrected.type(), CV_8UC1);
    // Rounded to nearest and clamped to 255.
    QCOMPARE(corrected.at<uchar>(0), uchar(150));
    QCOMPARE(corrected.at<uchar>(1), uchar(255));
    // 7 x 0.5 = 3.5 becomes 4.
    QCOMPARE(corrected.at<uchar>(2), uchar(4));
    // A float output keeps 200 x 1.5 = 300 without clamping.
    QCOMPARE(ImageProcessing::applyFlatfieldCorrection(image, matrix, CV_32FC1).at<float>(1), 300.0f);
}

void TestImageProcessing::applyFlatfieldRefusesMismatch_data()
{
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    // The factor matrix has the float type applyFlatfield accepts but is one column short, so the
    // size check fails.
    QTest::newRow("one column narrower") << 3 << CV_32FC1
        << "ImageProcessing::applyFlatfieldCorrection:: matrices don't have the same dimensions!";
    // Right size but 64-bit float: refused for its type, where the 32-bit float matrix of
    // applyFlatfield works.
    QTest::newRow("64-bit float") << 4 << CV_64FC1
        << "ImageProcessing::applyFlatfieldCorrection:: matrices don't have the same type!";
}

void TestImageProcessing::applyFlatfieldRefusesMismatch()
{
    QFETCH(int, cols);
    QFETCH(int, type);
    QFETCH(QString, message);
    const cv::Mat image(2, 4, CV_8UC1, cv::Scalar(100));
    QString thrown;
    try {
        ImageProcessing::applyFlatfieldCorrection(image, cv::Mat(2, cols, type, cv::Scalar(1)), CV_8UC1);
    } catch (const std::runtime_error& e) {
        thrown = e.what();
    }
    // thrown stays empty when nothing is thrown, so the comparison fails in that case.
    QCOMPARE(thrown, message);
}

void TestImageProcessing::filters()
{
    cv::Mat speck(9, 9, CV_8UC1, cv::Scalar(0));
    speck.at<uchar>(4, 4) = 255;
    // Opening with a 3 x 3 kernel erases a single bright pixel.
    QCOMPARE(cv::countNonZero(ImageProcessing::openOperationWithSquareKernel(speck, 3)), 0);

    cv::Mat hole(9, 9, CV_8UC1, cv::Scalar(255));
    hole.at<uchar>(4, 4) = 0;
    // Closing fills a single dark pixel, leaving all 81 pixels non-zero.
    QCOMPARE(cv::countNonZero(ImageProcessing::closeOperationWithSquareKernel(hole, 3)), 81);

    const cv::Mat flat(9, 9, CV_8UC1, cv::Scalar(90));
    // Blurring or sharpening a flat image changes no pixel.
    QCOMPARE(cv::countNonZero(ImageProcessing::GaussianBlur2D(flat, 5) != flat), 0);
    QCOMPARE(cv::countNonZero(ImageProcessing::sharpenImage(flat, 2.0, 1.0) != flat), 0);

    // Sharpening steepens an edge: the bright side of a step overshoots.
    cv::Mat step(1, 20, CV_8UC1, cv::Scalar(50));
    step.colRange(10, 20).setTo(150);
    const cv::Mat sharp = ImageProcessing::sharpenImage(step, 2.0, 1.0);
    QVERIFY(sharp.at<uchar>(10) > 150);
    // The dark side undershoots as well.
    QVERIFY(sharp.at<uchar>(9) < 50);
    // An even kernel size of 4 is rejected by OpenCV with cv::Exception.
    QVERIFY_EXCEPTION_THROWN(ImageProcessing::GaussianBlur2D(flat, 4), cv::Exception);
}

void TestImageProcessing::rotateBelowThresholdSharesPixels()
{
    const cv::Mat image(60, 100, CV_8UC1, cv::Scalar(7));
    // A turn of 0.0005 degrees returns the input unchanged, sharing its pixels; 0.002 produces a
    // new buffer, so the cut-off lies between the two.
    const cv::Mat same = ImageProcessing::rotateMat(image, 0.0005, cv::Scalar(200));
    QCOMPARE(same.data, image.data);
    QVERIFY(ImageProcessing::rotateMat(image, 0.002, cv::Scalar(200)).data != image.data);
}

void TestImageProcessing::rotateTurnsCounterClockwiseKeepingSize()
{
    cv::Mat image(60, 100, CV_8UC1, cv::Scalar(0));
    // A bright block right of the centre (50, 30).
    image(cv::Rect(70, 27, 10, 6)).setTo(255);
    const cv::Mat rotated = ImageProcessing::rotateMat(image, 90.0, cv::Scalar(200));
    QCOMPARE(rotated.cols, 100);
    QCOMPARE(rotated.rows, 60);
    // Counter-clockwise on screen: the block is now above the centre.
    QCOMPARE(int(rotated.at<uchar>(5, 50)), 255);
    // The block lay 20 to 29 columns right of centre and now lies 20 to 29 rows above it, covering
    // row 5 of column 50. A point 45 columns left of centre maps back to 45 rows above centre,
    // outside the 60-row image, so it takes the border value 200.
    QCOMPARE(int(rotated.at<uchar>(30, 5)), 200);
    // 25 columns right of centre comes from 25 rows below centre, inside the black image.
    QCOMPARE(int(rotated.at<uchar>(30, 75)), 0);
}

void TestImageProcessing::cropIsView()
{
    cv::Mat image(80, 100, CV_8UC1, cv::Scalar(0));
    // 10 pixels come off each side: 100 x 80 becomes 80 x 60.
    cv::Mat crop = ImageProcessing::cropSurroundingPixels(image, 10);
    QCOMPARE(crop.cols, 80);
    QCOMPARE(crop.rows, 60);
    // The crop starts at row 10, column 10 of the same buffer, so writing through it changes the
    // image.
    QCOMPARE(crop.data, image.ptr(10) + 10);
    crop.at<uchar>(0, 0) = 9;
    QCOMPARE(int(image.at<uchar>(10, 10)), 9);
}

void TestImageProcessing::validBoundingRect_data()
{
    QTest::addColumn<cv::Rect>("box");
    QTest::addColumn<cv::Rect>("expected");
    QTest::addColumn<QStringList>("logs");
    // The image is 40 wide and 100 high; columns -5 to 44 clip to 0 to 39.
    QTest::newRow("left and right") << cv::Rect(-5, 10, 50, 20) << cv::Rect(0, 10, 40, 20)
        << QStringList { "ImageProcessing: Cropping ROI width from 50 to 40, because ROI is bigger than image!" };
    // Rows 90 to 109 clip to 90 to 99.
    QTest::newRow("bottom") << cv::Rect(3, 90, 10, 20) << cv::Rect(3, 90, 10, 10)
        << QStringList { "ImageProcessing: Cropping ROI heigt from 20 to 10, because ROI is bigger than image!" };
    QTest::newRow("inside") << cv::Rect(1, 2, 30, 40) << cv::Rect(1, 2, 30, 40) << QStringList();
    // A box lying wholly right of the image collapses to zero width at the right edge, x = 40.
    QTest::newRow("wholly right") << cv::Rect(60, 10, 20, 20) << cv::Rect(40, 10, 0, 20)
        << QStringList { "ImageProcessing: Cropping ROI width from 20 to 0, because ROI is bigger than image!" };
    // Likewise below: height 0 at y = 100.
    QTest::newRow("wholly below") << cv::Rect(5, 130, 20, 20) << cv::Rect(5, 100, 20, 0)
        << QStringList { "ImageProcessing: Cropping ROI heigt from 20 to 0, because ROI is bigger than image!" };
}

void TestImageProcessing::validBoundingRect()
{
    QFETCH(cv::Rect, box);
    QFETCH(cv::Rect, expected);
    QFETCH(QStringList, logs);
    // OpenCV's box of an upright rotated rectangle spans its corner pixels.
    const cv::RotatedRect rotated(cv::Point2f(box.x + (box.width - 1) / 2.0f, box.y + (box.height - 1) / 2.0f),
                                  cv::Size2f(box.width - 1.0f, box.height - 1.0f), 0.0f);
    // Example: box (1, 2, 30, 40) gives centre (15.5, 21.5) and size 29 x 39, whose bounding box
    // is the original box again.
    QCOMPARE(rotated.boundingRect(), box);

    KT7Test::ProgramLogCapture log;
    const cv::Mat image(100, 40, CV_8UC1, cv::Scalar(0));
    const cv::Rect valid = ImageProcessing::getValidBoundingRect(rotated, image);
    QCOMPARE(valid, expected);
    QCOMPARE(log.lines("debug"), logs);
    // The clipped rectangle, even a zero-sized one on the edge, can index the image.
    QCOMPARE(image(valid).total(), size_t(expected.area()));
}

void TestImageProcessing::loadRawImage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    // A 16-bit TIFF, an 8-bit PNG and a 3-channel BMP must each load with depth and channels kept.
    QTest::newRow("16-bit TIFF") << "frame.tif" << CV_16UC1;
    QTest::newRow("8-bit PNG") << "frame.png" << CV_8UC1;
    QTest::newRow("colour BMP") << "frame.bmp" << CV_8UC3;
}

void TestImageProcessing::loadRawImage()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    QTemporaryDir dir;
    const std::string path = dir.filePath(name).toStdString();
    cv::Mat stored(30, 40, type);
    // Random values spread over nearly the whole range of each depth.
    cv::randu(stored, 0, CV_MAT_DEPTH(type) == CV_16U ? 65535 : 255);
    QVERIFY(cv::imwrite(path, stored));
    const cv::Mat loaded = ImageProcessing::LoadRawImage(path);
    QCOMPARE(loaded.type(), type);
    // Loaded pixels must equal the stored ones exactly.
    QCOMPARE(cv::norm(loaded, stored, cv::NORM_INF), 0.0);
}

void TestImageProcessing::loadMissingImage()
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("missing.png").toStdString();
    KT7Test::ProgramLogCapture log;
    // A missing file gives an empty Mat and an error that names the path.
    QVERIFY(ImageProcessing::LoadRawImage(path).empty());
    QCOMPARE(log.errors(), QStringList { QString::fromStdString("Could not open or find the image " + path) });
}

QTEST_APPLESS_MAIN(TestImageProcessing)
#include "tst_image_processing.moc"
