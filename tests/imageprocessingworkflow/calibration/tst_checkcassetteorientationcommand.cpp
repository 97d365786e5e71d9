/*
 * Tests the cassette orientation check, which compares the position and size of a found barcode
 * with a reference rectangle given in cassette coordinates. Request parsing is tested on the
 * command alone, and judging is tested through acceptsFeatures with hand-made rotated rectangles.
 * The whole path also runs through the simulated instrument: capture, cassette search, then the
 * check, all on the shared studio pipeline. Scene tests take their reference from the scene's own
 * drawn code through codeRectangle. Captured log lines are counted to show how many features were
 * rejected and for which reason.
 */
#include <QtTest>

#include <algorithm>

#include <QJsonArray>

#include "camera/settingscontroller.h"
#include "camera/workflowcontrol.h"
#include "common/settingsdevice.h"
#include "imageprocessingworkflow/calibration/checkcassetteorientationcommand.h"
#include "imageprocessingworkflow/commands/findbarcodecommand.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/simcamera/instrumentbench.h"
#include "tests/support/workflow/commandexchange.h"
#include "tests/support/workflow/envelope.h"

using namespace KT7ImgProcWorkflow;
using namespace KT7Test;

Q_DECLARE_METATYPE(std::vector<cv::RotatedRect>)
Q_DECLARE_METATYPE(cv::Rect2f)

namespace {

// Expected together with error code 10, when a feature is found in the wrong place or at the wrong
// size.
const char kRotateMessage[] = "Cassette orientation check failed!\nConsider to rotate the cassette";
// Expected together with error code 6 when no barcode is found or the search is cancelled, and
// together with CassetteNotFound when no cassette was found first.
const char kNotCheckedMessage[] = "The orientation of the cassette could not be checked.\nNo barcode found.";

// T is the feature type; the tests accept type 0 and expect type 1 to be refused with error 51.
QJsonObject request(const cv::Rect2f& reference, const QJsonValue& type = 0)
{
    return QJsonObject{{"V", "1.0.0"}, {"T", type}, {"X", reference.x}, {"Y", reference.y},
                       {"W", reference.width}, {"H", reference.height}};
}

// Counts lines that contain the text anywhere, so a line is counted once however often the text
// appears in it.
int linesOf(const QStringList& lines, const char* text)
{
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(QLatin1String(text)); }));
}

// Green 30 in every group for 30 ms: the white of the cassette near 144.
QString captureStep()
{
    return serializedCommand(FixedIntegrationTimeImageCapture,
                             QJsonObject{{"V", "1.0.0"}, {"IntegrationTimeMilliseconds", 30},
                                         {"ColorToLightingBrightness", QJsonArray{QJsonObject{{"Item1", 1}, {"Item2", 30}}}}});
}

// Capture, find the cassette (no frame around it) and check: the found
// cassette is the straightened body in cassette coordinates.
CommandAnswer checkAfterCapture(const cv::Rect2f& reference)
{
    return exchange(QStringList{
        captureStep(),
        serializedCommand(FindCassette, QJsonObject{{"V", "3.0.0"}, {"CW", 1800}, {"CH", 600}, {"CSP", 0},
                                                    {"RT", 0.05}, {"FC", false}, {"SC", false}}),
        serializedCommand(CheckCassetteOrientation, request(reference))});
}

// The drawn code as a reference rectangle in cassette coordinates: the
// symbol with one module of its quiet zone, as the barcode search reports it.
cv::Rect2f codeRectangle(const Simulation::SceneTruth& truth)
{
    // Uses only the first drawn code, so the scene must contain at least one.
    const Simulation::SceneTruth::Code& code = truth.codes.at(0);
    // The upper left of the cassette body is taken from its centre and size with the angle
    // ignored, so the result only fits an unturned cassette.
    const cv::Point2f origin = truth.cassette.center - 0.5f * cv::Point2f(truth.cassette.size.width, truth.cassette.size.height);
    const cv::Point2f centre = code.symbol.center - origin;
    // One module of quiet zone on each side adds two modules to each dimension; for example, a
    // symbol 100 px wide with 5 px modules becomes 110.
    const cv::Size2f size = code.symbol.size + cv::Size2f(2.0f * code.moduleSize, 2.0f * code.moduleSize);
    return {centre.x - 0.5f * size.width, centre.y - 0.5f * size.height, size.width, size.height};
}

