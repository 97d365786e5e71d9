/*
 * Tests the camera's capture paths against a simulated camera on a bench. They cover single and
 * averaged captures, the exposure search toward the gray value target, the drawer check that can
 * end an average, flat-field correction with generic and per-cassette matrix files and their
 * caches, the target tolerance and gain by colour. Each test first builds a CameraBench and checks
 * isValid, then writes the calibration region and matrix files, and only then creates the
 * SimulatedCamera. Failures are read from m_errorCode and m_errorMessage, which a success leaves
 * untouched, so tests preset -1 where they must see a fresh failure.
 */
#include <QtTest>

#include <opencv2/imgproc.hpp>

#include "camera/flatfieldfiles.h"
#include "camera/imageprocessingworkflowerrors.h"
#include "camera/matrixfile.h"
#include "common/hardwaresettings.h"
#include "common/kt7settings.h"
#include "common/settings_calibration.h"
#include "common/settings_image_processing.h"
#include "imageanalysis/image_processing.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/scenes/scenerenderer.h"
#include "tests/support/simcamera/camerabench.h"
#include "tests/support/simcamera/scripteddrawercheck.h"
#include "tests/support/simcamera/simulatedcamera.h"

using namespace KT7ImgProcWorkflow;
using KT7ImageProcessing::ImageProcessing;
using KT7Test::CameraBench;
using KT7Test::SimulatedCamera;

// Declared as a metatype so that grayValueTargetTolerance_data can use cv::Size as a data column.
Q_DECLARE_METATYPE(cv::Size)

namespace {

// The text a scripted drawer check reports; the camera is expected to copy it unchanged into
// m_errorMessage.
const QString DrawerText = QStringLiteral("Drawer is not completely inserted!");
// The message the camera gives when no flat-field matrix file is found for the kind, colour and
// cassette asked for.
const QString MissingMatrixText = QStringLiteral("Could not find calibration file for flatfield correction!");

// A drawer lit with strong vignetting: uniform gray apart from the lighting.
KT7Test::CassetteScene vignettedScene(int gray, unsigned seed, double noise)
{
    KT7Test::CassetteScene scene = KT7Test::CassetteScene::emptyDrawer();
    scene.seed = seed;
    scene.background = gray;
    scene.drawerGray = gray;
    // Disc and gray target are switched off, so radial lighting (edge factor 0.85) is the only
    // change across the image, and that is what the correction must remove.
    scene.drawDisc = false;
    scene.drawGrayTarget = false;
    scene.noiseSigma = noise;
    scene.lighting = KT7Test::SceneLighting::Radial;
    scene.lightingEdgeFactor = 0.85;
    return scene;
}

// Flat-field factors of the region of a white reference, as the calibration makes them.
cv::Mat flatfieldMatrix(const cv::Mat& white, const cv::Rect& roi)
{
    // Only the region is blurred and turned into factors, so the matrix has the region's size and
    // lines up with the region the calibration holds.
    return ImageProcessing::calculateFlatfieldCorrectionMatrix(ImageProcessing::GaussianBlur2D(white(roi), 27));
}

} // namespace

class TestCameraCapture : public QObject
{
    Q_OBJECT
private slots:
    void newCameraReportsCaptureFailure();
    void averageIsRoundedMeanOfFrames();
    void averageAtGrayValueTargetSearchesEachFrame();
    void averageEndsOnDrawerCheck();
    void averageWithoutRegisteredDrawerCheck_data();
    void averageWithoutRegisteredDrawerCheck();
    void averageEndsOnEmptyFrame();
    void flatfieldFlattensVignetting();
    void genericMatrixIsLoadedOnceFound();
    void cassetteMatrixWaitsForReset();
    void cassetteIdMustBePlainName();
    void onlyAFewMissingCassetteMatricesAreRemembered();
    void flatfieldRegionOutsideImage();
    void correctedCaptureFailsWithoutMatrix();
    void grayValueTargetTolerance_data();
    void grayValueTargetTolerance();
    void gainByColor_data();
    void gainByColor();
};

