/*
 * Drives the LED brightness adjustment command on a simulated instrument bench and checks its
 * answer, the steps it logs and what it leaves in the settings files and in memory. Each test
 * builds an InstrumentBench whose optics fix how many microseconds the green gray-value target
 * needs at a given brightness. It then sends a request through the command exchange, or runs the
 * command directly, and reads the "b->next" steps back from the debug log. cleanup empties the
 * shared studio pipeline after every test so nothing carries over.
 */
#include <QtTest>

#include "common/kt7settings.h"
#include "common/settings_calibration.h"
#include "common/settings_camera.h"
#include "common/settings_lighting.h"
#include "imageprocessingworkflow/calibration/lightingbrightnessadjustmentcommand.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "tests/support/inifiletext.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/simcamera/instrumentbench.h"
#include "tests/support/simcamera/scripteddrawercheck.h"
#include "tests/support/workflow/commandexchange.h"

using namespace KT7ImgProcWorkflow;
using KT7Test::CommandAnswer;
using KT7Test::InstrumentBench;

namespace {

// Takes QJsonValue for each field so parse rows can pass numbers, words, doubles past 32 bits or
// QJsonValue::Undefined, which leaves that key out of the object.
QJsonObject request(const QJsonValue& color, const QJsonValue& target, const QJsonValue& tolerance)
{
    return {{QStringLiteral("V"), QStringLiteral("1.0.0")},
            {QStringLiteral("Color"), color},
            {QStringLiteral("TargetIntegrationTime"), target},
            {QStringLiteral("AbsoluteIntegrationTimeTolerance"), tolerance}};
}

// Green's LEDs at this share of the default light: the gray-value target
// then needs 900 000 / (efficiency · b) µs at brightness b.
Simulation::InstrumentOptics greenEfficiency(double efficiency)
{
    Simulation::InstrumentOptics optics;
    // Every group's green share is scaled, so all groups together give the stated fraction; red
    // and blue keep their constructed values.
    for (auto& group : optics.efficiency)
        group[Global::Green] = efficiency;
    return optics;
}

// The brightness steps "b -> next" the search logged.
QStringList steps(const KT7Test::ProgramLogCapture& log)
{
    QStringList found;
    const QRegularExpression step(QStringLiteral("Current LED brightness: (\\d+), next: (\\d+)"));
    // Only debug lines are searched, and matches come out in log order, so comparing lists checks
    // both the values and their sequence.
    for (const QString& line : log.lines("debug")) {
        const QRegularExpressionMatch match = step.match(line);
        if (match.hasMatch())
            found << match.captured(1) + QStringLiteral("->") + match.captured(2);
    }
    return found;
}

} // namespace

// The LED brightness adjustment on the simulated instrument.
class TestLightingBrightnessAdjustmentCommand : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void bisectsTheBrightness();
    void inTheWindowAtOnceChangesNothing();
    void unreachableTargetFails();
    void otherCaptureErrorEndsTheAdjustment();
    void parse_data();
    void parse();

private:
    // The two-point exposure search kept inside the sensor's linear range
    // for every brightness the bisection tries.
    static void linearSearchRange(InstrumentBench& bench);
};

// QtTest calls this after every test function, passing or failing, so each test starts with an
// empty pipeline.
void TestLightingBrightnessAdjustmentCommand::cleanup()
{
    KT7Test::studioPipeline().clear();
}

void TestLightingBrightnessAdjustmentCommand::linearSearchRange(InstrumentBench& bench)
{
    // QVERIFY returns only from this helper, so a refused range is reported as a failure while the
    // calling test goes on.
    QVERIFY(bench.calibration().setLowerIntegrationTimeForGrayValueTargetSearch(2000));
    QVERIFY(bench.calibration().setUpperIntegrationTimeForGrayValueTargetSearch(15000));
}

