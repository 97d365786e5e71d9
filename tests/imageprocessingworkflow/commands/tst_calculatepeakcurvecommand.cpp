/*
 * Checks CalculatePeakCurveCommand against curves recomputed by hand from a fixed random image.
 * Each test first runs FindAssayAreaCommand through findAreas, which places the assay areas in
 * studioPipeline(). It then parses and executes a CalculatePeakCurveCommand and reads the records
 * back, both from the same pipeline and from the command's serialized reply. expectedCurve
 * recomputes the per-column or per-row statistics, and smoothedByHand recomputes the Gaussian
 * smoothing; near compares the results element by element. init builds a new fixture for every
 * test and sets the smoothing width to 0, so curves are raw unless a test sets another width.
 */
#include <QtTest>

#include <algorithm>
#include <cmath>

#include <QJsonArray>
#include <QJsonDocument>

#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "tests/support/simcamera/chainfixture.h"
#include "tests/imageprocessingworkflow/commands/replyjson.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/workflow/commandexchange.h"

using namespace KT7ImgProcWorkflow;
using namespace KT7Test;

namespace {

using Curve = std::vector<double>;

// The areas' requested rectangles in the found cassette.
const char kTwoLanes[] = R"([{"ID":"L1","X":10,"Y":20,"W":300,"H":40},{"ID":"L2","X":10,"Y":120,"W":300,"H":40}])";

// Wraps the area list in a version 2.0.0 request with SM 0. Returns false if either parsing or
// execution fails, and the found areas stay in studioPipeline() for the peak curve command to use.
bool findAreas(const QByteArray& areas)
{
    FindAssayAreaCommand command;
    return command.fromJson(QJsonDocument::fromJson(R"({"V":"2.0.0","SM":0,"IdRois":)" + areas + "}").object())
        && command.execute(studioPipeline());
}

// Only parses the CTs list and does not execute, so tests can check fromJson and execute
// separately.
bool parse(CalculatePeakCurveCommand& command, const QByteArray& types)
{
    return command.fromJson(QJsonDocument::fromJson(R"({"V":"2.0.0","CTs":)" + types + "}").object());
}

// Keeps the record's order, so comparisons also check sorting and that duplicates were removed.
std::vector<int> typesOf(const IdentifiablePeakCurves& record)
{
    std::vector<int> types;
    for (const PeakCurve& curve : record.peakCurves())
        types.push_back(curve.type());
    return types;
}

// Each statistic computed here on its own from the area's pixels.
Curve expectedCurve(const cv::Mat& area, int type)
{
    Curve curve;
    // Only RowStandardDeviation walks rows; every other type walks columns. A 300x41 area
    // therefore gives 41 values for that type and 300 for the rest.
    const bool perRow = type == RowStandardDeviation;
    const int lines = perRow ? area.rows : area.cols;
    for (int i = 0; i < lines; ++i) {
        const cv::Mat pixels = perRow ? area.row(i) : area.col(i);
        std::vector<double> values(pixels.begin<uchar>(), pixels.end<uchar>());
        // Sorted so the minimum is at the front and the maximum at the back. The median is taken
        // at size/2, which for an even count is the upper middle value: with 40 rows it is index
        // 20, the 21st smallest.
        std::sort(values.begin(), values.end());
        double sum = 0.0;
        for (double v : values)
            sum += v;
        const double mean = sum / values.size();
        double squares = 0.0;
        for (double v : values)
            squares += (v - mean) * (v - mean);
        switch (type) {
        case ColumnMinimum: curve.push_back(values.front()); break;
        case ColumnMaximum: curve.push_back(values.back()); break;
        case ColumnMedian: curve.push_back(values[values.size() / 2]); break;
        case ColumnMean: curve.push_back(mean); break;
        case ColumnSum: curve.push_back(sum); break;
        // Every other type, RowStandardDeviation among them, gets the population standard
        // deviation, which divides by n and not by n-1.
        default: curve.push_back(std::sqrt(squares / values.size())); break;
        }
    }
    return curve;
}

// Five taps exp(-d^2 / (2 sigma^2)), sigma 5/6, normalised; the ends
// mirrored without repeating the end value (d c b | a b c d).
Curve smoothedByHand(const Curve& values)
{
    // With sigma 5/6, the raw weights for d = 0, 1, 2 are about 1, 0.487 and 0.056, summing to
    // about 2.086. Normalised, they become about 0.479, 0.233 and 0.027.
    const double sigma = 5.0 / 6.0;
    double weights[5];
    double total = 0.0;
    for (int i = 0; i < 5; ++i) {
        weights[i] = std::exp(-(i - 2.0) * (i - 2.0) / (2.0 * sigma * sigma));
        total += weights[i];
    }
    const int n = static_cast<int>(values.size());
    Curve smoothed;
    for (int i = 0; i < n; ++i) {
        double value = 0.0;
        for (int t = 0; t < 5; ++t) {
            // Mirrors about the end sample. At i = 0, tap offsets -2 and -1 read indices 2 and 1;
            // with n = 7 at i = 6, offset +2 gives j = 8, which maps to 2*6-8 = 4. Only one
            // reflection is applied, so curves shorter than three values would index out of range.
            int j = i + t - 2;
            if (j < 0)
                j = -j;
            if (j >= n)
                j = 2 * (n - 1) - j;
            value += weights[t] / total * values[j];
        }
        smoothed.push_back(value);
    }
    return smoothed;
}

// Uses an absolute tolerance, and a length mismatch fails even when the shared values agree.
bool near(const Curve& a, const Curve& b, double tolerance)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

} // namespace

