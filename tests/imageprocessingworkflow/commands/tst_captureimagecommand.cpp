/*
 * Tests a command that reads a capture request (version, NAI frame count, colours, FC,
 * UseGrayValueTarget), captures through the active camera and stores the captured image, the
 * search and drawer areas, the smoothed search area and the lighting colours in the studio
 * pipeline. Results are read back through static accessors on studioPipeline(), so one execution's
 * results stay visible to later reads and executions. Each test gets a fresh ChainFixture whose
 * camera replays one rendered cassette frame. Tests that need a camera whose exposure and captures
 * can be inspected swap in a SimulatedCamera for their own scope.
 */
#include <QtTest>

#include <limits>

#include <QJsonArray>
#include <QJsonDocument>

#include "common/settings_camera.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "tests/support/simcamera/chainfixture.h"
#include "tests/imageprocessingworkflow/commands/replyjson.h"
#include "tests/support/scenes/scenerenderer.h"
#include "tests/support/simcamera/simulatedcamera.h"
#include "tests/support/workflow/commandexchange.h"

using namespace KT7ImgProcWorkflow;
using namespace KT7Test;

namespace {

// Parses request bytes into an object; text that is not valid JSON gives an empty object.
QJsonObject request(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// The simulated camera as the active camera for one test.
class ActiveSimulatedCamera
{
public:
    // Makes the owned camera the active interface for as long as this object lives.
    explicit ActiveSimulatedCamera(ChainFixture& fixture)
        : m_fixture(fixture)
    {
        CameraInterfaceController::instance()->setCameraInterface(&camera);
    }
    // Hands the controller back to the fixture's camera before the member camera is destroyed, so
    // the controller never points at a dead camera.
    ~ActiveSimulatedCamera()
    {
        CameraInterfaceController::instance()->setCameraInterface(&m_fixture.camera());
    }
    // Public so that a test can script its exposure and count its captures.
    SimulatedCamera camera;

private:
    // Only a reference: the fixture must outlive this object.
    ChainFixture& m_fixture;
};

} // namespace

class TestCaptureImageCommand : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void exposesByGrayTargetUnlessTheRequestSaysNo_data();
    void exposesByGrayTargetUnlessTheRequestSaysNo();
    void averagesAndChecksTheDrawerAsAsked_data();
    void averagesAndChecksTheDrawerAsAsked();
    void refusesBadRequests_data();
    void refusesBadRequests();
    void colorsFollowTheOnesAlreadySet();
    void failedDrawerCheckKeepsTheImageButNoColours();
    void failedCaptureLeavesNoImage();
    void onlyRunningACaptureReplacesTheResults();
    void areasAreViewsOfTheCapture();
    void searchBandFromAStoredHeight_data();
    void searchBandFromAStoredHeight();
    void smoothingZeroSharesThePixels();
    void smoothingReusesItsBufferOnlyWhenNothingShowsIt();
    void unusableSmoothingApertureGivesNoSearchArea_data();
    void unusableSmoothingApertureGivesNoSearchArea();
    void replyCarriesTheFrame();
    void debugSwitchAppendsTheDuration();

private:
    // Rebuilt in every init and dropped in cleanup, so no settings or camera state carries between
    // tests.
    std::unique_ptr<ChainFixture> m_fixture;
    // Rendered once and kept across tests, because cleanup leaves it alone.
    cv::Mat m_frame;
};

void TestCaptureImageCommand::init()
{
    m_fixture = std::make_unique<ChainFixture>();
    QVERIFY(m_fixture->isValid());
    // Only the first init pays for the render; later tests reuse the same frame.
    if (m_frame.empty())
        m_frame = SceneRenderer::render(CassetteScene::typical()).image;
    // The fixture camera serves this single frame.
    QVERIFY(m_fixture->replay({m_frame}));
}

void TestCaptureImageCommand::cleanup()
{
    m_fixture.reset();
}

