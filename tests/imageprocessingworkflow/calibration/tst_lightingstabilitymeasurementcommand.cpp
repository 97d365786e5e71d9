/*
 * Exercises the lighting stability measurement command. It lights the requested colours at one
 * brightness, takes a number of captures per iteration, and answers with semicolon-separated text.
 * The text holds the settings and the mean gray value of the target area for each capture, plus
 * base64 PNG images when asked. The tests check that text and those images on a noiseless dithered
 * scene whose mean is exactly known. They also cover request parsing and its limits, the error
 * codes of failed runs, the total time budget, and that the LEDs end off.
 */
#include <QtTest>

#include <algorithm>
#include <cerrno>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QRegularExpression>

#include <opencv2/imgcodecs.hpp>

#include "camera/hardwarecamerainterface.h"
#include "camera/settingscontroller.h"
#include "common/settings_calibration.h"
#include "imageprocessingworkflow/calibration/lightingstabilitymeasurementcommand.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/simcamera/instrumentbench.h"
#include "tests/support/workflow/commandexchange.h"

using namespace KT7ImgProcWorkflow;
using namespace KT7Test;

namespace {

// The area measured in decoded images and painted by ditheredTarget: 110 × 110 = 12 100 pixels.
const cv::Rect kTarget(946, 1712, 110, 110);

QJsonObject request(int iterations, int captures, bool red, bool green, bool blue, bool images)
{
    return QJsonObject{{"V", "1.0.0"},
                       {"IntegrationTimeMilliseconds", 30},
                       {"LightingBrightness", 30},
                       {"NumberOfIterations", iterations},
                       {"NumberOfCapturesPerIteration", captures},
                       {"MillisecondsOfPauseAfterIteration", 150},
                       {"MillisecondsToWaitAfterLightIsOn", 100},
                       {"Red", red},
                       {"Green", green},
                       {"Blue", blue},
                       {"GetImages", images}};
}

// The floor reflectance (per mille) that reads value at 30 ms with 30 in
// every group: the 75 % patch reads 120 there, dark is 2.
int perMilleFor(int value)
{
    // For example, perMilleFor(87) = round(85 · 0.75 / 118 · 1000) = round(540.25) = 540,
    // perMilleFor(88) = round(546.61) = 547, and 120 gives exactly 750.
    return qRound((value - 2) * 0.75 / 118.0 * 1000.0);
}

// The gray-value target at 87, with every pixel of even row and column
// (a quarter) at 88: a mean of exactly 87.25 without noise or blur.
Simulation::CassetteScene ditheredTarget()
{
    Simulation::CassetteScene scene = Simulation::CassetteScene::instrument();
    // Blur off keeps the one-pixel rows and columns sharp, so neighbours do not mix into the
    // dither.
    scene.blurSigma = 0.0;
    scene.patches.push_back({kTarget, perMilleFor(87)});
    // The 55 even rows 0 to 108 are painted at 88, then the 55 odd columns are painted back to 87
    // over the full height. That leaves 88 only where row and column are both even: 55 · 55 = 3
    // 025 of 12 100 pixels, giving a mean of 87 + 0.25. This relies on later patches covering
    // earlier ones.
    for (int row = 0; row < kTarget.height; row += 2)
        scene.patches.push_back({cv::Rect(kTarget.x, kTarget.y + row, kTarget.width, 1), perMilleFor(88)});
    for (int column = 1; column < kTarget.width; column += 2)
        scene.patches.push_back({cv::Rect(kTarget.x + column, kTarget.y, 1, kTarget.height), perMilleFor(87)});
    return scene;
}

Simulation::InstrumentOptics noiseless()
{
    Simulation::InstrumentOptics optics;
    // Without noise every frame reads the same, so means can be compared exactly as doubles.
    optics.readNoise = 0.0;
    optics.shotNoise = 0.0;
    return optics;
}

bool greenAt30Everywhere(const Simulation::SensorState& state)
{
    for (const auto& group : state.leds) {
        // Indices are red, green, blue: only green at 30 in all four groups passes, with the
        // requested 30 ms within 10 µs.
        if (group[0] != 0 || group[1] != 30 || group[2] != 0)
            return false;
    }
    return qAbs(state.exposureUs - 30000) <= 10;
}

} // namespace