void TestCameraCapture::newCameraReportsCaptureFailure()
{
    CameraBench bench;
    QVERIFY(bench.isValid());
    SimulatedCamera camera;
    // A camera that has captured nothing already reports CaptureFailed and its message.
    QCOMPARE(camera.m_errorCode, int(CaptureFailed));
    QCOMPARE(camera.m_errorMessage, QStringLiteral("Could not capture image!"));
    // Success leaves the last failure in place.
    camera.setIntegrationTime(30000, Global::Green);
    QVERIFY(!camera.getImageCapture(false, Global::Green).empty());
    QCOMPARE(camera.m_errorCode, int(CaptureFailed));
}

void TestCameraCapture::averageIsRoundedMeanOfFrames()
{
    CameraBench bench;
    QVERIFY(bench.isValid());
    SimulatedCamera camera;
    // The twin is configured like the camera (integration time, noise 6.0, seed 11), so its frames
    // match the camera's frames one for one.
    camera.setIntegrationTime(30000, Global::Green);
    camera.setNoise(6.0, 11);
    // The same scene, model and seed give the same frames.
    SimulatedCamera twin;
    twin.setIntegrationTime(30000, Global::Green);
    twin.setNoise(6.0, 11);

    // Three frames, each counted by captureCount.
    const cv::Mat average = camera.getMeanImageCapture(3, false, Global::Green);
    QCOMPARE(camera.captureCount(), 3u);

    // Frames are summed as 32-bit integers, so three 8-bit frames (up to 765) cannot saturate.
    cv::Mat sum = cv::Mat::zeros(average.size(), CV_32S);
    for (int i = 0; i < 3; ++i) {
        cv::Mat frame;
        twin.getImageCapture(Global::Green).convertTo(frame, CV_32S);
        sum += frame;
    }
    // A sum of three integers divided by 3 never ends in .5: rounding is unambiguous.
    cv::Mat expected;
    // The scale 1/3 and the conversion to 8 bits round to the nearest value: for example 100 + 101
    // + 101 = 302 becomes 100.67, which rounds to 101.
    sum.convertTo(expected, CV_8U, 1.0 / 3.0);
    QCOMPARE(average.type(), CV_8UC1);
    // An infinity norm of 0 means every pixel matches exactly.
    QCOMPARE(cv::norm(average, expected, cv::NORM_INF), 0.0);
}

void TestCameraCapture::averageAtGrayValueTargetSearchesEachFrame()
{
    CameraBench bench;
    QVERIFY(bench.isValid());
    SimulatedCamera camera;
    camera.setIntegrationTime(10000, Global::Green);
    // The empty script fails no call, so this object only counts drawer checks: one check per
    // averaged frame.
    KT7Test::ScriptedDrawerCheck drawer({}, DrawerNotInserted, DrawerText);

    // The search starts from integration time 10000. The existing comment below explains the total
    // of 4 + 1 + 1 = 6 captures.
    const cv::Mat average = camera.getMeanImageCaptureByGrayValueTarget(3, false, Global::Green, false);
    QVERIFY(!average.empty());
    // The first frame runs the linear search (4 captures), the others are in tolerance at once.
    QCOMPARE(camera.captureCount(), 6u);
    QCOMPARE(drawer.calls(), 3);
    // The averaged target region lands exactly on the target gray value.
    QCOMPARE(ImageProcessing::Mean(average(bench.calibration().grayValueTargetRoi())), 120.0);
}

void TestCameraCapture::averageEndsOnDrawerCheck()
{
    CameraBench bench;
    QVERIFY(bench.isValid());
    SimulatedCamera camera;
    camera.setIntegrationTime(30000, Global::Green);
    {
        // Script {3} fails the third check, so an average of five ends after three captures, with
        // the scripted code and text.
        KT7Test::ScriptedDrawerCheck drawer({3}, DrawerNotInserted, DrawerText);
        QVERIFY(camera.getMeanImageCapture(5, false, Global::Green).empty());
        QCOMPARE(camera.captureCount(), 3u);
        QCOMPARE(camera.m_errorCode, int(DrawerNotInserted));
        QCOMPARE(camera.m_errorMessage, DrawerText);
    }
    // The exposure-controlled average takes the same test.
    KT7Test::ScriptedDrawerCheck drawer({3}, 77, QStringLiteral("scripted"));
    // Any code, 77 here, passes through to m_errorCode unchanged.
    QVERIFY(camera.getMeanImageCaptureByGrayValueTarget(5, false, Global::Green, false).empty());
    QCOMPARE(drawer.calls(), 3);
    QCOMPARE(camera.m_errorCode, 77);
    QCOMPARE(camera.m_errorMessage, QStringLiteral("scripted"));
}