// A missing key behaves like true; only an explicit false turns the gray-value search off.
void TestCaptureImageCommand::exposesByGrayTargetUnlessTheRequestSaysNo_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("grayTarget");
    QTest::newRow("key absent") << QByteArray(R"({"V":"2.0.0","NAI":1,"FC":false})") << true;
    QTest::newRow("true") << QByteArray(R"({"V":"2.0.0","NAI":1,"FC":false,"UseGrayValueTarget":true})") << true;
    QTest::newRow("false") << QByteArray(R"({"V":"2.0.0","NAI":1,"FC":false,"UseGrayValueTarget":false})") << false;
}

// With the search on, the command moves the exposure away from the stored time until the gray
// value lands within the calibration tolerance of the red target, which takes more than one
// capture. With it off, one capture is made at the stored 5000.
void TestCaptureImageCommand::exposesByGrayTargetUnlessTheRequestSaysNo()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, grayTarget);
    ActiveSimulatedCamera active(*m_fixture);
    SettingsCamera* cameraSettings = SettingsController::instance()->cameraSettings();
    // Far below the target, so that only the search reaches it.
    const unsigned storedTime = 5000;
    // Stored in the settings and set on the camera alike, so that both paths start from the same
    // time.
    QVERIFY(cameraSettings->setIntegrationTimeByColor(storedTime, Global::Red));
    active.camera.setIntegrationTime(storedTime, Global::Red);

    CaptureImageCommand command;
    QVERIFY(command.fromJson(request(json)));
    QVERIFY2(command.execute(studioPipeline()), qPrintable(command.errorMessage()));
    const SettingsCalibration* calibration = SettingsController::instance()->calibrationSettings();
    const double target = calibration->getGrayValueTargetByColor(Global::Red);
    if (grayTarget) {
        QVERIFY(active.camera.captureCount() > 1);
        QVERIFY(std::abs(active.camera.grayAt(active.camera.exposure()) - target)
                <= calibration->grayValueTargetAbsoluteTolerance());
    } else {
        QCOMPARE(active.camera.captureCount(), 1u);
        QCOMPARE(active.camera.exposure(), storedTime);
    }
}

// NAI 0 or below gives one frame and no drawer check; any n from 1 to 32 gives n frames and n
// checks.
void TestCaptureImageCommand::averagesAndChecksTheDrawerAsAsked_data()
{
    QTest::addColumn<int>("nai");
    QTest::addColumn<unsigned>("frames");
    QTest::addColumn<int>("drawerChecks");
    QTest::newRow("0: one frame, no check") << 0 << 1u << 0;
    QTest::newRow("-2: one frame, no check") << -2 << 1u << 0;
    QTest::newRow("1: one frame, one check") << 1 << 1u << 1;
    QTest::newRow("3: each frame checked by the camera") << 3 << 3u << 3;
    QTest::newRow("32: the most allowed") << 32 << 32u << 32;
}

void TestCaptureImageCommand::averagesAndChecksTheDrawerAsAsked()
{
    QFETCH(int, nai);
    QFETCH(unsigned, frames);
    QFETCH(int, drawerChecks);
    ActiveSimulatedCamera active(*m_fixture);
    // Scripted with an empty list, code 0 and no message; here it only counts the drawer checks.
    const ScriptedDrawerCheck& drawer = m_fixture->scriptDrawer({}, 0, QString());
    CaptureImageCommand command;
    QVERIFY(command.fromJson(request(
        QStringLiteral(R"({"V":"2.0.0","NAI":%1,"FC":false,"UseGrayValueTarget":false})").arg(nai).toUtf8())));
    // The count is kept as the request gave it, even when it is negative.
    QCOMPARE(command.numberAveragedImages(), nai);
    QVERIFY(command.execute(studioPipeline()));
    QCOMPARE(active.camera.captureCount(), frames);
    QCOMPARE(drawer.calls(), drawerChecks);
    // Averaging keeps the full frame size.
    QCOMPARE(CaptureImageCommand::capturedImage(studioPipeline()).size(), cv::Size(2592, 1944));
}

