/*
 * Tests the command that finds a cassette in the captured camera frame, straightens and crops it,
 * and optionally scales and flat-field corrects it. Each test replays a synthetic frame through a
 * ChainFixture, runs CaptureImageCommand, then FindCassetteCommand on the shared studio pipeline,
 * and reads the results back through the commands' static accessors. The helpers build version
 * 3.0.0 requests and measure edges and line centres in the cut image with sub-pixel interpolation.
 * Rendered scenes are cached per angle across tests, while the fixture is rebuilt before each one.
 */
#include <QtTest>

#include <map>

#include <QJsonDocument>

#include "camera/flatfieldfiles.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "imageprocessingworkflow/framework/utility.h"
#include "tests/support/simcamera/chainfixture.h"
#include "tests/imageprocessingworkflow/commands/replyjson.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/scenes/scenerenderer.h"
#include "tests/support/workflow/commandexchange.h"

using namespace KT7ImgProcWorkflow;
using namespace KT7Test;

namespace {

// The value sent as CSP. surroundingPixelsShrinkImageAndRectangle shows that 10 trims 20 pixels
// from each dimension, so 10 per side.
const int kCsp = 10;

// Malformed JSON makes fromJson return a null document, whose object() is empty, so the command
// sees a request with every field missing.
QJsonObject request(const QString& json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// Defaults match plainFrame's 1800 x 600 rectangle. extra is placed inside the braces and so must
// start with a comma. Callers turn FC or SC on by replacing the exact text "FC":false or
// "SC":false.
QString findRequest(int width = 1800, int height = 600, int csp = kCsp, const QString& extra = QString())
{
    return QStringLiteral(R"({"V":"3.0.0","CW":%1,"CH":%2,"CSP":%3,"RT":0.05,"FC":false,"SC":false%4})")
        .arg(width)
        .arg(height)
        .arg(csp)
        .arg(extra);
}

// Fills the pipeline's captured image and smoothed search area. A find without a capture first
// fails with code 5, as the "nothing captured" row shows.
bool capture()
{
    CaptureImageCommand command;
    return command.execute(studioPipeline());
}

// The && skips execute when parsing fails, so errorCode reports the first failure.
bool findCassette(FindCassetteCommand& command, const QString& json)
{
    return command.fromJson(request(json)) && command.execute(studioPipeline());
}

// Where a profile crosses the middle between its two levels, first from the
// given side, as an edge coordinate (pixel x covers [x, x + 1)).
double crossing(const std::vector<double>& profile, double low, double high, bool fromStart)
{
    // Direction doesn't matter: swapping low and high gives the same middle.
    const double middle = (low + high) / 2.0;
    const int n = static_cast<int>(profile.size());
    for (int k = 1; k < n; ++k) {
        // Walking from the end, i moves left and previous is the pixel to its right.
        const int i = fromStart ? k : n - 1 - k;
        const int previous = fromStart ? i - 1 : i + 1;
        const double a = profile[previous];
        const double b = profile[i];
        // A product of zero or less means a and b lie on opposite sides of the middle or one of
        // them touches it. a != b keeps the division below from dividing by zero.
        if ((a - middle) * (b - middle) <= 0.0 && a != b) {
            // Example: profile {200, 200, 100, 100} with levels 100 and 200 gives a middle of 150.
            // From the start, k = 2 is the first hit (a = 200, b = 100), so at = 1 + (150 - 200) /
            // (100 - 200) = 1.5.
            const double at = previous + (middle - a) / (b - a) * (i - previous);
            // Adding half a pixel turns a pixel-centre index into an edge coordinate, so 1.5
            // becomes 2.0: the boundary between pixels 1 and 2.
            return at + 0.5;
        }
    }
    // Returned when no pair straddles the middle; the caller adds it to top unchecked.
    return -1.0;
}

// The lowest point of a dip, refined by a parabola through its neighbours,
// as an edge coordinate.
double dipCentre(const std::vector<double>& profile, int from, int to)
{
    // Searches [from, to). The minimum needs a neighbour on each side, so from must be at least 1
    // and to at most size - 1.
    const int i = static_cast<int>(std::min_element(profile.begin() + from, profile.begin() + to) - profile.begin());
    const double a = profile[i - 1], b = profile[i], c = profile[i + 1];
    const double denominator = a - 2.0 * b + c;
    // The vertex of the parabola through (-1, a), (0, b), (1, c) lies at 0.5 (a - c) / (a - 2b +
    // c). Example: a = 10, b = 4, c = 6 gives 0.5 * 4 / 8 = 0.25, so the result is i + 0.75. A
    // flat triple has a zero denominator and keeps i + 0.5.
    return i + (denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0) + 0.5;
}

// An upright cassette of one gray on black, its box exactly the drawn rectangle.
cv::Mat plainFrame(int cassetteGray)
{
    // A 2592 x 1944 single-channel frame. The rectangle spans columns 400 to 2199 and rows 300 to
    // 899.
    cv::Mat frame(1944, 2592, CV_8UC1, cv::Scalar(0));
    frame(cv::Rect(400, 300, 1800, 600)).setTo(cassetteGray);
    return frame;
}

} // namespace

// Each slot builds its own command objects; the pipeline they read and write comes from
// studioPipeline().
class TestFindCassetteCommand : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cutsTheStraightenedCassette_data();
    void cutsTheStraightenedCassette();
    void refusesBadRequests_data();
    void refusesBadRequests();
    void referenceSizeOutsideTheSearchAreaFailsBeforeTheSearch_data();
    void referenceSizeOutsideTheSearchAreaFailsBeforeTheSearch();
    void unusableSmoothingApertureFails();
    void darkCassetteFails_data();
    void darkCassetteFails();
    void cassettePastTheSearchAreaFails();
    void normalisesAnglesIntoPlusMinus45_data();
    void normalisesAnglesIntoPlusMinus45();
    void withoutRotationCorrectionTheBoxIsCut();
    void scalesOnlyWhenTheSizeDiffers();
    void surroundingPixelsShrinkImageAndRectangle();
    void flatfieldCorrectsOnlyTheCassetteImage();
    void replyReportsTheStraightenedCassette();
    void debugSwitchRecordsSearchesThatReachTheCorrection();

private:
    // Renders lazily and returns a reference into m_scenes. std::map never moves its nodes on
    // insertion, so the reference stays valid.
    const SceneFrame& scene(double angle);

