/*
 * Checks the desktop instrument, from its selection to the frames it streams. Selection is tried
 * for each value of KT7_PLATFORM, with PlatformVariable setting it and restoring it around each
 * case. Install is tried without KT7_SYSROOT, and a helper program that publishes the nodes is
 * ended by a signal to see that its nodes go with it. Scene descriptions are written to
 * SceneDescription::path() and read back through the instrument's model; broken ones go through
 * SceneDescription::read alone. The last cases drive the product's camera, I2C, lighting and
 * climate-sensor classes against the instrument's bus and video layer, and the camera case resets
 * two controller singletons before it ends.
 */
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <QtTest>

#include <opencv2/core.hpp>

#include "camera/camerachoice.h"
#include "camera/camerainterfacecontroller.h"
#include "camera/hardwarecamerainterface.h"
#include "camera/sensorinterface.h"
#include "camera/settingscontroller.h"
#include "camera/v4l2dev.h"
#include "common/platform.h"
#include "hardware/ambientsensor.h"
#include "hardware/i2c_communication.h"
#include "hardware/lighting.h"
#include "hardware/temperatuesensor.h"
#include "simulation/desktopinstrument.h"
#include "simulation/scenedescription.h"
#include "tests/support/programprocess.h"
#include "tests/support/simcamera/camerabench.h"
#include "tests/support/simcamera/lightingservicecollection.h"
#include "tests/support/statewait.h"
#include "tests/support/testsysroot.h"

using Simulation::DesktopInstrument;

namespace {

// Sets KT7_PLATFORM for a test and restores it afterwards.
class PlatformVariable
{
public:
    // Records whether the variable was set, and its value, before changing it. A null value
    // removes the variable, so a case can tell an unset variable from one set to an empty value.
    explicit PlatformVariable(const QByteArray* value)
        : m_had(qEnvironmentVariableIsSet(name))
        , m_previous(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    // Puts back the earlier state. m_had is needed because putting back an empty earlier value
    // with qputenv would leave the variable set, and the selection rows treat that differently
    // from unset.
    ~PlatformVariable()
    {
        if (m_had)
            qputenv(name, m_previous);
        else
            qunsetenv(name);
    }

private:
    static constexpr const char* name = "KT7_PLATFORM";
    bool m_had;
    QByteArray m_previous;
};

// The desktop instrument of a run whose data describe the scene.
std::unique_ptr<DesktopInstrument> describedInstrument(const Simulation::CassetteScene& scene)
{
    // Writes the scene to the path SceneDescription::path() names, creating its folder first. It
    // returns null if either step fails, so the caller's QVERIFY stops the case. KT7_PLATFORM is
    // desktop only while createIfSelected runs and is restored when this returns.
    const QString path = Simulation::SceneDescription::path();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !Simulation::SceneDescription::write(path, scene))
        return nullptr;
    const QByteArray desktop("desktop");
    const PlatformVariable variable(&desktop);
    return DesktopInstrument::createIfSelected();
}

} // namespace

class TestDesktopInstrument : public QObject
{
    Q_OBJECT
private slots:
    void onlyTheExactValueSelectsIt_data();
    void onlyTheExactValueSelectsIt();
    void installNeedsASystemRoot();
    void signalEndingTheRunRemovesItsNodes_data();
    void signalEndingTheRunRemovesItsNodes();
    void cameraChoiceStartsTheHardwareCameraOnIt();
    void climateSensorsAnswer();
    void streamedFramesAreTheModelsFrames();
    void describedCassetteIsDrawn();
    void describedCardIsDrawn();
    void emptyDrawerIsNotWritten();
    void brokenDescriptionLeavesTheDrawerEmpty_data();
    void brokenDescriptionLeavesTheDrawerEmpty();
};

// Only the row with exactly "desktop" selects the instrument. An unset variable, an empty value,
// another letter case, a trailing space or another platform name all leave it unselected.
void TestDesktopInstrument::onlyTheExactValueSelectsIt_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("selected");
    QTest::newRow("unset") << false << QByteArray() << false;
    QTest::newRow("empty") << true << QByteArray() << false;
    QTest::newRow("capitalised") << true << QByteArray("Desktop") << false;
    QTest::newRow("trailing space") << true << QByteArray("desktop ") << false;
    QTest::newRow("board") << true << QByteArray("board") << false;
    QTest::newRow("desktop") << true << QByteArray("desktop") << true;
}

