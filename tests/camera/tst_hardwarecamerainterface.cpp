/*
 * Tests the hardware camera against a fake video device that serves frames from a simulated
 * MT9P031 sensor viewing a rendered empty drawer, with a fake I2C bus for the LED driver and fake
 * system tools. `init` builds the whole chain. `cleanup` takes it down in reverse. `startCamera`
 * installs a sensor with a chosen reference exposure, initialises the camera and then clears the
 * call logs, so each test counts only its own device calls. The tests cover initialisation writes
 * and failures, exposure writes, frame-size checks, single and burst captures with retries and
 * error precedence, and LED switching.
 */
#include <memory>
#include <set>

#include <QtTest>

#include <opencv2/imgproc.hpp>

#include "camera/camerachoice.h"
#include "camera/camerainterfacecontroller.h"
#include "camera/hardwarecamerainterface.h"
#include "camera/imageprocessingworkflowerrors.h"
#include "camera/settingscontroller.h"
#include "common/hardwaresettings.h"
#include "common/kt7settings.h"
#include "common/settings_calibration.h"
#include "common/settings_camera.h"
#include "hardware/lighting.h"
#include "tests/support/fakebusfixture.h"
#include "tests/support/faketools.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/scenes/scenerenderer.h"
#include "tests/support/simcamera/scripteddrawercheck.h"
#include "tests/support/stubservicecollection.h"
#include "tests/support/videodevice/sensorfixture.h"

using KT7ImgProcWorkflow::HardwareCameraInterface;
using KT7ImgProcWorkflow::SettingsController;
using KT7Test::FakeVideoDevice;
using KT7Test::SensorFixture;

namespace {

// One byte per pixel of the 2592 by 1944 sensor frame, as the size-mismatch messages expect.
const int frameBytes = 2592 * 1944;
// The gray-value target region. `renderedDrawer` paints it at exactly 120.
const cv::Rect targetRoi(946, 1712, 110, 110);
// I2C address of the LED driver, used both to initialise the lighting and to pick its messages off
// the fake bus.
const unsigned short ledDriver = 0x69;

// Returns whatever lighting a test stores, null by default, so each test decides whether the
// camera can find lighting through the collection.
class CollectionWithLighting : public KT7Test::StubServiceCollection
{
public:
    using StubServiceCollection::StubServiceCollection;
    // Null unless a test assigns it.
    Hardware::Lighting* lighting() override { return m_lighting; }
    Hardware::Lighting* m_lighting = nullptr;
};

// The empty drawer evenly lit, its gray-value target exactly at 120, as the sensor shows it at the
// reference exposure.
cv::Mat renderedDrawer()
{
    KT7Test::CassetteScene scene = KT7Test::CassetteScene::emptyDrawer();
    scene.lighting = KT7Test::SceneLighting::Flat;
    cv::Mat image = KT7Test::SceneRenderer::render(scene).image;
    image(targetRoi).setTo(120);
    return image;
}

const cv::Mat& drawerScene()
{
    // Rendered once per process and shared by every test and every sensor built from it.
    static const cv::Mat scene = renderedDrawer();
    return scene;
}

double targetMean(const cv::Mat& image)
{
    // Channel 0 of the mean over the target region.
    return cv::mean(image(targetRoi))[0];
}

} // namespace

class TestHardwareCameraInterface : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void initAppliesCalibratedParameters();
    void startsAsTheActiveCamera_data();
    void startsAsTheActiveCamera();
    void failingSensorThrows_data();
    void failingSensorThrows();
    void globalIntegrationTimeWritesOnChange();
    void captureWritesExposureOnColourChange();
    void wrongFrameSize();
    void keptImageKeepsPixels();
    void blackLevelFailure();

    void linearSearchReachesTarget();
    void burstAveragesWithScaleOfCount();
    void burstMissRunsAgain_data();
    void burstMissRunsAgain();
    void burstCaptureFailure();
    void burstAverageIsExactMean();
    void burstFrameFailures_data();
    void burstFrameFailures();

    void switchLightsOffKeepsOthersLit();
    void lightsWithoutDriver();
    void resetLightingUsesCollection();