void TestCameraCapture::averageWithoutRegisteredDrawerCheck_data()
{
    QTest::addColumn<bool>("detection");
    QTest::newRow("detection off passes") << false;
    QTest::newRow("detection on fails") << true;
}

void TestCameraCapture::averageWithoutRegisteredDrawerCheck()
{
    QFETCH(bool, detection);
    CameraBench bench;
    QVERIFY(bench.isValid());
    // With no drawer check registered, the result depends on this setting. With detection on, the
    // average fails with DrawerNotInserted and one error is logged. With detection off, it passes
    // and nothing is logged.
    QVERIFY(bench.settings().hardwareSettings()->settingsImageProcessing()->enableDrawerDetection(detection));
    SimulatedCamera camera;
    camera.setIntegrationTime(30000, Global::Green);
    // Presetting -1 separates an untouched code from the CaptureFailed that every new camera
    // starts with.
    camera.m_errorCode = -1;
    KT7Test::ProgramLogCapture log;

    const cv::Mat average = camera.getMeanImageCapture(2, false, Global::Green);
    QCOMPARE(average.empty(), detection);
    QCOMPARE(camera.m_errorCode, detection ? int(DrawerNotInserted) : -1);
    QCOMPARE(log.errors().filter(QStringLiteral("no drawer check is registered")).size(), detection ? 1 : 0);
}

void TestCameraCapture::averageEndsOnEmptyFrame()
{
    CameraBench bench;
    QVERIFY(bench.isValid());
    SimulatedCamera camera;
    camera.setIntegrationTime(30000, Global::Green);
    // The second capture comes back empty. The average stops there after two captures and sets
    // CaptureFailed.
    camera.failCapture(2);
    camera.m_errorCode = -1;
    QVERIFY(camera.getMeanImageCapture(3, false, Global::Green).empty());
    QCOMPARE(camera.captureCount(), 2u);
    QCOMPARE(camera.m_errorCode, int(CaptureFailed));
    // An average over no frame is no image either.
    camera.m_errorCode = -1;
    // A count of 0 captures nothing, so captureCount stays at 2, and still reports CaptureFailed.
    QVERIFY(camera.getMeanImageCapture(0, false, Global::Green).empty());
    QCOMPARE(camera.m_errorCode, int(CaptureFailed));
    QCOMPARE(camera.captureCount(), 2u);
}

void TestCameraCapture::flatfieldFlattensVignetting()
{
    CameraBench bench;
    QVERIFY(bench.isValid());
    // The region fits inside the 2592 x 1944 frame: 296 + 2000 = 2296 and 172 + 1600 = 1772. It is
    // stored before the white reference's matrix is saved for it.
    const cv::Rect roi(296, 172, 2000, 1600);
    QVERIFY(bench.calibration().setGenericFlatFieldRoiXPosition(roi.x));
    QVERIFY(bench.calibration().setGenericFlatFieldRoiYPosition(roi.y));
    QVERIFY(bench.calibration().setGenericFlatFieldRoiWidth(roi.width));
    QVERIFY(bench.calibration().setGenericFlatFieldRoiHeight(roi.height));
    // The white reference is rendered at gray 200 with noise 2.0. The test frame below is rendered
    // at gray 150 without noise, under the same lighting.
    const cv::Mat white = KT7Test::SceneRenderer::render(vignettedScene(200, 1, 2.0)).image;
    QVERIFY(MatrixFile::saveWithMetadata(FlatfieldFiles::genericFilePath(QStringLiteral("Green")),
                                         flatfieldMatrix(white, roi)));

    SimulatedCamera camera;
    const cv::Mat frame = KT7Test::SceneRenderer::render(vignettedScene(150, 2, 0.0)).image;
    // A copy is kept because the correction writes into the frame's own pixels, as the last check
    // shows.
    const cv::Mat original = frame.clone();
    double before[2];
    cv::minMaxLoc(frame(roi), &before[0], &before[1]);
    // The frame must first show more than 10 gray levels of spread, so a flat result proves the
    // correction did the work.
    QVERIFY2(before[1] - before[0] > 10.0, qPrintable(QString::number(before[1] - before[0]))); // the vignetting to remove

    cv::Mat out;
    QVERIFY(camera.applyFlatfieldCorrection(frame, GENERIC, Global::Green, out, QString()));
    // Every pixel within one gray level of the region's mean gray level.
    const double mean = std::round(cv::mean(out(roi))[0]);
    double after[2];
    cv::minMaxLoc(out(roi), &after[0], &after[1]);
    QVERIFY2(after[0] >= mean - 1.0 && after[1] <= mean + 1.0,
             qPrintable(QStringLiteral("%1 .. %2 around %3").arg(after[0]).arg(after[1]).arg(mean)));

    // Outside the region nothing changes; the input shares the corrected pixels.
    cv::Mat outside = out != original;
    outside(roi).setTo(0);
    QCOMPARE(cv::countNonZero(outside), 0);
    QCOMPARE(out.data, frame.data);
}

