/*
 * Tests for the synthetic cassette-frame generator. Each test renders a scene with SceneRenderer
 * and compares pixels of the image against the gray values and geometry that the frame's truth
 * reports, often ending with SceneSelfCheck on the same frame. cleanScene turns off the image
 * degradations so gray values can be compared exactly, and grayAt reads one pixel at a rounded
 * frame point. The truth's mapping helpers (cassetteToFrame, rotatedRectToFrame,
 * straightenedCassette, lightingFactor) turn cassette or label coordinates into the frame
 * positions that are sampled.
 */
#include <QTemporaryDir>
#include <QtTest>

#include <opencv2/imgproc.hpp>

#include "common/settings_calibration.h"
#include "common/settings_camera.h"
#include "tests/support/scenes/scenerenderer.h"
#include "tests/support/scenes/sceneselfcheck.h"

using namespace KT7Test;

// Registers CodeFormat as a metatype so it can serve as a QTest data column in
// codesDecodeToTheirText_data.
Q_DECLARE_METATYPE(KT7Test::CodeFormat)

namespace {

// Shapes only: no blur, noise or lighting, so gray values can be compared exactly.
CassetteScene cleanScene()
{
    // Starting from typical() keeps its layout, lanes and codes; only blur, noise and lighting are
    // switched off.
    CassetteScene scene = CassetteScene::typical();
    scene.blurSigma = 0.0;
    scene.noiseSigma = 0.0;
    scene.lighting = SceneLighting::Flat;
    return scene;
}

int grayAt(const cv::Mat& image, const cv::Point2d& point)
{
    // cv::Mat::at takes the row first, so y comes before x; rounding picks the nearest pixel, e.g.
    // (100.4, 1799.6) reads row 1800, column 100.
    return image.at<uchar>(cvRound(point.y), cvRound(point.x));
}

} // namespace

class TestCassetteScene : public QObject
{
    Q_OBJECT
private slots:
    void defaultsAreTheSettingsDefaults();
    void sameSceneSameFrame();
    void drawsWhatTheTruthSays();
    void edgesAreAreaSampled();
    void linesHaveTheirDepth_data();
    void linesHaveTheirDepth();
    void lightingDarkensTowardsTheEdge();
    void codesDecodeToTheirText_data();
    void codesDecodeToTheirText();
    void rectangularDataMatrixTextsGetSquareSymbols_data();
    void rectangularDataMatrixTextsGetSquareSymbols();
    void selfCheckFindsWrongTruth();
    void rectanglesAreDrawnAndReported();
};

void TestCassetteScene::defaultsAreTheSettingsDefaults()
{
    // The ini paths point into a fresh temporary folder that holds no files, so the scene is
    // compared with what the settings return when nothing is stored.
    QTemporaryDir dir;
    const SettingsCalibration calibration(dir.filePath("kt7_calibration.ini"));
    const SettingsCamera camera(dir.filePath("kt7_camera.ini"));
    // Default-constructed rather than typical(), because the plain defaults are what is compared.
    const CassetteScene scene;
    QCOMPARE(scene.frameSize, cv::Size(camera.imageWidth(), camera.imageHeight()));
    QCOMPARE(scene.discCentre.x, double(calibration.featureCenter().x));
    QCOMPARE(scene.discCentre.y, double(calibration.featureCenter().y));
    QCOMPARE(scene.discRadius, double(calibration.featureWidth()));
    QCOMPARE(scene.grayTargetRect, cv::Rect(calibration.grayValueTargetRoi()));
    QCOMPARE(scene.drawerBandTop, calibration.lowerDrawerReferenceAreaHeight());
    // Nothing on the membrane or the labels saturates.
    QVERIFY(scene.membraneGray < calibration.cameraSaturationValue());
    QVERIFY(CassetteScene::typical().codes.at(0).white < calibration.cameraSaturationValue());
}

void TestCassetteScene::sameSceneSameFrame()
{
    const CassetteScene scene = CassetteScene::typical();
    // Rendering depends only on the scene and its seed, so two renders of the same scene must
    // agree exactly, with an infinity norm of 0.
    const SceneFrame first = SceneRenderer::render(scene);
    QCOMPARE(first.image.type(), CV_8UC1);
    QCOMPARE(first.image.size(), cv::Size(2592, 1944));
    QCOMPARE(cv::norm(first.image, SceneRenderer::render(scene).image, cv::NORM_INF), 0.0);

    // Changing only the seed must change at least one pixel, while the mean absolute difference
    // stays small.
    CassetteScene reseeded = scene;
    reseeded.seed = 2;
    const cv::Mat other = SceneRenderer::render(reseeded).image;
    QVERIFY(cv::norm(first.image, other, cv::NORM_INF) > 0.0);
    // Only the noise differs: sigma 2 keeps every pixel close.
    QVERIFY(cv::norm(first.image, other, cv::NORM_L1) / first.image.total() < 3.0);
}