    std::unique_ptr<ChainFixture> m_fixture;
    // cleanup resets only m_fixture, so each angle is rendered once and reused by every later
    // test.
    std::map<double, SceneFrame> m_scenes;
};

const SceneFrame& TestFindCassetteCommand::scene(double angle)
{
    auto found = m_scenes.find(angle);
    if (found == m_scenes.end()) {
        CassetteScene scene = CassetteScene::typical();
        scene.cassetteAngle = angle;
        // A different noise seed per angle, e.g. 15 for -5 degrees. 20 + angle stays positive for
        // every angle used here.
        scene.seed = static_cast<unsigned int>(20 + angle);
        found = m_scenes.emplace(angle, SceneRenderer::render(scene)).first;
    }
    return found->second;
}

void TestFindCassetteCommand::init()
{
    // A fresh fixture per test, so settings changed by setImageProcessingValue don't carry over.
    m_fixture = std::make_unique<ChainFixture>();
    QVERIFY(m_fixture->isValid());
}

void TestFindCassetteCommand::cleanup()
{
    m_fixture.reset();
}

void TestFindCassetteCommand::cutsTheStraightenedCassette_data()
{
    QTest::addColumn<double>("angle");
    for (double angle : {0.0, 1.0, -1.0, 3.0, -3.0, 5.0, -5.0})
        QTest::newRow(qPrintable(QStringLiteral("%1 degrees").arg(angle))) << angle;
}