private:
    void startCamera(double referenceExposureUs = 30000.0);
    FakeVideoDevice& fake() { return m_sensor->v4l2.fake; }
    SettingsCalibration& calibration() { return *m_settings->hardwareSettings()->settingsCalibration(); }
    SettingsCamera& cameraSettings() { return *m_settings->hardwareSettings()->settingsCamera(); }
    int exposureWrites() const;

    std::unique_ptr<SensorFixture> m_sensor;
    std::unique_ptr<KT7Test::FakeTools> m_tools;
    std::unique_ptr<KT7Settings> m_settings;
    std::unique_ptr<CollectionWithLighting> m_collection;
    // A member rather than a pointer: `init` sets it up and `cleanup` tears it down around each
    // test.
    KT7Test::FakeBusFixture m_i2c;
    std::unique_ptr<Hardware::Lighting> m_lighting;
    std::unique_ptr<HardwareCameraInterface> m_camera;
};

void TestHardwareCameraInterface::init()
{
    // The drawer as seen at 30000 µs. `startCamera` later replaces the sensor with one at the
    // test's own reference.
    m_sensor = std::make_unique<SensorFixture>(drawerScene(), 30000.0);
    QVERIFY(m_sensor->isValid());
    // The system settings run "cat" and "uname" while loading.
    m_tools = std::make_unique<KT7Test::FakeTools>(KT7Test::FakeTools::destructiveTools() << QStringLiteral("cat")
                                                                                           << QStringLiteral("uname"));
    QVERIFY(m_tools->isValid());
    m_settings = std::make_unique<KT7Settings>();
    m_settings->init(m_sensor->v4l2.sysroot.path(QStringLiteral("/opt/Device/isw/settings/filepath.ini")),
                     QStringLiteral("1.2.0.16677"), QStringLiteral("XERA16-SF-0002"),
                     QStringLiteral("/opt/Device/isw/bin"));
    m_collection = std::make_unique<CollectionWithLighting>(m_settings.get());
    // Registers the collection with the settings-controller singleton. `cleanup` clears it again
    // before the collection is destroyed.
    SettingsController::instance()->setServiceCollectionBase(m_collection.get());
    QVERIFY(m_i2c.setUp());
    m_lighting = std::make_unique<Hardware::Lighting>();
    // Fails the test if the lighting cannot be initialised on the fake bus at the driver's
    // address.
    QVERIFY(m_lighting->init(m_i2c.bus.get(), ledDriver));
    m_camera = std::make_unique<HardwareCameraInterface>();
    m_camera->setServiceCollectionBase(m_collection.get());
}

void TestHardwareCameraInterface::cleanup()
{
    // The camera may hold the lighting, and the lighting uses the bus, so they go before the bus
    // is torn down.
    m_camera.reset();
    m_lighting.reset();
    m_i2c.tearDown();
    // Cleared before the collection is freed, so the singleton holds no pointer to it.
    SettingsController::instance()->setServiceCollectionBase(nullptr);
    m_collection.reset();
    m_settings.reset();
    m_tools.reset();
    m_sensor.reset();
}

void TestHardwareCameraInterface::startCamera(double referenceExposureUs)
{
    // At the calibration's default gain, 8.
    m_sensor->sensor = KT7Test::SimulatedMt9p031(drawerScene(), referenceExposureUs, 1.0);
    // Initialisation itself issues device calls. Clearing afterwards leaves only what the test
    // does.
    QVERIFY(m_camera->init());
    fake().clearCalls();
    m_sensor->sensor.clearWrites();
}

int TestHardwareCameraInterface::exposureWrites() const
{
    // Counts writes of control 0x980911, which this file treats as the exposure.
    return m_sensor->v4l2.fake.lines(QStringLiteral("VIDIOC_S_CTRL")).filter(QStringLiteral(" 0x980911 = ")).size();
}

