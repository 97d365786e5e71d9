#include <QtTest>

#include <opencv2/imgproc.hpp>

#include "camera/framesum.h"

using KT7ImgProcWorkflow::FrameSum;

class TestFrameSum : public QObject
{
    Q_OBJECT
private slots:
    void meanRoundsAsFloatSum_data();
    void meanRoundsAsFloatSum();
    void refusesOtherFrames();
};

void TestFrameSum::meanRoundsAsFloatSum_data()
{
    QTest::addColumn<unsigned>("count");

    QTest::newRow("one") << 1u;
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
    reference.convertTo(expected, CV_8U, 1.0 / static_cast<double>(count), 0.0);

    const cv::Mat mean = sum.mean();
    QCOMPARE(mean.type(), CV_8UC1);
    QCOMPARE(cv::norm(mean, expected, cv::NORM_INF), 0.0);
}

void TestFrameSum::refusesOtherFrames()
{
    FrameSum sum(2, 3, 2);
    QVERIFY_EXCEPTION_THROWN(sum.add(cv::Mat(3, 2, CV_8UC1, cv::Scalar(1))), cv::Exception);
    QVERIFY_EXCEPTION_THROWN(sum.add(cv::Mat(2, 3, CV_16UC1, cv::Scalar(1))), cv::Exception);
    QCOMPARE(cv::countNonZero(sum.mean()), 0);
}

QTEST_GUILESS_MAIN(TestFrameSum)
#include "tst_framesum.moc"
