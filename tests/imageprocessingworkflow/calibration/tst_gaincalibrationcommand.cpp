/*
 * Tests GainCalibrationCommand: how it reads the requested colour, how it names the channels, and
 * full calibrations on the simulated instrument. Those runs use a uniform card and a sensor whose
 * second green channel can be made weaker. After a run the tests check the gains in the reply, in
 * the INI file and on the sensor, and the debug log of gains tried. presetCalibration writes keys
 * into the file and reloads them onto the camera as a restart would. The last test fails one frame
 * in the middle of a run to check what stays stored. main raises Qt Test's per-function timeout
 * unless the environment already sets one.
 */
#include <cerrno>

#include <QtTest>

#include "camera/hardwarecamerainterface.h"
#include "common/settings_calibration.h"
#include "imageprocessingworkflow/calibration/gaincalibrationcommand.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/simcamera/instrumentbench.h"
#include "tests/support/workflow/commandexchange.h"

using namespace KT7ImgProcWorkflow;
using namespace KT7Test;

namespace {

// A card of one reflectance over the whole drawer, nothing drawn on it. The
// gray-value target is met near 30 000 µs at gain 8 on 75 %, at gain 20 on 30 %.
Simulation::CassetteScene uniformField(int perMille = 750)
{
    Simulation::CassetteScene scene = Simulation::CassetteScene::instrument();
    // The background and the drawer share one gray, and the disc and patches are removed, so every
    // pixel sees the same reflectance, 750 per mille unless given.
    scene.background = scene.drawerGray = perMille;
    scene.drawDisc = false;
    scene.patches.clear();
    return scene;
}

// Red, green 1, green 2, blue.
Simulation::InstrumentOptics sensitivities(double green2)
{
    Simulation::InstrumentOptics optics;
    // Only the second green varies. The tests use 0.95 and 0.8 against 1.0 for the rest.
    optics.sensitivity = {{1.0, 1.0, green2, 1.0}};
    return optics;
}

QJsonObject request(const QJsonValue& color)
{
    return {{"V", "1.0.0"}, {"ColorToBeUsedForCalibration", color}};
}

// Writes calibration keys and reads the file again, the sensor taking the
// stored gains, as after a restart.
bool presetCalibration(InstrumentBench& bench, const QVariantMap& values)
{
    {
        // The QSettings object is closed at the end of this scope, so its writes reach the file
        // before reloadSettings reads it.
        QSettings file(bench.calibration().filePath(), QSettings::IniFormat);
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            file.setValue(it.key(), it.value());
    }
    bench.calibration().reloadSettings();
    // Returns whether the reloaded gains could be put on the camera.
    return bench.cameraInterface().applyCameraParametersOnCamera();
}

QMap<QString, int> storedGains(InstrumentBench& bench)
{
    QSettings file(bench.calibration().filePath(), QSettings::IniFormat);
    QMap<QString, int> gains;
    // Missing keys read as 0.
    for (const char* key : {"GainRed", "GainGreen1", "GainGreen2", "GainBlue"})
        gains.insert(key, file.value(QStringLiteral("Camera/") + key).toInt());
    return gains;
}

QMap<QString, int> repliedGains(const CommandAnswer& answer)
{
    QMap<QString, int> gains;
    // A key missing from the reply reads as -1, so it cannot pass for a gain of 0.
    for (const char* key : {"GainRed", "GainGreen1", "GainGreen2", "GainBlue"})
        gains.insert(key, answer.reply.value(key).toInt(-1));
    return gains;
}

QMap<QString, int> gains(int red, int green1, int green2, int blue)
{
    return {{"GainRed", red}, {"GainGreen1", green1}, {"GainGreen2", green2}, {"GainBlue", blue}};
}

// The frames the sensor handed out before the blue gain was first written.
int framesBeforeBlueGain(InstrumentBench& bench)
{
    int frames = 0;
    for (const QString& line : bench.video().lines()) {
        // Counting stops at the first register write the file's own comment calls the blue gain.
        // If no such write happens, -1 is returned.
        if (line.startsWith(QLatin1String("VIDIOC_DBG_S_REGISTER")) && line.contains(QLatin1String(" reg 0x2c ")))
            return frames;
        if (line.startsWith(QLatin1String("VIDIOC_DQBUF")))
            ++frames;
    }
    return -1;
}

} // namespace

