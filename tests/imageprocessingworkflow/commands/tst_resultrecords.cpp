/*
 * Checks the JSON that result records write, and their value behaviour, directly, without any
 * command exchange. Each record is written into an empty object and compared with a JSON literal.
 * A PNG field is decoded back to pixels and compared with the source matrix. Other cases cover
 * rounding, clipping of cassette boxes, equality of curve types, and whether copies of a record
 * share pixel memory.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <opencv2/imgcodecs.hpp>

#include "imageprocessingworkflow/commands/capturedimage.h"
#include "imageprocessingworkflow/commands/foundcassette.h"
#include "imageprocessingworkflow/commands/identifiablecurvetype.h"
#include "imageprocessingworkflow/commands/identifiableimage.h"
#include "imageprocessingworkflow/commands/identifiablepeakcurves.h"

using namespace KT7ImgProcWorkflow;

namespace {

// Invalid JSON yields an empty object, so a typo in an expected literal makes the comparison fail
// instead of passing silently.
QJsonObject parsed(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// Works for any record that has a const write(QJsonObject&).
template <typename Record>
QJsonObject written(const Record& record)
{
    QJsonObject json;
    record.write(json);
    return json;
}

// IMREAD_UNCHANGED keeps the single 8-bit channel. If the text does not decode, an empty Mat comes
// back.
cv::Mat decodedPng(const QJsonValue& value)
{
    const QByteArray png = QByteArray::fromBase64(value.toString().toLatin1());
    return cv::imdecode(std::vector<uchar>(png.begin(), png.end()), cv::IMREAD_UNCHANGED);
}

} // namespace

class TestResultRecords : public QObject
{
    Q_OBJECT
private slots:
    void roiWritesTheFloatsAndRoundsHalvesAwayFromZero_data();
    void roiWritesTheFloatsAndRoundsHalvesAwayFromZero();
    void imageWritesItsRoiAndAPngOfItsPixels();
    void emptyImageWritesAnEmptyText();
    void boundingBoxIsClippedAtTheTopLeftOnly_data();
    void boundingBoxIsClippedAtTheTopLeftOnly();
    void foundCassetteWritesRectangleAndBox();
    void curveTypesCompareTypeAndCaseSensitiveIdentifier();
    void peakCurvesWriteWhatWasFilledNotWhatWasReserved();
    void recordsShareTheirPixels();
};

void TestResultRecords::roiWritesTheFloatsAndRoundsHalvesAwayFromZero_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("rounded");
    // Halves round away from zero, so 2.5 becomes 3, not 2, and -0.5 becomes -1.
    QTest::newRow("10.5") << 10.5f << 11;
    QTest::newRow("-0.5") << -0.5f << -1;
    QTest::newRow("2.5") << 2.5f << 3;
    QTest::newRow("-2.5") << -2.5f << -3;
    QTest::newRow("10.4") << 10.4f << 10;
    // Values outside int are clamped to the int limits instead of wrapping around.
    QTest::newRow("beyond int") << 1e20f << std::numeric_limits<int>::max();
    QTest::newRow("below int") << -1e20f << std::numeric_limits<int>::min();
}

void TestResultRecords::roiWritesTheFloatsAndRoundsHalvesAwayFromZero()
{
    QFETCH(float, value);
    QFETCH(int, rounded);
    const IdentifiableROI roi(QStringLiteral("L1"), value, value, value, value);
    QCOMPARE(roi.roundedX(), rounded);
    QCOMPARE(roi.roundedY(), rounded);
    QCOMPARE(roi.roundedWidth(), rounded);
    QCOMPARE(roi.roundedHeight(), rounded);

    const QJsonObject json = written(roi);
    // keys() returns the keys sorted, hence this order.
    QCOMPARE(json.keys(), QStringList({"H", "ID", "W", "X", "Y"}));
    QCOMPARE(json.value("ID").toString(), QStringLiteral("L1"));
    // The JSON keeps the unrounded float, compared through the same float-to-double conversion.
    for (const char* key : {"X", "Y", "W", "H"})
        QCOMPARE(json.value(key).toDouble(), static_cast<double>(value));
}

void TestResultRecords::imageWritesItsRoiAndAPngOfItsPixels()
{
    cv::Mat pixels(3, 4, CV_8UC1);
    // The upper bound is exclusive, so any byte value from 0 to 255 can occur.
    cv::randu(pixels, 0, 256);
    const IdentifiableImage image(pixels, IdentifiableROI(QStringLiteral("L2"), cv::Rect_<float>(1.25f, 2, 4, 3)));
    const QJsonObject json = written(image);
    QCOMPARE(json.keys(), QStringList({"IdentifiableROI", "PngImageBase64"}));
    // The ROI keeps its fractional X of 1.25 when written.
    QCOMPARE(json.value("IdentifiableROI").toObject(),
             parsed(R"({"ID":"L2","X":1.25,"Y":2,"W":4,"H":3})"));
    const cv::Mat decoded = decodedPng(json.value("PngImageBase64"));
    QCOMPARE(decoded.type(), CV_8UC1);
    // An infinity norm of zero means the PNG round trip kept every pixel exactly.
    QCOMPARE(cv::norm(decoded, pixels, cv::NORM_INF), 0.0);
}

void TestResultRecords::emptyImageWritesAnEmptyText()
{
    // An empty image still writes the PNG key, as an empty text, and its ROI writes an empty id
    // and zeros.
    QCOMPARE(written(CapturedImage()), parsed(R"({"PngImageBase64":""})"));
    QCOMPARE(written(IdentifiableImage()),
             parsed(R"({"PngImageBase64":"","IdentifiableROI":{"ID":"","X":0,"Y":0,"W":0,"H":0}})"));
}

void TestResultRecords::boundingBoxIsClippedAtTheTopLeftOnly_data()
{
    QTest::addColumn<QRect>("box");
    QTest::addColumn<QRect>("stored");
    // Negative origins move to 0 and the size shrinks by the same amount, so x -5 with width 100
    // becomes x 0 with width 95. Without an image, the right and bottom edges are not clipped.
    QTest::newRow("left of the image") << QRect(-5, 7, 100, 40) << QRect(0, 7, 95, 40);
    QTest::newRow("above the image") << QRect(4, -3, 100, 40) << QRect(4, 0, 100, 37);
    QTest::newRow("both") << QRect(-5, -3, 100, 40) << QRect(0, 0, 95, 37);
    QTest::newRow("inside") << QRect(10, 20, 1000, 40) << QRect(10, 20, 1000, 40);
}

void TestResultRecords::boundingBoxIsClippedAtTheTopLeftOnly()
{
    QFETCH(QRect, box);
    QFETCH(QRect, stored);
    FoundCassette cassette;
    cassette.setBoundingBox(cv::Rect(box.x(), box.y(), box.width(), box.height()));
    QCOMPARE(cassette.boundingBox(), cv::Rect(stored.x(), stored.y(), stored.width(), stored.height()));
}

void TestResultRecords::foundCassetteWritesRectangleAndBox()
{
    FoundCassette cassette;
    // rotatedRect() is assigned through, so it returns a modifiable reference.
    cassette.rotatedRect() = cv::RotatedRect(cv::Point2f(900.5f, 300.25f), cv::Size2f(1780.5f, 580), -1.5f);
    cassette.setBoundingBox(cv::Rect(10, 20, 1000, 700));
    // The image limits the box's size, not its position.
    cassette.setImage(cv::Mat(480, 640, CV_8UC1, cv::Scalar(7)));
    QCOMPARE(cassette.boundingBox(), cv::Rect(10, 20, 640, 480));

    QJsonObject json = written(cassette);
    // The PNG is taken out of the object so that the rest compares exactly with the literal.
    QCOMPARE(decodedPng(json.take("PngImageBase64")).size(), cv::Size(640, 480));
    QCOMPARE(json, parsed(R"({"RotatedRect":{"Center":{"X":900.5,"Y":300.25},"Width":1780.5,"Height":580,"Angle":-1.5},
                               "BoundingBox":{"X":10,"Y":20,"W":640,"H":480}})"));
}

void TestResultRecords::curveTypesCompareTypeAndCaseSensitiveIdentifier()
{
    const QString l1 = QStringLiteral("L1");
    // A default curve type is ColumnMaximum with an empty ROI id.
    QCOMPARE(IdentifiableCurveType().type(), ColumnMaximum);
    QVERIFY(IdentifiableCurveType().roiId().isEmpty());
    QVERIFY(IdentifiableCurveType(l1, ColumnMean) == IdentifiableCurveType(QStringLiteral("L1"), ColumnMean));
    // Ids compare case-sensitively, so "L1" differs from "l1".
    QVERIFY(!(IdentifiableCurveType(l1, ColumnMean) == IdentifiableCurveType(QStringLiteral("l1"), ColumnMean)));
    QVERIFY(!(IdentifiableCurveType(l1, ColumnMean) == IdentifiableCurveType(l1, ColumnMedian)));
}

void TestResultRecords::peakCurvesWriteWhatWasFilledNotWhatWasReserved()
{
    // The 12 and 300 reserve space only, so nothing is written yet.
    IdentifiablePeakCurves empty(QStringLiteral("L1"), 12, 300);
    QCOMPARE(written(empty), parsed(R"({"RoiID":"L1","PeakCurves":[]})"));

    PeakCurve curve(ColumnSum, 300);
    // 300 here is a capacity, so the curve starts with no values.
    QVERIFY(curve.values().empty());
    for (int i = 0; i < 250; ++i)
        curve.values().push_back(i + 0.5);
    IdentifiablePeakCurves record(QStringLiteral("L2"), 3, 250);
    record.peakCurves().push_back(curve);
    const QJsonArray curves = written(record).value("PeakCurves").toArray();
    QCOMPARE(curves.size(), 1);
    const QJsonObject first = curves.first().toObject();
    // ColumnSum is written as the integer 4.
    QCOMPARE(first.value("CurveType").toInt(), 4);
    const QJsonArray data = first.value("Data").toArray();
    QCOMPARE(data.size(), 250);
    // Value i is i + 0.5, so the last one, 249, is 249.5.
    QCOMPARE(data.at(249).toDouble(), 249.5);
}

void TestResultRecords::recordsShareTheirPixels()
{
    cv::Mat pixels(10, 10, CV_8UC1, cv::Scalar(1));
    // The record holds a 4 x 4 view starting at (2, 2), so pixel (3, 3) of the parent is (1, 1) of
    // the view. The copy made below sees the change made through the parent.
    IdentifiableImage image(pixels(cv::Rect(2, 2, 4, 4)), IdentifiableROI());
    const IdentifiableImage copy = image;
    pixels.at<uchar>(3, 3) = 99;
    QCOMPARE(copy.image().at<uchar>(1, 1), uchar(99));
}

QTEST_GUILESS_MAIN(TestResultRecords)
#include "tst_resultrecords.moc"