// Codes seen here: 52 for a wrong version, 50 for a missing or unusable NAI or FC, 1 for a C array
// that is empty or holds text.
void TestCaptureImageCommand::refusesBadRequests_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("code");
    QTest::newRow("wrong version") << QByteArray(R"({"V":"1.0.0","NAI":1,"FC":false})") << 52;
    QTest::newRow("NAI missing") << QByteArray(R"({"V":"2.0.0","FC":false})") << 50;
    QTest::newRow("NAI not a number") << QByteArray(R"({"V":"2.0.0","NAI":"many","FC":false})") << 50;
    QTest::newRow("NAI above 32") << QByteArray(R"({"V":"2.0.0","NAI":33,"FC":false})") << 50;
    QTest::newRow("NAI huge") << QByteArray(R"({"V":"2.0.0","NAI":1e12,"FC":false})") << 50;
    QTest::newRow("C empty") << QByteArray(R"({"V":"2.0.0","NAI":1,"C":[],"FC":false})") << 1;
    QTest::newRow("C with text") << QByteArray(R"({"V":"2.0.0","NAI":1,"C":[0,"red"],"FC":false})") << 1;
    QTest::newRow("FC missing") << QByteArray(R"({"V":"2.0.0","NAI":1})") << 50;
}

// Every case fails already in fromJson, before anything executes.
void TestCaptureImageCommand::refusesBadRequests()
{
    QFETCH(QByteArray, json);
    QFETCH(int, code);
    CaptureImageCommand command;
    QVERIFY(!command.fromJson(request(json)));
    QCOMPARE(command.errorCode(), code);
}

// A colour set before parsing stays first, and the request's colours are appended to it.
void TestCaptureImageCommand::colorsFollowTheOnesAlreadySet()
{
    CaptureImageCommand command;
    command.setColor(Global::Blue);
    QVERIFY(command.fromJson(request(R"({"V":"2.0.0","NAI":1,"C":[1,"0",7],"FC":true})")));
    // Green is read from 1, Red from the text "0", and 7 is kept although it names none of the
    // three colours, so entries are not range-checked.
    QCOMPARE(command.colors(), std::vector<Global::Color>({Global::Blue, Global::Green, Global::Red,
                                                           static_cast<Global::Color>(7)}));
    QVERIFY(command.flatfieldCorrection());
    // UseGrayValueTarget is missing from this request, so it stays on.
    QVERIFY(command.useGrayValueTarget());

    CaptureImageCommand all(false, false);
    // setAllBr selects the three colours in the order red, green, blue.
    QVERIFY(all.setAllBr(50));
    QCOMPARE(all.colors(), std::vector<Global::Color>({Global::Red, Global::Green, Global::Blue}));
}

// An earlier capture leaves Green as the lighting colour; the failed drawer check must clear that
// colour while keeping the new frame.
void TestCaptureImageCommand::failedDrawerCheckKeepsTheImageButNoColours()
{
    {
        CaptureImageCommand first;
        first.setColor(Global::Green);
        QVERIFY(first.execute(studioPipeline()));
        QCOMPARE(CaptureImageCommand::lightingColors(studioPipeline()), std::vector<Global::Color>({Global::Green}));
    }
    // The first drawer check reports the drawer as not inserted, with this message.
    m_fixture->scriptDrawer({1}, DrawerNotInserted, QStringLiteral("Drawer is not completely inserted!"));
    CaptureImageCommand command;
    command.setColor(Global::Blue);
    // Code 3 carries the drawer check's own message.
    QVERIFY(!command.execute(studioPipeline()));
    QCOMPARE(command.errorCode(), 3);
    QCOMPARE(command.errorMessage(), QStringLiteral("Drawer is not completely inserted!"));
    // The frame is still stored, pixel for pixel.
    QCOMPARE(cv::norm(CaptureImageCommand::capturedImage(studioPipeline()), m_frame, cv::NORM_INF), 0.0);
    QVERIFY(CaptureImageCommand::lightingColors(studioPipeline()).empty());
}

