/*
 * Tests CameraChoice::start, which picks the camera the program runs with. When the dummy
 * interface is enabled in settings, it builds a replay camera reading frames from a folder;
 * otherwise it calls the factory and runs the camera's init. A started camera is registered with
 * the process-wide CameraInterfaceController and wired to the bench's services and LEDs. A failed
 * start still returns the camera, with the error text, but does not register it. The controller
 * outlives each test, so noCameraBeforeStart must run before any start.
 */
#include <QtTest>

#include <stdexcept>

#include "camera/camerachoice.h"
#include "camera/camerainterfacecontroller.h"
#include "camera/dummycamerainterface.h"
#include "common/settings_camera.h"
#include "tests/support/simcamera/camerabench.h"
#include "tests/support/simcamera/lightingservicecollection.h"
#include "tests/support/simcamera/simulatedcamera.h"

using namespace KT7ImgProcWorkflow;

namespace {

// A hardware camera whose sensor start fails in one of the two ways.
class FailingCamera : public KT7Test::SimulatedCamera
{
public:
    // throws chooses the failure: init either throws or returns false.
    explicit FailingCamera(bool throws)
        : m_throws(throws)
    {
    }
    bool init() override
    {
        // The exception's text is expected to come back as result.error unchanged.
        if (m_throws)
            throw std::runtime_error("Could not initialize camera. Error code: 5");
        // A plain false gives the generic "could not be initialized" error instead.
        return false;
    }

private:
    bool m_throws;
};

} // namespace

class TestCameraChoice : public QObject
{
    Q_OBJECT
private slots:
    void noCameraBeforeStart();
    void replayCameraWhenEnabled();
    void hardwareCameraStarts();
    void failedStartLeavesNoActiveCamera_data();
    void failedStartLeavesNoActiveCamera();
};

void TestCameraChoice::noCameraBeforeStart()
{
    // Must run first: the controller is process-wide.
    QVERIFY(!CameraInterfaceController::instance()->getCameraInterface());
    QCOMPARE(CameraInterfaceController::instance(), CameraInterfaceController::instance());
}

void TestCameraChoice::replayCameraWhenEnabled()
{
    KT7Test::CameraBench bench;
    QVERIFY(bench.isValid());
    QVERIFY(bench.camera().setDummyCameraInterfaceEnabled(true));
    QVERIFY(bench.camera().setDummyImageFolder(QStringLiteral("/media/sdcard/kt/frames")));
    bool hardwareMade = false;
    // The factory records whether it was called; the replay path must never call it.
    CameraChoice::Result result = CameraChoice::start(&bench.services(), [&hardwareMade]() {
        hardwareMade = true;
        return std::unique_ptr<ICameraInterface>();
    });

    QVERIFY(result.started);
    QVERIFY(!hardwareMade);
    auto* replay = dynamic_cast<DummyCameraInterface*>(result.camera.get());
    QVERIFY(replay);
    // The configured folder is resolved under the bench's root.
    QCOMPARE(replay->dummyImageFolder(), bench.root().path(QStringLiteral("/media/sdcard/kt/frames")));
    QCOMPARE(CameraInterfaceController::instance()->getCameraInterface(), replay);
    QCOMPARE(replay->serviceCollectionBase(), &bench.services());
    // Lights, gains and exposure succeed without effect.
    QVERIFY(replay->switchDefaultLightsOn());
    QVERIFY(replay->setIntegrationTime(5, Global::Red));
    // The replay camera ignores gains, so 100 reads back as 0.
    replay->setGainRed(100);
    QCOMPARE(int(replay->gainRed()), 0);
    // Like a new hardware camera, the replay camera starts with the capture-failure message.
    QCOMPARE(replay->m_errorCode, 4);
    QCOMPARE(replay->m_errorMessage, QStringLiteral("Could not capture image!"));

    // A camera that goes takes itself out of the controller.
    result.camera.reset();
    QVERIFY(!CameraInterfaceController::instance()->getCameraInterface());
}

void TestCameraChoice::hardwareCameraStarts()
{
    KT7Test::CameraBench bench;
    QVERIFY(bench.isValid());
    CameraChoice::Result result = CameraChoice::start(
        &bench.services(), []() { return std::make_unique<KT7Test::SimulatedCamera>(); });
    QVERIFY(result.started);
    auto* camera = dynamic_cast<KT7Test::SimulatedCamera*>(result.camera.get());
    QVERIFY(camera);
    QVERIFY(camera->initCalled());
    QCOMPARE(CameraInterfaceController::instance()->getCameraInterface(), camera);
    // The LED driver was handed over.
    QVERIFY(camera->switchDefaultLightsOn());
}

void TestCameraChoice::failedStartLeavesNoActiveCamera_data()
{
    QTest::addColumn<bool>("throws");
    QTest::addColumn<QString>("error");
    QTest::newRow("init throws") << true << QStringLiteral("Could not initialize camera. Error code: 5");
    QTest::newRow("init returns false") << false << QStringLiteral("The camera could not be initialized");
}

void TestCameraChoice::failedStartLeavesNoActiveCamera()
{
    QFETCH(bool, throws);
    QFETCH(QString, error);
    KT7Test::CameraBench bench;
    QVERIFY(bench.isValid());
    CameraChoice::Result result
        = CameraChoice::start(&bench.services(), [throws]() { return std::make_unique<FailingCamera>(throws); });
    QVERIFY(!result.started);
    QCOMPARE(result.error, error);
    // Kept for the owner, but neither active nor wired to the LEDs.
    QVERIFY(result.camera);
    QVERIFY(!CameraInterfaceController::instance()->getCameraInterface());
    // The light call fails because no LED driver was handed to a camera that failed to start.
    QVERIFY(!result.camera->switchDefaultLightsOn());
}

QTEST_GUILESS_MAIN(TestCameraChoice)
#include "tst_camerachoice.moc"