void TestCassetteScene::drawsWhatTheTruthSays()
{
    CassetteScene scene = cleanScene();
    // A 5 degree turn means every cassette point is checked through cassetteToFrame, which tests
    // the rotation as well as the drawing.
    scene.cassetteAngle = 5.0;
    const SceneFrame frame = SceneRenderer::render(scene);
    const SceneTruth& truth = frame.truth;
    const cv::Mat& image = frame.image;

    QVERIFY(truth.hasCassette);
    QCOMPARE(truth.cassette.size, cv::Size2f(1800, 600));
    QCOMPARE(truth.cassette.angle, 5.0f);
    // The test expects background at the top left and, at row 1800, the drawer band below
    // drawerBandTop.
    QCOMPARE(grayAt(image, { 100, 100 }), scene.background);
    QCOMPARE(grayAt(image, { 100, 1800 }), scene.drawerGray);
    QCOMPARE(grayAt(image, truth.discCentre), scene.discGray);
    // Two pixels beyond the disc's lower edge the drawer gray must show again, so the disc is
    // drawn no larger than its reported radius.
    QCOMPARE(grayAt(image, truth.discCentre + cv::Point2d(0, truth.discRadius + 2)), scene.drawerGray);
    // The mean over the whole target rect equals the target gray only if the rect is filled
    // exactly, with no blended border inside it.
    QCOMPARE(cv::mean(image(truth.grayTargetRect))[0], double(scene.grayTargetGray));
    // Cassette coordinates run 0..1800 by 0..600; the test expects (1700, 550) on the body, (660,
    // 160) in the window and (720, 300) on the membrane.
    QCOMPARE(grayAt(image, truth.cassetteToFrame({ 1700, 550 })), scene.cassetteGray);
    QCOMPARE(grayAt(image, truth.cassetteToFrame({ 660, 160 })), scene.windowGray);
    QCOMPARE(grayAt(image, truth.cassetteToFrame({ 720, 300 })), scene.membraneGray);
    // Just outside the turned corner.
    QCOMPARE(grayAt(image, truth.cassetteToFrame({ 1802, 602 })), scene.background);

    const cv::RotatedRect label = truth.codes.at(0).label;
    QVERIFY(label.size.width > label.size.height);
    // Two units in from the label's corner lies the label's white margin, not a code module.
    QCOMPARE(grayAt(image, rotatedRectToFrame(label, { 2, 2 })), scene.codes[0].white);
    QVERIFY(SceneSelfCheck::problems(frame).empty());
}

void TestCassetteScene::edgesAreAreaSampled()
{
    CassetteScene scene = cleanScene();
    scene.codes.clear();
    // The left edge at x 396.0 runs through the centres of column 396.
    scene.cassetteCentre = { 1296.0, 743.5 };
    const cv::Mat image = SceneRenderer::render(scene).image;
    // The left edge is 1296 - 1800 / 2 = 396, which crosses the centre of column 396, so that
    // pixel is half covered and gets the integer average of the two grays; for grays 40 and 100
    // that would be 70.
    QCOMPARE(int(image.at<uchar>(600, 395)), scene.background);
    QCOMPARE(int(image.at<uchar>(600, 396)), (scene.background + scene.cassetteGray) / 2);
    QCOMPARE(int(image.at<uchar>(600, 397)), scene.cassetteGray);
}

void TestCassetteScene::linesHaveTheirDepth_data()
{
    QTest::addColumn<double>("flatWidth");
    QTest::addColumn<double>("depth");
    // A flat width of 0 selects the Gaussian profile; otherwise the line has a flat bottom of that
    // width.
    QTest::newRow("flat 10 px, depth 40") << 10.0 << 40.0;
    QTest::newRow("flat 4 px, depth 80") << 4.0 << 80.0;
    QTest::newRow("Gaussian, depth 2") << 0.0 << 2.0;
    QTest::newRow("Gaussian, depth 60") << 0.0 << 60.0;
}