// Two ways to get code 4: a camera with no frame to give, and no camera at all.
void TestCaptureImageCommand::failedCaptureLeavesNoImage()
{
    CaptureImageCommand first(false, false);
    QVERIFY(first.execute(studioPipeline()));
    // An empty folder: the replaying camera has nothing to give.
    QVERIFY(m_fixture->replay({}));
    // The failed run also drops the image of the successful run before it.
    QVERIFY(!first.execute(studioPipeline()));
    QCOMPARE(first.errorCode(), 4);
    QVERIFY(CaptureImageCommand::capturedImage(studioPipeline()).empty());

    // With the interface removed there is no camera to capture with.
    CameraInterfaceController::instance()->removeCameraInterface(&m_fixture->camera());
    CaptureImageCommand noCamera;
    QVERIFY(!noCamera.execute(studioPipeline()));
    QCOMPARE(noCamera.errorCode(), 4);
    QCOMPARE(noCamera.errorMessage(), QStringLiteral("Could not capture image!"));
}

// Parsing a request leaves the pipeline results alone; only an execution replaces them, and a
// failed one clears all four.
void TestCaptureImageCommand::onlyRunningACaptureReplacesTheResults()
{
    CaptureImageCommand command(false, false);
    command.setColor(Global::Red);
    QVERIFY(command.execute(studioPipeline()));
    const cv::Mat smoothed = CaptureImageCommand::smoothedSearchArea(studioPipeline());
    QVERIFY(!smoothed.empty());

    // Building and reading a request touch nothing shared.
    CaptureImageCommand another(true, true);
    QVERIFY(another.fromJson(QJsonObject{{"V", "2.0.0"}, {"NAI", 1}, {"FC", false}, {"C", QJsonArray{2}}}));
    // Same buffer: the parse allocated nothing and changed nothing.
    QCOMPARE(CaptureImageCommand::smoothedSearchArea(studioPipeline()).data, smoothed.data);
    QCOMPARE(CaptureImageCommand::lightingColors(studioPipeline()), std::vector<Global::Color>{Global::Red});

    // A run that captures nothing leaves nothing of the last capture.
    QVERIFY(m_fixture->replay({}));
    QVERIFY(!another.execute(studioPipeline()));
    QVERIFY(CaptureImageCommand::capturedImage(studioPipeline()).empty());
    QVERIFY(CaptureImageCommand::searchArea(studioPipeline()).empty());
    QVERIFY(CaptureImageCommand::smoothedSearchArea(studioPipeline()).empty());
    QVERIFY(CaptureImageCommand::lightingColors(studioPipeline()).empty());
}

// With the default band of 1490 rows, the search area covers rows 0 to 1488 (1489 rows) and the
// drawer area covers rows 1490 to 1943 (454 rows). Row 1489 belongs to neither. Both are views
// into the captured image, not copies.
void TestCaptureImageCommand::areasAreViewsOfTheCapture()
{
    CaptureImageCommand command;
    QVERIFY(command.execute(studioPipeline()));
    const cv::Mat image = CaptureImageCommand::capturedImage(studioPipeline());
    const cv::Mat search = CaptureImageCommand::searchArea(studioPipeline());
    const cv::Mat drawer = CaptureImageCommand::drawerReferenceArea(studioPipeline());
    QCOMPARE(search.size(), cv::Size(2592, 1489));
    QCOMPARE(drawer.size(), cv::Size(2592, 1944 - 1490));
    QCOMPARE(search.data, image.data);
    // The drawer view starts exactly at row 1490 of the capture.
    QCOMPARE(drawer.data, image.ptr(1490));
    // Cropping a raw frame gives the same band as the pipeline's search area.
    QCOMPARE(CaptureImageCommand::cropToSearchArea(m_frame).size(), search.size());
}