void TestHardwareCameraInterface::initAppliesCalibratedParameters()
{
    QVERIFY(calibration().setGainBlack(32));
    QVERIFY(calibration().setGainRed(33));
    QVERIFY(calibration().setGainGreen1(40));
    QVERIFY(calibration().setGainGreen2(16));
    QVERIFY(calibration().setGainBlue(72));
    QVERIFY(calibration().setBlackLevelCorrection(12));
    QVERIFY(cameraSettings().setIntegrationTimeByColor(20000, Global::Green));
    QVERIFY(m_camera->init());

    QStringList settingCalls;
    for (const FakeVideoDevice::Call& call : fake().calls()) {
        if (call.name == QLatin1String("VIDIOC_S_CTRL") || call.name == QLatin1String("VIDIOC_DBG_S_REGISTER"))
            settingCalls.append(call.argument);
    }
    // The last occurrence, so only the final application of the parameters is compared. `start >
    // 0` requires calls before it.
    const int start = settingCalls.lastIndexOf(QStringLiteral("0x981902 = 1"));
    QVERIFY(start > 0);
    const QStringList expected{
        "0x981902 = 1",
        "0x981903 = 12",
        "0x48 reg 0x35 size 2 = 0x20",
        "0x48 reg 0x2d size 2 = 0x50",
        "0x48 reg 0x2b size 2 = 0x54",
        "0x48 reg 0x2e size 2 = 0x10",
        "0x48 reg 0x2c size 2 = 0x160",
    };
    // Black-level correction 12 follows the enable, then the five gain registers in this order,
    // each carrying the encoded value rather than the calibration number.
    QCOMPARE(settingCalls.mid(start, expected.size()), expected);
    // Then the default colour's time.
    QVERIFY(settingCalls.at(start + expected.size()).startsWith(QStringLiteral("0x980911 = ")));
    // The sensor's exposure lands within 10 µs of the requested 20000.
    QVERIFY(qAbs(m_sensor->sensor.exposureUs() - 20000.0) <= 10.0);
    QCOMPARE(cameraSettings().integrationTimeByColor(Global::Green), 20000u);
    // These getters return the register values that were written, not the calibration inputs.
    QCOMPARE(m_camera->gainBlue(), 0x160);
    QCOMPARE(m_camera->gainBlack(), 0x50);
}

void TestHardwareCameraInterface::startsAsTheActiveCamera_data()
{
    QTest::addColumn<bool>("inSysfs");
    QTest::addColumn<QString>("error");
    QTest::newRow("sensor found") << true << QString();
    QTest::newRow("no sensor") << false << "Could not initialize camera. Error code: 19";
}

void TestHardwareCameraInterface::startsAsTheActiveCamera()
{
    QFETCH(bool, inSysfs);
    QFETCH(QString, error);
    if (!inSysfs)
        QVERIFY(QDir(m_sensor->v4l2.sysroot.path(QStringLiteral("/sys/bus/i2c/drivers/mt9p031"))).removeRecursively());
    // The fixture's camera is dropped. `CameraChoice::start` builds its own through the factory.
    m_camera.reset();
    // Lighting is reachable through the collection, so a started camera can switch its default
    // lights on below.
    m_collection->m_lighting = m_lighting.get();
    KT7ImgProcWorkflow::CameraChoice::Result result =
        KT7ImgProcWorkflow::CameraChoice::start(m_collection.get(), &HardwareCameraInterface::create);
    QVERIFY(result.camera);
    auto* active = KT7ImgProcWorkflow::CameraInterfaceController::instance()->getCameraInterface();
    // Removed from the controller before `result` goes out of scope, so the singleton is not left
    // pointing at a destroyed camera.
    KT7ImgProcWorkflow::CameraInterfaceController::instance()->removeCameraInterface(result.camera.get());
    QCOMPARE(result.started, error.isEmpty());
    QCOMPARE(result.error, error);
    // A failed start still returns a camera object but does not make it active.
    QCOMPARE(active, error.isEmpty() ? result.camera.get() : nullptr);
    if (result.started)
        QVERIFY(result.camera->switchDefaultLightsOn());
}

void TestHardwareCameraInterface::failingSensorThrows_data()
{
    QTest::addColumn<bool>("inSysfs");
    QTest::addColumn<int>("code");
    QTest::newRow("no sensor") << false << 19;
    QTest::newRow("pipeline") << true << 303;
}

void TestHardwareCameraInterface::failingSensorThrows()
{
    QFETCH(bool, inSysfs);
    QFETCH(int, code);
    if (!inSysfs)
        QVERIFY(QDir(m_sensor->v4l2.sysroot.path(QStringLiteral("/sys/bus/i2c/drivers/mt9p031"))).removeRecursively());
    // The first `open` fails. With the sensor present, this gives the pipeline code 303.
    fake().failAt(QStringLiteral("open"), 1, ENOENT);
    KT7Test::ProgramLogCapture log;
    const QString message = QStringLiteral("Could not initialize camera. Error code: %1").arg(code);
    try {
        m_camera->init();
        QFAIL("init returned");
    } catch (const std::runtime_error& error) {
        // The same text is thrown as `std::runtime_error` and logged as the last error.
        QCOMPARE(QString::fromStdString(error.what()), message);
    }
    QCOMPARE(log.errors().last(), message);
}