void TestCassetteScene::linesHaveTheirDepth()
{
    QFETCH(double, flatWidth);
    QFETCH(double, depth);
    CassetteScene scene = cleanScene();
    // At angle 0 the lane rect, given in cassette coordinates, indexes the straightened cassette
    // directly.
    scene.cassetteAngle = 0.0;
    SceneLine line;
    line.centre = 200;
    line.depth = depth;
    line.flatWidth = flatWidth;
    // One lane spans cassette x 750..1449 and y 200..259, with one line at column 200 of the lane
    // itself.
    scene.lanes = { { cv::Rect(750, 200, 700, 60), { line } } };
    const SceneFrame frame = SceneRenderer::render(scene);
    const cv::Mat lane = frame.truth.straightenedCassette(frame.image)(frame.truth.lanes[0].rect);
    const int membrane = scene.membraneGray;
    // At the line centre the gray is the membrane gray minus the depth, rounded; 100 columns away
    // the line has no effect.
    QCOMPARE(int(lane.at<uchar>(30, 200)), cvRound(membrane - depth));
    QCOMPARE(int(lane.at<uchar>(30, 100)), membrane);
    // Symmetric about the centre column.
    QCOMPARE(lane.at<uchar>(30, 197), lane.at<uchar>(30, 203));
    // Past a flat bottom the membrane shows at once, e.g. with flatWidth 10 column 200 + 5 + 1 =
    // 206 must already be membrane.
    if (flatWidth > 0)
        QCOMPARE(int(lane.at<uchar>(30, 200 + int(flatWidth / 2) + 1)), membrane);
}

void TestCassetteScene::lightingDarkensTowardsTheEdge()
{
    // With the disc and gray target off and the drawer band pushed below the last row (rows end at
    // 1943), only the 200 background and the lighting remain.
    CassetteScene scene = CassetteScene::emptyDrawer();
    scene.noiseSigma = 0.0;
    scene.drawDisc = false;
    scene.drawGrayTarget = false;
    scene.background = 200;
    scene.drawerBandTop = 1944;
    for (SceneLighting lighting : { SceneLighting::Radial, SceneLighting::Linear }) {
        scene.lighting = lighting;
        const SceneFrame frame = SceneRenderer::render(scene);
        const bool radial = lighting == SceneLighting::Radial;
        // Radial light is full at the frame centre (row 972, column 1296), and linear light is
        // full at the left column; both fall to 0.85 at the sampled far point, so 200 × 0.85 =
        // 170.
        QCOMPARE(int(frame.image.at<uchar>(972, radial ? 1296 : 0)), 200);
        QCOMPARE(int(frame.image.at<uchar>(radial ? 1943 : 972, 2591)), 170);
        // lightingFactor takes x before y, unlike cv::Mat::at.
        QCOMPARE(frame.truth.lightingFactor(2591, radial ? 1943 : 0), 0.85);
    }
}

void TestCassetteScene::codesDecodeToTheirText_data()
{
    QTest::addColumn<CodeFormat>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("moduleSize");
    QTest::addColumn<double>("angle");
    QTest::addColumn<bool>("onCassette");

    // Rows vary format, module size and turn; onCassette false puts the code in the drawer instead
    // of on the cassette.
    QTest::newRow("DataMatrix 7 px") << CodeFormat::DataMatrix << "KT7-0001-LOT42" << 7 << 0.0 << true;
    QTest::newRow("DataMatrix 9 px, 30 degrees") << CodeFormat::DataMatrix << "LOT 2024/11 EXP 2026" << 9 << 30.0 << true;
    QTest::newRow("DataMatrix 10 px, -45 degrees") << CodeFormat::DataMatrix << "12345678901234567890" << 10 << -45.0 << true;
    QTest::newRow("DataMatrix 20 px, 180 degrees in the drawer") << CodeFormat::DataMatrix << "CARD:16:ABC" << 20 << 180.0 << false;
    QTest::newRow("QR 9 px, 90 degrees") << CodeFormat::QrCode << "KT7 METHOD CARD 0042" << 9 << 90.0 << true;
    QTest::newRow("QR 7 px, 17 degrees in the drawer") << CodeFormat::QrCode << "https://example.invalid/kt7" << 7 << 17.0 << false;
}

void TestCassetteScene::codesDecodeToTheirText()
{
    QFETCH(CodeFormat, format);
    QFETCH(QString, text);
    QFETCH(int, moduleSize);
    QFETCH(double, angle);
    QFETCH(bool, onCassette);

    CassetteScene scene = CassetteScene::typical();
    // The cassette's -3 degrees adds to the angle of on-cassette codes, which the symbol angle
    // check relies on; drawer codes keep their own angle.
    scene.cassetteAngle = -3.0;
    SceneCode& code = scene.codes.at(0);
    code.format = format;
    code.text = text.toStdString();
    code.moduleSize = moduleSize;
    code.angle = angle;
    code.onCassette = onCassette;
    // A drawer code is moved to (700, 1700), away from the cassette.
    if (!onCassette)
        code.centre = { 700.0, 1700.0 };
    const SceneFrame frame = SceneRenderer::render(scene);
    QCOMPARE(frame.truth.codes.size(), size_t(1));
    const SceneTruth::Code& truth = frame.truth.codes[0];
    QCOMPARE(QString::fromStdString(truth.text), text);
    // The symbol width is the module count times the module size, e.g. 16 modules at 9 px give
    // 144.
    QCOMPARE(truth.symbol.size.width, float(truth.modules.width * moduleSize));
    QCOMPARE(truth.symbol.angle, float(onCassette ? angle - 3.0 : angle));
    QVERIFY(truth.label.size.width > truth.label.size.height);
    const std::vector<std::string> problems = SceneSelfCheck::problems(frame);
    // The first reported problem becomes the failure message.
    QVERIFY2(problems.empty(), problems.empty() ? "" : problems.front().c_str());
}

