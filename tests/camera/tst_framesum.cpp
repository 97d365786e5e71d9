/*
 * Tests `FrameSum`, which adds 8-bit frames of a fixed size for a fixed count and returns their
 * mean as an 8-bit image. The expected means come from OpenCV float accumulation and `convertTo`,
 * or from an exact per-pixel integer sum scaled in float. The rows cover both ways of adding,
 * frames cut from a larger image, and fewer frames added than counted. The counts 257 and 258
 * straddle the largest sum of bright bytes a 16-bit value holds (255 * 257 = 65535).
 */
#include <cstdint>
#include <vector>

#include <QtTest>

#include <opencv2/imgproc.hpp>

#include "camera/framesum.h"

using KT7ImgProcWorkflow::FrameSum;

// Registered so `cv::Size` can be a column of the data table.
Q_DECLARE_METATYPE(cv::Size)

class TestFrameSum : public QObject
{
    Q_OBJECT
private slots:
    void meanRoundsAsFloatSum_data();
    void meanRoundsAsFloatSum();
    void meanMatchesPixelByPixelSum_data();
    void meanMatchesPixelByPixelSum();
    void refusesOtherFrames();
};

void TestFrameSum::meanRoundsAsFloatSum_data()
{
    QTest::addColumn<unsigned>("count");

    QTest::newRow("one") << 1u;
    // With two frames the odd sums land on halves, so this row fixes how ties round.
    QTest::newRow("two, halves") << 2u;
    QTest::newRow("three") << 3u;
    QTest::newRow("thirty-six") << 36u;
    QTest::newRow("longest 16-bit sum") << 257u;
    QTest::newRow("float sum") << 258u;
}

void TestFrameSum::meanRoundsAsFloatSum()
{
    // Column j of the frames adds up to j: every sum the count can reach, once.
    QFETCH(unsigned, count);
    // One column per reachable sum: with count 2 there are 511 columns for the sums 0 to 510.
    const int columns = static_cast<int>(255 * count + 1);
    FrameSum sum(1, columns, count);
    cv::Mat reference = cv::Mat::zeros(1, columns, CV_32FC1);
    cv::Mat frame(1, columns, CV_8UC1);
    for (unsigned k = 0; k < count; ++k) {
        for (int j = 0; j < columns; ++j)
            frame.at<uchar>(j) = cv::saturate_cast<uchar>(j - 255 * static_cast<int>(k));
        // Both ways in: a frame and pixels read in place.
        if (k % 2 == 0)
            sum.add(frame);
        else
            sum.add(frame.ptr<unsigned char>());
        cv::accumulate(frame, reference);
    }
    cv::Mat expected;
    // Divides by the count and rounds to 8 bits the way OpenCV converts a float sum, which is the
    // rounding `FrameSum` must match.
    reference.convertTo(expected, CV_8U, 1.0 / static_cast<double>(count), 0.0);

    const cv::Mat mean = sum.mean();
    QCOMPARE(mean.type(), CV_8UC1);
    QCOMPARE(cv::norm(mean, expected, cv::NORM_INF), 0.0);
}

void TestFrameSum::meanMatchesPixelByPixelSum_data()
{
    QTest::addColumn<cv::Size>("size");
    QTest::addColumn<unsigned>("count");
    QTest::addColumn<unsigned>("added");
    QTest::addColumn<bool>("inLargerImage");

    QTest::newRow("one pixel, one frame") << cv::Size(1, 1) << 1u << 1u << false;
    QTest::newRow("odd width, three") << cv::Size(53, 37) << 3u << 3u << false;
    QTest::newRow("odd width, cut from a larger image") << cv::Size(53, 37) << 5u << 5u << true;
    // Eleven frames are added but the mean divides by 16, as the scale from `count` below shows.
    QTest::newRow("fewer added than counted") << cv::Size(31, 9) << 16u << 11u << false;
    QTest::newRow("longest 16-bit sum, all bright") << cv::Size(17, 5) << 257u << 257u << false;
    QTest::newRow("float sum") << cv::Size(17, 5) << 258u << 258u << true;
    QTest::newRow("VGA, four") << cv::Size(640, 480) << 4u << 4u << true;
}

void TestFrameSum::meanMatchesPixelByPixelSum()
{
    // Random frames with the extremes thrown in, against an exact sum kept per pixel.
    QFETCH(cv::Size, size);
    QFETCH(unsigned, count);
    QFETCH(unsigned, added);
    QFETCH(bool, inLargerImage);
    const bool allBright = QByteArray(QTest::currentDataTag()).contains("all bright");

    FrameSum sum(size.height, size.width, count);
    std::vector<uint32_t> reference(size.area(), 0);
    // The seed depends on the row's count and size, so each row's frames repeat from run to run.
    cv::RNG rng(count * 7919u + static_cast<unsigned>(size.area()));
    cv::Mat larger(size.height + 3, size.width + 5, CV_8UC1);
    for (unsigned k = 0; k < added; ++k) {
        // A view into `larger` has a row step wider than its width, so it is not continuous.
        cv::Mat frame = inLargerImage ? larger(cv::Rect(cv::Point(2, 1), size)) : cv::Mat(size, CV_8UC1);
        if (allBright) {
            frame.setTo(255);
        } else {
            rng.fill(frame, cv::RNG::UNIFORM, 0, 256);
            frame.at<uchar>(0, 0) = 255;
            frame.at<uchar>(size.height - 1, size.width - 1) = k % 2 ? 0 : 255;
        }
        // The raw pointer is used only for continuous frames, since it assumes tightly packed
        // rows.
        if (k % 2 == 1 && frame.isContinuous())
            sum.add(frame.ptr<unsigned char>());
        else
            sum.add(frame);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                reference[y * size.width + x] += frame.at<uchar>(y, x);
    }

    const cv::Mat mean = sum.mean();
    QCOMPARE(mean.type(), CV_8UC1);
    QCOMPARE(mean.size(), size);
    // The per-pixel expectation is scaled by `count`, not by `added`.
    const float scale = static_cast<float>(1.0 / static_cast<double>(count));
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            const uchar expected = cv::saturate_cast<uchar>(static_cast<float>(reference[y * size.width + x]) * scale);
            if (mean.at<uchar>(y, x) != expected)
                QFAIL(qPrintable(QString("pixel (%1, %2): %3, expected %4 of the sum %5")
                                     .arg(x).arg(y).arg(mean.at<uchar>(y, x)).arg(expected)
                                     .arg(reference[y * size.width + x])));
        }
    }
}

void TestFrameSum::refusesOtherFrames()
{
    FrameSum sum(2, 3, 2);
    // Rows and columns are swapped (3 by 2 instead of 2 by 3), so the shape is refused.
    QVERIFY_EXCEPTION_THROWN(sum.add(cv::Mat(3, 2, CV_8UC1, cv::Scalar(1))), cv::Exception);
    QVERIFY_EXCEPTION_THROWN(sum.add(cv::Mat(2, 3, CV_16UC1, cv::Scalar(1))), cv::Exception);
    // Neither refused frame left anything in the sum: the mean of count 2 is all zero.
    QCOMPARE(cv::countNonZero(sum.mean()), 0);
}

QTEST_GUILESS_MAIN(TestFrameSum)
#include "tst_framesum.moc"