class TestGainCalibrationCommand : public QObject
{
    Q_OBJECT
private slots:
    void readsTheRequest_data();
    void readsTheRequest();
    void channelNames();
    void balancesTheWeakChannel();
    void defaultGainOutsideTheSearchIsKept();
    void failedCaptureEndsTheCalibration();
};

void TestGainCalibrationCommand::readsTheRequest_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<int>("color");
    // 3 names the second green, which has no LED, and is refused. 4294967297 is 2^32 + 1 and must
    // not pass as 1. A string, a missing key and version 1.0.1 are refused too. -1 marks the rows
    // that must be refused.
    QTest::newRow("red") << request(0) << int(Global::Red);
    QTest::newRow("blue") << request(2) << int(Global::Blue);
    QTest::newRow("second green, no LED") << request(3) << -1;
    QTest::newRow("negative") << request(-1) << -1;
    QTest::newRow("past 32 bits") << request(4294967297.0) << -1;
    QTest::newRow("colour as a word") << request("green") << -1;
    QTest::newRow("colour missing") << QJsonObject{{"V", "1.0.0"}} << -1;
    QTest::newRow("other version") << QJsonObject{{"V", "1.0.1"}, {"ColorToBeUsedForCalibration", 1}} << -1;
}

void TestGainCalibrationCommand::readsTheRequest()
{
    QFETCH(QJsonObject, json);
    QFETCH(int, color);
    GainCalibrationCommand command;
    QCOMPARE(command.fromJson(json), color >= 0);
    if (color >= 0)
        QCOMPARE(int(command.lightColor()), color);
}

void TestGainCalibrationCommand::channelNames()
{
    QCOMPARE(GainCalibrationCommand::channelColorToString(Global::Red), QString("red"));
    QCOMPARE(GainCalibrationCommand::channelColorToString(Global::Green), QString("green1"));
    QCOMPARE(GainCalibrationCommand::channelColorToString(Global::Blue), QString("blue"));
    QCOMPARE(GainCalibrationCommand::channelColorToString(Global::Green2), QString("green2"));
    ProgramLogCapture log;
    // An unknown colour gives an empty name and writes exactly one error line to the program log.
    QCOMPARE(GainCalibrationCommand::channelColorToString(static_cast<Global::Color>(7)), QString());
    QCOMPARE(log.errors(), QStringList{"GainCalibrationCommand: Invalid color 7!"});
}

void TestGainCalibrationCommand::balancesTheWeakChannel()
{
    // A 30 % card with default gain 20 puts the gray target within reach at the start gain, so
    // only the weak second green (0.95) should need one step more.
    InstrumentBench bench(uniformField(300), sensitivities(0.95));
    QVERIFY(bench.isValid());
    QVERIFY(presetCalibration(bench, {{"Camera/DefaultGain", 20}}));
    ProgramLogCapture log;
    const CommandAnswer answer = exchange(GainCalibration, request(1));
    QVERIFY2(answer.tag == GainCalibration, answer.payload.constData());
    QCOMPARE(answer.reply.value("Success").toBool(), true);
    // The gain and CV debug lines are attached to the failure message to show how the search went.
    const QStringList search = log.lines("debug").filter(QRegularExpression("gain|CV"));
    QVERIFY2(repliedGains(answer) == gains(20, 20, 21, 20),
             qPrintable(answer.payload + '\n' + search.join('\n')));
    QCOMPARE(storedGains(bench), gains(20, 20, 21, 20));
    const std::array<double, 4> sensor = bench.sensor().state().gains;
    QCOMPARE(sensor, (std::array<double, 4>{{20.0, 20.0, 21.0, 20.0}}));
    // Green 2: 21 is the best; 22 beats the start but not 21, so 23 is
    // tried, which is worse than the start; downwards 19 is worse at once.
    const QStringList tried = log.lines("debug").filter(QRegularExpression("^Trying gain .* green2"));
    QCOMPARE(tried, (QStringList{"Trying gain 21 for color channel green2...",
                                 "Trying gain 22 for color channel green2...",
                                 "Trying gain 23 for color channel green2...",
                                 "Trying gain 19 for color channel green2..."}));
}