void setOrientationCheck(bool enabled)
{
    // This changes the global device settings, so every caller has to switch the check back on
    // afterwards.
    SettingsController::instance()->deviceSettings()->setOrientationCheckEnabled(enabled);
}

} // namespace

class TestCheckCassetteOrientationCommand : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void readsTheRequest_data();
    void readsTheRequest();
    void judgesFeatures_data();
    void judgesFeatures();
    void rightWayRoundPasses();
    void failuresOnScenes_data();
    void failuresOnScenes();
    void switchedOffPassesWithoutSearch();
    void otherFeatureTypeIsNotImplemented();
    void withoutFoundCassetteNothingIsSearched();
    void cancelEndsItsBarcodeSearch();
};

void TestCheckCassetteOrientationCommand::cleanup()
{
    // Clears the shared pipeline so the captures and found cassettes of one test never feed the
    // next.
    studioPipeline().clear();
}

void TestCheckCassetteOrientationCommand::readsTheRequest_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("logLine");

    // Every row starts from this valid request and then changes or drops a single key.
    const QJsonObject whole = request({100, 100, 50, 50});
    auto without = [&](const char* key) {
        QJsonObject json = whole;
        json.remove(QLatin1String(key));
        return json;
    };
    auto with = [&](const char* key, const QJsonValue& value) {
        QJsonObject json = whole;
        json.insert(QLatin1String(key), value);
        return json;
    };
    QTest::newRow("whole") << whole << true << 1 << QString();
    // Numbers sent as text are read as well; W becomes 50.5.
    QTest::newRow("numbers as text") << with("W", "50.5") << true << 1 << QString();
    // Another version gives code 52, and no parse log line is expected for it.
    QTest::newRow("other version") << with("V", "1.0.1") << false << 52 << QString();
    QTest::newRow("T missing") << without("T") << false << 50 << "Could not parse 'T' property!";
    // 4294967296 is 2^32, one more than the largest 32-bit unsigned value, so T must fit in 32
    // bits.
    QTest::newRow("T past 32 bits") << with("T", 4294967296.0) << false << 50 << "Could not parse 'T' property!";
    QTest::newRow("X missing") << without("X") << false << 50 << "Could not parse X property!";
    QTest::newRow("Y missing") << without("Y") << false << 50 << "Could not parse Y property!";
    QTest::newRow("W a word") << with("W", "wide") << false << 50 << "Could not parse Width property!";
    // 1e300 is a valid JSON double but lies beyond the float range, so reading H fails.
    QTest::newRow("H past float") << with("H", 1e300) << false << 50 << "Could not parse Height property!";
}

void TestCheckCassetteOrientationCommand::readsTheRequest()
{
    QFETCH(QJsonObject, json);
    QFETCH(bool, read);
    QFETCH(int, code);
    QFETCH(QString, logLine);

    ProgramLogCapture log;
    CheckCassetteOrientationCommand command;
    // fromJson returns whether the read worked; errorCode is then 1 after a good read, and 50 or
    // 52 after a bad one.
    QCOMPARE(command.fromJson(json), read);
    QCOMPARE(command.errorCode(), code);
    if (code == 50)
        QCOMPARE(command.errorMessage(), QStringLiteral("JsonCommand could not be parsed"));
    // The log line carries the command name as a prefix; if the check fails, all captured errors
    // are shown.
    if (!logLine.isEmpty())
        QVERIFY2(log.errors().contains("CheckCassetteOrientationCommand: " + logLine), qPrintable(log.errors().join('\n')));
    // X and height are checked as samples that the reference was stored as sent.
    if (read) {
        QCOMPARE(command.errorMessage(), QString());
        QCOMPARE(command.referenceXPos(), 100.0f);
        QCOMPARE(command.referenceHeight(), 50.0f);
    }
}