// Each private slot is one test case; slots ending in _data supply the rows for the slot of the
// same name.
class TestCalculatePeakCurveCommand : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void keepsTheRequestedTypesPerArea_data();
    void keepsTheRequestedTypesPerArea();
    void curvesAreTheColumnAndRowStatistics();
    void smoothingWidthsThatCannotSmoothLeaveTheValues_data();
    void smoothingWidthsThatCannotSmoothLeaveTheValues();
    void smoothsWithTheGaussianKernel();
    void saturatedAreaFailsAfterTheEarlierAreas();
    void areaWithoutPixelsFails();
    void withoutAreasTheResultIsEmpty();
    void withoutRequestedTypesExecutionFails();
    void refusesBadRequests_data();
    void refusesBadRequests();

private:
    // Created in init and destroyed in cleanup, so no test sees another test's fixture.
    std::unique_ptr<ChainFixture> m_fixture;
    // A 200-row by 400-column 8-bit image, built once and shared by all tests.
    cv::Mat m_content;
};

void TestCalculatePeakCurveCommand::initTestCase()
{
    // Uneven columns and rows, below the saturation value.
    m_content.create(200, 400, CV_8UC1);
    // The fixed seed gives the same pixels on every run, all from 80 up to below 200, so they stay
    // below the saturation value of 240.
    cv::RNG random(19);
    random.fill(m_content, cv::RNG::UNIFORM, 80, 200);
}

void TestCalculatePeakCurveCommand::init()
{
    m_fixture = std::make_unique<ChainFixture>();
    QVERIFY(m_fixture->isValid());
    QVERIFY(m_fixture->findCassetteShowing(m_content));
    // Width 0 leaves the curves unsmoothed, so they can be compared with expectedCurve directly.
    m_fixture->setImageProcessingValue(QStringLiteral("Measurement/SmoothingOverNeighborPixel"), 0);
}

void TestCalculatePeakCurveCommand::cleanup()
{
    m_fixture.reset();
}