void TestHardwareCameraInterface::globalIntegrationTimeWritesOnChange()
{
    startCamera();
    // Zero is accepted without touching the device.
    QVERIFY(m_camera->setGlobalIntegrationTime(0));
    QCOMPARE(fake().calls().size(), 0);
    QVERIFY(m_camera->setGlobalIntegrationTime(25000));
    const int writes = exposureWrites();
    QVERIFY(writes > 0);
    // Repeating the same time issues no further write.
    QVERIFY(m_camera->setGlobalIntegrationTime(25000));
    QCOMPARE(exposureWrites(), writes);
    QVERIFY(qAbs(m_sensor->sensor.exposureUs() - 25000.0) <= 10.0);
    // No colour's time changes.
    QCOMPARE(cameraSettings().integrationTimeByColor(Global::Green), 30000u);

    // 31 µs lies just below the lowest time accepted, which is 32.
    QVERIFY(!m_camera->setGlobalIntegrationTime(31));
    QCOMPARE(m_camera->m_errorCode, 12);
    QCOMPARE(m_camera->m_errorMessage, QStringLiteral("Exposure time out o range"));
}

void TestHardwareCameraInterface::captureWritesExposureOnColourChange()
{
    startCamera();
    QVERIFY(cameraSettings().setIntegrationTimeByColor(15000, Global::Red));
    cv::Mat image = m_camera->getImageCapture(Global::Green);
    QCOMPARE(image.rows, 1944);
    QCOMPARE(image.cols, 2592);
    QCOMPARE(image.type(), CV_8UC1);
    // Green is already at its time, so capturing green writes nothing.
    QCOMPARE(exposureWrites(), 0);
    QVERIFY(qAbs(targetMean(image) - 120.0) < 1.0);

    image = m_camera->getImageCapture(Global::Red);
    QVERIFY(exposureWrites() > 0);
    QVERIFY(qAbs(m_sensor->sensor.exposureUs() - 15000.0) <= 10.0);
    // Half the exposure halves the linear sensor's target: 120 * 15000 / 30000 = 60.
    QVERIFY(qAbs(targetMean(image) - 60.0) < 1.0);
}

void TestHardwareCameraInterface::wrongFrameSize()
{
    startCamera();
    fake().setFrameSource([](const v4l2_pix_format&, unsigned) { return QByteArray(100, '\x40'); });
    KT7Test::ProgramLogCapture log;
    QVERIFY(m_camera->getUnmodifiedImageCapture().empty());
    const QString message =
        QStringLiteral("Size of the captured image has not the expected size! Expected: %1. Actual: 100").arg(frameBytes);
    QCOMPARE(m_camera->m_errorCode, 4);
    QCOMPARE(m_camera->m_errorMessage, message);
    QCOMPARE(log.errors(), QStringList{QStringLiteral("Error while capturing image: ") + message});
}

void TestHardwareCameraInterface::keptImageKeepsPixels()
{
    startCamera();
    const cv::Mat kept = m_camera->getUnmodifiedImageCapture();
    const cv::Mat copy = kept.clone();
    QVERIFY(m_camera->setGlobalIntegrationTime(15000));
    const cv::Mat next = m_camera->getUnmodifiedImageCapture();
    QVERIFY(qAbs(targetMean(next) - 60.0) < 1.0);
    // The next capture does not reuse the earlier frame's buffer, and the earlier pixels stay
    // unchanged.
    QVERIFY(next.data != kept.data);
    QCOMPARE(cv::norm(kept, copy, cv::NORM_INF), 0.0);
}

void TestHardwareCameraInterface::blackLevelFailure()
{
    startCamera();
    QVERIFY(m_camera->setBlackLevelCorrection(20));
    // Control 0x00981903 on the sensor entity holds the black-level value.
    QCOMPARE(fake().control(QString::fromLatin1(FakeVideoDevice::sensorEntity), 0x00981903), 20);
    fake().failAt(QStringLiteral("VIDIOC_S_CTRL"), 3, EIO);
    QVERIFY(!m_camera->setBlackLevelCorrection(21));
    QCOMPARE(m_camera->m_errorCode, 23);
    // The system error text follows a tab after the message; the message is compared exactly as
    // the code writes it.
    QCOMPARE(m_camera->m_errorMessage, QStringLiteral("CSI [BLC] connot enable AutoBLC\tInput/output error"));
}