void TestDesktopInstrument::onlyTheExactValueSelectsIt()
{
    QFETCH(bool, set);
    QFETCH(QByteArray, value);
    QFETCH(bool, selected);
    // The "unset" row passes null, so the variable is removed rather than set to an empty value as
    // in the "empty" row.
    const PlatformVariable variable(set ? &value : nullptr);
    KT7Test::TestSysroot root;
    QVERIFY(root.isValid());
    // The platform query and createIfSelected must agree on every row.
    QCOMPARE(Kt7Util::Platform::isDesktop(), selected);
    const std::unique_ptr<DesktopInstrument> instrument = DesktopInstrument::createIfSelected();
    QCOMPARE(instrument != nullptr, selected);
    // A selected run stops here; the sensor and bus checks below apply only when the desktop
    // instrument is not chosen.
    if (selected)
        return;
    // Without it the real layers look for the board's devices and report them missing.
    Camera::SensorInterface sensor;
    QCOMPARE(sensor.init(), int(Camera::SensorInterface::NoSensorFound));
    Hardware::I2C_Communication bus;
    QVERIFY(!bus.openDevice(Hardware::I2C_Communication::defaultDevicePath()));
}

void TestDesktopInstrument::installNeedsASystemRoot()
{
    // KT7_SYSROOT is put back before the check, because a failing QVERIFY returns from the case
    // and would otherwise leave the variable unset for the cases after it.
    const bool had = qEnvironmentVariableIsSet("KT7_SYSROOT");
    const QByteArray previous = qgetenv("KT7_SYSROOT");
    qunsetenv("KT7_SYSROOT");
    DesktopInstrument instrument;
    const bool installed = instrument.install();
    if (had)
        qputenv("KT7_SYSROOT", previous);
    QVERIFY(!installed);
}