void TestFindCassetteCommand::cutsTheStraightenedCassette()
{
    QFETCH(double, angle);
    const SceneFrame& frame = scene(angle);
    QVERIFY(m_fixture->replay({frame.image}));
    QVERIFY(capture());
    FindCassetteCommand command;
    QVERIFY2(findCassette(command, findRequest()), qPrintable(command.errorMessage()));

    const cv::Mat cassette = FindCassetteCommand::cassette(studioPipeline());
    // 1780 x 580 is the 1800 x 600 request less 2 * kCsp in each dimension; one pixel of slack
    // covers rounding.
    QVERIFY2(std::abs(cassette.cols - 1780) <= 1 && std::abs(cassette.rows - 580) <= 1,
             qPrintable(QStringLiteral("%1 x %2").arg(cassette.cols).arg(cassette.rows)));
    // With rotation correction left on, the stored rectangle is reported upright.
    QCOMPARE(FindCassetteCommand::rotatedRectCassette(studioPipeline()).angle, 0.0f);

    // Each lane where it was drawn: its top and bottom edges where its
    // lines end, and its lines where they were drawn.
    // What the cut may be off, plus what reading an edge off a blurred,
    // noisy profile may be off.
    const double tolerance = (angle == 0.0 ? 1.0 : 2.0) + 0.1;
    for (size_t i = 0; i < frame.truth.lanes.size(); ++i) {
        const cv::Rect lane = frame.truth.laneInFoundCassette(i, kCsp);
        const SceneLine& control = frame.truth.lanes[i].lines.front();
        // Samples down the lane's first line, where the line's darkness contrasts with the
        // membrane above and below it.
        const int column = lane.x + static_cast<int>(control.centre);
        // Ten rows of membrane above and below: the window's edge lies further out.
        const int top = lane.y - 10;
        std::vector<double> down;
        // Each sample averages three columns around the chosen one to damp noise.
        for (int row = top; row < lane.y + lane.height + 10; ++row)
            down.push_back(cv::mean(cassette(cv::Rect(column - 1, row, 3, 1)))[0]);
        // down.front() is ten rows above the lane, on membrane. The middle sample lies on the
        // line, so these two give the crossing's levels.
        const double membrane = down.front();
        const double line = down[down.size() / 2];
        // crossing gives positions within down; adding top maps them into cassette rows.
        const double topEdge = top + crossing(down, line, membrane, true);
        const double bottomEdge = top + crossing(down, line, membrane, false);
        // The crop rounds the half pixel between the box and the contour's
        // rectangle away from zero, so an upright cassette lands a whole
        // pixel off; the lane's middle and height show it without the blur.
        const double middle = (topEdge + bottomEdge) / 2.0;
        // Compares the measured middle against the lane's middle, e.g. lane.y = 100 with height 40
        // expects 120.
        QVERIFY2(std::abs(middle - (lane.y + lane.height / 2.0)) <= tolerance,
                 qPrintable(QStringLiteral("edges %1 and %2").arg(topEdge).arg(bottomEdge)));
        QVERIFY2(std::abs(bottomEdge - topEdge - lane.height) <= tolerance,
                 qPrintable(QStringLiteral("edges %1 and %2").arg(topEdge).arg(bottomEdge)));

        cv::Mat columns;
        // Averages every row of the lane into one row, giving a profile across the lane in which
        // each drawn line is a dip.
        cv::reduce(cassette(lane), columns, 0, cv::REDUCE_AVG, CV_64F);
        const std::vector<double> across(columns.begin<double>(), columns.end<double>());
        for (const SceneLine& drawn : frame.truth.lanes[i].lines) {
            const int centre = static_cast<int>(drawn.centre);
            // Looks for the dip within 10 columns of where it was drawn, which keeps neighbouring
            // lines out of the window.
            const double found = dipCentre(across, centre - 10, centre + 10);
            QVERIFY2(std::abs(found - drawn.centre) <= tolerance, qPrintable(QStringLiteral("line %1").arg(found)));
        }
    }
}

void TestFindCassetteCommand::refusesBadRequests_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("code");
    // A wrong version gives 52; a missing or wrongly typed field gives 50.
    QTest::newRow("version") << R"({"V":"2.0.0","CW":1800,"CH":600,"CSP":10,"RT":0.05,"FC":false,"SC":false})" << 52;
    QTest::newRow("CW missing") << R"({"V":"3.0.0","CH":600,"CSP":10,"RT":0.05,"FC":false,"SC":false})" << 50;
    QTest::newRow("CH text") << R"({"V":"3.0.0","CW":1800,"CH":"tall","CSP":10,"RT":0.05,"FC":false,"SC":false})"
                             << 50;
    QTest::newRow("CSP missing") << R"({"V":"3.0.0","CW":1800,"CH":600,"RT":0.05,"FC":false,"SC":false})" << 50;
    QTest::newRow("RT missing") << R"({"V":"3.0.0","CW":1800,"CH":600,"CSP":10,"FC":false,"SC":false})" << 50;
    QTest::newRow("FC missing") << R"({"V":"3.0.0","CW":1800,"CH":600,"CSP":10,"RT":0.05,"SC":false})" << 50;
    QTest::newRow("SC missing") << R"({"V":"3.0.0","CW":1800,"CH":600,"CSP":10,"RT":0.05,"FC":false})" << 50;
}