void TestLightingBrightnessAdjustmentCommand::bisectsTheBrightness()
{
    // The target needs 1 350 000 / b µs: 45 at 30 000 µs.
    InstrumentBench bench(Simulation::CassetteScene::instrument(), greenEfficiency(2.0 / 3.0));
    QVERIFY(bench.isValid());
    linearSearchRange(bench);
    KT7Test::ProgramLogCapture log;
    // Colour 1 is green, with a window of 30 000 ± 1000 µs. At brightness 30 the target needs 45
    // 000 µs, which is too long. At 143 it needs about 9 441 µs, at 87 about 15 517 and at 59
    // about 22 881, all too short. At 45 it needs exactly 30 000, so the expected steps close in
    // on 45 from both sides.
    const CommandAnswer answer = KT7Test::exchange(LightingBrightnessAdjustment, request(1, 30000, 1000));
    QVERIFY2(answer.type == 0, answer.payload.constData());
    QCOMPARE(answer.tag, 29);
    QCOMPARE(steps(log), (QStringList{QStringLiteral("30->143"), QStringLiteral("143->87"), QStringLiteral("87->59"),
                                      QStringLiteral("59->45")}));

    // Both values are read from disk, so the test sees what was written out, not only what is held
    // in memory.
    const QString calibration = bench.calibration().filePath();
    const QString hardware = bench.camera().filePath();
    QCOMPARE(KT7Test::iniValueOnDisk(calibration, QStringLiteral("Lighting/Green")), QByteArray("45"));
    const int time = KT7Test::iniValueOnDisk(hardware, QStringLiteral("Camera/IntegrationTimeGreen")).toInt();
    // The time comes from a capture, so only the window 29 000 to 31 000 is asserted; the reply
    // must then carry that same value.
    QVERIFY2(time >= 29000 && time <= 31000, qPrintable(QString::number(time)));
    QCOMPARE(KT7Test::iniValueOnDisk(calibration, QStringLiteral("LEDAdjustment/TargetIntegrationTime")),
             QByteArray("30000"));
    QCOMPARE(KT7Test::iniValueOnDisk(calibration, QStringLiteral("LEDAdjustment/TargetIntegrationTimeAbsoluteTolerance")),
             QByteArray("1000"));
    QCOMPARE(answer.reply, (QJsonObject{{QStringLiteral("V"), 1}, {QStringLiteral("Success"), true},
                                        {QStringLiteral("LightingBrightness"), 45},
                                        {QStringLiteral("IntegrationTime"), time}}));
}

void TestLightingBrightnessAdjustmentCommand::inTheWindowAtOnceChangesNothing()
{
    // The default light needs 30 000 µs at brightness 30.
    InstrumentBench bench;
    QVERIFY(bench.isValid());
    // The stored green time of 45 000 µs differs from what a capture at brightness 30 finds. The
    // value on disk must end up near 30 000, so the measured time replaced it.
    QVERIFY(bench.camera().setIntegrationTimeGreen(45000, true));
    KT7Test::ProgramLogCapture log;
    const CommandAnswer answer = KT7Test::exchange(LightingBrightnessAdjustment, request(1, 30000, 1000));
    QVERIFY2(answer.type == 0, answer.payload.constData());
    QVERIFY(steps(log).isEmpty());
    QVERIFY(log.lines("debug").contains(QStringLiteral("Brightness lighting for color 'Green' is OK. No adjustment "
                                                       "neccessary.")));
    // Made permanent as it is: brightness 30 and the time the capture found.
    const QString hardware = bench.camera().filePath();
    QCOMPARE(bench.lighting().brightnessGreen(), 30);
    QVERIFY(!bench.lighting().isDirtyGreen());
    QVERIFY(!bench.camera().isDirtyGreen());
    const int time = KT7Test::iniValueOnDisk(hardware, QStringLiteral("Camera/IntegrationTimeGreen")).toInt();
    QVERIFY2(qAbs(time - 30000) <= 1000, qPrintable(QString::number(time)));
}