void TestGainCalibrationCommand::defaultGainOutsideTheSearchIsKept()
{
    // A 75 % card with the default gain of 8. The preset channel gains 9, 10 and 11 are not kept:
    // every channel ends at 8 and no gain is tried, even with the second green at 0.8.
    InstrumentBench bench(uniformField(), sensitivities(0.8));
    QVERIFY(bench.isValid());
    QVERIFY(presetCalibration(bench, {{"Camera/GainGreen2", 9}, {"Camera/GainBlue", 10}, {"Camera/GainRed", 11}}));
    QCOMPARE(bench.calibration().defaultGain(), 8);
    ProgramLogCapture log;
    const CommandAnswer answer = exchange(GainCalibration, request(1));
    QCOMPARE(answer.reply.value("Success").toBool(), true);
    QCOMPARE(repliedGains(answer), gains(8, 8, 8, 8));
    QCOMPARE(storedGains(bench), gains(8, 8, 8, 8));
    // Three start measurements are logged and no "Trying gain" line appears.
    QCOMPARE(log.lines("debug").filter(QRegularExpression("^Starting with CV")).size(), 3);
    QCOMPARE(log.lines("debug").filter(QRegularExpression("^Trying gain")), QStringList());
}

void TestGainCalibrationCommand::failedCaptureEndsTheCalibration()
{
    const QVariantMap previous{{"Camera/GainGreen2", 9}, {"Camera/GainBlue", 10}, {"Camera/GainRed", 11}};
    int frames = -1;
    {
        InstrumentBench bench(uniformField(), sensitivities(0.95));
        QVERIFY(bench.isValid());
        QVERIFY(presetCalibration(bench, previous));
        bench.video().clearCalls();
        QCOMPARE(exchange(GainCalibration, request(1)).reply.value("Success").toBool(), true);
        frames = framesBeforeBlueGain(bench);
        QVERIFY(frames > 0);
    }
    InstrumentBench bench(uniformField(), sensitivities(0.95));
    QVERIFY(bench.isValid());
    QVERIFY(presetCalibration(bench, previous));
    bench.video().clearCalls();
    // The second run fails the first frame after that count with EINVAL.
    bench.video().failAt(QStringLiteral("VIDIOC_DQBUF"), frames + 1, EINVAL, 1000);
    const CommandAnswer answer = exchange(GainCalibration, request(1));
    QCOMPARE(answer.type, 21);
    // The failure answers with tag 14 and CaptureFailed.
    QCOMPARE(answer.tag, 14);
    QCOMPARE(answer.errorCode(), int(CaptureFailed));
    QVERIFY(!answer.reply.value("ErrorMessage").toString().isEmpty());
    // Red 11 and blue 10 are the preset values still in the file, while both greens hold the 8
    // from the finished part, so the file keeps results only for the channels completed before the
    // failure.
    QCOMPARE(storedGains(bench), gains(11, 8, 8, 10));
    // Blue was being measured at the default gain; red was never touched.
    QCOMPARE(bench.sensor().state().gains[3], 8.0);
    // The same frame count shows the second run followed the first exactly up to the failing
    // frame.
    QCOMPARE(framesBeforeBlueGain(bench), frames);
}

// One calibration is a dozen averaged captures of 36 frames: on a loaded
// machine a test function may take longer than Qt Test's five minutes.
int main(int argc, char** argv)
{
    // 840000 ms is 14 minutes. A value already in the environment is left alone so it can override
    // this one.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "840000");
    QCoreApplication application(argc, argv);
    TestGainCalibrationCommand test;
    // Records the source directory so that QFINDTESTDATA lookups resolve, as the standard test
    // main does.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_gaincalibrationcommand.moc"