void TestFindCassetteCommand::refusesBadRequests()
{
    QFETCH(QString, json);
    QFETCH(int, code);
    FindCassetteCommand command;
    // Only parsing runs, so no capture is needed.
    QVERIFY(!command.fromJson(request(json)));
    QCOMPARE(command.errorCode(), code);
}

void TestFindCassetteCommand::referenceSizeOutsideTheSearchAreaFailsBeforeTheSearch_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("captured");
    QTest::newRow("width 0") << 0 << 600 << true;
    QTest::newRow("height -1") << 1800 << -1 << true;
    QTest::newRow("wider than the frame") << 2593 << 600 << true;
    // Too tall for the search area: cassettePastTheSearchAreaFails treats row 1489 as its bottom.
    QTest::newRow("taller than the search area") << 1800 << 1490 << true;
    QTest::newRow("nothing captured") << 1800 << 600 << false;
}

void TestFindCassetteCommand::referenceSizeOutsideTheSearchAreaFailsBeforeTheSearch()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, captured);
    // Replayed even when nothing is captured, so the only difference between rows is the capture.
    QVERIFY(m_fixture->replay({scene(0.0).image}));
    if (captured)
        QVERIFY(capture());
    FindCassetteCommand command;
    QVERIFY(!findCassette(command, findRequest(width, height)));
    // Every row fails with the same code and message, whatever the cause.
    QCOMPARE(command.errorCode(), 5);
    QCOMPARE(command.errorMessage(), QStringLiteral("Could not find cassette"));
    // An empty stored rectangle shows the search never ran or stored nothing.
    QCOMPARE(FindCassetteCommand::rotatedRectCassette(studioPipeline()).size, cv::Size2f(0, 0));
}

void TestFindCassetteCommand::unusableSmoothingApertureFails()
{
    m_fixture->setImageProcessingValue(QStringLiteral("Measurement/XYMedianSmoothingOverNeighborPixel"), 4);
    // The request for an even aperture may be refused when the setting is loaded; only a stored 4
    // makes the command's own check observable.
    if (SettingsController::instance()->imageProcessingSettings()->xyMedianSmoothingOverNeighborPixel() != 4)
        QSKIP("The settings loader already refuses an even aperture");
    QVERIFY(m_fixture->replay({scene(0.0).image}));
    QVERIFY(capture());
    FindCassetteCommand command;
    QVERIFY(!findCassette(command, findRequest()));
    QCOMPARE(command.errorCode(), 5);
}

void TestFindCassetteCommand::darkCassetteFails_data()
{
    QTest::addColumn<bool>("oneDarkerPixel");
    QTest::addColumn<bool>("found");
    QTest::newRow("mean exactly 40") << false << true;
    QTest::newRow("mean just below 40") << true << false;
}

void TestFindCassetteCommand::darkCassetteFails()
{
    QFETCH(bool, oneDarkerPixel);
    QFETCH(bool, found);
    // Smoothing is off so the single darker pixel isn't removed by the median.
    m_fixture->setImageProcessingValue(QStringLiteral("Measurement/XYMedianSmoothingOverNeighborPixel"), 0);
    cv::Mat frame = plainFrame(40);
    if (oneDarkerPixel)
        frame.at<uchar>(600, 1300) = 39;
    QVERIFY(m_fixture->replay({frame}));
    QVERIFY(capture());
    FindCassetteCommand command;
    // A CSP of 0 measures the whole drawn rectangle, matching the mean described in the row names.
    QCOMPARE(findCassette(command, findRequest(1800, 600, 0)), found);
    if (!found) {
        QCOMPARE(command.errorCode(), 5);
        // The search itself found it.
        QVERIFY(FindCassetteCommand::rotatedRectCassette(studioPipeline()).size.area() > 0.0f);
        QVERIFY(FindCassetteCommand::cassette(studioPipeline()).empty());
    }
}