void TestLightingBrightnessAdjustmentCommand::unreachableTargetFails()
{
    // Too weak for the exposure search at any brightness: every capture says "too dark" (19).
    InstrumentBench bench(Simulation::CassetteScene::instrument(), greenEfficiency(0.02));
    QVERIFY(bench.isValid());
    const QString calibration = bench.calibration().filePath();
    const QString hardware = bench.camera().filePath();
    // Read before the exchange, so the test can show that a failed adjustment writes back neither
    // brightness nor time.
    const QByteArray brightnessBefore = KT7Test::iniValueOnDisk(calibration, QStringLiteral("Lighting/Green"));
    const QByteArray timeBefore = KT7Test::iniValueOnDisk(hardware, QStringLiteral("Camera/IntegrationTimeGreen"));

    KT7Test::ProgramLogCapture log;
    // At 2 % efficiency the target needs 45 000 000 / b µs. Even at 255 that is about 176 471 µs,
    // far above 31 000, so the search climbs to the top and ends with "255->255".
    const CommandAnswer answer = KT7Test::exchange(LightingBrightnessAdjustment, request(1, 30000, 1000));
    QCOMPARE(answer.type, 21);
    QCOMPARE(answer.errorCode(), 17);
    QCOMPARE(answer.reply.value(QStringLiteral("ErrorMessage")).toString(),
             QStringLiteral("LED Adjustment failed! Target Integration Time 30000 could not be reached with the "
                            "absolute tolerance of 1000 and the LED brightness 255!"));
    QCOMPARE(steps(log).first(), QStringLiteral("30->143"));
    QCOMPARE(steps(log).last(), QStringLiteral("255->255"));
    QCOMPARE(KT7Test::iniValueOnDisk(calibration, QStringLiteral("Lighting/Green")), brightnessBefore);
    QCOMPARE(KT7Test::iniValueOnDisk(hardware, QStringLiteral("Camera/IntegrationTimeGreen")), timeBefore);
    // In memory the brightness stays at the last one tried, while the files keep their earlier
    // values.
    QCOMPARE(bench.lighting().brightnessGreen(), 255);
    // The target and tolerance stay stored whatever the outcome.
    QCOMPARE(KT7Test::iniValueOnDisk(calibration, QStringLiteral("LEDAdjustment/TargetIntegrationTime")),
             QByteArray("30000"));
}

void TestLightingBrightnessAdjustmentCommand::otherCaptureErrorEndsTheAdjustment()
{
    InstrumentBench bench(Simulation::CassetteScene::instrument(), greenEfficiency(2.0 / 3.0));
    QVERIFY(bench.isValid());
    linearSearchRange(bench);
    // The second capture finds no drawer.
    const KT7Test::ScriptedDrawerCheck drawer({2}, 3, QStringLiteral("Drawer is not completely inserted!"));
    // Run directly rather than through the exchange, so the error code and message are read from
    // the command itself. loadSettings and setColor prepare it before execute.
    LightingBrightnessAdjustmentCommand adjustment;
    adjustment.loadSettings();
    adjustment.setColor(Global::Green);
    PipelineContext pipeline;
    QVERIFY(!adjustment.execute(pipeline));
    QCOMPARE(adjustment.errorCode(), 3);
    QCOMPARE(adjustment.errorMessage(), QStringLiteral("Drawer is not completely inserted!"));
    // Two calls mean the adjustment stopped at the failing capture. The first capture, at 30, led
    // to 143 as in bisectsTheBrightness, so 143 is the brightness left set in memory, still marked
    // dirty.
    QCOMPARE(drawer.calls(), 2);
    QVERIFY(bench.lighting().isDirtyGreen());
    QCOMPARE(bench.lighting().brightnessGreen(), 143);
}

void TestLightingBrightnessAdjustmentCommand::parse_data()
{
    QTest::addColumn<QJsonObject>("request");
    QTest::addColumn<bool>("accepted");
    // Only the well-formed green request parses. Colours 3 and −1 lie outside the colours, a word
    // is not a number, 4 294 967 296 is one past the largest 32-bit unsigned value, and the
    // tolerance must be present and not negative.
    QTest::newRow("green") << request(1, 30000, 1000) << true;
    QTest::newRow("colour 3") << request(3, 30000, 1000) << false;
    QTest::newRow("colour -1") << request(-1, 30000, 1000) << false;
    QTest::newRow("colour a word") << request(QStringLiteral("green"), 30000, 1000) << false;
    QTest::newRow("target past 32 bits") << request(1, 4294967296.0, 1000) << false;
    QTest::newRow("negative tolerance") << request(1, 30000, -1) << false;
    QTest::newRow("tolerance missing") << request(1, 30000, QJsonValue::Undefined) << false;
}

void TestLightingBrightnessAdjustmentCommand::parse()
{
    QFETCH(QJsonObject, request);
    QFETCH(bool, accepted);
    LightingBrightnessAdjustmentCommand command;
    QCOMPARE(command.fromJson(request), accepted);
}

QTEST_GUILESS_MAIN(TestLightingBrightnessAdjustmentCommand)
#include "tst_lightingbrightnessadjustmentcommand.moc"