class TestLightingStabilityMeasurementCommand : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void measuresIterationsWithImages();
    void withoutColoursNothingIsLit();
    void readsTheRequest_data();
    void readsTheRequest();
    void writesMeansWithDecimalComma_data();
    void writesMeansWithDecimalComma();
    void failures_data();
    void failures();
    void refusesWaitsAndIterationsPastTheirLimits_data();
    void refusesWaitsAndIterationsPastTheirLimits();
    void budgetBoundsTheWholeMeasurement_data();
    void budgetBoundsTheWholeMeasurement();
};

void TestLightingStabilityMeasurementCommand::cleanup()
{
    studioPipeline().clear();
}

void TestLightingStabilityMeasurementCommand::measuresIterationsWithImages()
{
    InstrumentBench bench(ditheredTarget(), noiseless());
    QVERIFY(bench.isValid());
    // Bounds the command's sleeps from below: two 100 ms waits plus one 150 ms pause make 350 ms,
    // and exposures and transfer only add to it.
    QElapsedTimer timer;
    timer.start();
    const CommandAnswer answer = exchange(LightingStabilityMeasurement, request(2, 3, false, true, false, true));
    // N x W + (N - 1) x P of sleeping.
    QVERIFY(timer.elapsed() >= 2 * 100 + 150);
    QVERIFY2(answer.type == 0 && answer.tag == LightingStabilityMeasurement, answer.payload.left(300).constData());
    QCOMPARE(answer.reply.value("V").toInt(), 1);
    QCOMPARE(answer.reply.value("Success").toBool(), true);

    const QString text = answer.reply.value("Measurement").toString();
    QVERIFY(text.endsWith('\n'));
    // The trailing newline is cut before splitting, leaving two header lines, one blank line, the
    // column line and 2 · 3 = 6 data lines.
    const QStringList lines = text.chopped(1).split('\n');
    QCOMPARE(lines.size(), 4 + 6);
    QCOMPARE(lines[0], QStringLiteral("Color;Brightness;#Iterations;Image Captures per Iteration;Integeration Time (ms);"
                                      "Ms pause after iteration (light is off);Ms pause after light is on;"));
    QCOMPARE(lines[1], QStringLiteral("Green;30;2;3;30;150;100"));
    QCOMPARE(lines[2], QString());
    QCOMPARE(lines[3], QStringLiteral("Time;Iteration;#Captured Image;mean Gray Value;"));
    // Each data line holds a date and time with milliseconds after a colon, then the iteration,
    // the capture and the mean with a decimal comma.
    const QRegularExpression data(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3};(\\d);(\\d);87,25$"));
    for (int i = 0; i < 6; ++i) {
        const QRegularExpressionMatch match = data.match(lines[4 + i]);
        QVERIFY2(match.hasMatch(), qPrintable(lines[4 + i]));
        // Row i belongs to iteration i / 3 + 1 and capture i % 3 + 1, so row 4 is iteration 2,
        // capture 2.
        QCOMPARE(match.captured(1).toInt(), i / 3 + 1);
        QCOMPARE(match.captured(2).toInt(), i % 3 + 1);
    }

    const QJsonArray images = answer.reply.value("FilenameToBase64PngImage").toArray();
    QCOMPARE(images.size(), 6);
    for (int i = 0; i < 6; ++i) {
        // Each array entry is an object with a single key, the file name, mapped to base64 PNG
        // data.
        const QJsonObject image = images[i].toObject();
        const QString name = QStringLiteral("Iteration%1_ImageCapture%2.png").arg(i / 3 + 1).arg(i % 3 + 1);
        QCOMPARE(image.keys(), QStringList{name});
        const QByteArray png = QByteArray::fromBase64(image.value(name).toString().toLatin1());
        const cv::Mat decoded = cv::imdecode(std::vector<uchar>(png.begin(), png.end()), cv::IMREAD_UNCHANGED);
        QCOMPARE(decoded.size(), cv::Size(2592, 1944));
        // PNG is lossless, so the decoded full-size frame keeps the exact 87.25 the target was
        // built for.
        QCOMPARE(cv::mean(decoded(kTarget))[0], 87.25);
    }

    // The camera dequeues a few frames per capture; every lit one had the light asked for.
    int lit = 0;
    for (const Simulation::SensorState& frame : bench.frameStates()) {
        if (!InstrumentBench::ledsOff(frame)) {
            QVERIFY(greenAt30Everywhere(frame));
            ++lit;
        }
    }
    // At least one lit frame per capture; more are allowed because several frames are dequeued per
    // capture.
    QVERIFY(lit >= 6);
    QVERIFY(InstrumentBench::ledsOff(bench.sensor().state()));
}