void TestHardwareCameraInterface::linearSearchReachesTarget()
{
    // The target reads 120 at 25 ms; green starts at 30 ms.
    startCamera(25000.0);
    cv::Mat frame;
    QVERIFY(m_camera->setIntegrationTimeByGrayValueTarget(frame, Global::Green, false));
    QVERIFY(qAbs(targetMean(frame) - 120.0) <= 1.0);
    const unsigned time = cameraSettings().integrationTimeByColor(Global::Green);
    // The stored green time must be within 200 µs of the true 25000.
    QVERIFY2(time > 24800 && time < 25200, qPrintable(QString::number(time)));
    QVERIFY(qAbs(m_sensor->sensor.exposureUs() - time) <= 10.0);
}

void TestHardwareCameraInterface::burstAveragesWithScaleOfCount()
{
    startCamera();
    const cv::Mat average = m_camera->getMeanImageCaptureByGrayValueTarget(2, false, Global::Green, false);
    QCOMPARE(average.size(), cv::Size(2592, 1944));
    QCOMPARE(average.type(), CV_8UC1);
    // Green starts at 30000 µs, which already gives 120, so no exposure write is needed and the
    // average keeps the target.
    QVERIFY(qAbs(targetMean(average) - 120.0) < 1.0);
    // One exposure-controlled frame (two dropped, one taken), then a burst of one after three drops.
    QCOMPARE(fake().names().count(QStringLiteral("VIDIOC_DQBUF")), 3 + 3 + 1);
    QCOMPARE(exposureWrites(), 0);
}

void TestHardwareCameraInterface::burstMissRunsAgain_data()
{
    QTest::addColumn<QList<int>>("darkFrames");
    QTest::addColumn<bool>("averaged");
    // Each attempt takes seven frames: the exposure-controlled one third, the burst frame last.
    QTest::newRow("one miss") << QList<int>{6} << true;
    // Frame 6 is the first attempt's burst frame and frame 13 the second's. Both dark means both
    // attempts miss, and 14 served frames show there is no third.
    QTest::newRow("two misses") << QList<int>{6, 13} << false;
}

void TestHardwareCameraInterface::burstMissRunsAgain()
{
    QFETCH(QList<int>, darkFrames);
    QFETCH(bool, averaged);
    startCamera();
    // Zero is a sentinel, so a successful retry can be shown to leave the code alone.
    m_camera->m_errorCode = 0;
    m_camera->m_errorMessage.clear();
    int served = 0;
    KT7Test::SimulatedMt9p031& chip = m_sensor->sensor;
    fake().setFrameSource([&](const v4l2_pix_format& format, unsigned) {
        const bool dark = darkFrames.contains(served++);
        return dark ? QByteArray(static_cast<int>(format.sizeimage), '\0') : chip.frame(format);
    });
    const cv::Mat average = m_camera->getMeanImageCaptureByGrayValueTarget(2, false, Global::Green, false);
    QCOMPARE(served, 14);
    QCOMPARE(average.empty(), !averaged);
    if (averaged) {
        QVERIFY(qAbs(targetMean(average) - 120.0) < 1.0);
        QCOMPARE(m_camera->m_errorCode, 0);
    } else {
        QCOMPARE(m_camera->m_errorCode, 12);
        QCOMPARE(m_camera->m_errorMessage, QStringLiteral("Could not adjust integration time"));
    }
}

void TestHardwareCameraInterface::burstCaptureFailure()
{
    startCamera();
    // The exposure-controlled frame is the third, the burst's frames follow three drops.
    fake().failAt(QStringLiteral("VIDIOC_DQBUF"), 8, EPERM);
    KT7Test::ProgramLogCapture log;
    QVERIFY(m_camera->getMeanImageCaptureByGrayValueTarget(3, false, Global::Green, false).empty());
    QCOMPARE(m_camera->m_errorCode, 4);
    QCOMPARE(m_camera->m_errorMessage, QStringLiteral("capture error\tOperation not permitted"));
    QVERIFY(log.errors().contains(
        QStringLiteral("Error while capturing multiple images: capture error\tOperation not permitted")));
}

