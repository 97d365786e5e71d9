/*
 * Checks the simulation's scene renderer from several angles. It draws a range of scenes and
 * compares hashes of each 8-bit frame and float reflectance map with expected digests, so any
 * pixel change fails. It checks that redrawing a scene gives the same pixels whatever a caller did
 * to earlier results or whichever scene was drawn in between. It also checks that the truth record
 * follows whether the cassette is drawn, and that truth() computed without drawing matches the
 * truth filled in by reflectance().
 */
#include <QtTest>

#include <QCryptographicHash>

#include <opencv2/core.hpp>

#include "simulation/cassettescene.h"
#include "simulation/scenerenderer.h"

using Simulation::CassetteScene;
using Simulation::SceneCode;
using Simulation::SceneFrame;
using Simulation::SceneLighting;
using Simulation::SceneRectangle;
using Simulation::SceneRenderer;
using Simulation::SceneTruth;

// Needed so that CassetteScene can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Simulation::CassetteScene)

namespace {

// Hashes row by row and takes only cols * elemSize bytes of each row, so any padding between rows
// of a non-continuous Mat never enters the digest. For a 640-column CV_32FC1 map that is 2560
// bytes a row. The hex result is cut to 16 characters, the first 8 bytes of the SHA-1.
QByteArray digest(const cv::Mat& image)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int row = 0; row < image.rows; ++row)
        hash.addData(image.ptr<char>(row), static_cast<int>(image.cols * image.elemSize()));
    return hash.result().toHex().left(16);
}

// Places a code in the frame rather than on the cassette, with a fixed module size of 9, so only
// text, format, centre and angle vary between codes.
SceneCode frameCode(const char* text, Simulation::CodeFormat format, cv::Point2d centre, double angle)
{
    SceneCode code;
    code.format = format;
    code.text = text;
    code.onCassette = false;
    code.centre = centre;
    code.angle = angle;
    code.moduleSize = 9;
    return code;
}

} // namespace

class TestSceneRenderer : public QObject
{
    Q_OBJECT
private slots:
    void sameFramesAsBefore_data();
    void sameFramesAsBefore();
    void redrawnSceneKeepsItsFrame();
    void truthFollowsTheScene();
    void truthWithoutDrawingIsTheDrawnOne_data();
    void truthWithoutDrawingIsTheDrawnOne();
};