void TestFindCassetteCommand::cassettePastTheSearchAreaFails()
{
    // The tilted cassette's lowest corner lies below the search area.
    CassetteScene tilted = CassetteScene::typical();
    tilted.cassetteAngle = 3.0;
    // The centre lands at row 1149, so the upright bottom edge would be at 1449, 40 rows inside.
    // Tilted 3 degrees, an 1800 x 600 cassette's lowest corner lies about 900 sin 3° + 300 cos 3°
    // ≈ 347 rows below the centre, near 1496.
    tilted.cassetteCentre.y = 1489.0 - 300.0 - 40.0;
    QVERIFY(m_fixture->replay({SceneRenderer::render(tilted).image}));
    QVERIFY(capture());
    // Created before the command runs so its error is caught, and exactly one such line is
    // expected.
    ProgramLogCapture log;
    FindCassetteCommand command;
    QVERIFY(!findCassette(command, findRequest()));
    QCOMPARE(command.errorCode(), 5);
    QVERIFY2(log.errors().filter(QStringLiteral("reaches past the search area")).size() == 1,
             qPrintable(log.errors().join('\n')));
}

void TestFindCassetteCommand::normalisesAnglesIntoPlusMinus45_data()
{
    QTest::addColumn<float>("angle");
    QTest::addColumn<float>("normalised");
    QTest::addColumn<bool>("swapped");
    // Angles beyond ±45 are shifted by 90 degrees and the sides swapped: -60 becomes 30, 60
    // becomes -30, and OpenCV's 90 for an upright box becomes 0.
    QTest::newRow("-60") << -60.0f << 30.0f << true;
    QTest::newRow("60") << 60.0f << -30.0f << true;
    QTest::newRow("upright as OpenCV gives it") << 90.0f << 0.0f << true;
    QTest::newRow("87") << 87.0f << -3.0f << true;
    // ±45 is kept unchanged, so both ends of the range are included.
    QTest::newRow("45") << 45.0f << 45.0f << false;
    QTest::newRow("-45") << -45.0f << -45.0f << false;
    QTest::newRow("3") << 3.0f << 3.0f << false;
}

void TestFindCassetteCommand::normalisesAnglesIntoPlusMinus45()
{
    QFETCH(float, angle);
    QFETCH(float, normalised);
    QFETCH(bool, swapped);
    cv::RotatedRect rect(cv::Point2f(10, 20), cv::Size2f(600, 1800), angle);
    FindCassetteCommand::normaliseAngle(rect);
    QCOMPARE(rect.angle, normalised);
    QCOMPARE(rect.size, swapped ? cv::Size2f(1800, 600) : cv::Size2f(600, 1800));
    // Only angle and size change; the centre is left as it was.
    QCOMPARE(rect.center, cv::Point2f(10, 20));
}

void TestFindCassetteCommand::withoutRotationCorrectionTheBoxIsCut()
{
    QVERIFY(m_fixture->replay({scene(3.0).image}));
    QVERIFY(capture());
    FindCassetteCommand command;
    // CSP 0 makes the cut exactly the rounded rotated rectangle.
    QVERIFY(findCassette(command, findRequest(1800, 600, 0, QStringLiteral(R"(,"CorrectRotation":false)"))));
    const cv::RotatedRect rect = FindCassetteCommand::rotatedRectCassette(studioPipeline());
    QVERIFY2(std::abs(rect.angle - 3.0f) < 0.3f, qPrintable(QString::number(rect.angle)));
    QVERIFY(rect.size.width > rect.size.height);
    const cv::Mat cassette = FindCassetteCommand::cassette(studioPipeline());
    QCOMPARE(cassette.cols, cvRound(rect.size.width));
    QCOMPARE(cassette.rows, cvRound(rect.size.height));
    // A view into the smoothed search area: nothing was interpolated.
    const cv::Mat area = CaptureImageCommand::smoothedSearchArea(studioPipeline());
    // The cut's data lies inside the smoothed search area's buffer, so it is a view rather than a
    // rotated copy.
    QVERIFY(cassette.data >= area.data && cassette.data < area.dataend);
}