void TestCheckCassetteOrientationCommand::judgesFeatures_data()
{
    QTest::addColumn<std::vector<cv::RotatedRect>>("features");
    QTest::addColumn<bool>("passed");
    QTest::addColumn<cv::Rect2f>("found");
    QTest::addColumn<int>("distanceLines");
    QTest::addColumn<int>("dimensionLines");

    // Reference (100, 100, 50, 50): centre (125, 125); limits 125 and 60.
    QTest::newRow("too far") << std::vector<cv::RotatedRect>{{{300, 125}, {50, 50}, 0}} << false
                             << cv::Rect2f(0, 0, 50, 50) << 1 << 0;
    // The centre (130, 140) is sqrt(5² + 15²) ≈ 15.8 from (125, 125), and width and height differ
    // from 50 by 30 and 10, both within 60; the found rectangle is the centre minus half the size,
    // (90, 110).
    QTest::newRow("near, larger") << std::vector<cv::RotatedRect>{{{130, 140}, {80, 60}, 0}} << true
                                  << cv::Rect2f(90, 110, 80, 60) << 0 << 0;
    // The first feature, 275 away, is rejected with one distance line; the second, 10 away, is
    // accepted, so features are tried in order until one passes.
    QTest::newRow("far, then near")
        << std::vector<cv::RotatedRect>{{{400, 125}, {50, 50}, 0}, {{125, 135}, {50, 50}, 0}} << true
        << cv::Rect2f(100, 110, 50, 50) << 1 << 0;
    // A distance of exactly 250 - 125 = 125 passes, so the limit is inclusive; the next row, at
    // 250.01, fails.
    QTest::newRow("distance exactly the limit") << std::vector<cv::RotatedRect>{{{250, 125}, {50, 50}, 0}} << true
                                                << cv::Rect2f(225, 100, 50, 50) << 0 << 0;
    QTest::newRow("distance just past the limit")
        << std::vector<cv::RotatedRect>{{{250.01f, 125}, {50, 50}, 0}} << false << cv::Rect2f(0, 0, 50, 50) << 1 << 0;
    // A width of 110 deviates by exactly 60 and passes; in the next row a height of 111 deviates
    // by 61 and fails with one dimension line but no distance line, because the centre matches.
    QTest::newRow("deviation exactly the limit") << std::vector<cv::RotatedRect>{{{125, 125}, {110, 50}, 0}} << true
                                                 << cv::Rect2f(70, 100, 110, 50) << 0 << 0;
    // On this failure the expected found rectangle keeps a position, with 125 - 55.5 rounded down
    // to 69, but has zero size.
    QTest::newRow("deviation past the limit") << std::vector<cv::RotatedRect>{{{125, 125}, {50, 111}, 0}} << false
                                              << cv::Rect2f(100, 69, 0, 0) << 0 << 1;
    // At 45 degrees the expected 89 is 125 minus half of the turned square's 70.7 px extent,
    // rounded down, while width and height stay the unturned 50.
    QTest::newRow("turned, size as it stands")
        << std::vector<cv::RotatedRect>{{{125, 125}, {50, 50}, 45}} << true << cv::Rect2f(89, 89, 50, 50) << 0 << 0;
}

void TestCheckCassetteOrientationCommand::judgesFeatures()
{
    QFETCH(std::vector<cv::RotatedRect>, features);
    QFETCH(bool, passed);
    QFETCH(cv::Rect2f, found);
    QFETCH(int, distanceLines);
    QFETCH(int, dimensionLines);

    // No scene is needed here, because the features are handed to acceptsFeatures directly.
    InstrumentBench bench;
    QVERIFY(bench.isValid());
    CheckCassetteOrientationCommand command;
    QVERIFY(command.fromJson(request({100, 100, 50, 50})));
    // The log capture starts after fromJson, so only lines written while judging are counted.
    ProgramLogCapture log;
    QCOMPARE(command.acceptsFeatures(features), passed);
    QCOMPARE(command.success(), passed);
    // The error code is 1 on a pass and 10 on a failure, and success() agrees with the returned
    // value.
    QCOMPARE(command.errorCode(), passed ? 1 : 10);
    if (!passed)
        QCOMPARE(command.errorMessage(), QLatin1String(kRotateMessage));
    QCOMPARE(cv::Rect2f(command.foundXPos(), command.foundYPos(), command.foundWidth(), command.foundHeight()), found);
    QCOMPARE(linesOf(log.errors(), "Distance to the reference cassette orientation feature is"), distanceLines);
    QCOMPARE(linesOf(log.errors(), "The dimension of the cassette orientation feature deviates"), dimensionLines);
    // Checks the exact wording for one case: the distance 300 - 125 = 175 is reported against the
    // limit 125.
    if (QTest::currentDataTag() == QByteArray("too far"))
        QVERIFY(log.errors().contains("Distance to the reference cassette orientation feature is 175, but max 125 is allowed!"));
}