// Digests of the frames and reflectances as the renderer drew them before
// it was made faster: any change of a pixel shows.
void TestSceneRenderer::sameFramesAsBefore_data()
{
    QTest::addColumn<CassetteScene>("scene");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("reflectance");

    // Fractional centre and angle put the cassette off the pixel grid, and a different seed
    // changes the noise.
    CassetteScene turned = CassetteScene::typical();
    turned.cassetteAngle = 7.3;
    turned.cassetteCentre = { 1301.2, 760.7 };
    turned.seed = 9;

    CassetteScene linear = CassetteScene::typical();
    linear.lighting = SceneLighting::Linear;
    linear.lightingEdgeFactor = 0.7;
    linear.noiseSigma = 3.0;
    linear.lanes[0].lines[0].flatWidth = 8.0;

    CassetteScene plain = CassetteScene::typical();
    plain.lighting = SceneLighting::Flat;
    plain.blurSigma = 0.0;
    plain.noiseSigma = 0.0;
    plain.drawDisc = false;
    // A rectangle rotated by -21 degrees, centred at (400, 300), 220 by 90.
    plain.rectangles.push_back({ cv::RotatedRect({ 400.0f, 300.0f }, { 220.0f, 90.0f }, -21.0f), 240 });

    // In the 640 by 480 frame, the patch at (600, 420) sized 80 by 80 reaches x 680 and y 500,
    // past both the right and bottom edges.
    CassetteScene small = CassetteScene::emptyDrawer();
    small.frameSize = { 640, 480 };
    small.drawerBandTop = 300;
    small.discCentre = { 500.3, 400.6 };
    small.discRadius = 40.5;
    small.grayTargetRect = { 100, 380, 60, 60 };
    small.patches.push_back({ { 600, 420, 80, 80 }, 200 });

    CassetteScene codes = CassetteScene::codesOnly(
        { frameCode("KT7-CODE-0042", Simulation::CodeFormat::DataMatrix, { 700.5, 600.25 }, 12.0),
          frameCode("LOT 7781", Simulation::CodeFormat::QrCode, { 1800.0, 900.0 }, -33.0) });

    // Each row pairs a scene with the digest of its rendered frame and then the digest of its
    // reflectance map.
    QTest::newRow("typical") << CassetteScene::typical() << QByteArray("2bdf82cbdd2b2f36") << QByteArray("bff6922813b245e9");
    QTest::newRow("empty drawer") << CassetteScene::emptyDrawer() << QByteArray("616a2629d851b1d7") << QByteArray("fbbaef8698e90666");
    QTest::newRow("turned cassette") << turned << QByteArray("22f9f1acd331edf6") << QByteArray("617420afb1c60c8a");
    QTest::newRow("linear lighting, flat line") << linear << QByteArray("5afdb4b45b69ea8b") << QByteArray("1be3535044a8dadc");
    QTest::newRow("flat, unblurred, rectangle") << plain << QByteArray("b9d5e518fa40eefd") << QByteArray("947e22d7a47a6bcd");
    QTest::newRow("small frame, patch past the edge") << small << QByteArray("4d5fb46568c95751") << QByteArray("57e010f79a6c2791");
    QTest::newRow("codes in the frame") << codes << QByteArray("d84d6e1da7b8e693") << QByteArray("e44f26412a5b5ef0");
    QTest::newRow("instrument") << CassetteScene::instrument() << QByteArray("11266b801d58e142") << QByteArray("cd20e8c14920dee1");
    QTest::newRow("instrument with cassette") << CassetteScene::instrumentWithCassette() << QByteArray("90ae0b9f5acaa8ef") << QByteArray("a26c10218c9cf6ae");
    QTest::newRow("instrument with card") << CassetteScene::instrumentWithCard() << QByteArray("e980517b8dce761a") << QByteArray("d6ce7140aad3f004");
    QTest::newRow("instrument, drawer open") << CassetteScene::instrumentDrawerOpen() << QByteArray("cce373aa4b42d5a1") << QByteArray("c98370dba0929a60");
}

void TestSceneRenderer::sameFramesAsBefore()
{
    QFETCH(CassetteScene, scene);
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, reflectance);

    // render() must give a single-channel 8-bit image of exactly the scene's frame size, and
    // reflectance() a single-channel float map, before the digests are compared.
    const SceneFrame drawn = SceneRenderer::render(scene);
    QCOMPARE(drawn.image.type(), CV_8UC1);
    QCOMPARE(drawn.image.size(), scene.frameSize);
    const cv::Mat shapes = SceneRenderer::reflectance(scene);
    QCOMPARE(shapes.type(), CV_32FC1);
    QCOMPARE(digest(drawn.image), frame);
    QCOMPARE(digest(shapes), reflectance);
}

void TestSceneRenderer::redrawnSceneKeepsItsFrame()
{
    // What a caller does with a frame or a reflectance must not reach the next drawing of the scene.
    CassetteScene scene = CassetteScene::typical();
    // Clones are kept before the results are zeroed. If render or reflectance handed back a buffer
    // they reuse, the zeroing would show up in the next drawing of the scene.
    SceneFrame first = SceneRenderer::render(scene);
    cv::Mat firstShapes = SceneRenderer::reflectance(scene);
    const cv::Mat kept = first.image.clone();
    const cv::Mat keptShapes = firstShapes.clone();
    first.image.setTo(0);
    firstShapes.setTo(0);

    // Another scene in between, then the same again.
    CassetteScene other = scene;
    other.cassetteGray += 5;
    const SceneFrame between = SceneRenderer::render(other);
    // The scene in between must really differ. Otherwise the exact match below could pass even if
    // the renderer ignored its input.
    QVERIFY(cv::norm(between.image, kept, cv::NORM_INF) > 0.0);

    const SceneFrame again = SceneRenderer::render(scene);
    // An infinity norm of 0 means every pixel matches exactly.
    QCOMPARE(cv::norm(again.image, kept, cv::NORM_INF), 0.0);
    QCOMPARE(cv::norm(SceneRenderer::reflectance(scene), keptShapes, cv::NORM_INF), 0.0);

    // Another seed: other noise over the same shapes.
    scene.seed = 2;
    // A new seed must change some pixels, yet the mean absolute difference per pixel stays below 3
    // grey levels, so the shapes under the noise are the same.
    const SceneFrame reseeded = SceneRenderer::render(scene);
    QVERIFY(cv::norm(reseeded.image, kept, cv::NORM_INF) > 0.0);
    QVERIFY(cv::norm(reseeded.image, kept, cv::NORM_L1) / kept.total() < 3.0);
    // With the noise switched off the frame still differs from the noisy one that was kept, so the
    // noise really reaches the pixels.
    scene.noiseSigma = 0.0;
    const SceneFrame quiet = SceneRenderer::render(scene);
    QVERIFY(cv::norm(quiet.image, kept, cv::NORM_INF) > 0.0);
}