void TestFindCassetteCommand::scalesOnlyWhenTheSizeDiffers()
{
    // With smoothing off, a plain frame gives a sharp, predictable box.
    m_fixture->setImageProcessingValue(QStringLiteral("Measurement/XYMedianSmoothingOverNeighborPixel"), 0);
    QVERIFY(m_fixture->replay({plainFrame(180)}));
    QVERIFY(capture());
    FindCassetteCommand unscaled;
    QVERIFY(findCassette(unscaled, findRequest(1800, 600, 0)));
    const cv::Size found = FindCassetteCommand::cassette(studioPipeline()).size();

    FindCassetteCommand atReferenceSize;
    // Asking for the size already found with SC on must leave the image unscaled.
    QVERIFY(findCassette(atReferenceSize,
                         findRequest(found.width, found.height, 0).replace("\"SC\":false", "\"SC\":true")));
    const cv::Mat captured = CaptureImageCommand::capturedImage(studioPipeline());
    const cv::Mat same = FindCassetteCommand::cassette(studioPipeline());
    QCOMPARE(same.size(), found);
    // Unscaled, the cut is a view into the captured image's buffer.
    QVERIFY(same.data >= captured.data && same.data < captured.dataend);

    FindCassetteCommand scaled;
    QVERIFY(findCassette(scaled, findRequest(1800, 600, 0).replace("\"SC\":false", "\"SC\":true")));
    // A different reference size scales the cut, and the bounding box reports the scaled width.
    QCOMPARE(FindCassetteCommand::cassette(studioPipeline()).size(), cv::Size(1800, 600));
    QCOMPARE(FindCassetteCommand::boundingBoxCassette(studioPipeline()).width, 1800);
}

void TestFindCassetteCommand::surroundingPixelsShrinkImageAndRectangle()
{
    QVERIFY(m_fixture->replay({scene(-3.0).image}));
    QVERIFY(capture());
    FindCassetteCommand whole;
    QVERIFY(findCassette(whole, findRequest(1800, 600, 0)));
    const cv::Size wholeSize = FindCassetteCommand::cassette(studioPipeline()).size();
    const cv::Size2f wholeRect = FindCassetteCommand::rotatedRectCassette(studioPipeline()).size;
    FindCassetteCommand trimmed;
    QVERIFY(findCassette(trimmed, findRequest(1800, 600, kCsp)));
    QCOMPARE(FindCassetteCommand::cassette(studioPipeline()).size(), wholeSize - cv::Size(20, 20));
    // CSP 10 trims 20 from each dimension of both the image and the rotated rectangle.
    QCOMPARE(FindCassetteCommand::rotatedRectCassette(studioPipeline()).size, wholeRect - cv::Size2f(20, 20));
}

void TestFindCassetteCommand::flatfieldCorrectsOnlyTheCassetteImage()
{
    const SceneFrame& frame = scene(0.0);
    QVERIFY(m_fixture->replay({frame.image}));
    CaptureImageCommand captureRed;
    captureRed.setColor(Global::Red);
    QVERIFY(captureRed.execute(studioPipeline()));
    FindCassetteCommand plain;
    QVERIFY(findCassette(plain, findRequest()));
    // Cloned so later commands writing to the pipeline can't change these reference images.
    const cv::Mat uncorrected = FindCassetteCommand::cassette(studioPipeline()).clone();
    const cv::Mat smoothedBefore = CaptureImageCommand::smoothedSearchArea(studioPipeline()).clone();

    // A per-cassette calibration that halves a 300 x 200 region.
    const cv::Rect roi(100, 50, 300, 200);
    SettingsCalibration* calibration = SettingsController::instance()->calibrationSettings();
    QVERIFY(calibration->setCassetteFlatFieldRoiXPosition(QStringLiteral("T1"), roi.x));
    QVERIFY(calibration->setCassetteFlatFieldRoiYPosition(QStringLiteral("T1"), roi.y));
    QVERIFY(calibration->setCassetteFlatFieldRoiWidth(QStringLiteral("T1"), roi.width));
    QVERIFY(calibration->setCassetteFlatFieldRoiHeight(QStringLiteral("T1"), roi.height));
    const QString path = FlatfieldFiles::cassetteFilePath(Utility::getColorName(Global::Red), QStringLiteral("T1"));
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    // A gain of 0.5 over the ROI. The ROI is given in the cut cassette's coordinates, as the
    // comparisons below show.
    QVERIFY(Utility::saveMatBinaryWithMetadata(path, cv::Mat(roi.size(), CV_32FC1, cv::Scalar(0.5))));

    FindCassetteCommand corrected;
    QVERIFY2(findCassette(corrected, findRequest(1800, 600, kCsp,
                                                 QStringLiteral(R"(,"CID":"T1")")).replace("\"FC\":false", "\"FC\":true")),
             qPrintable(corrected.errorMessage()));
    const cv::Mat cassette = FindCassetteCommand::cassette(studioPipeline());
    QCOMPARE(cassette.size(), uncorrected.size());
    cv::Mat halved;
    uncorrected(roi).convertTo(halved, CV_8U, 0.5);
    // convertTo rounds, so the corrected pixels may differ from the halved ones by one gray level.
    QVERIFY(cv::norm(cassette(roi), halved, cv::NORM_INF) <= 1.0);
    cv::Mat outside = cassette.clone();
    uncorrected(roi).copyTo(outside(roi));
    // Pasting back the ROI from the uncorrected image must reproduce it exactly, proving nothing
    // outside the ROI changed.
    QCOMPARE(cv::norm(outside, uncorrected, cv::NORM_INF), 0.0);

    // The correction touches only the cut image, never the captured frame or the smoothed search
    // area.
    QCOMPARE(cv::norm(CaptureImageCommand::capturedImage(studioPipeline()), frame.image, cv::NORM_INF), 0.0);
    QCOMPARE(cv::norm(CaptureImageCommand::smoothedSearchArea(studioPipeline()), smoothedBefore, cv::NORM_INF), 0.0);

    // Another cassette type has no calibration.
    FindCassetteCommand unknown;
    QVERIFY(!findCassette(unknown, findRequest(1800, 600, kCsp, QStringLiteral(R"(,"CID":"T2")"))
                                       .replace("\"FC\":false", "\"FC\":true")));
    // Flat-field correction for a type without calibration fails with code 15.
    QCOMPARE(unknown.errorCode(), 15);
}

