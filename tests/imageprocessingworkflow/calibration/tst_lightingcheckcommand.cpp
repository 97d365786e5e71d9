/*
 * Runs the lighting check command on a simulated bench and checks the light of each captured
 * frame, the answer, and that the instrument ends dark with its stored camera parameters. The
 * check is expected to capture red, green and blue in turn, each with groups 1 to 4, at LedValue
 * for 35 ms, and to stop at the first failure. lightsOf turns the bench's recorded frame states
 * into that capture sequence, and expectedLights gives its expected prefix. setDrawerDetection
 * switches the drawer test through the image-processing settings file.
 */
#include <QtTest>

#include <cerrno>

#include "camera/hardwarecamerainterface.h"
#include "camera/settingscontroller.h"
#include "common/settings_calibration.h"
#include "common/settings_camera.h"
#include "common/settings_image_processing.h"
#include "common/settings_lighting.h"
#include "imageprocessingworkflow/calibration/lightingcheckcommand.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/simcamera/instrumentbench.h"
#include "tests/support/workflow/commandexchange.h"

using namespace KT7ImgProcWorkflow;
using namespace KT7Test;

namespace {

const QJsonObject kRequest{{"V", "1.0.0"}};

// Group g (1-4) and colour c (0 red, 1 green, 2 blue) at value, nothing else.
bool onlyLit(const Simulation::SensorState& state, int group, int color, int value)
{
    // All twelve LED values are compared, so any other group or colour lit makes this false;
    // groups are one-based, hence group - 1.
    for (int g = 0; g < 4; ++g) {
        for (int c = 0; c < 3; ++c) {
            const int expected = (g == group - 1 && c == color) ? value : 0;
            if (state.leds[g][c] != expected)
                return false;
        }
    }
    return true;
}

bool allDark(const Simulation::SensorState& state)
{
    // With value 0 the one named LED must be 0 too, so this holds only when every LED is off.
    return onlyLit(state, 1, Global::Red, 0);
}

// The lights of the captures in order, as "colour/group": the camera
// dequeues a few frames per capture, all with the same light, and dark
// frames lie between captures. "?" is a frame lit otherwise than one group
// in one colour at 70 for 35 ms.
QStringList lightsOf(const std::vector<Simulation::SensorState>& states)
{
    QStringList lights;
    for (const Simulation::SensorState& state : states) {
        if (allDark(state))
            continue;
        QString light = QStringLiteral("?");
        for (int color = 0; color < 3; ++color) {
            for (int group = 1; group <= 4; ++group) {
                // A frame is named only when exactly one group in one colour is at LedValue and
                // the exposure is within 10 µs of 35 000.
                if (onlyLit(state, group, color, LightingCheckCommand::LedValue) && qAbs(state.exposureUs - 35000) <= 10)
                    light = QStringLiteral("%1/%2").arg(color).arg(group);
            }
        }
        // Consecutive frames with the same light collapse into one entry, so the several frames
        // dequeued per capture count once; dark frames were skipped before this comparison.
        if (lights.isEmpty() || lights.last() != light)
            lights << light;
    }
    return lights;
}

QStringList expectedLights(int count)
{
    QStringList lights;
    for (int color = 0; color < 3; ++color) {
        for (int group = 1; group <= 4; ++group)
            lights << QStringLiteral("%1/%2").arg(color).arg(group);
    }
    // A prefix of the order red 1-4, green 1-4, blue 1-4. For example, expectedLights(7) ends at
    // "1/3" (green group 3), and expectedLights(4) holds only the red groups.
    return lights.mid(0, count);
}

void setDrawerDetection(bool enabled)
{
    SettingsImageProcessing* settings = SettingsController::instance()->imageProcessingSettings();
    // The temporary QSettings writes the key out when destroyed at the end of the statement, and
    // reloadSettings then brings it into the settings the command reads.
    QSettings(settings->filePath(), QSettings::IniFormat).setValue("Drawer/DrawerDetectionEnabled", enabled);
    settings->reloadSettings();
}

} // namespace

class TestLightingCheckCommand : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void passesWithEveryGroupAndColour();
    void failures_data();
    void failures();
    void storedParametersAppliedAgain();
    void withoutDrawerDetectionOnlyBrightnessCounts();
    void otherVersionIsRefused();
};

void TestLightingCheckCommand::cleanup()
{
    studioPipeline().clear();
}

void TestLightingCheckCommand::passesWithEveryGroupAndColour()
{
    InstrumentBench bench;
    QVERIFY(bench.isValid());
    setDrawerDetection(true);
    const CommandAnswer answer = exchange(LightingCheck, kRequest);
    QVERIFY2(answer.type == 0 && answer.tag == LightingCheck, answer.payload.constData());
    QCOMPARE(answer.reply.value("V").toInt(), 1);
    QCOMPARE(answer.reply.value("Success").toBool(), true);
    // Each group lights its own side: the ones away from the disc miss it.
    QCOMPARE(answer.reply.value("ErrorMessage").toString(), QStringLiteral("Drawer is not completely inserted!"));
    QCOMPARE(lightsOf(bench.frameStates()), expectedLights(12));
    const Simulation::SensorState after = bench.sensor().state();
    // Group 1 red at 0 with everything else at 0 is the all-dark state.
    QVERIFY(onlyLit(after, 1, 0, 0));
}