void TestLightingStabilityMeasurementCommand::withoutColoursNothingIsLit()
{
    InstrumentBench bench;
    QVERIFY(bench.isValid());
    const CommandAnswer answer = exchange(LightingStabilityMeasurement, request(0, 2, false, false, false, false));
    QVERIFY2(answer.type == 0, answer.payload.left(300).constData());
    const QStringList lines = answer.reply.value("Measurement").toString().split('\n');
    // The colour field stays empty when no colour is requested.
    QCOMPARE(lines[1], QStringLiteral(";30;0;2;30;150;100"));
    // One iteration whatever the number.
    QCOMPARE(lines.size(), 4 + 2 + 1);
    // Without chopping, the trailing newline leaves an empty last element: 4 header lines, 2 data
    // lines and 1 empty line. lines[5] is iteration 1, capture 2, with any mean.
    QVERIFY2(QRegularExpression(QStringLiteral(";1;2;[0-9]+(,[0-9]+)?$")).match(lines[5]).hasMatch(), qPrintable(lines[5]));
    QCOMPARE(answer.reply.value("FilenameToBase64PngImage").toArray().size(), 0);
    const std::vector<Simulation::SensorState> frames = bench.frameStates();
    QVERIFY(!frames.empty());
    // Frames were still taken, but none with an LED on.
    QVERIFY(std::all_of(frames.begin(), frames.end(), InstrumentBench::ledsOff));
}

void TestLightingStabilityMeasurementCommand::readsTheRequest_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<QString>("logLine");

    const QJsonObject good = request(2, 3, true, false, true, false);
    // without removes one key from the good request. with inserts or replaces one key, and because
    // it takes the object by value, calls can be nested to change several keys.
    auto without = [&](const char* key) {
        QJsonObject json = good;
        json.remove(QLatin1String(key));
        return json;
    };
    auto with = [&](QJsonObject json, const char* key, const QJsonValue& value) {
        json.insert(QLatin1String(key), value);
        return json;
    };
    QTest::newRow("whole") << good << QString();
    QTest::newRow("GetImages missing") << without("GetImages") << "Could not parse GetImages property!";
    QTest::newRow("Blue missing") << without("Blue") << "Could not parse Blue property!";
    QTest::newRow("iterations a word") << with(good, "NumberOfIterations", "many")
                                       << "Could not parse NumberOfIterations property!";
    QTest::newRow("negative pause") << with(good, "MillisecondsOfPauseAfterIteration", -1)
                                    << "Could not parse MillisecondsOfPauseAfterIteration property!";
    QTest::newRow("brightness 256") << with(good, "LightingBrightness", 256) << "LightingBrightness 256 is not within";
    QTest::newRow("brightness -1") << with(good, "LightingBrightness", -1) << "LightingBrightness -1 is not within";
    // 4 294 968 ms is 4 294 968 000 µs, above 4 294 967 295; 4 294 967 ms would still fit.
    QTest::newRow("microseconds past 32 bits") << with(good, "IntegrationTimeMilliseconds", 4294968)
                                               << "IntegrationTimeMilliseconds 4294968 does not fit the sensor's exposure!";
    // 2 · 10 = 20 captures with images are accepted, while 3 · 7 = 21 is one too many.
    QTest::newRow("20 captures with images") << with(with(good, "NumberOfCapturesPerIteration", 10), "GetImages", true)
                                             << QString();
    QTest::newRow("21 captures with images")
        << with(with(with(good, "NumberOfIterations", 3), "NumberOfCapturesPerIteration", 7), "GetImages", true)
        << "21 captures are asked for, but at most 20 with images are allowed!";
    // (2^31 − 1)² = 4 611 686 014 132 420 609 is logged in full, so the product is formed without
    // wrapping before it meets the 10 000 limit.
    QTest::newRow("past the captures without images")
        << with(with(good, "NumberOfIterations", 2147483647), "NumberOfCapturesPerIteration", 2147483647)
        << "4611686014132420609 captures are asked for, but at most 10000 are allowed!";
}