void TestDesktopInstrument::signalEndingTheRunRemovesItsNodes_data()
{
    // One row for each signal that ends the helper.
    QTest::addColumn<int>("signal");
    QTest::newRow("Ctrl-C") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

// The FIFOs standing in for the dongle's and the button's nodes are gone
// however the run ends: a later run on the kernel's layers must not meet them.
void TestDesktopInstrument::signalEndingTheRunRemovesItsNodes()
{
    QFETCH(int, signal);
    KT7Test::TestSysroot root;
    QVERIFY(root.isValid());
    // The helper gets this process's environment with KT7_PLATFORM set to desktop, so its
    // createIfSelected chooses the desktop instrument.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KT7_PLATFORM"), QStringLiteral("desktop"));
    KT7Test::ProgramProcess run;
    run.setProcessEnvironment(environment);
    // Merged channels put any error text into the same output that is shown when a check fails.
    run.setProcessChannelMode(QProcess::MergedChannels);
    // KT7_DESKTOP_NODES names the helper program. The helper prints its line only after install
    // succeeds, then waits in its event loop.
    run.start(QStringLiteral(KT7_DESKTOP_NODES), QStringList());
    QVERIFY(run.waitForStarted(KT7Test::kStateWaitMs));
    QByteArray output;
    // Output is gathered on every poll until the readiness line appears or the helper stops. A
    // helper that exits early, as it does by returning 1 when install fails, therefore ends the
    // wait without using the whole kStateWaitMs.
    KT7_TRY_VERIFY2((output += run.readAll()).contains("Device nodes published") || run.state() != QProcess::Running,
                    output.constData(), KT7Test::kStateWaitMs);
    QVERIFY2(output.contains("Device nodes published"), output.constData());
    // Both nodes, mapped under the test system root, must exist before the signal is sent.
    const QStringList nodes{root.path(QStringLiteral("/dev/hidraw0")), root.path(QStringLiteral("/dev/input/event0"))};
    for (const QString& node : nodes)
        QVERIFY2(QFileInfo::exists(node), qPrintable(node));

    // kill returns 0 once the signal is sent; the helper's exit is then awaited.
    QCOMPARE(::kill(pid_t(run.processId()), signal), 0);
    QVERIFY(run.waitForFinished(KT7Test::kStateWaitMs));
    // Ended by the signal, as without the clean-up.
    QCOMPARE(run.exitStatus(), QProcess::CrashExit);
    // After the signal, neither node may remain.
    for (const QString& node : nodes)
        QVERIFY2(!QFileInfo::exists(node), qPrintable(node + QStringLiteral(" is left")));
}

void TestDesktopInstrument::describedCassetteIsDrawn()
{
    KT7Test::TestSysroot root;
    QVERIFY(root.isValid());
    Simulation::CassetteScene described = Simulation::CassetteScene::instrumentWithCassette();
    // Window, membrane and lane are set by hand. The lane's two lines are (centre, depth) pairs,
    // so the second reads back as centre 550 and depth 450.
    described.window = cv::Rect(150, 150, 1000, 300);
    described.membrane = cv::Rect(180, 180, 940, 240);
    described.lanes = {{cv::Rect(211, 200, 850, 60), {{300, 225}, {550, 450}}}};
    described.codes.at(0).text = "P-100;L42;2030-01-01";
    described.codes.at(0).centre = {1470.0, 300.0};
    const std::unique_ptr<DesktopInstrument> instrument = describedInstrument(described);
    QVERIFY(instrument);
    // The truth is the model's record of what it draws, and it is compared field by field with the
    // description.
    const Simulation::SceneTruth& truth = instrument->model().truth();
    QVERIFY(truth.hasCassette);
    QCOMPARE(truth.lanes.size(), size_t(1));
    QCOMPARE(truth.lanes[0].rect, described.lanes[0].rect);
    QCOMPARE(truth.lanes[0].lines.size(), size_t(2));
    QCOMPARE(truth.lanes[0].lines[1].centre, 550.0);
    QCOMPARE(truth.lanes[0].lines[1].depth, 450.0);
    QCOMPARE(truth.membraneGray, described.membraneGray);
    QCOMPARE(truth.codes.size(), size_t(1));
    QCOMPARE(truth.codes[0].text, described.codes[0].text);
    // The drawn cassette is the instrument's, moved nowhere.
    QCOMPARE(truth.cassette.center.x, float(described.cassetteCentre.x));
    // Without the description the drawer is empty.
    QVERIFY(QFile::remove(Simulation::SceneDescription::path()));
    // KT7_PLATFORM stays desktop until the case ends. The instrument created here is used at once
    // and freed at the end of the statement.
    const QByteArray desktop("desktop");
    const PlatformVariable variable(&desktop);
    QVERIFY(!DesktopInstrument::createIfSelected()->model().truth().hasCassette);
}

void TestDesktopInstrument::describedCardIsDrawn()
{
    KT7Test::TestSysroot root;
    QVERIFY(root.isValid());
    Simulation::CassetteScene described = Simulation::CassetteScene::instrumentWithCard();
    // A card rectangle centred at (1300, 700), 2000 by 1000 and unrotated, with gray 800.
    described.rectangles.front().rect = cv::RotatedRect(cv::Point2f(1300.0f, 700.0f), cv::Size2f(2000.0f, 1000.0f), 0.0f);
    described.rectangles.front().gray = 800;
    described.codes.front().text = "12:1:first";
    described.codes.front().moduleSize = 7;
    // The second code is a copy of the first, so it keeps module size 7 and differs only in its
    // text and in its centre (1250, 720).
    described.codes.push_back(described.codes.front());
    described.codes.back().text = "12:1:second";
    described.codes.back().centre = {1250.0, 720.0};
    const std::unique_ptr<DesktopInstrument> instrument = describedInstrument(described);
    QVERIFY(instrument);
    const Simulation::SceneTruth& truth = instrument->model().truth();
    QVERIFY(!truth.hasCassette);
    QCOMPARE(truth.rectangles.size(), size_t(1));
    QCOMPARE(truth.rectangles[0].rect.center, described.rectangles[0].rect.center);
    QCOMPARE(truth.rectangles[0].rect.size, described.rectangles[0].rect.size);
    QCOMPARE(truth.rectangles[0].gray, 800);
    // The codes lie where the frame point puts them, not on a cassette.
    QCOMPARE(truth.codes.size(), size_t(2));
    // Each code's label centre, widened from float to double, must equal the described centre.
    for (size_t i = 0; i < 2; ++i) {
        QCOMPARE(truth.codes[i].text, described.codes[i].text);
        QCOMPARE(truth.codes[i].moduleSize, 7);
        QCOMPARE(cv::Point2d(truth.codes[i].label.center), described.codes[i].centre);
    }
    // The drawer under the card keeps its disc.
    QVERIFY(truth.discRadius > 0.0);
}

void TestDesktopInstrument::emptyDrawerIsNotWritten()
{
    QTemporaryDir folder;
    // The plain instrument scene is an empty drawer, and write must refuse it. The temporary
    // folder keeps the attempt away from the run's own description path.
    QVERIFY(!Simulation::SceneDescription::write(folder.filePath("cassette.ini"), Simulation::CassetteScene::instrument()));
}

void TestDesktopInstrument::brokenDescriptionLeavesTheDrawerEmpty_data()
{
    // Each row breaks one rule of an otherwise readable description: an empty file, a rectangle of
    // three numbers instead of four, a gray that is not a number, a lane line without its depth, a
    // code without text, a card without gray, or a code of module size 0. Lists use a size key and
    // numbered keys such as 1\rect.
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("window of three numbers")
        << QByteArray("[Cassette]\nwindow=1 2 3\nmembrane=180 180 940 240\nmembraneGray=900\n");
    QTest::newRow("gray not a number")
        << QByteArray("[Cassette]\nwindow=150 150 1000 300\nmembrane=180 180 940 240\nmembraneGray=x\n");
    QTest::newRow("line without depth")
        << QByteArray("[Cassette]\nwindow=150 150 1000 300\nmembrane=180 180 940 240\nmembraneGray=900\n"
                      "[Lanes]\nsize=1\n1\\rect=211 200 850 60\n1\\lines=300\n");
    QTest::newRow("code without text")
        << QByteArray("[Cassette]\nwindow=150 150 1000 300\nmembrane=180 180 940 240\nmembraneGray=900\n"
                      "[Codes]\nsize=1\n1\\centre=1470 300\n");
    QTest::newRow("card of three numbers") << QByteArray("[Card]\nrect=196 170 2200\ngray=850\n");
    QTest::newRow("card without gray") << QByteArray("[Card]\nrect=196 170 2200 1100\n");
    QTest::newRow("code of module size 0")
        << QByteArray("[Card]\nrect=196 170 2200 1100\ngray=850\n"
                      "[Codes]\nsize=1\n1\\text=12:1\n1\\centre=500 720\n1\\moduleSize=0\n");
}

void TestDesktopInstrument::brokenDescriptionLeavesTheDrawerEmpty()
{
    QFETCH(QByteArray, content);
    QTemporaryDir folder;
    QFile file(folder.filePath("cassette.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    // Reading starts from the empty-drawer scene. On failure nothing read before the broken key
    // may stay, so no cassette, lane or rectangle is left set.
    Simulation::CassetteScene scene = Simulation::CassetteScene::instrument();
    QVERIFY(!Simulation::SceneDescription::read(file.fileName(), scene));
    QVERIFY(!scene.drawCassette);
    QVERIFY(scene.lanes.empty());
    QVERIFY(scene.rectangles.empty());
}

void TestDesktopInstrument::cameraChoiceStartsTheHardwareCameraOnIt()
{
    // KT7_PLATFORM stays desktop until the case ends.
    const QByteArray desktop("desktop");
    const PlatformVariable variable(&desktop);
    KT7Test::CameraBench bench;
    QVERIFY(bench.isValid());
    const std::unique_ptr<DesktopInstrument> instrument = DesktopInstrument::createIfSelected();
    QVERIFY(instrument);
    // install publishes the nodes. The bus object below wraps the instrument's simulated bus and
    // is opened at the product's default device path.
    QVERIFY(instrument->install());
    Hardware::I2C_Communication bus(instrument->bus());
    QVERIFY(bus.openDevice(Hardware::I2C_Communication::defaultDevicePath()));
    Hardware::Lighting leds;
    QVERIFY(leds.init(&bus, Hardware::Lighting::DriverAddress));
    // The lighting services combine the bench's settings with these LEDs for CameraChoice to use.
    KT7Test::LightingServiceCollection services(&bench.settings(), &leds);

    // Default camera settings: the hardware camera, which finds the simulated sensor.
    KT7ImgProcWorkflow::CameraChoice::Result started =
        KT7ImgProcWorkflow::CameraChoice::start(&services, &KT7ImgProcWorkflow::HardwareCameraInterface::create);
    QVERIFY2(started.started, qPrintable(started.error));
    KT7ImgProcWorkflow::ICameraInterface* camera = started.camera.get();
    QVERIFY(camera->switchLightsOn({{Global::Green, 30}}));
    QVERIFY(camera->setGlobalIntegrationTime(30000));
    const cv::Mat frame = camera->getUnmodifiedImageCapture();
    QVERIFY(!frame.empty());
    // Green 30 for 30 ms puts this patch's mean at 120 within 0.5. The rectangle and the target
    // are the same as patch75 in the model tests.
    QVERIFY(qAbs(cv::mean(frame(cv::Rect(946, 1712, 110, 110)))[0] - 120.0) <= 0.5);

    // The controller singleton drops the camera before the camera object is freed, so the
    // singleton never holds a freed camera. The settings singleton is then pointed at the bench's
    // services.
    KT7ImgProcWorkflow::CameraInterfaceController::instance()->setCameraInterface(nullptr);
    started.camera.reset();
    KT7ImgProcWorkflow::SettingsController::instance()->setServiceCollectionBase(&bench.services());
}

void TestDesktopInstrument::streamedFramesAreTheModelsFrames()
{
    // The sensor draws into the stream's buffers themselves, each used again and again.
    KT7Test::TestSysroot root;
    QVERIFY(root.isValid());
    // Only the video nodes are published here, without install.
    DesktopInstrument instrument;
    QVERIFY(instrument.video().publishNodes());
    Hardware::I2C_Communication bus(instrument.bus());
    QVERIFY(bus.openDevice(Hardware::I2C_Communication::defaultDevicePath()));
    Hardware::Lighting leds;
    QVERIFY(leds.init(&bus, Hardware::Lighting::DriverAddress));
    // Group 1 is the first entry of the sensor state's LED array, which the check below reads as
    // leds[0].
    Hardware::Lighting::LEDGroup* group = leds.getGroup(Hardware::Lighting::Group1);
    QVERIFY(group->setOnValue(Global::Green, 40));
    QVERIFY(group->switchOnOff(true));
    Camera::V4l2Dev& layer = instrument.cameraLayer();
    QCOMPARE(layer.devInit("/dev/video0"), 0);
    // Frame 0 is dropped; frames 1 to 5 pass the two buffers in turn.
    QCOMPARE(layer.devConfigStream(1), 0);
    Camera::pixelData_t* frames = nullptr;
    int count = 0;
    // Asks for five frames. devCapture allocates the buffers and the array and returns them with
    // their count; each buffer, and then the array, is freed with std::free below.
    QCOMPARE(layer.devCapture(5, 0, 1, &frames, &count), 0);
    const Simulation::SensorState state = instrument.sensor().state();
    QCOMPARE(state.leds[0][Global::Green], 40);
    QString wrong;
    // Frame numbers that differ are collected rather than checked inside the loop, because a
    // failing check would return before every buffer is freed.
    for (int i = 0; i < count; ++i) {
        // Buffer i holds frame i + 1, since frame 0 is dropped. It must match the model's frame
        // for that sequence byte for byte, and in length too.
        const cv::Mat expected = instrument.model().frame(state, static_cast<unsigned>(i + 1));
        const bool same = frames[i].length == expected.total()
                          && std::memcmp(frames[i].data, expected.data, expected.total()) == 0;
        if (!same)
            wrong += QStringLiteral(" %1").arg(i + 1);
        std::free(frames[i].data);
    }
    std::free(frames);
    // The count is checked only after the freeing, for the same reason.
    QCOMPARE(count, 5);
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("frames that differ:") + wrong));
    QCOMPARE(layer.devCloseStream(), 0);
}

void TestDesktopInstrument::climateSensorsAnswer()
{
    // No system root or install is used: the bus is opened at the default path on the instrument's
    // own simulated bus.
    DesktopInstrument instrument;
    Hardware::I2C_Communication bus(instrument.bus());
    QVERIFY(bus.openDevice(Hardware::I2C_Communication::defaultDevicePath()));
    Hardware::AmbientSensor ambient;
    // The ambient sensor at address 0x40 answers 23 degrees and 45 % relative humidity, each
    // within 0.05. The board sensor at 0x49 answers exactly 31.5.
    QVERIFY(ambient.init(&bus, 0x40));
    bool ok = false;
    QVERIFY(qAbs(ambient.temperature(&ok) - 23.0) < 0.05);
    QVERIFY(ok);
    QVERIFY(qAbs(ambient.relativeHumidity(&ok) - 45.0) < 0.05);
    QVERIFY(ok);
    Hardware::TemperatureSensor board;
    QVERIFY(board.init(&bus, 0x49));
    QCOMPARE(board.temperature(&ok), 31.5);
    QVERIFY(ok);
}

QTEST_GUILESS_MAIN(TestDesktopInstrument)
#include "tst_desktopinstrument.moc"