void TestCaptureImageCommand::searchBandFromAStoredHeight_data()
{
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<int>("rows");
    // A height the frame cannot have reads as the default band of 1490.
    QTest::newRow("integer minimum") << qint64(std::numeric_limits<int>::min()) << 1489;
    QTest::newRow("0") << qint64(0) << 1489;
    QTest::newRow("one row") << qint64(1) << 0;
    QTest::newRow("the whole frame") << qint64(1944) << 1943;
    QTest::newRow("past the frame") << qint64(1945) << 1489;
    QTest::newRow("integer limit") << qint64(std::numeric_limits<int>::max()) << 1489;
}

// Whatever the device settings file holds, the band is worked out inside
// the frame and nothing wraps.
void TestCaptureImageCommand::searchBandFromAStoredHeight()
{
    QFETCH(qint64, stored);
    QFETCH(int, rows);
    {
        // Scoped so that the QSettings object is destroyed, and its value written to the file,
        // before the command reads it.
        QSettings device(m_fixture->settings().settingsFilePath()->filePathDevice(), QSettings::IniFormat);
        device.setValue(QStringLiteral("Cassette/upperSearchAreaHeight"), stored);
    }
    CaptureImageCommand command;
    QVERIFY(command.execute(studioPipeline()));
    QCOMPARE(CaptureImageCommand::searchArea(studioPipeline()).rows, rows);
    QCOMPARE(CaptureImageCommand::cropToSearchArea(m_frame).rows, rows);
}

// With the default aperture the smoothed area is its own buffer of search-area size, built once
// per capture. With aperture 0 it is the captured pixels themselves.
void TestCaptureImageCommand::smoothingZeroSharesThePixels()
{
    CaptureImageCommand command;
    QVERIFY(command.execute(studioPipeline()));
    const cv::Mat smoothed = CaptureImageCommand::smoothedSearchArea(studioPipeline());
    QCOMPARE(smoothed.size(), cv::Size(2592, 1489));
    QVERIFY(smoothed.data != CaptureImageCommand::capturedImage(studioPipeline()).data);
    // Made once per capture.
    QCOMPARE(CaptureImageCommand::smoothedSearchArea(studioPipeline()).data, smoothed.data);

    // An aperture of 0 means no smoothing.
    m_fixture->setImageProcessingValue(QStringLiteral("Measurement/XYMedianSmoothingOverNeighborPixel"), 0);
    CaptureImageCommand unsmoothed;
    QVERIFY(unsmoothed.execute(studioPipeline()));
    QCOMPARE(CaptureImageCommand::smoothedSearchArea(studioPipeline()).data, CaptureImageCommand::capturedImage(studioPipeline()).data);
}

// The next capture smooths into the last one's buffer, unless a result
// (a view of a found cassette, say) still shows those pixels.
void TestCaptureImageCommand::smoothingReusesItsBufferOnlyWhenNothingShowsIt()
{
    // The third frame is inverted, so its smoothed pixels differ from the second's; overwriting
    // the second buffer would show up in the held view.
    const cv::Mat inverted = 255 - m_frame;
    QVERIFY(m_fixture->replay({m_frame, m_frame, inverted}));
    CaptureImageCommand command;
    QVERIFY(command.execute(studioPipeline()));
    const uchar* first = CaptureImageCommand::smoothedSearchArea(studioPipeline()).data;
    QVERIFY(command.execute(studioPipeline()));
    const cv::Mat second = CaptureImageCommand::smoothedSearchArea(studioPipeline());
    // The second capture smooths into the first capture's buffer.
    QCOMPARE(second.data, first);

    // A copy of the region, to compare against after the next capture.
    const cv::Mat kept = second(cv::Rect(10, 10, 100, 50)).clone();
    // A live view that keeps the second buffer referenced.
    const cv::Mat shown = second(cv::Rect(10, 10, 100, 50));
    QVERIFY(command.execute(studioPipeline()));
    // Because the view still holds the old buffer, the third capture gets a new one, and the
    // view's pixels stay unchanged.
    QVERIFY(CaptureImageCommand::smoothedSearchArea(studioPipeline()).data != first);
    QCOMPARE(cv::norm(shown, kept, cv::NORM_INF), 0.0);
}