void TestCassetteScene::rectangularDataMatrixTextsGetSquareSymbols_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("libdmtx");
    // The libdmtx column says whether CodeSymbol::encode is expected to use libdmtx for that text;
    // the 14-character text is expected not to.
    QTest::newRow("11 letters") << "ABCDEFGHIJK" << true;
    QTest::newRow("13 letters") << "ABCDEFGHIJKLM" << true;
    QTest::newRow("14 characters") << "KT7-0001-LOT42" << false;
}

void TestCassetteScene::rectangularDataMatrixTextsGetSquareSymbols()
{
    QFETCH(QString, text);
    QFETCH(bool, libdmtx);
    const CodeSymbol symbol = CodeSymbol::encode(text.toStdString(), CodeFormat::DataMatrix);
    // For each of these texts the symbol must be square, whatever shape would fit the text.
    QCOMPARE(symbol.rows(), symbol.cols());
    QCOMPARE(symbol.encodedByLibdmtx(), libdmtx);

    // Drawn at module size 10 it reads back.
    cv::Mat image(symbol.rows() * 10 + 80, symbol.cols() * 10 + 80, CV_8UC1, cv::Scalar(225));
    cv::Mat modules;
    // INTER_NEAREST keeps each module a hard-edged 10 by 10 block, with no blended edges.
    cv::resize(symbol.modules(), modules, cv::Size(), 10, 10, cv::INTER_NEAREST);
    // With the upscaled modules as the mask, only set modules are darkened to 15, leaving a 40 px
    // light margin around the symbol as a quiet zone.
    image(cv::Rect(40, 40, modules.cols, modules.rows)).setTo(15, modules);
    QCOMPARE(QString::fromStdString(SceneSelfCheck::decode(image, CodeFormat::DataMatrix)), text);
}

void TestCassetteScene::selfCheckFindsWrongTruth()
{
    // The untouched typical frame must pass; each copy below spoils a single field of its truth.
    SceneFrame frame = SceneRenderer::render(CassetteScene::typical());
    QVERIFY(SceneSelfCheck::problems(frame).empty());

    SceneFrame wrongText = frame;
    wrongText.truth.codes[0].text = "KT7-0001-LOT43";
    // A changed text yields exactly one problem, because that code no longer decodes to its truth.
    QCOMPARE(SceneSelfCheck::problems(wrongText).size(), size_t(1));

    SceneFrame wrongLane = frame;
    wrongLane.truth.lanes[1].rect.y += 100; // onto the window frame
    // Shifting one lane down by 100 takes its median off the membrane gray, which is one problem.
    QCOMPARE(SceneSelfCheck::problems(wrongLane).size(), size_t(1));

    SceneFrame wrongGray = frame;
    wrongGray.truth.membraneGray -= 10;
    // A wrong membrane gray in the truth makes the lane medians disagree with it; for the typical
    // scene the test expects two problems.
    QCOMPARE(SceneSelfCheck::problems(wrongGray).size(), size_t(2));
}

void TestCassetteScene::rectanglesAreDrawnAndReported()
{
    CassetteScene scene = CassetteScene::emptyDrawer();
    scene.noiseSigma = 0.0;
    scene.lighting = SceneLighting::Flat;
    // One rectangle, 300 by 200, turned 20 degrees, with gray 230, centred at (600, 500) in the
    // empty drawer.
    scene.rectangles = { { cv::RotatedRect(cv::Point2f(600, 500), cv::Size2f(300, 200), 20.0f), 230 } };
    const SceneFrame frame = SceneRenderer::render(scene);
    QCOMPARE(frame.truth.rectangles.size(), size_t(1));
    QVERIFY(!frame.truth.hasCassette);
    QVERIFY(frame.truth.codes.empty());
    // Blur is left as the empty drawer sets it, so the centre pixel may differ from 230 by one
    // gray level.
    QVERIFY(std::abs(grayAt(frame.image, { 600, 500 }) - 230) <= 1);
}

// No QApplication is created; the tests need no Qt event loop.
QTEST_APPLESS_MAIN(TestCassetteScene)
#include "tst_cassettescene.moc"