void TestCameraCapture::genericMatrixIsLoadedOnceFound()
{
    CameraBench bench;
    QVERIFY(bench.isValid());
    SimulatedCamera camera;
    // A uniform frame of 100 at sensor size, so each corrected pixel equals 100 times its factor.
    const cv::Mat frame = cv::Mat(1944, 2592, CV_8UC1, cv::Scalar(100));
    cv::Mat out;
    // No generic Red matrix file exists yet.
    QVERIFY(!camera.applyFlatfieldCorrection(frame, GENERIC, Global::Red, out, QString()));
    QCOMPARE(camera.m_errorCode, int(FlatfieldCorrectionFailed));
    QCOMPARE(camera.m_errorMessage, MissingMatrixText);

    // Factors of 1.5 over the default region (110 x 110).
    const QString path = FlatfieldFiles::genericFilePath(QStringLiteral("Red"));
    QVERIFY(path.endsWith(QStringLiteral("/Red_GenericFlatfieldCorrectedMatrix.mat")));
    // A uniform factor of 1.5 turns 100 into 150 at the region's top-left corner.
    QVERIFY(MatrixFile::saveWithMetadata(path, cv::Mat(110, 110, CV_32FC1, cv::Scalar(1.5f))));
    QVERIFY(camera.applyFlatfieldCorrection(frame, GENERIC, Global::Red, out, QString()));
    QCOMPARE(out.at<uchar>(bench.calibration().genericFlatFieldRoi().tl()), uchar(150));

    // Served from memory until the cache is reset.
    cv::Mat first;
    cv::Mat second;
    // With the file gone, both reads are still served from memory and share one buffer, hence
    // equal data pointers.
    QVERIFY(QFile::remove(path));
    QVERIFY(camera.getGenericFlatfieldCorrectedMatrix(first, Global::Red));
    QVERIFY(camera.getGenericFlatfieldCorrectedMatrix(second, Global::Red));
    QCOMPARE(first.data, second.data);
    camera.resetCachedFlatfieldCorrectedMatrices();
    // After the reset the file is looked up again and is missing. Colour 3 has no file either.
    QVERIFY(!camera.getGenericFlatfieldCorrectedMatrix(first, Global::Red));
    QVERIFY(!camera.getGenericFlatfieldCorrectedMatrix(first, Global::Color(3)));
}