void TestCalculatePeakCurveCommand::keepsTheRequestedTypesPerArea_data()
{
    QTest::addColumn<QByteArray>("areas");
    QTest::addColumn<QByteArray>("types");
    QTest::addColumn<std::vector<int>>("first");
    QTest::addColumn<std::vector<int>>("second");
    const QByteArray twoLanes = kTwoLanes;
    // first and second are the types expected for L1 and L2. An area with no requested type still
    // gets a record with no curves, as this row expects for L1.
    QTest::newRow("type 3 for L2 only") << twoLanes << QByteArray(R"([{"CT":3,"ID":"L2"}])") << std::vector<int>()
                                        << std::vector<int>{3};
    QTest::newRow("types in ascending order") << twoLanes << QByteArray(R"([{"CT":4,"ID":"L1"},{"CT":1,"ID":"L1"}])")
                                              << std::vector<int>{1, 4} << std::vector<int>();
    QTest::newRow("duplicates once") << twoLanes << QByteArray(R"([{"CT":0,"ID":"L1"},{"CT":0,"ID":"L1"}])")
                                     << std::vector<int>{0} << std::vector<int>();
    QTest::newRow("numeric text") << twoLanes << QByteArray(R"([{"CT":"2","ID":"L2"}])") << std::vector<int>()
                                  << std::vector<int>{2};
    QTest::newRow("unknown type adds nothing") << twoLanes << QByteArray(R"([{"CT":9,"ID":"L1"}])")
                                               << std::vector<int>() << std::vector<int>();
    QTest::newRow("identifiers case-sensitive") << twoLanes << QByteArray(R"([{"CT":5,"ID":"l1"},{"CT":6,"ID":"L2"}])")
                                                << std::vector<int>() << std::vector<int>{6};
    // The request has no ID, so the type attaches to the area whose identifier is empty and not to
    // L2.
    QTest::newRow("missing ID matches the empty identifier only")
        << QByteArray(R"([{"ID":"","X":10,"Y":20,"W":300,"H":40},{"ID":"L2","X":10,"Y":120,"W":300,"H":40}])")
        << QByteArray(R"([{"CT":3}])") << std::vector<int>{3} << std::vector<int>();
}

void TestCalculatePeakCurveCommand::keepsTheRequestedTypesPerArea()
{
    QFETCH(QByteArray, areas);
    QFETCH(QByteArray, types);
    QFETCH(std::vector<int>, first);
    QFETCH(std::vector<int>, second);
    QVERIFY(findAreas(areas));
    CalculatePeakCurveCommand command;
    QVERIFY(parse(command, types));
    QVERIFY(command.execute(studioPipeline()));
    const auto& records = CalculatePeakCurveCommand::peakCurves(studioPipeline());
    // One record per found area, in the order the areas were given.
    QCOMPARE(records.size(), size_t(2));
    QCOMPARE(records[1].roiId(), QStringLiteral("L2"));
    QCOMPARE(typesOf(records[0]), first);
    QCOMPARE(typesOf(records[1]), second);
    QCOMPARE(records[1].roiX(), 10);
    QCOMPARE(records[1].roiWidth(), 300);

    int tag = -1;
    const QJsonObject inner = replyObject(command, &tag);
    // The reply is expected to carry tag 1 and version 1.
    QCOMPARE(tag, 1);
    QCOMPARE(inner.value("V").toInt(), 1);
    const QJsonArray written = inner.value("IdentifiablePeakCurves").toArray();
    QCOMPARE(written.size(), 2);
    // The reply lists the same number of curves for the first area as its record keeps.
    QCOMPARE(written[0].toObject().value("PeakCurves").toArray().size(), static_cast<int>(first.size()));
    QCOMPARE(written[1].toObject().value("RoiID").toString(), QStringLiteral("L2"));
}

void TestCalculatePeakCurveCommand::curvesAreTheColumnAndRowStatistics()
{
    // X 10.4 is expected to be cut at column 10 (see the rectangle below). The odd height of 41
    // makes index 20 the exact median.
    QVERIFY(findAreas(R"([{"ID":"L1","X":10.4,"Y":20,"W":300,"H":41}])"));
    CalculatePeakCurveCommand command;
    // Types are requested in descending order, so the check that follows proves they are sorted
    // ascending.
    QVERIFY(parse(command, R"([{"CT":6,"ID":"L1"},{"CT":5,"ID":"L1"},{"CT":4,"ID":"L1"},{"CT":3,"ID":"L1"},
                               {"CT":2,"ID":"L1"},{"CT":1,"ID":"L1"},{"CT":0,"ID":"L1"}])"));
    QVERIFY(command.execute(studioPipeline()));
    const IdentifiablePeakCurves record = CalculatePeakCurveCommand::peakCurves(studioPipeline()).front();
    QCOMPARE(typesOf(record), std::vector<int>({0, 1, 2, 3, 4, 5, 6}));
    const cv::Mat area = m_content(cv::Rect(10, 20, 300, 41));
    for (const PeakCurve& curve : record.peakCurves()) {
        QVERIFY2(near(curve.values(), expectedCurve(area, curve.type()), 1e-9),
                 qPrintable(QStringLiteral("curve type %1").arg(curve.type())));
    }
    // The last curve, type 6, is expected to be per row with 41 values; the first, type 0, is per
    // column with 300.
    QCOMPARE(record.peakCurves().back().values().size(), size_t(41));
    QCOMPARE(record.peakCurves().front().values().size(), size_t(300));
}