// Apertures that cannot be used: even, negative, or wider than any frame.
void TestCaptureImageCommand::unusableSmoothingApertureGivesNoSearchArea_data()
{
    QTest::addColumn<int>("aperture");
    QTest::newRow("even") << 4;
    QTest::newRow("negative") << -3;
    QTest::newRow("wider than the frame") << std::numeric_limits<int>::max();
}

void TestCaptureImageCommand::unusableSmoothingApertureGivesNoSearchArea()
{
    QFETCH(int, aperture);
    m_fixture->setImageProcessingValue(QStringLiteral("Measurement/XYMedianSmoothingOverNeighborPixel"), aperture);
    // If the settings loader replaced the value, the command never sees it and the case cannot be
    // tested.
    if (SettingsController::instance()->imageProcessingSettings()->xyMedianSmoothingOverNeighborPixel() != aperture)
        QSKIP("The settings loader already refuses this aperture");
    CaptureImageCommand command;
    // The capture itself still succeeds; only the smoothed area is left empty.
    QVERIFY(command.execute(studioPipeline()));
    QVERIFY(CaptureImageCommand::smoothedSearchArea(studioPipeline()).empty());
}

// The reply has type 0, tag 0 and V 1. Its PNG decodes to the full frame with no pixel changed.
void TestCaptureImageCommand::replyCarriesTheFrame()
{
    CaptureImageCommand command;
    QVERIFY(command.fromJson(request(R"({"V":"2.0.0","NAI":1,"FC":false})")));
    QVERIFY(command.execute(studioPipeline()));
    QCOMPARE(static_cast<int>(command.getTcpReply().type), 0);
    int tag = -1;
    const QJsonObject reply = replyObject(command, &tag);
    QCOMPARE(tag, 0);
    QCOMPARE(reply.value("V").toInt(), 1);
    const cv::Mat decoded = decodedPng(reply.value("PngImageBase64"));
    QCOMPARE(decoded.size(), cv::Size(2592, 1944));
    QCOMPARE(cv::norm(decoded, m_frame, cv::NORM_INF), 0.0);
}

// The duration file appears in the working directory only when Camera/DebugEnabled is set. Each
// capture appends one line, so two runs give two lines.
void TestCaptureImageCommand::debugSwitchAppendsTheDuration()
{
    QTemporaryDir workingDir;
    const QString previous = QDir::currentPath();
    // A temporary working directory, so that the duration file starts out absent.
    QVERIFY(QDir::setCurrent(workingDir.path()));
    CaptureImageCommand quiet;
    QVERIFY(quiet.execute(studioPipeline()));
    QVERIFY(!QFile::exists(QStringLiteral("ImageCaptureDuration.txt")));

    QSettings hardware(m_fixture->settings().settingsFilePath()->filePathHardware(), QSettings::IniFormat);
    hardware.setValue(QStringLiteral("Camera/DebugEnabled"), true);
    // Written to disk before the camera settings reload from the file.
    hardware.sync();
    m_fixture->settings().hardwareSettings()->settingsCamera()->reloadParameters();
    for (int i = 0; i < 2; ++i) {
        CaptureImageCommand command;
        QVERIFY(command.execute(studioPipeline()));
    }
    QFile file(QStringLiteral("ImageCaptureDuration.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The working directory is restored before the checks, which return early when they fail.
    QDir::setCurrent(previous);
    // Two lines with a trailing newline split into three parts, the last one empty.
    QCOMPARE(lines.size(), 3);
    bool number = false;
    lines.first().toInt(&number);
    QVERIFY(number);
    QVERIFY(lines.last().isEmpty());
}

QTEST_GUILESS_MAIN(TestCaptureImageCommand)
#include "tst_captureimagecommand.moc"
