/*
 * Tests the FindRectangles command from end to end. Each test renders a synthetic frame with known
 * rotated rectangles, replays it through a simulated camera chain and captures it, then sends a
 * JSON request through exchange. It checks the answer's type, tag and reply fields and, in the
 * debug cases, the PNG written to the current directory. init and cleanup build a fresh
 * ChainFixture around every test function, and capture must run before each exchange so the
 * command has a frame to search. Found rectangles are matched to the drawn ones within tolerances,
 * not exactly, and in any order.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "tests/support/simcamera/chainfixture.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/scenes/scenerenderer.h"
#include "tests/support/workflow/commandexchange.h"

// Registering the vector type lets QTest carry a list of expected rectangles as a data column in
// findsTheDrawnRectangles_data.
Q_DECLARE_METATYPE(std::vector<cv::RotatedRect>)

using namespace KT7ImgProcWorkflow;
using namespace KT7Test;

namespace {

// Exact error text expected when a SmoothingKernelSize is rejected with area-of-interest search on
// (even, zero or non-numeric); it is compared verbatim, so its line breaks and punctuation matter.
const QString kOddKernel = QStringLiteral("Dear user,\nplease specify an odd smoothing kernel size. "
                                          "It would make technically more sense.\nThank you very much!");

// Flat, noiseless frames: only the drawn rectangles have edges.
cv::Mat frameWith(const std::vector<cv::RotatedRect>& rectangles, cv::Size size = cv::Size(1600, 1000))
{
    // Everything but the listed rectangles is switched off or cleared, so the detector sees no
    // other edges.
    CassetteScene scene;
    scene.frameSize = size;
    scene.drawerBandTop = size.height;
    scene.drawDisc = false;
    scene.drawGrayTarget = false;
    scene.drawCassette = false;
    scene.codes.clear();
    scene.lanes.clear();
    scene.noiseSigma = 0.0;
    scene.lighting = SceneLighting::Flat;
    for (const cv::RotatedRect& rect : rectangles)
        scene.rectangles.push_back(SceneRectangle{rect, 220});
    return SceneRenderer::render(scene).image;
}

// Three separated rectangles in the default 1600 x 1000 frame; the first and third have half-pixel
// centres so each side lies on a boundary between pixels, and the second is turned 10 degrees.
const std::vector<cv::RotatedRect> kDrawn{{{300.5f, 250.5f}, {240, 140}, 0},
                                          {{800, 500}, {260, 160}, 10},
                                          {{1250.5f, 750.5f}, {220, 120}, 0}};

// The version and region keys are inserted last, so they overwrite anything in extra; extra only
// adds optional keys such as SmoothingKernelSize or FindAreaOfInterest.
QJsonObject request(int x, int y, int width, int height, const QJsonObject& extra = QJsonObject())
{
    QJsonObject object = extra;
    object.insert("V", "1.0.0");
    object.insert("RoiPosX", x);
    object.insert("RoiPosY", y);
    object.insert("RoiWidth", width);
    object.insert("RoiHeight", height);
    return object;
}

cv::RotatedRect rotatedOf(const QJsonObject& json)
{
    const QJsonObject centre = json.value("Center").toObject();
    return cv::RotatedRect(cv::Point2f(float(centre.value("X").toDouble()), float(centre.value("Y").toDouble())),
                           cv::Size2f(float(json.value("Width").toDouble()), float(json.value("Height").toDouble())),
                           float(json.value("Angle").toDouble()));
}

// Sides in either order, angle modulo 90 degrees: OpenCV may name the same
// rectangle turned by 90 degrees with its sides swapped.
bool matches(const cv::RotatedRect& found, const cv::RotatedRect& drawn, QString& why)
{
    const float foundShort = std::min(found.size.width, found.size.height);
    const float foundLong = std::max(found.size.width, found.size.height);
    const float drawnShort = std::min(drawn.size.width, drawn.size.height);
    const float drawnLong = std::max(drawn.size.width, drawn.size.height);
    // Folds the angle difference into [-45, 45): a difference of 100 gives fmod 10, then 145, then
    // 55, then 10; a difference of 89 gives 224, then 44, then -1, which passes.
    const double angle = std::fmod(std::fmod(double(found.angle - drawn.angle), 90.0) + 135.0, 90.0) - 45.0;
    // why describes only found, so the caller gets the same text whichever drawn rectangle was
    // tried last.
    why = QStringLiteral("found (%1, %2) %3 x %4 at %5 deg")
              .arg(found.center.x).arg(found.center.y).arg(found.size.width).arg(found.size.height).arg(found.angle);
    // Tolerances: centre within 2 px, each side within 3 px, angle within 1.5 degrees after
    // folding.
    return cv::norm(found.center - drawn.center) <= 2.0 && std::abs(foundShort - drawnShort) <= 3.0f
           && std::abs(foundLong - drawnLong) <= 3.0f && std::abs(angle) <= 1.5;
}

} // namespace

class TestFindRectanglesCommand : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void findsTheDrawnRectangles_data();
    void findsTheDrawnRectangles();
    void areaOfInterestBlanksOutsideTheShrunkArea();
    void failures_data();
    void failures();
    void optionalKeysDefault();
    void debugImageInTheWorkingDirectory();

private:
    void capture(const cv::Mat& frame);

    // Recreated in init and dropped in cleanup, so no captured image carries over from one test
    // function to the next.
    std::unique_ptr<ChainFixture> m_fixture;
};

void TestFindRectanglesCommand::init()
{
    m_fixture = std::make_unique<ChainFixture>();
    QVERIFY(m_fixture->isValid());
}

void TestFindRectanglesCommand::cleanup()
{
    m_fixture.reset();
}

// QVERIFY and QCOMPARE inside this helper return only from the helper; the failure is still
// recorded, but the calling test keeps running.
void TestFindRectanglesCommand::capture(const cv::Mat& frame)
{
    QVERIFY(m_fixture->replay({frame}));
    QVERIFY(CaptureImageCommand().execute(studioPipeline()));
    // The size check confirms that the replayed frame reached the pipeline as the captured image.
    QCOMPARE(CaptureImageCommand::capturedImage(studioPipeline()).size(), frame.size());
}

void TestFindRectanglesCommand::findsTheDrawnRectangles_data()
{
    QTest::addColumn<QJsonObject>("requestObject");
    QTest::addColumn<std::vector<cv::RotatedRect>>("expected");
    QTest::newRow("whole image") << request(0, 0, 1600, 1000) << kDrawn;
    // A region starting 10 px left of the frame, 1610 px wide, is expected to succeed and still
    // find all three rectangles.
    QTest::newRow("RoiPosX -10") << request(-10, 0, 1610, 1000) << kDrawn;
    QTest::newRow("region past the edges") << request(0, -5, 5000, 5000) << kDrawn;
    // The region spans x 500-1100 and y 300-650; the second rectangle's bounding box, about x
    // 665-935 and y 411-589, lies inside, while the first (x up to 420) and third (x from 1140)
    // lie outside.
    QTest::newRow("region around the second") << request(500, 300, 600, 350) << std::vector<cv::RotatedRect>{kDrawn[1]};
    // Kernel size 30 is refused as even in the failures test, but with FindAreaOfInterest false
    // the same request succeeds.
    QTest::newRow("kernel size plays no part without area of interest")
        << request(0, 0, 1600, 1000, {{"SmoothingKernelSize", 30}, {"FindAreaOfInterest", false}}) << kDrawn;
}

void TestFindRectanglesCommand::findsTheDrawnRectangles()
{
    QFETCH(QJsonObject, requestObject);
    QFETCH(std::vector<cv::RotatedRect>, expected);
    capture(frameWith(kDrawn));
    ProgramLogCapture log;
    const CommandAnswer answer = exchange(FindRectangles, requestObject);
    QCOMPARE(answer.type, 0);
    QCOMPARE(answer.tag, int(FindRectangles));
    QCOMPARE(answer.reply.value("V"), QJsonValue(1));
    QCOMPARE(answer.reply.value("Success"), QJsonValue(true));
    QCOMPARE(answer.reply.value("ErrorMessage"), QJsonValue("JsonCommand could not be parsed"));

    // The two arrays run in parallel: entry n of each describes the same rectangle, and IDs count
    // from 1.
    const QJsonArray rotated = answer.reply.value("IdentifiableRotatedRectangles").toArray();
    const QJsonArray upright = answer.reply.value("IdentifiableRectangles").toArray();
    QCOMPARE(rotated.size(), int(expected.size()));
    QCOMPARE(upright.size(), int(expected.size()));
    // A drawn rectangle can be claimed only once, so two found rectangles cannot both pass by
    // matching the same drawn one; the order of the found rectangles is free.
    std::vector<bool> matched(expected.size(), false);
    for (int n = 0; n < rotated.size(); ++n) {
        const QJsonObject json = rotated.at(n).toObject();
        QCOMPARE(json.value("ID").toString(), QStringLiteral("RotatedRectangle%1").arg(n + 1));
        const cv::RotatedRect found = rotatedOf(json);
        QString why;
        bool any = false;
        for (size_t i = 0; i < expected.size(); ++i) {
            if (!matched[i] && matches(found, expected[i], why)) {
                matched[i] = any = true;
                break;
            }
        }
        QVERIFY2(any, qPrintable(why));
        // The upright box of the same rectangle, as floats.
        const cv::Rect box = found.boundingRect();
        QCOMPARE(upright.at(n).toObject(), (QJsonObject{{"ID", QStringLiteral("Rectangle%1").arg(n + 1)},
                                                        {"X", box.x}, {"Y", box.y}, {"W", box.width}, {"H", box.height}}));
    }
}

void TestFindRectanglesCommand::areaOfInterestBlanksOutsideTheShrunkArea()
{
    // An 800 x 500 plate centred in a 1200 x 800 frame, large enough to remain a rectangle after
    // shrinking.
    const cv::RotatedRect plate({600.5f, 400.5f}, {800, 500}, 0);
    capture(frameWith({plate}, cv::Size(1200, 800)));
    ProgramLogCapture log;
    QString why;

    // Without area of interest the plate's own border is the rectangle found.
    CommandAnswer answer = exchange(FindRectangles, request(0, 0, 1200, 800));
    QCOMPARE(answer.type, 0);
    QVERIFY2(matches(rotatedOf(answer.reply.value("IdentifiableRotatedRectangles").toArray().first().toObject()),
                     plate, why), qPrintable(why));

    // The area of interest is the plate; 25 pixels inside it everything goes black.
    answer = exchange(FindRectangles, request(0, 0, 1200, 800, {{"FindAreaOfInterest", true}, {"SmoothingKernelSize", 31}}));
    QCOMPARE(answer.type, 0);
    const QJsonArray rotated = answer.reply.value("IdentifiableRotatedRectangles").toArray();
    QCOMPARE(rotated.size(), 1);
    // 25 px off each side: 800 - 50 = 750 and 500 - 50 = 450, with the centre unchanged.
    QVERIFY2(matches(rotatedOf(rotated.first().toObject()), cv::RotatedRect(plate.center, {750, 450}, 0), why),
             qPrintable(why));
}

void TestFindRectanglesCommand::failures_data()
{
    QTest::addColumn<QJsonObject>("requestObject");
    QTest::addColumn<QString>("message");
    // true only for cases where the search itself ran, which is when the debug image is expected
    // to be written.
    QTest::addColumn<bool>("searched");
    const QString notFound = QStringLiteral("Could not find rectangles");
    // Kernel checks fail before any search, so no debug image is written.
    QTest::newRow("even kernel") << request(0, 0, 1600, 1000, {{"SmoothingKernelSize", 30}, {"FindAreaOfInterest", true}})
                                 << kOddKernel << false;
    QTest::newRow("kernel 0") << request(0, 0, 1600, 1000, {{"SmoothingKernelSize", 0}, {"FindAreaOfInterest", true}})
                              << kOddKernel << false;
    QTest::newRow("kernel not a number")
        << request(0, 0, 1600, 1000, {{"SmoothingKernelSize", "wide"}, {"FindAreaOfInterest", true}}) << kOddKernel << false;
    // The 100 x 100 region lies wholly in the black corner: the search runs on a uniform patch and
    // finds nothing.
    QTest::newRow("empty region") << request(0, 0, 100, 100) << notFound << true;
    // The same black region with area of interest on fails earlier, because a uniform patch yields
    // no area.
    QTest::newRow("no area of interest") << request(0, 0, 100, 100, {{"FindAreaOfInterest", true}})
                                         << "Could not find rectangles, because area of interest could not be determined!"
                                         << false;
    // A 101 px kernel on a 40 x 40 region also leaves no area of interest.
    QTest::newRow("kernel beyond the region")
        << request(0, 0, 40, 40, {{"SmoothingKernelSize", 101}, {"FindAreaOfInterest", true}})
        << "Could not find rectangles, because area of interest could not be determined!" << false;
    // Only the top 40 rows of the first rectangle lie in the region.
    QTest::newRow("area of interest 50 px or less") << request(0, 0, 1600, 220, {{"FindAreaOfInterest", true}})
                                                    << notFound << false;
    // Zero or negative region sizes fail without running the search.
    QTest::newRow("RoiWidth 0") << request(0, 0, 0, 1000) << notFound << false;
    QTest::newRow("RoiHeight -5") << request(0, 0, 1600, -5) << notFound << false;
}

void TestFindRectanglesCommand::failures()
{
    QFETCH(QJsonObject, requestObject);
    QFETCH(QString, message);
    QFETCH(bool, searched);
    // A black corner, wider than the regions that use it, since smoothing a
    // region reads beyond its edges: a uniform gray region would be one
    // rectangle, its own border.
    cv::Mat frame = frameWith(kDrawn);
    frame(cv::Rect(0, 0, 140, 140)).setTo(0);
    capture(frame);
    // With debugging on, a search writes foundRectangles.png into the process's current directory,
    // hence the switch to a temporary one.
    m_fixture->setImageProcessingValue(QStringLiteral("FindRectanglesDebugEnabled"), true);
    QTemporaryDir workingDirectory;
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workingDirectory.path()));
    ProgramLogCapture log;
    const CommandAnswer answer = exchange(FindRectangles, requestObject);
    // Restored before any check, since a failed QCOMPARE returns at once and would leave the
    // process inside a directory deleted when workingDirectory goes out of scope.
    QVERIFY(QDir::setCurrent(previous));
    // All failure rows expect type 21 with the RectanglesNotFound code; only the message tells the
    // causes apart.
    QCOMPARE(answer.type, 21);
    QCOMPARE(answer.errorCode(), int(RectanglesNotFound));
    QCOMPARE(answer.reply.value("ErrorMessage").toString(), message);
    // A search that ran draws its image, also when it found nothing.
    QCOMPARE(QFileInfo::exists(workingDirectory.filePath("foundRectangles.png")), searched);
}

void TestFindRectanglesCommand::optionalKeysDefault()
{
    capture(frameWith(kDrawn));
    ProgramLogCapture log;
    QCOMPARE(exchange(FindRectangles, request(0, 0, 1600, 1000)).type, 0);
    // Both optional keys missing: each default is logged as a warning, in this order, with kernel
    // 31 and area of interest false.
    QCOMPARE(log.lines("warning"), (QStringList{"SmoothingKernelSize set to default = 31",
                                                "FindAreaOfInterest set to default = false"}));
    QJsonObject withoutHeight = request(0, 0, 1600, 1000);
    withoutHeight.remove("RoiHeight");
    // RoiHeight is required; dropping it makes the command refuse the request.
    QVERIFY(exchange(FindRectangles, withoutHeight).refused());
}

void TestFindRectanglesCommand::debugImageInTheWorkingDirectory()
{
    capture(frameWith(kDrawn));
    m_fixture->setImageProcessingValue(QStringLiteral("FindRectanglesDebugEnabled"), true);
    QTemporaryDir workingDirectory;
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workingDirectory.path()));
    ProgramLogCapture log;
    const CommandAnswer answer = exchange(FindRectangles, request(500, 300, 600, 350));
    QVERIFY(QDir::setCurrent(previous));
    QCOMPARE(answer.type, 0);

    const cv::Mat drawing = cv::imread(workingDirectory.filePath("foundRectangles.png").toStdString(), cv::IMREAD_UNCHANGED);
    // The debug image has the region's size, not the frame's.
    QCOMPARE(drawing.size(), cv::Size(600, 350));
    QCOMPARE(drawing.channels(), 3);
    // The outline in green, in region coordinates, around the rectangle's centre.
    cv::Mat green;
    // Exactly pure green (BGR 0, 255, 0) selects the drawn outline only.
    cv::inRange(drawing, cv::Scalar(0, 255, 0), cv::Scalar(0, 255, 0), green);
    const cv::Rect outline = cv::boundingRect(green);
    QVERIFY(cv::countNonZero(green) > 500);
    // The second rectangle's centre (800, 500) minus the region origin (500, 300) gives (300, 200)
    // in region coordinates.
    QVERIFY(std::abs(outline.x + outline.width / 2.0 - 300) <= 3);
    QVERIFY(std::abs(outline.y + outline.height / 2.0 - 200) <= 3);
}

QTEST_GUILESS_MAIN(TestFindRectanglesCommand)
#include "tst_findrectanglescommand.moc"