void TestCalculatePeakCurveCommand::smoothingWidthsThatCannotSmoothLeaveTheValues_data()
{
    QTest::addColumn<int>("width");
    // Width 0, width 1 and a width beyond the 300-value curve must all leave the mean curve
    // unchanged.
    QTest::newRow("0") << 0;
    QTest::newRow("1") << 1;
    // The lanes are 300 pixels wide: no kernel is made wider than the curve.
    QTest::newRow("wider than the curve") << 301;
}

void TestCalculatePeakCurveCommand::smoothingWidthsThatCannotSmoothLeaveTheValues()
{
    QFETCH(int, width);
    m_fixture->setImageProcessingValue(QStringLiteral("Measurement/SmoothingOverNeighborPixel"), width);
    QVERIFY(findAreas(kTwoLanes));
    CalculatePeakCurveCommand command;
    QVERIFY(parse(command, R"([{"CT":3,"ID":"L1"}])"));
    QVERIFY(command.execute(studioPipeline()));
    const Curve mean = CalculatePeakCurveCommand::peakCurves(studioPipeline()).front().peakCurves().front().values();
    QVERIFY(near(mean, expectedCurve(m_content(cv::Rect(10, 20, 300, 40)), ColumnMean), 1e-9));
}

void TestCalculatePeakCurveCommand::smoothsWithTheGaussianKernel()
{
    // Seven values, so a width-5 kernel reaches two samples past each end and exercises the
    // mirroring on both sides.
    const Curve shortCurve = {1, 5, 2, 8, 3, 9, 4};
    Curve smoothed = shortCurve;
    // smoothCurve is called directly here, before the same smoothing is checked through a pipeline
    // run.
    CalculatePeakCurveCommand::smoothCurve(smoothed, 5);
    QVERIFY(near(smoothed, smoothedByHand(shortCurve), 1e-9));

    m_fixture->setImageProcessingValue(QStringLiteral("Measurement/SmoothingOverNeighborPixel"), 5);
    QVERIFY(findAreas(kTwoLanes));
    CalculatePeakCurveCommand command;
    QVERIFY(parse(command, R"([{"CT":3,"ID":"L2"},{"CT":6,"ID":"L2"}])"));
    QVERIFY(command.execute(studioPipeline()));
    // Index 1 is the L2 record.
    const IdentifiablePeakCurves record = CalculatePeakCurveCommand::peakCurves(studioPipeline())[1];
    const cv::Mat area = m_content(cv::Rect(10, 120, 300, 40));
    // Every kept curve is smoothed, whatever its type.
    QVERIFY(near(record.peakCurves()[0].values(), smoothedByHand(expectedCurve(area, ColumnMean)), 1e-9));
    QVERIFY(near(record.peakCurves()[1].values(), smoothedByHand(expectedCurve(area, RowStandardDeviation)), 1e-9));
}

void TestCalculatePeakCurveCommand::saturatedAreaFailsAfterTheEarlierAreas()
{
    // Cloned so the shared image stays unsaturated for the other tests.
    cv::Mat content = m_content.clone();
    // Rows 120 to 129 of L2 are set to 245, above the 240 limit named in the expected message.
    content(cv::Rect(10, 120, 300, 10)).setTo(245);
    QVERIFY(m_fixture->findCassetteShowing(content));
    QVERIFY(findAreas(kTwoLanes));
    CalculatePeakCurveCommand command;
    QVERIFY(parse(command, R"([{"CT":3,"ID":"L1"},{"CT":3,"ID":"L2"}])"));
    ProgramLogCapture log;
    // L2 is processed second, so its failure comes after L1 has succeeded.
    QVERIFY(!command.execute(studioPipeline()));
    QCOMPARE(command.errorCode(), 25);
    const QString message = QStringLiteral("Could not calculate peak curve! The assay area contains saturated pixels "
                                           "which have the value 240 or higher!");
    QCOMPARE(command.errorMessage(), message);
    QCOMPARE(log.errors(), QStringList(message));
    // L1's record, made before the failure, stays in the pipeline.
    QCOMPARE(CalculatePeakCurveCommand::peakCurves(studioPipeline()).size(), size_t(1));
    QCOMPARE(CalculatePeakCurveCommand::peakCurves(studioPipeline()).front().roiId(), QStringLiteral("L1"));
}