void TestCameraCapture::cassetteMatrixWaitsForReset()
{
    CameraBench bench;
    QVERIFY(bench.isValid());
    SimulatedCamera camera;
    const cv::Mat frame = cv::Mat(1944, 2592, CV_8UC1, cv::Scalar(100));
    cv::Mat out;
    QVERIFY(!camera.applyFlatfieldCorrection(frame, CASSETTE, Global::Blue, out, QStringLiteral("KT7-A")));
    QCOMPARE(camera.m_errorCode, int(FlatfieldCorrectionFailed));

    const QString path = FlatfieldFiles::cassetteFilePath(QStringLiteral("Blue"), QStringLiteral("KT7-A"));
    // Cassette file names put the cassette id before the colour.
    QVERIFY(path.endsWith(QStringLiteral("/KT7-ABlue_CassetteFlatfieldCorrectedMatrix.mat")));
    // A factor of 0.5 turns 100 into 50, the value checked after the reset.
    QVERIFY(MatrixFile::saveWithMetadata(path, cv::Mat(110, 110, CV_32FC1, cv::Scalar(0.5f))));
    // Known to be missing until the caches are reset.
    QVERIFY(!camera.applyFlatfieldCorrection(frame, CASSETTE, Global::Blue, out, QStringLiteral("KT7-A")));
    camera.resetCachedFlatfieldCorrectedMatrices();
    QVERIFY(camera.applyFlatfieldCorrection(frame, CASSETTE, Global::Blue, out, QStringLiteral("KT7-A")));
    QCOMPARE(out.at<uchar>(bench.calibration().cassetteFlatFieldRoi(QStringLiteral("KT7-A")).tl()), uchar(50));
}

void TestCameraCapture::onlyAFewMissingCassetteMatricesAreRemembered()
{
    CameraBench bench;
    QVERIFY(bench.isValid());
    SimulatedCamera camera;
    const cv::Mat frame = cv::Mat(1944, 2592, CV_8UC1, cv::Scalar(100));
    cv::Mat out;
    // Three times the limit of remembered misses: each id misses once. After that, ID0 is still
    // remembered, while the last id is not.
    const int asked = 3 * ICameraInterface::MaxRememberedFlatfieldMisses;
    for (int i = 0; i < asked; ++i)
        QVERIFY(!camera.applyFlatfieldCorrection(frame, CASSETTE, Global::Red, out, QStringLiteral("ID%1").arg(i)));
    for (const int i : {0, asked - 1}) {
        QVERIFY(MatrixFile::saveWithMetadata(
            FlatfieldFiles::cassetteFilePath(QStringLiteral("Red"), QStringLiteral("ID%1").arg(i)),
            cv::Mat(110, 110, CV_32FC1, cv::Scalar(0.5f))));
    }
    // The first misses stay known; a later one was not kept and is read now.
    QVERIFY(!camera.applyFlatfieldCorrection(frame, CASSETTE, Global::Red, out, QStringLiteral("ID0")));
    QVERIFY(camera.applyFlatfieldCorrection(frame, CASSETTE, Global::Red, out, QStringLiteral("ID%1").arg(asked - 1)));
}

void TestCameraCapture::cassetteIdMustBePlainName()
{
    CameraBench bench;
    QVERIFY(bench.isValid());
    // A matrix one folder up, where "../x" would reach it.
    const QString outside = QDir(bench.calibrationFolder()).absoluteFilePath(
        QStringLiteral("../xGreen_CassetteFlatfieldCorrectedMatrix.mat"));
    QVERIFY(MatrixFile::saveWithMetadata(outside, cv::Mat(110, 110, CV_32FC1, cv::Scalar(1.0f))));
    SimulatedCamera camera;
    const cv::Mat frame = cv::Mat(1944, 2592, CV_8UC1, cv::Scalar(100));
    cv::Mat out;
    // "../x" is refused as a cassette id, even though a matrix sits where that path would lead.
    // The error matches a plain missing file.
    QVERIFY(!camera.applyFlatfieldCorrection(frame, CASSETTE, Global::Green, out, QStringLiteral("../x")));
    QCOMPARE(camera.m_errorCode, int(FlatfieldCorrectionFailed));
    QCOMPARE(camera.m_errorMessage, MissingMatrixText);
}

void TestCameraCapture::flatfieldRegionOutsideImage()
{
    CameraBench bench;
    QVERIFY(bench.isValid());
    // With the default width of 110, x = 2500 runs to 2610, past the frame's right edge at 2592.
    QVERIFY(bench.calibration().setGenericFlatFieldRoiXPosition(2500));
    QVERIFY(MatrixFile::saveWithMetadata(FlatfieldFiles::genericFilePath(QStringLiteral("Green")),
                                         cv::Mat(110, 110, CV_32FC1, cv::Scalar(1.0f))));
    SimulatedCamera camera;
    const cv::Mat frame = cv::Mat(1944, 2592, CV_8UC1, cv::Scalar(100));
    cv::Mat out;
    QVERIFY(!camera.applyFlatfieldCorrection(frame, GENERIC, Global::Green, out, QString()));
    QCOMPARE(camera.m_errorCode, int(FlatfieldCorrectionFailed));
    // This message differs from MissingMatrixText: the matrix is found but cannot be applied, and
    // out stays empty.
    QCOMPARE(camera.m_errorMessage, QStringLiteral("Flatfield Correction could not be applied!"));
    QVERIFY(out.empty());
}