void TestLightingStabilityMeasurementCommand::readsTheRequest()
{
    QFETCH(QJsonObject, json);
    QFETCH(QString, logLine);

    ProgramLogCapture log;
    LightingStabilityMeasurementCommand command;
    QCOMPARE(command.fromJson(json), logLine.isEmpty());
    // Error code 1 follows a good parse and 50 a refused one. The expected text must follow the
    // class-name prefix in the logged errors.
    QCOMPARE(command.errorCode(), logLine.isEmpty() ? 1 : 50);
    if (!logLine.isEmpty()) {
        const QString all = log.errors().join('\n');
        QVERIFY2(all.contains("LightingStabilityMeasurementCommand: " + logLine), qPrintable(all));
    }
}

void TestLightingStabilityMeasurementCommand::writesMeansWithDecimalComma_data()
{
    QTest::addColumn<double>("mean");
    QTest::addColumn<QString>("text");
    QTest::newRow("87.25") << 87.25 << "87,25";
    // Expected texts keep at most six significant digits (123.4567 becomes "123,457"), and whole
    // values carry no decimal part.
    QTest::newRow("123.4567") << 123.4567 << "123,457";
    QTest::newRow("100") << 100.0 << "100";
    QTest::newRow("255") << 255.0 << "255";
}

void TestLightingStabilityMeasurementCommand::writesMeansWithDecimalComma()
{
    QFETCH(double, mean);
    QFETCH(QString, text);
    QString line;
    QTextStream stream(&line);
    // logGrayValue is static, so a line is written without a command or bench; it ends with the
    // iteration, the capture and the mean.
    LightingStabilityMeasurementCommand::logGrayValue(stream, 12, 3, mean);
    stream.flush();
    QVERIFY2(line.endsWith(";12;3;" + text + "\n"), qPrintable(line));
}

void TestLightingStabilityMeasurementCommand::failures_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // failures picks its setup by this number: 0 removes the lighting control, 1 fails the video
    // wait, 2 moves the target area and 3 asks for images.
    QTest::newRow("no lighting") << 0 << 56 << "Camera: Could not switch lights on!";
    QTest::newRow("capture fails") << 1 << 4 << QString();
    // Noisy frames: each PNG takes about a quarter of a frame of the link.
    QTest::newRow("images past a frame") << 3 << 2 << "The reply would be longer than 8388608 bytes";
    // 2 500 + 110 = 2 610 columns passes 2 592, and 1 900 + 110 = 2 010 rows passes 1 944.
    QTest::newRow("target outside the frame") << 2 << 11
                                              << "The gray value target area (2500, 1900, 110, 110) is not inside the "
                                                 "image of 2592 x 1944 pixels!";
}

void TestLightingStabilityMeasurementCommand::failures()
{
    QFETCH(int, failure);
    QFETCH(int, code);
    QFETCH(QString, message);

    InstrumentBench bench;
    QVERIFY(bench.isValid());
    if (failure == 0)
        bench.cameraInterface().setLightingControl(nullptr);
    if (failure == 1)
        bench.video().failAt(QStringLiteral("wait"), 1, EBADF, 1000000);
    if (failure == 2)
        QVERIFY(SettingsController::instance()->calibrationSettings()->setGrayValueTargetRoi(cv::Rect(2500, 1900, 110, 110)));
    // Images only where they are the point: the other failures come before any.
    const CommandAnswer answer = exchange(LightingStabilityMeasurement, request(2, 2, true, true, true, failure == 3));
    QCOMPARE(answer.type, 21);
    QCOMPARE(answer.tag, 14);
    QCOMPARE(answer.errorCode(), code);
    if (!message.isEmpty())
        QCOMPARE(answer.reply.value("ErrorMessage").toString(), message);
    // Every failure, early or late, must leave the LEDs off.
    QVERIFY(InstrumentBench::ledsOff(bench.sensor().state()));
}