void TestCalculatePeakCurveCommand::areaWithoutPixelsFails()
{
    // Tested as one column, cut as none.
    QVERIFY(findAreas(R"([{"ID":"L1","X":10,"Y":20,"W":0.5,"H":40}])"));
    // The area exists but its image is empty.
    QVERIFY(FindAssayAreaCommand::assayAreas(studioPipeline()).front().image().empty());
    CalculatePeakCurveCommand command;
    QVERIFY(parse(command, R"([{"CT":3,"ID":"L1"}])"));
    QVERIFY(!command.execute(studioPipeline()));
    // An empty area image is reported as error 7 and not as a saturation error.
    QCOMPARE(command.errorCode(), 7);
    QCOMPARE(command.errorMessage(), QStringLiteral("Assay Area not found!"));
}

void TestCalculatePeakCurveCommand::withoutAreasTheResultIsEmpty()
{
    QVERIFY(findAreas(kTwoLanes));
    CalculatePeakCurveCommand earlier;
    QVERIFY(parse(earlier, R"([{"CT":3,"ID":"L1"}])"));
    QVERIFY(earlier.execute(studioPipeline()));
    // Drops the found areas but keeps the earlier peak curves in the pipeline.
    studioPipeline().reset<FindAssayAreaCommand::Result>();

    CalculatePeakCurveCommand command;
    QVERIFY(parse(command, R"([{"CT":3,"ID":"L1"}])"));
    QVERIFY(command.execute(studioPipeline()));
    // The earlier L1 record is gone, so a new run replaces the previous result rather than adding
    // to it.
    QVERIFY(CalculatePeakCurveCommand::peakCurves(studioPipeline()).empty());
    QCOMPARE(replyObject(command), QJsonDocument::fromJson(R"({"IdentifiablePeakCurves":[],"V":1})").object());
}

void TestCalculatePeakCurveCommand::withoutRequestedTypesExecutionFails()
{
    QVERIFY(findAreas(kTwoLanes));
    CalculatePeakCurveCommand command;
    // execute without a prior fromJson fails with the generic error code 1.
    QVERIFY(!command.execute(studioPipeline()));
    QCOMPARE(command.errorCode(), 1);
    QCOMPARE(command.errorMessage(), QStringLiteral("Could not execute command!"));
}

void TestCalculatePeakCurveCommand::refusesBadRequests_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("logged");
    QTest::newRow("CTs missing") << QByteArray(R"({"V":"2.0.0"})")
                                 << "CalculatePeakCurveCommand: Could not read CTs property!";
    QTest::newRow("CTs empty") << QByteArray(R"({"V":"2.0.0","CTs":[]})")
                               << "CalculatePeakCurveCommand: Property CTs is empty!";
    // An object in place of the array is reported as empty, not as unreadable.
    QTest::newRow("CTs not an array") << QByteArray(R"({"V":"2.0.0","CTs":{"CT":1}})")
                                      << "CalculatePeakCurveCommand: Property CTs is empty!";
    // One bad entry rejects the whole list, even though the first entry is valid.
    QTest::newRow("CT missing") << QByteArray(R"({"V":"2.0.0","CTs":[{"CT":1,"ID":"A"},{"ID":"B"}]})")
                                << "CalculatePeakCurveCommand: Could not parse CTs property!";
    // Non-numeric text is refused, whereas numeric text such as "2" is accepted.
    QTest::newRow("CT text") << QByteArray(R"({"V":"2.0.0","CTs":[{"CT":"mean","ID":"B"}]})")
                             << "CalculatePeakCurveCommand: Could not parse CTs property!";
}

void TestCalculatePeakCurveCommand::refusesBadRequests()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, logged);
    ProgramLogCapture log;
    CalculatePeakCurveCommand command;
    // Every refusal is expected to set error code 1 and log exactly one error.
    QVERIFY(!command.fromJson(QJsonDocument::fromJson(json).object()));
    QCOMPARE(command.errorCode(), 1);
    QCOMPARE(log.errors(), QStringList(logged));
}

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestCalculatePeakCurveCommand)
#include "tst_calculatepeakcurvecommand.moc"