void TestLightingCheckCommand::failures_data()
{
    QTest::addColumn<int>("deadGroup");
    QTest::addColumn<bool>("disc");
    QTest::addColumn<bool>("captureFails");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("captures");

    // A dead green group 3 is the seventh capture, after four red ones and green 1 and 2, hence 7.
    // Without a disc the check stops after the four red captures.
    QTest::newRow("green group 3 dark") << 3 << true << false << 33
                                        << QStringLiteral("Lighting group 3 seems to be broken!") << 7;
    QTest::newRow("no red image shows the disc")
        << 0 << false << false << 3 << QStringLiteral("Drawer is not completely inserted!") << 4;
    QTest::newRow("capture fails") << 0 << true << true << 4 << QString() << 0;
}

void TestLightingCheckCommand::failures()
{
    QFETCH(int, deadGroup);
    QFETCH(bool, disc);
    QFETCH(bool, captureFails);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(int, captures);

    Simulation::CassetteScene scene = Simulation::CassetteScene::instrument();
    scene.drawDisc = disc;
    Simulation::InstrumentOptics optics;
    if (deadGroup > 0)
        optics.efficiency[deadGroup - 1][Global::Green] = 0.0;
    InstrumentBench bench(scene, optics);
    QVERIFY(bench.isValid());
    setDrawerDetection(true);
    if (captureFails)
        bench.video().failAt(QStringLiteral("wait"), 1, EBADF, 1000000);
    ProgramLogCapture log;
    const CommandAnswer answer = exchange(LightingCheck, kRequest);
    QCOMPARE(answer.type, 21);
    QCOMPARE(answer.tag, 14);
    QCOMPARE(answer.errorCode(), code);
    if (!message.isEmpty()) {
        QCOMPARE(answer.reply.value("ErrorMessage").toString(), message);
        QCOMPARE(lightsOf(bench.frameStates()), expectedLights(captures));
    }
    if (code == 33)
        QVERIFY(log.errors().contains(message));
    // Whatever the failure, every LED ends off.
    QVERIFY(allDark(bench.sensor().state()));
}

void TestLightingCheckCommand::storedParametersAppliedAgain()
{
    InstrumentBench bench;
    QVERIFY(bench.isValid());
    setDrawerDetection(true);
    // Gains moved away from the calibration values, so the comparisons after the check show they
    // were set back.
    bench.cameraInterface().setGainRed(20);
    bench.cameraInterface().setGainBlue(12);
    {
        // The block ends the command's life before the checks below, so they pass whether
        // restoring happens in execute or on destruction.
        LightingCheckCommand check;
        QVERIFY(check.execute(studioPipeline()));
        QVERIFY(qAbs(bench.sensor().exposureUs() - 35000) <= 10);
    }
    const SettingsCalibration& calibration = *SettingsController::instance()->calibrationSettings();
    const Global::Color defaultColor = SettingsController::instance()->settingsLighting()->defaultColor();
    const double time = SettingsController::instance()->cameraSettings()->integrationTimeByColor(defaultColor);
    QVERIFY2(qAbs(bench.sensor().exposureUs() - time) <= 10, qPrintable(QString::number(bench.sensor().exposureUs())));
    QCOMPARE(bench.cameraInterface().gainRed(), calibration.gainRed());
    QCOMPARE(bench.cameraInterface().gainBlue(), calibration.gainBlue());
    QCOMPARE(bench.sensor().state().blackLevel, int(calibration.blackLevelCorrection()));
}

void TestLightingCheckCommand::withoutDrawerDetectionOnlyBrightnessCounts()
{
    Simulation::CassetteScene scene = Simulation::CassetteScene::instrument();
    scene.drawDisc = false;
    InstrumentBench bench(scene);
    QVERIFY(bench.isValid());
    setDrawerDetection(false);
    const CommandAnswer answer = exchange(LightingCheck, kRequest);
    // Switched back on before any QVERIFY, since a failing check returns from the test and would
    // leave detection off for later tests.
    setDrawerDetection(true);
    QVERIFY2(answer.type == 0, answer.payload.constData());
    QCOMPARE(answer.reply.value("Success").toBool(), true);
    QCOMPARE(answer.reply.value("ErrorMessage").toString(), QStringLiteral("Could not execute command!"));
    // With detection off the missing disc ends nothing early, so all twelve captures are taken.
    QCOMPARE(lightsOf(bench.frameStates()), expectedLights(12));
}

void TestLightingCheckCommand::otherVersionIsRefused()
{
    InstrumentBench bench;
    QVERIFY(bench.isValid());
    const CommandAnswer answer = exchange(LightingCheck, QJsonObject{{"V", "2.0.0"}});
    QCOMPARE(answer.type, 20);
    // No frame is taken for a refused version.
    QVERIFY(bench.frameStates().empty());
}

QTEST_GUILESS_MAIN(TestLightingCheckCommand)
#include "tst_lightingcheckcommand.moc"