void TestCameraCapture::correctedCaptureFailsWithoutMatrix()
{
    CameraBench bench;
    QVERIFY(bench.isValid());
    SimulatedCamera camera;
    camera.setIntegrationTime(30000, Global::Green);
    // No Green matrix exists, so every corrected capture path fails with
    // FlatfieldCorrectionFailed.
    QVERIFY(camera.getImageCapture(true, Global::Green).empty());
    QVERIFY(camera.getImageCaptureByGrayValueTarget(true, Global::Green, false).empty());
    QVERIFY(camera.getMeanImageCapture(2, true, Global::Green).empty());
    QCOMPARE(camera.m_errorCode, int(FlatfieldCorrectionFailed));
    // The same capture without correction succeeds, which shows the failures came from the
    // correction.
    QVERIFY(!camera.getImageCaptureByGrayValueTarget(false, Global::Green, false).empty());
}

void TestCameraCapture::grayValueTargetTolerance_data()
{
    QTest::addColumn<int>("gray");
    QTest::addColumn<cv::Size>("size");
    QTest::addColumn<bool>("within");
    const cv::Size sensor(2592, 1944);
    // Target 120 ± 1, both bounds included.
    QTest::newRow("lower bound") << 119 << sensor << true;
    QTest::newRow("target") << 120 << sensor << true;
    QTest::newRow("upper bound") << 121 << sensor << true;
    QTest::newRow("below") << 118 << sensor << false;
    QTest::newRow("above") << 122 << sensor << false;
    // A 640 x 480 frame does not contain the target region, so it is never within tolerance. An
    // empty frame is not either.
    QTest::newRow("frame without the region") << 120 << cv::Size(640, 480) << false;
    QTest::newRow("empty frame") << 120 << cv::Size() << false;
}

void TestCameraCapture::grayValueTargetTolerance()
{
    QFETCH(int, gray);
    QFETCH(cv::Size, size);
    QFETCH(bool, within);
    CameraBench bench;
    QVERIFY(bench.isValid());
    SimulatedCamera camera;
    // A uniform image, so the target region's mean is exactly gray.
    cv::Mat image(size, CV_8UC1, cv::Scalar(gray));
    QCOMPARE(camera.isWithinGrayValueTargetTolerance(image, Global::Red), within);
}

void TestCameraCapture::gainByColor_data()
{
    QTest::addColumn<int>("color");
    QTest::addColumn<int>("channel"); // sensor channel: 0 black, 1 red, 2 green1, 3 blue, 4 green2
    QTest::newRow("red") << 0 << 1;
    QTest::newRow("green") << 1 << 2;
    QTest::newRow("blue") << 2 << 3;
    QTest::newRow("second green") << 3 << 4;
    QTest::newRow("no colour") << 4 << -1;
}

void TestCameraCapture::gainByColor()
{
    QFETCH(int, color);
    QFETCH(int, channel);
    CameraBench bench;
    QVERIFY(bench.isValid());
    SimulatedCamera camera;
    if (channel < 0) {
        // Colour 4 has no sensor channel, so setGainByColor throws std::runtime_error.
        QVERIFY_EXCEPTION_THROWN(camera.setGainByColor(Global::Color(color), 24), std::runtime_error);
        return;
    }
    camera.setGainByColor(Global::Color(color), 24);
    // Only the chosen channel takes gain 24. Every other channel, black included, stays at 0.
    for (int c = 0; c < 5; ++c)
        QCOMPARE(int(camera.gain(c)), c == channel ? 24 : 0);
}

QTEST_GUILESS_MAIN(TestCameraCapture)
#include "tst_cameracapture.moc"