void TestCheckCassetteOrientationCommand::rightWayRoundPasses()
{
    InstrumentBench bench(Simulation::CassetteScene::instrumentWithCassette());
    QVERIFY(bench.isValid());
    // The reference is where the code was drawn, so a correct check finds it within the 2 px
    // tolerance used below.
    const cv::Rect2f code = codeRectangle(bench.model().truth());
    const CommandAnswer answer = checkAfterCapture(code);
    QVERIFY2(answer.type == 0 && answer.tag == CheckCassetteOrientation, answer.payload.constData());
    QCOMPARE(answer.reply.value("V").toInt(), 1);
    QCOMPARE(answer.reply.value("Success").toBool(), true);
    const double x = answer.reply.value("FoundOrientationFeatureX").toDouble();
    const double y = answer.reply.value("FoundOrientationFeatureY").toDouble();
    const double width = answer.reply.value("FoundOrientationFeatureWidth").toDouble();
    const double height = answer.reply.value("FoundOrientationFeatureHeight").toDouble();
    const QString found = QStringLiteral("found (%1, %2, %3, %4), drawn (%5, %6, %7, %8)")
                              .arg(x).arg(y).arg(width).arg(height)
                              .arg(code.x).arg(code.y).arg(code.width).arg(code.height);
    QVERIFY2(qAbs(x - code.x) <= 2 && qAbs(y - code.y) <= 2, qPrintable(found));
    QVERIFY2(qAbs(width - code.width) <= 2 && qAbs(height - code.height) <= 2, qPrintable(found));
    // The check's own barcode search leaves no texts or identifiable barcodes behind in the shared
    // pipeline.
    QVERIFY(FindBarcodeCommand::barcodeTexts(studioPipeline()).empty());
    QVERIFY(FindBarcodeCommand::identifiableBarcodes(studioPipeline()).empty());
}

void TestCheckCassetteOrientationCommand::failuresOnScenes_data()
{
    QTest::addColumn<bool>("turned");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("turned 180") << true << 10 << kRotateMessage;
    QTest::newRow("no code") << false << 6 << kNotCheckedMessage;
}

void TestCheckCassetteOrientationCommand::failuresOnScenes()
{
    QFETCH(bool, turned);
    QFETCH(int, code);
    QFETCH(QString, message);

    Simulation::CassetteScene scene = Simulation::CassetteScene::instrumentWithCassette();
    // The reference comes from a temporary bench built on the unchanged scene, before the scene is
    // turned or loses its codes, so it still marks where the code should be.
    const cv::Rect2f reference = codeRectangle(InstrumentBench(scene).model().truth());
    if (turned)
        scene.cassetteAngle = 180;
    else
        scene.codes.clear();
    InstrumentBench bench(scene);
    QVERIFY(bench.isValid());
    ProgramLogCapture log;
    const CommandAnswer answer = checkAfterCapture(reference);
    // Both failures are answered with type 21 and tag 14 instead of a normal reply.
    QCOMPARE(answer.type, 21);
    QCOMPARE(answer.tag, 14);
    QCOMPARE(answer.errorCode(), code);
    QCOMPARE(answer.reply.value("ErrorMessage").toString(), message);
    // When the cassette is turned 180 degrees, the code is found but lies too far from the
    // reference, which gives exactly one distance line.
    if (turned)
        QCOMPARE(linesOf(log.errors(), "Distance to the reference cassette orientation feature is"), 1);
    QVERIFY(FindBarcodeCommand::barcodeTexts(studioPipeline()).empty());
}

