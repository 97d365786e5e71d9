/*
 * Exercises FindBarcode's box filter, its margin growth and its threshold-retry search on
 * synthetic 8-bit images. The search tests start from a two-level frame whose Otsu threshold is
 * 100. They paint blocks that only one retry threshold can tell apart, then read the captured
 * program log to learn which retry logged the first candidate or which errors ended the search.
 * findPossibleBarcodeROIs takes a callback that decides whether the search goes on, and returns
 * tuples of the found rotated rectangle and that rectangle grown by the margin.
 */
#include <QtTest>

#include <limits>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "imageanalysis/findbarcode.h"
#include "tests/support/programlogcapture.h"

// Lets cv::Rect serve as a QTest data column type.
Q_DECLARE_METATYPE(cv::Rect)

using KT7ImageProcessing::FindBarcode;
using KT7Test::ProgramLogCapture;

namespace {

// A go-on callback that never cuts the search short.
const std::function<bool()> kAlwaysGoOn = [] { return true; };

// Top half at 100, bottom half at 200: Otsu's threshold is 100, and no
// outline is a candidate (the halves are far from square, the frame wider
// than the largest candidate).
cv::Mat twoHalves()
{
    cv::Mat image(800, 1600, CV_8UC1, cv::Scalar(100));
    image(cv::Rect(0, 400, 1600, 400)).setTo(200);
    return image;
}

double otsu(const cv::Mat& image)
{
    cv::Mat binary;
    // With THRESH_OTSU the given threshold 0 is ignored and the chosen one is returned; the binary
    // image is thrown away.
    return cv::threshold(image, binary, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
}

// The retry after which the search logged its first candidate, -1 for none.
int retryOfFirstCandidate(const QStringList& debugLines)
{
    // Captures the retry count from the debug line; only the first matching line counts, so later
    // candidates are ignored.
    const QRegularExpression found(QStringLiteral("Possible barcode with ratio .* found after (\\d+) thresholding"));
    for (const QString& line : debugLines) {
        const QRegularExpressionMatch match = found.match(line);
        if (match.hasMatch())
            return match.captured(1).toInt();
    }
    return -1;
}

} // namespace

class TestFindBarcode : public QObject
{
    Q_OBJECT
private slots:
    void squareAndSizeTest_data();
    void squareAndSizeTest();
    void marginGrowsOnlyAxesWhereItFits_data();
    void marginGrowsOnlyAxesWhereItFits();
    void thresholdsMoveAwayFromOtsu_data();
    void thresholdsMoveAwayFromOtsu();
    void bothLimitsReachedEndTheSearch();
    void moreThanOneChannelThrows();
    void stopAtOnceGivesNothing();
    void emptyImageGivesNothing();
    void cellSizeFarBeyondTheImage_data();
    void cellSizeFarBeyondTheImage();
};

void TestFindBarcode::squareAndSizeTest_data()
{
    QTest::addColumn<cv::Rect>("box");
    QTest::addColumn<bool>("candidate");
    // Width over height must reach the squareness cut: 100 / 108 = 0.926 passes, 100 / 109 = 0.917
    // fails, so the cut lies between the two.
    QTest::newRow("100 x 108, ratio 0.926") << cv::Rect(0, 0, 100, 108) << true;
    QTest::newRow("100 x 109, ratio 0.917") << cv::Rect(0, 0, 100, 109) << false;
    // A square 99 wide fails on size alone: the bounds 100 and 1500 passed below are inclusive, so
    // 100 and 1500 pass while 99 and 1501 fail. A zero height is refused outright.
    QTest::newRow("99 wide") << cv::Rect(0, 0, 99, 99) << false;
    QTest::newRow("1500 wide") << cv::Rect(0, 0, 1500, 1500) << true;
    QTest::newRow("1501 wide") << cv::Rect(0, 0, 1501, 1501) << false;
    QTest::newRow("no height") << cv::Rect(0, 0, 100, 0) << false;
}

void TestFindBarcode::squareAndSizeTest()
{
    QFETCH(cv::Rect, box);
    QFETCH(bool, candidate);
    QCOMPARE(FindBarcode::hasCandidateBox(box, 100, 1500), candidate);
}

void TestFindBarcode::marginGrowsOnlyAxesWhereItFits_data()
{
    QTest::addColumn<cv::Rect>("box");
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("height");
    // Image 1000 x 800, margin 10, rectangle 120 x 120.
    QTest::newRow("inside") << cv::Rect(400, 300, 120, 120) << 140.0f << 140.0f;
    // x = 5 is closer to the left edge than the margin 10, so the width stays 120 while the height
    // still gains 2 x 10.
    QTest::newRow("5 px from the left") << cv::Rect(5, 300, 120, 120) << 120.0f << 140.0f;
    // The box ends at row 795, 5 short of 800, so the height stays 120.
    QTest::newRow("5 px from the bottom") << cv::Rect(400, 675, 120, 120) << 140.0f << 120.0f;
    // The box ends at column 990, leaving exactly 10: a gap equal to the margin still lets the
    // width grow.
    QTest::newRow("exactly the margin at the right") << cv::Rect(870, 300, 120, 120) << 140.0f << 140.0f;
    // Touching two edges, neither axis grows.
    QTest::newRow("in a corner") << cv::Rect(0, 0, 120, 120) << 120.0f << 120.0f;
}

void TestFindBarcode::marginGrowsOnlyAxesWhereItFits()
{
    QFETCH(cv::Rect, box);
    QFETCH(float, width);
    QFETCH(float, height);
    // The rectangle is centred on the box and turned 90 degrees; growing may change only the size,
    // never the centre or the angle.
    const cv::RotatedRect rect(cv::Point2f(box.x + 60.0f, box.y + 60.0f), cv::Size2f(120, 120), 90.0f);
    const cv::RotatedRect grown = FindBarcode::enlarged(rect, box, cv::Size(1000, 800), 10);
    QCOMPARE(grown.size.width, width);
    QCOMPARE(grown.size.height, height);
    QCOMPARE(grown.center, rect.center);
    QCOMPARE(grown.angle, rect.angle);
}

void TestFindBarcode::thresholdsMoveAwayFromOtsu_data()
{
    // A 200 x 200 square inside a 500 x 250 surround that tells the square
    // apart at one threshold of 100, 160, 40, 220 (steps of 60) only.
    QTest::addColumn<int>("square");
    QTest::addColumn<int>("surround");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("retry");
    // Retry 1 tries 160 (100 + 60), the only threshold between 150 and 170; both values lie above
    // Otsu's 100.
    QTest::newRow("at 160") << 170 << 150 << 100 << 1;
    // Retry 2 goes below Otsu to 40 (100 - 60), separating 30 from 45; top 100 keeps the block in
    // the top half, whose background is 100.
    QTest::newRow("at 40") << 45 << 30 << 100 << 2;
    // Retry 3 goes up again to 220, separating 200 from 230; top 500 puts the block in the bottom
    // half, whose background is 200.
    QTest::newRow("at 220") << 230 << 200 << 500 << 3;
}

void TestFindBarcode::thresholdsMoveAwayFromOtsu()
{
    QFETCH(int, square);
    QFETCH(int, surround);
    QFETCH(int, top);
    QFETCH(int, retry);
    cv::Mat image = twoHalves();
    // The surround spans columns 500 to 999; the square starts 150 columns and 25 rows inside it,
    // so it is centred within it.
    image(cv::Rect(500, top, 500, 250)).setTo(surround);
    image(cv::Rect(650, top + 25, 200, 200)).setTo(square);
    // The painted blocks must leave Otsu's threshold at 100, or the retry order the rows rely on
    // would shift.
    QCOMPARE(otsu(image), 100.0);

    ProgramLogCapture log;
    // 100 and 1500 are the same size bounds as in squareAndSizeTest; {60, 60} are the threshold
    // steps, which bothLimitsReachedEndTheSearch sees logged as StepThreshLower and
    // StepThreshUpper.
    const auto found = FindBarcode().findPossibleBarcodeROIs(image, 10, kAlwaysGoOn, 10, 6, 100, 1500, {60, 60});
    QCOMPARE(found.size(), size_t(1));
    QCOMPARE(retryOfFirstCandidate(log.lines("debug")), retry);
    const cv::Rect box = std::get<0>(found.front()).boundingRect();
    QVERIFY2(std::abs(box.x - 650) <= 1 && std::abs(box.width - 200) <= 2,
             qPrintable(QStringLiteral("%1 %2").arg(box.x).arg(box.width)));
    // Far from every edge, the grown rectangle gains the margin 10 on both sides: its width is the
    // found width plus 20.
    QCOMPARE(std::get<1>(found.front()).size.width, std::get<0>(found.front()).size.width + 20.0f);
}

void TestFindBarcode::bothLimitsReachedEndTheSearch()
{
    ProgramLogCapture log;
    const cv::Mat image = twoHalves();
    // twoHalves holds no candidate and the callback always answers true, so only the threshold
    // range ends the search.
    int asked = 0;
    const auto found = FindBarcode().findPossibleBarcodeROIs(
        image, 10, [&asked] { return ++asked > 0; }, 10, 6, 100, 1500, {60, 60});
    QVERIFY(found.empty());
    const QStringList errors = log.errors();
    QCOMPARE(errors.size(), 3);
    // From Otsu's 100, steps of 60 reach 160, 40 and 220. One more step each way would give 280
    // and -20, outside 0 to 255, so the limits are reported at retry 4.
    QVERIFY2(errors[0].contains(QLatin1String("StepThreshLower=60 StepThreshUpper=60 lowerThreshold=40 "
                                              "upperThreshold=220")),
             qPrintable(errors[0]));
    QVERIFY2(errors[1].contains(QLatin1String("threshold limits reached  thresholdingRetry=4 changeL=0 changeU=0")),
             qPrintable(errors[1]));
    // The third error line is expected to be empty.
    QVERIFY(errors[2].isEmpty());
}

void TestFindBarcode::moreThanOneChannelThrows()
{
    // Three channels are refused with a runtime_error; reaching QFAIL means nothing was thrown.
    const cv::Mat image(200, 200, CV_8UC3, cv::Scalar(100, 100, 100));
    try {
        FindBarcode().findPossibleBarcodeROIs(image, 10, kAlwaysGoOn, 10, 6, 100, 1500);
        QFAIL("no exception");
    } catch (const std::runtime_error& error) {
        QCOMPARE(QString::fromUtf8(error.what()),
                 QStringLiteral("FindBarcode::findPossibleBarcodeROIs: Image has 3 channels instead of 1!"));
    }
}

void TestFindBarcode::stopAtOnceGivesNothing()
{
    cv::Mat image = twoHalves();
    // A 230 square on the 200 half gives the search something to find, yet a callback answering
    // false at its first call leaves the result empty.
    image(cv::Rect(650, 500, 200, 200)).setTo(230);
    ProgramLogCapture log;
    int asked = 0;
    const auto found = FindBarcode().findPossibleBarcodeROIs(
        image, 10, [&asked] { ++asked; return false; }, 10, 6, 100, 1500, {60, 60});
    QVERIFY(found.empty());
    // The callback is asked exactly once, and the only error says that no barcode was found.
    QCOMPARE(asked, 1);
    QCOMPARE(log.errors(), QStringList {QStringLiteral("FindPossibleBarcodeROIs: No possible barcodes found!")});
}

void TestFindBarcode::emptyImageGivesNothing()
{
    // An empty image gives an empty result rather than the channel error.
    QVERIFY(FindBarcode().findPossibleBarcodeROIs(cv::Mat(), 10, kAlwaysGoOn, 10, 6, 100, 1500).empty());
}

void TestFindBarcode::cellSizeFarBeyondTheImage_data()
{
    QTest::addColumn<int>("cellSize");
    QTest::addColumn<int>("side");
    // A kernel as large as the image closes it into one square; one of 1
    // leaves the image as it is.
    QTest::newRow("integer limit") << std::numeric_limits<int>::max() << 300;
    // Both int max and 2^30 turn into a kernel as large as the image, so the box found is the
    // whole 300 x 300 frame.
    QTest::newRow("2^30") << (1 << 30) << 300;
    // The minimum acts like a cell size of 1: the 150 square is found as drawn.
    QTest::newRow("integer minimum") << std::numeric_limits<int>::min() << 150;
}

// The kernels stay within the image: none the square of a cell size is
// allocated, no doubled size wraps.
void TestFindBarcode::cellSizeFarBeyondTheImage()
{
    QFETCH(int, cellSize);
    QFETCH(int, side);
    cv::Mat image(300, 300, CV_8UC1, cv::Scalar(50));
    image(cv::Rect(75, 75, 150, 150)).setTo(200);
    // The sixth argument is 0 here instead of 6, and no threshold steps are passed.
    const auto found = FindBarcode().findPossibleBarcodeROIs(image, cellSize, kAlwaysGoOn, 10, 0, 100, 1500);
    QCOMPARE(found.size(), size_t(1));
    const cv::Rect box = std::get<0>(found.front()).boundingRect();
    // Each side may be off by up to 2 pixels.
    QVERIFY2(std::abs(box.width - side) <= 2 && std::abs(box.height - side) <= 2,
             qPrintable(QStringLiteral("%1 x %2").arg(box.width).arg(box.height)));
}

QTEST_APPLESS_MAIN(TestFindBarcode)

#include "tst_findbarcode.moc"