void TestHardwareCameraInterface::burstAverageIsExactMean()
{
    startCamera();
    // Every frame a little different, so that the mean's rounding shows.
    QList<QByteArray> served;
    KT7Test::SimulatedMt9p031& chip = m_sensor->sensor;
    fake().setFrameSource([&](const v4l2_pix_format& format, unsigned) {
        QByteArray frame = chip.frame(format);
        for (int j = 0; j < frame.size(); ++j) {
            // Adds an offset of -2 to 2 that changes with pixel and frame, so a wrong divisor or
            // rounding would show in the exact comparison.
            const int shifted = static_cast<uchar>(frame[j]) + (j * 7 + served.size() * 13) % 5 - 2;
            frame[j] = static_cast<char>(cv::saturate_cast<uchar>(shifted));
        }
        served << frame;
        return frame;
    });

    const cv::Mat average = m_camera->getMeanImageCaptureByGrayValueTarget(4, false, Global::Green, false);

    // The exposure-controlled frame is the third, the burst's three follow three drops.
    QCOMPARE(served.size(), 9);
    cv::Mat sum = cv::Mat::zeros(1944, 2592, CV_32FC1);
    // Served index 2 is the exposure-controlled frame and 6 to 8 are the burst, so all four frames
    // count in the average.
    for (int index : {2, 6, 7, 8})
        cv::accumulate(cv::Mat(1944, 2592, CV_8UC1, served[index].data()), sum);
    cv::Mat expected;
    // A scale of 0.25 is 1 / 4, the burst count of the call above.
    sum.convertTo(expected, CV_8U, 0.25, 0.0);
    QCOMPARE(average.size(), expected.size());
    QCOMPARE(cv::norm(average, expected, cv::NORM_INF), 0.0);
}

void TestHardwareCameraInterface::burstFrameFailures_data()
{
    QTest::addColumn<int>("darkFrame");
    QTest::addColumn<int>("shortFrame");
    QTest::addColumn<int>("drawerOutAt");
    QTest::addColumn<int>("failingDequeue");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("drawerChecks");

    // A burst of three: frames 6, 7 and 8 (dequeues 7 to 9); drawer checks 2 to 4.
    const QString wrongSize =
        QStringLiteral("Size of the captured image has not the expected size! Expected: %1. Actual: 100").arg(frameBytes);
    const QString drawerOut = QStringLiteral("Drawer is not completely inserted!");
    const QString captureError = QStringLiteral("capture error\tOperation not permitted");
    QTest::newRow("short frame") << -1 << 7 << 0 << 0 << 4 << wrongSize << 2;
    QTest::newRow("drawer out") << -1 << -1 << 3 << 0 << 3 << drawerOut << 3;
    // Every frame is in hand before any is judged: the capture's faults come first.
    QTest::newRow("missed target, then a short frame") << 6 << 8 << 0 << 0 << 4 << wrongSize << 2;
    QTest::newRow("drawer out, then the capture fails") << -1 << -1 << 2 << 9 << 4 << captureError << 2;
}

void TestHardwareCameraInterface::burstFrameFailures()
{
    QFETCH(int, darkFrame);
    QFETCH(int, shortFrame);
    QFETCH(int, drawerOutAt);
    QFETCH(int, failingDequeue);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(int, drawerChecks);
    startCamera();
    // The set lists which drawer check reports the drawer out; the message matches the expected
    // one.
    const KT7Test::ScriptedDrawerCheck drawer(drawerOutAt > 0 ? std::set<int>{drawerOutAt} : std::set<int>{}, 3,
                                              QStringLiteral("Drawer is not completely inserted!"));
    if (failingDequeue > 0)
        fake().failAt(QStringLiteral("VIDIOC_DQBUF"), failingDequeue, EPERM);
    int served = 0;
    KT7Test::SimulatedMt9p031& chip = m_sensor->sensor;
    fake().setFrameSource([&](const v4l2_pix_format& format, unsigned) {
        const int index = served++;
        if (index == shortFrame)
            return QByteArray(100, '\x40');
        // A short frame wins over a dark one at the same index.
        return index == darkFrame ? QByteArray(static_cast<int>(format.sizeimage), '\0') : chip.frame(format);
    });

    QVERIFY(m_camera->getMeanImageCaptureByGrayValueTarget(4, false, Global::Green, false).empty());

    QCOMPARE(m_camera->m_errorCode, code);
    QCOMPARE(m_camera->m_errorMessage, message);
    // One attempt, which took every frame of its burst (the refused dequeue serves none); no frame
    // is judged after the first that failed.
    QCOMPARE(served, failingDequeue > 0 ? 8 : 9);
    // The number of drawer checks shows how far judging went before it stopped.
    QCOMPARE(drawer.calls(), drawerChecks);
}