void TestLightingStabilityMeasurementCommand::refusesWaitsAndIterationsPastTheirLimits_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("logLine"); // empty: accepted
    // 500 ms is the highest pause accepted and 501 the lowest refused; the wait after light-on has
    // the same 500 ms limit.
    QTest::newRow("pause at the limit") << "MillisecondsOfPauseAfterIteration" << 500 << QString();
    QTest::newRow("pause past the limit") << "MillisecondsOfPauseAfterIteration" << 501
                                          << "MillisecondsOfPauseAfterIteration 501 is more than 500 ms!";
    QTest::newRow("wait a day") << "MillisecondsToWaitAfterLightIsOn" << 86400000
                                << "MillisecondsToWaitAfterLightIsOn 86400000 is more than 500 ms!";
    // No captures: the capture count says nothing about the iterations.
    QTest::newRow("iterations past the limit") << "NumberOfIterations" << 2147483647
                                               << "2147483647 iterations are asked for, but at most 10000 are allowed!";
}

void TestLightingStabilityMeasurementCommand::refusesWaitsAndIterationsPastTheirLimits()
{
    QFETCH(QString, key);
    QFETCH(int, value);
    QFETCH(QString, logLine);
    // Starts from an otherwise valid request; insert replaces only the key under test.
    QJsonObject json = request(2, 0, true, false, false, false);
    json.insert(key, value);
    ProgramLogCapture log;
    LightingStabilityMeasurementCommand command;
    QCOMPARE(command.fromJson(json), logLine.isEmpty());
    const QString all = log.errors().join('\n');
    // An accepted row must log no error at all, not merely lack the refusal text.
    QVERIFY2(logLine.isEmpty() ? all.isEmpty() : all.contains("LightingStabilityMeasurementCommand: " + logLine),
             qPrintable(all));
}

void TestLightingStabilityMeasurementCommand::budgetBoundsTheWholeMeasurement_data()
{
    QTest::addColumn<QJsonObject>("json");
    const auto with = [](int iterations, int captures, int exposure, int pause, int wait) {
        QJsonObject json = request(iterations, captures, true, false, false, false);
        json.insert("IntegrationTimeMilliseconds", exposure);
        json.insert("MillisecondsOfPauseAfterIteration", pause);
        json.insert("MillisecondsToWaitAfterLightIsOn", wait);
        return json;
    };
    // Totals: 10 000 pauses or waits of 500 ms are 5 000 000 ms; 10 000 exposures of 200 ms, or 10
    // 000 waits of 200 ms without captures, are 2 000 000 ms.
    QTest::newRow("pauses") << with(10000, 1, 1, 500, 0);
    QTest::newRow("waits") << with(10000, 1, 1, 0, 500);
    QTest::newRow("exposures") << with(1, 10000, 200, 0, 0);
    QTest::newRow("iterations without captures") << with(10000, 0, 1, 0, 200);
}

// Each value within its limit, the whole past what one message may hold the
// camera for: refused before a light or a frame.
void TestLightingStabilityMeasurementCommand::budgetBoundsTheWholeMeasurement()
{
    QFETCH(QJsonObject, json);
    InstrumentBench bench;
    QVERIFY(bench.isValid());
    LightingStabilityMeasurementCommand command;
    // The request parses, so the refusal through the exchange is not a parse error but the
    // whole-measurement bound.
    QVERIFY(command.fromJson(json));
    const CommandAnswer answer = exchange(LightingStabilityMeasurement, json);
    QVERIFY2(answer.refused(), answer.payload.left(300).constData());
    const std::vector<Simulation::SensorState> frames = bench.frameStates();
    // Any recorded frames have every LED off.
    QVERIFY(std::all_of(frames.begin(), frames.end(), InstrumentBench::ledsOff));
}

QTEST_GUILESS_MAIN(TestLightingStabilityMeasurementCommand)
#include "tst_lightingstabilitymeasurementcommand.moc"