void TestFindCassetteCommand::replyReportsTheStraightenedCassette()
{
    QVERIFY(m_fixture->replay({scene(-1.0).image}));
    QVERIFY(capture());
    FindCassetteCommand command;
    QVERIFY(findCassette(command, findRequest()));
    int tag = -1;
    // The reply's outer tag is 2 and its inner version is 1.
    const QJsonObject inner = replyObject(command, &tag);
    QCOMPARE(tag, 2);
    QCOMPARE(inner.value("V").toInt(), 1);
    const QJsonObject rect = inner.value("RotatedRect").toObject();
    QCOMPARE(rect.value("Angle").toDouble(-1), 0.0);
    QVERIFY(std::abs(rect.value("Width").toDouble() - 1780) <= 1.0);
    const QJsonObject box = inner.value("BoundingBox").toObject();
    QCOMPARE(box.value("W").toInt(), FindCassetteCommand::boundingBoxCassette(studioPipeline()).width);
    // PNG is lossless, so the decoded image must equal the cut pixel for pixel.
    QCOMPARE(cv::norm(decodedPng(inner.value("PngImageBase64")), FindCassetteCommand::cassette(studioPipeline()), cv::NORM_INF), 0.0);
}

void TestFindCassetteCommand::debugSwitchRecordsSearchesThatReachTheCorrection()
{
    // The duration file is read from the current directory, so a temporary directory keeps it away
    // from other runs.
    QTemporaryDir workingDir;
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workingDir.path()));
    m_fixture->setImageProcessingValue(QStringLiteral("Cassette/FindCassetteDebugEnabled"), true);
    QVERIFY(m_fixture->replay({scene(0.0).image}));
    QVERIFY(capture());
    FindCassetteCommand uncalibrated;
    const bool found = findCassette(uncalibrated, findRequest(1800, 600, kCsp, QStringLiteral(R"(,"CID":"T9")"))
                                                      .replace("\"FC\":false", "\"FC\":true"));
    FindCassetteCommand tooSmall;
    // 900 x 300 finds nothing, so it must add no line to the file.
    findCassette(tooSmall, findRequest(900, 300));
    QFile file(QStringLiteral("FindCassetteDuration.txt"));
    const bool opened = file.open(QIODevice::ReadOnly);
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The directory is restored before any QVERIFY, because a failed check returns from the slot
    // immediately.
    QDir::setCurrent(previous);
    QVERIFY(!found);
    QCOMPARE(uncalibrated.errorCode(), 15);
    QVERIFY(opened);
    // One line for the search that got as far as the correction, none for the one that found nothing.
    QCOMPARE(lines.size(), 2);
    bool number = false;
    lines.first().toInt(&number);
    QVERIFY(number);
}

// GUILESS needs no display, which suits image tests run headless.
QTEST_GUILESS_MAIN(TestFindCassetteCommand)
#include "tst_findcassettecommand.moc"