void TestHardwareCameraInterface::switchLightsOffKeepsOthersLit()
{
    m_camera->setLightingControl(m_lighting.get());
    // Two colours are lit at different values, so switching red off can be told apart from
    // switching everything off.
    QVERIFY(m_camera->switchLightsOn({{Global::Red, 50}, {Global::Green, 60}}));
    // Bus traffic from switching on is discarded, so only the switch-off's writes are counted.
    m_i2c.fake->clearMessages();
    QVERIFY(m_camera->switchLightsOff({Global::Red}));
    int greenWrites = 0;
    int redWrites = 0;
    for (int group = 1; group <= 4; ++group) {
        const Hardware::Lighting::LEDGroup* led = m_lighting->getGroup(static_cast<Hardware::Lighting::Group>(group));
        QCOMPARE(led->getOnValue(Global::Green), 60);
        QCOMPARE(led->getOnValue(Global::Red), 0);
    }
    for (const KT7Test::FakeI2cBus::Message& message : m_i2c.fake->messages(ledDriver)) {
        // Only two-byte writes are counted; reads and other lengths are skipped.
        if (message.read || message.data.size() != 2)
            continue;
        greenWrites += message.data.at(1) == 60;
        redWrites += message.data.at(1) == 0;
    }
    // All four groups are written: green at its on-value, red and blue dark.
    QCOMPARE(greenWrites, 4);
    QCOMPARE(redWrites, 8);
    // Switching off an empty list of colours also succeeds.
    QVERIFY(m_camera->switchLightsOff({}));
}

void TestHardwareCameraInterface::lightsWithoutDriver()
{
    KT7Test::ProgramLogCapture log;
    QVERIFY(!m_camera->switchLightsOn({{Global::Red, 50}}));
    // Each of the five switch calls fails while no lighting control is set, and each logs the same
    // error.
    QVERIFY(!m_camera->switchLightsOn({Global::Red}, QStringLiteral("capture")));
    QVERIFY(!m_camera->switchLightsOff({Global::Red}));
    QVERIFY(!m_camera->switchDefaultLightsOn());
    QVERIFY(!m_camera->switchAllLightsOff());
    QCOMPARE(log.errors().size(), 5);
    QCOMPARE(log.errors().filter(QStringLiteral("Lighting control is null!")).size(), 5);
    // Switching a single group without lighting logs nothing, as the unchanged error count shows.
    m_camera->switchGroupOn(Hardware::Lighting::Group2, Global::Blue);
    m_camera->switchGroupOn(Hardware::Lighting::Group2, Global::Blue, 40);
    QCOMPARE(log.errors().size(), 5);
}

void TestHardwareCameraInterface::resetLightingUsesCollection()
{
    m_camera->setLightingControl(m_lighting.get());
    m_camera->switchGroupOn(Hardware::Lighting::Group2, Global::Blue, 40);
    QCOMPARE(m_lighting->getGroup(Hardware::Lighting::Group2)->getOnValue(Global::Blue), 40);
    // The lighting given through `setLightingControl` is not what reset uses: with the
    // collection's lighting still null, the value stays at 40.
    m_camera->resetLighting();
    QCOMPARE(m_lighting->getGroup(Hardware::Lighting::Group2)->getOnValue(Global::Blue), 40);
    m_collection->m_lighting = m_lighting.get();
    // Once the collection returns the lighting, reset brings the group back to 0.
    m_camera->resetLighting();
    QCOMPARE(m_lighting->getGroup(Hardware::Lighting::Group2)->getOnValue(Global::Blue), 0);
}

QTEST_GUILESS_MAIN(TestHardwareCameraInterface)
#include "tst_hardwarecamerainterface.moc"