void TestSceneRenderer::truthFollowsTheScene()
{
    CassetteScene scene = CassetteScene::typical();
    SceneTruth truth;
    // The truth is filled in through the pointer as a by-product of drawing the reflectance.
    SceneRenderer::reflectance(scene, &truth);
    QVERIFY(truth.hasCassette);
    QCOMPARE(truth.codes.size(), scene.codes.size());

    scene.drawCassette = false;
    const SceneFrame frame = SceneRenderer::render(scene);
    QVERIFY(!frame.truth.hasCassette);
    QVERIFY(frame.truth.codes.empty()); // the typical code sits on the cassette
    SceneTruth without;
    SceneRenderer::reflectance(scene, &without);
    QVERIFY(!without.hasCassette);
    // Without the cassette, the reflectance truth holds no lanes either.
    QCOMPARE(without.lanes.size(), size_t(0));
}

// Covers scenes with and without a cassette or card, so both branches of the truth are compared.
void TestSceneRenderer::truthWithoutDrawingIsTheDrawnOne_data()
{
    QTest::addColumn<CassetteScene>("scene");
    QTest::newRow("typical") << CassetteScene::typical();
    QTest::newRow("instrument with cassette") << CassetteScene::instrumentWithCassette();
    QTest::newRow("instrument with card") << CassetteScene::instrumentWithCard();
    CassetteScene bare = CassetteScene::typical();
    bare.drawCassette = false;
    QTest::newRow("without the cassette") << bare;
}

void TestSceneRenderer::truthWithoutDrawingIsTheDrawnOne()
{
    QFETCH(CassetteScene, scene);
    SceneTruth drawn;
    SceneRenderer::reflectance(scene, &drawn);
    // truth() works the truth out without drawing; each field below must match the one
    // reflectance() filled in.
    const SceneTruth told = SceneRenderer::truth(scene);
    QCOMPARE(told.hasCassette, drawn.hasCassette);
    QCOMPARE(told.cassette.center, drawn.cassette.center);
    QCOMPARE(told.cassette.size, drawn.cassette.size);
    QCOMPARE(told.lanes.size(), drawn.lanes.size());
    QCOMPARE(told.codes.size(), drawn.codes.size());
    for (size_t i = 0; i < told.codes.size(); ++i) {
        QCOMPARE(told.codes[i].text, drawn.codes[i].text);
        QCOMPARE(told.codes[i].modules, drawn.codes[i].modules);
        QCOMPARE(told.codes[i].symbol.center, drawn.codes[i].symbol.center);
        QCOMPARE(told.codes[i].label.size, drawn.codes[i].label.size);
    }
    QCOMPARE(told.frameSize, drawn.frameSize);
    QCOMPARE(told.grayTargetRect, drawn.grayTargetRect);
    QCOMPARE(told.discRadius, drawn.discRadius);

    // A code that cannot be encoded is told without drawing too.
    SceneCode huge;
    huge.text = std::string(4000, 'A');
    huge.onCassette = false;
    huge.centre = cv::Point2d(300, 300);
    scene.codes.push_back(huge);
    QVERIFY_EXCEPTION_THROWN(SceneRenderer::truth(scene), std::runtime_error);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestSceneRenderer)
#include "tst_scenerenderer.moc"