void TestCheckCassetteOrientationCommand::switchedOffPassesWithoutSearch()
{
    InstrumentBench bench(Simulation::CassetteScene::instrumentWithCassette());
    QVERIFY(bench.isValid());
    // The setting is restored before any check below, because a failing QCOMPARE returns from the
    // test and would otherwise leave the global setting off for later tests.
    setOrientationCheck(false);
    ProgramLogCapture log;
    const CommandAnswer answer = checkAfterCapture(codeRectangle(bench.model().truth()));
    setOrientationCheck(true);
    QVERIFY2(answer.type == 0 && answer.tag == CheckCassetteOrientation, answer.payload.constData());
    // With the check switched off, the answer is a normal reply, but Success is false and all
    // found values are 0.
    QCOMPARE(answer.reply.value("Success").toBool(), false);
    for (const char* key : {"FoundOrientationFeatureX", "FoundOrientationFeatureY", "FoundOrientationFeatureWidth",
                            "FoundOrientationFeatureHeight"})
        QCOMPARE(answer.reply.value(QLatin1String(key)).toDouble(), 0.0);
    // No debug line from FindBarcodeCommand shows that no barcode search ran.
    QCOMPARE(linesOf(log.lines("debug"), "FindBarcodeCommand"), 0);
}

void TestCheckCassetteOrientationCommand::otherFeatureTypeIsNotImplemented()
{
    InstrumentBench bench;
    QVERIFY(bench.isValid());
    // Feature type 1 is read but refused with error 51; no capture is needed for this test.
    const CommandAnswer answer = exchange(CheckCassetteOrientation, request({100, 100, 50, 50}, 1));
    QCOMPARE(answer.type, 21);
    QCOMPARE(answer.errorCode(), 51);
    QVERIFY2(answer.reply.value("ErrorMessage").toString().contains("Feature type 1 "),
             qPrintable(answer.reply.value("ErrorMessage").toString()));
}

void TestCheckCassetteOrientationCommand::withoutFoundCassetteNothingIsSearched()
{
    InstrumentBench bench(Simulation::CassetteScene::instrumentWithCassette());
    QVERIFY(bench.isValid());
    // A capture alone: the code is in the image, but no cassette was found.
    const CommandAnswer answer = exchange(QStringList{
        captureStep(),
        serializedCommand(CheckCassetteOrientation, request(codeRectangle(bench.model().truth())))});
    // The check fails before any barcode search, with CassetteNotFound as the code but the same
    // message as when no barcode is found.
    QCOMPARE(answer.type, 21);
    QCOMPARE(answer.errorCode(), int(CassetteNotFound));
    QCOMPARE(answer.reply.value("ErrorMessage").toString(), QLatin1String(kNotCheckedMessage));
}

// The measurement's stop cancels the check it runs: the barcode search of
// the check, too, reads nothing more once cancelled.
void TestCheckCassetteOrientationCommand::cancelEndsItsBarcodeSearch()
{
    InstrumentBench bench(Simulation::CassetteScene::instrumentWithCassette());
    QVERIFY(bench.isValid());
    const cv::Rect2f code = codeRectangle(bench.model().truth());
    // A full check runs first and must pass, so the pipeline holds a capture and a found cassette;
    // the failure below can then come only from the cancel.
    QCOMPARE(checkAfterCapture(code).reply.value("Success").toBool(), true);

    WorkflowControl control;
    // The task is cancelled before the command runs, so execute sees the cancel from the start.
    control.cancelTask();
    CheckCassetteOrientationCommand check;
    QVERIFY(check.fromJson(request(code)));
    check.setWorkflowControl(&control);
    QVERIFY(!check.execute(studioPipeline()));
    // A cancelled search gives the same code 6 and the same message as finding no barcode.
    QCOMPARE(check.errorCode(), 6);
    QCOMPARE(check.errorMessage(), QString::fromLatin1(kNotCheckedMessage));
}

QTEST_GUILESS_MAIN(TestCheckCassetteOrientationCommand)
#include "tst_checkcassetteorientationcommand.moc"
