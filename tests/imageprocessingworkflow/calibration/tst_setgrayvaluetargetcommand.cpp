/*
 * Tests the gray value target calibration on the simulated instrument. SetGrayValueTarget searches
 * for an integration time that brings the test area to its reference and measures the four patches
 * at that time. It stores them, with the requested ROIs and tolerances, in the calibration file,
 * and the start-up switch in the device file. request builds one complete green request, withRoi
 * and the lambdas in parse_data vary one key of it, and modelMean gives the noise-free patch means
 * the stored values are compared with. Other tests read the target back through
 * GetGrayValueTarget, run the linearity check on a capture made after the calibration, and confirm
 * that refused or failed requests leave both files and the values in memory unchanged.
 */
#include <QtTest>

#include "common/kt7settings.h"
#include "common/settings_calibration.h"
#include "common/settings_camera.h"
#include "common/settingsdevice.h"
#include "imageprocessingworkflow/calibration/setgrayvaluetargetcommand.h"
#include "imageprocessingworkflow/commands/captureimagecommand.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "tests/support/inifiletext.h"
#include "tests/support/refusedwrites.h"
#include "tests/support/simcamera/instrumentbench.h"
#include "tests/support/workflow/commandexchange.h"

using namespace KT7ImgProcWorkflow;
using KT7Test::CommandAnswer;
using KT7Test::InstrumentBench;

namespace {

const cv::Rect patch5(1821, 1701, 110, 110);
const cv::Rect patch50(1525, 1707, 110, 110);
// The 75% patch serves as both test area and gray value target; the other three are the linearity
// references.
const cv::Rect patch75(946, 1712, 110, 110);
const cv::Rect patch90(1236, 1712, 110, 110);

QJsonObject roi(const cv::Rect& rect)
{
    return {{QStringLiteral("X"), rect.x}, {QStringLiteral("Y"), rect.y}, {QStringLiteral("W"), rect.width},
            {QStringLiteral("H"), rect.height}};
}

// Green, test area = the 75 % patch at 150 ± 0.8; the four values are
// numbers the command must not store.
QJsonObject request()
{
    return {{QStringLiteral("V"), QStringLiteral("4.0.0")},
            {QStringLiteral("EnableLinearityCheck"), true},
            {QStringLiteral("EnableLinearityCheckForColors"), QJsonArray{1}},
            {QStringLiteral("TestAreaRoi"), roi(patch75)},
            {QStringLiteral("TestAreaBackgroundAbsoluteTolerance"), 0.8},
            {QStringLiteral("LowerIntegrationTimeMicrosec"), 20000},
            {QStringLiteral("UpperIntegrationTimeMicrosec"), 40000},
            {QStringLiteral("SeventyFivePercentRoi"), roi(patch75)},
            {QStringLiteral("NinetyPercentRoi"), roi(patch90)},
            {QStringLiteral("FiftyPercentRoi"), roi(patch50)},
            {QStringLiteral("FivePercentRoi"), roi(patch5)},
            {QStringLiteral("Color"), 1},
            {QStringLiteral("TestAreaBackgroundReferenceValue"), 150},
            {QStringLiteral("FivePercentValue"), 1111},
            {QStringLiteral("FivePercentWarningLevelTolerance"), 3.5},
            {QStringLiteral("FivePercentBlockingLevelTolerance"), 4.5},
            {QStringLiteral("FiftyPercentValue"), 2222},
            {QStringLiteral("FiftyPercentWarningLevelTolerance"), 4},
            {QStringLiteral("FiftyPercentBlockingLevelTolerance"), 6},
            {QStringLiteral("SeventyFivePercentValue"), 3333},
            {QStringLiteral("SeventyFivePercentTolerance"), 1.5},
            {QStringLiteral("NinetyPercentValue"), 4444},
            {QStringLiteral("NinetyPercentWarningLevelTolerance"), 5},
            {QStringLiteral("NinetyPercentBlockingLevelTolerance"), 7}};
}

// Replaces one ROI of the complete request, so a single region can be pushed out of the frame.
QJsonObject withRoi(const char* key, const cv::Rect& rect)
{
    QJsonObject changed = request();
    changed.insert(QLatin1String(key), roi(rect));
    return changed;
}

// The noise-free mean of the rectangle in the sensor's present exposure
// with green lit at brightness in every group, as during the capture.
double modelMean(InstrumentBench& bench, const cv::Rect& rect, int brightness)
{
    // Called after the calibration, so the exposure in the copied state is the one the search left
    // on the sensor.
    Simulation::SensorState state = bench.sensor().state();
    for (auto& group : state.leds)
        group = {{0, brightness, 0}};
    return bench.model().noiseFreeMean(state, rect);
}

double onDisk(const QString& file, const char* key)
{
    // A missing key gives a null byte array, which converts to 0, so callers that must tell absent
    // from zero check isNull first.
    return KT7Test::iniValueOnDisk(file, QLatin1String(key)).toDouble();
}

void raise(cv::Mat& image, const cv::Rect& roi, double by)
{
    // by 4.5 adds 4 to pixels with odd x + y and 5 to those with even x + y, a mean rise of
    // exactly 4.5 on a 110 by 110 patch; saturate_cast clips at 255.
    const int low = static_cast<int>(by);
    for (int y = roi.y; y < roi.br().y; ++y) {
        for (int x = roi.x; x < roi.br().x; ++x)
            image.at<uchar>(y, x) = cv::saturate_cast<uchar>(image.at<uchar>(y, x) + low
                                                             + ((by > low && (x + y) % 2 == 0) ? 1 : 0));
    }
}

} // namespace

// The gray-value target calibration on the simulated instrument, the read
// back of Tag 11, and the linearity check against what Tag 10 stored.
class TestSetGrayValueTargetCommand : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void calibratesOnTheReferenceCard();
    void referencesPassTheLinearityCheck_data();
    void referencesPassTheLinearityCheck();
    void refusedRequestWritesNothing_data();
    void refusedRequestWritesNothing();
    void withoutSwitchTheStartUpCheckIsOff();
    void failedWriteFailsTheCommand();
    void refusedFileLeavesEveryKey_data();
    void refusedFileLeavesEveryKey();
    void parse_data();
    void parse();
    void getGrayValueTarget_data();
    void getGrayValueTarget();
};

void TestSetGrayValueTargetCommand::cleanup()
{
    // Each test builds its own bench locally, so only the studio pipeline, which keeps captures
    // between exchanges, needs clearing.
    KT7Test::studioPipeline().clear();
}

void TestSetGrayValueTargetCommand::calibratesOnTheReferenceCard()
{
    InstrumentBench bench;
    QVERIFY(bench.isValid());
    const CommandAnswer answer = KT7Test::exchange(SetGrayValueTarget, request());
    // On failure the raw payload is printed to show what came back.
    QVERIFY2(answer.type == 0, answer.payload.constData());
    QCOMPARE(answer.tag, 10);
    const QJsonObject& reply = answer.reply;
    QCOMPARE(reply.value(QStringLiteral("Success")).toBool(), true);
    QCOMPARE(reply.value(QStringLiteral("Color")).toInt(), 1);
    QCOMPARE(reply.value(QStringLiteral("EnableLinearityCheck")).toBool(), true);
    const double testArea = reply.value(QStringLiteral("TestAreaBackgroundReferenceValue")).toDouble();
    // The time found must put the test area within the requested 0.8 of 150.
    QVERIFY2(qAbs(testArea - 150.0) <= 0.8, qPrintable(QString::number(testArea)));

    // Each stored reference is the model's mean of its patch at the time found.
    const QString calibration = bench.calibration().filePath();
    const QString device = bench.settings().settingsDevice()->filePath();
    struct Stored
    {
        const char* key;
        const char* replyKey;
        cv::Rect patch;
    };
    const Stored measured[] = {
        {"LinearityCheck/GreenFivePercentGrayValueReference", "FivePercentValue", patch5},
        {"LinearityCheck/GreenFiftyPercentGrayValueReference", "FiftyPercentValue", patch50},
        {"GrayValueTarget/GreenGrayValueTarget", "SeventyFivePercentValue", patch75},
        {"LinearityCheck/GreenNinetyPercentGrayValueReference", "NinetyPercentValue", patch90},
    };
    for (const Stored& value : measured) {
        // The stored value comes from a capture and the expectation from the noise-free model,
        // hence the slack of 0.3.
        const double expected = modelMean(bench, value.patch, 30);
        const double stored = onDisk(calibration, value.key);
        QVERIFY2(qAbs(stored - expected) <= 0.3,
                 qPrintable(QStringLiteral("%1: %2 against %3").arg(QLatin1String(value.key)).arg(stored).arg(expected)));
        // Reply and file agree only at float precision, so both are compared as float.
        QCOMPARE(float(reply.value(QLatin1String(value.replyKey)).toDouble()), float(stored));
    }

    // Every other key of the calibration as requested, and the switch.
    const std::pair<const char*, double> keys[] = {
        {"LinearityCheck/FivePercentGrayValueRoiXPos", 1821}, {"LinearityCheck/FivePercentGrayValueRoiYPos", 1701},
        {"LinearityCheck/FivePercentGrayValueRoiWidth", 110}, {"LinearityCheck/FivePercentGrayValueRoiHeight", 110},
        {"LinearityCheck/FivePercentGrayValueAbsoluteWarningLevelTolerance", 3.5},
        {"LinearityCheck/FivePercentGrayValueAbsoluteBlockingLevelTolerance", 4.5},
        {"LinearityCheck/FiftyPercentGrayValueRoiXPos", 1525}, {"LinearityCheck/FiftyPercentGrayValueRoiYPos", 1707},
        {"LinearityCheck/FiftyPercentGrayValueRoiWidth", 110}, {"LinearityCheck/FiftyPercentGrayValueRoiHeight", 110},
        {"LinearityCheck/FiftyPercentGrayValueAbsoluteWarningLevelTolerance", 4},
        {"LinearityCheck/FiftyPercentGrayValueAbsoluteBlockingLevelTolerance", 6},
        {"GrayValueTarget/GrayValueRoiXPos", 946}, {"GrayValueTarget/GrayValueRoiYPos", 1712},
        {"GrayValueTarget/GrayValueRoiWidth", 110}, {"GrayValueTarget/GrayValueRoiHeight", 110},
        {"GrayValueTarget/GrayValueTargetAbsoluteTolerance", 1.5},
        {"LinearityCheck/NinetyPercentGrayValueRoiXPos", 1236}, {"LinearityCheck/NinetyPercentGrayValueRoiYPos", 1712},
        {"LinearityCheck/NinetyPercentGrayValueRoiWidth", 110}, {"LinearityCheck/NinetyPercentGrayValueRoiHeight", 110},
        {"LinearityCheck/NinetyPercentGrayValueAbsoluteWarningLevelTolerance", 5},
        {"LinearityCheck/NinetyPercentGrayValueAbsoluteBlockingLevelTolerance", 7},
    };
    for (const auto& key : keys) {
        // Checked for presence first, since onDisk reads an absent key as 0.
        QVERIFY2(!KT7Test::iniValueOnDisk(calibration, QLatin1String(key.first)).isNull(), key.first);
        QCOMPARE(onDisk(calibration, key.first), key.second);
    }
    // EnableLinearityCheck true in the request is written as the device's start-up check.
    QCOMPARE(KT7Test::iniValueOnDisk(device, QStringLiteral("initCheckOnStartUp")), QByteArray("true"));
    // The tolerances in the reply are read back.
    QCOMPARE(reply.value(QStringLiteral("FiftyPercentGrayValueAbsoluteBlockingLevelTolerance")).toDouble(), 6.0);
    QCOMPARE(reply.value(QStringLiteral("GrayValueTargetAbsoluteTolerance")).toDouble(), 1.5);
    // Nothing but what the Part names: the colour list and the two times stay unstored.
    QVERIFY(KT7Test::iniValueOnDisk(calibration, QStringLiteral("LinearityCheck/ExecuteCheckForColors")).isNull());

    // Tag 11 reads the target back.
    const CommandAnswer get = KT7Test::exchange(GetGrayValueTarget, {{QStringLiteral("V"), QStringLiteral("2.0.0")},
                                                                     {QStringLiteral("Color"), 1}});
    // Tag 11 answers with the target just stored; 2.0.0 is the version the get accepts.
    QCOMPARE(get.type, 0);
    QCOMPARE(get.tag, 11);
    QCOMPARE(float(get.reply.value(QStringLiteral("GrayValueTarget")).toDouble()),
             float(reply.value(QStringLiteral("SeventyFivePercentValue")).toDouble()));
    QCOMPARE(get.reply.value(QStringLiteral("RoiXPos")).toInt(), 946);
    QCOMPARE(get.reply.value(QStringLiteral("GrayValueTargetAbsoluteTolerance")).toDouble(), 1.5);
}

void TestSetGrayValueTargetCommand::referencesPassTheLinearityCheck_data()
{
    QTest::addColumn<double>("raise50");
    QTest::addColumn<int>("code");
    QTest::newRow("fresh capture") << 0.0 << 0;
    // The request sets the 50% warning tolerance to 4 and blocking to 6: raising by 4.5 falls
    // between them and warns, and by 8 goes past blocking.
    QTest::newRow("50% raised by 4.5 warns") << 4.5 << 14;
    QTest::newRow("50% raised by 8 blocks") << 8.0 << 13;
}

void TestSetGrayValueTargetCommand::referencesPassTheLinearityCheck()
{
    QFETCH(double, raise50);
    QFETCH(int, code);
    InstrumentBench bench;
    QVERIFY(bench.isValid());
    QCOMPARE(KT7Test::exchange(SetGrayValueTarget, request()).type, 0);

    // Captures a fresh image into the studio pipeline, which the linearity check exchange reads
    // afterwards.
    const CommandAnswer captured = KT7Test::exchange(
        CaptureImage, {{QStringLiteral("V"), QStringLiteral("2.0.0")}, {QStringLiteral("NAI"), 1},
                       {QStringLiteral("C"), QJsonArray{1}}, {QStringLiteral("FC"), false}});
    QVERIFY2(captured.type == 0, captured.payload.constData());
    // The clone gets its own pixel buffer, so raising the patch does not write into the Mat still
    // held in the pipeline state; the altered copy then replaces it.
    cv::Mat image = CaptureImageCommand::capturedImage(KT7Test::studioPipeline()).clone();
    raise(image, patch50, raise50);
    KT7Test::studioPipeline().state<CapturedImage>().setImage(image);

    const CommandAnswer answer = KT7Test::exchange(LinearityCheck, {{QStringLiteral("V"), QStringLiteral("1.0.0")}});
    if (code == 0) {
        QVERIFY2(answer.type == 0, answer.payload.constData());
        QCOMPARE(answer.reply.value(QStringLiteral("Success")).toBool(), true);
        return;
    }
    QCOMPARE(answer.type, 21);
    QCOMPARE(answer.errorCode(), code);
    const QString message = answer.reply.value(QStringLiteral("ErrorMessage")).toString();
    QVERIFY2(message.startsWith(QStringLiteral("LinearityCheckCommand: Linearity Check for 50% gray value reference "
                                               "failed")),
             qPrintable(message));
    // Only the warning failure puts the words warning level into the message.
    QCOMPARE(message.contains(QStringLiteral("warning level")), code == 14);
}

void TestSetGrayValueTargetCommand::refusedRequestWritesNothing_data()
{
    QTest::addColumn<QJsonObject>("request");
    QTest::addColumn<double>("greenEfficiency");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("cause");

    // 2550 + 110 = 2660 runs past the right edge; the message names the ROI with its values.
    QTest::newRow("90% ROI past the right edge")
        << withRoi("NinetyPercentRoi", cv::Rect(2550, 1712, 110, 110)) << 1.0 << 11
        << QStringLiteral("NinetyPercentRoi (2550, 1712, 110, 110)");
    // -5 puts the top above the first row.
    QTest::newRow("test area above the image") << withRoi("TestAreaRoi", cv::Rect(946, -5, 110, 110)) << 1.0 << 11
                                               << QStringLiteral("TestAreaRoi");
    QTest::newRow("5% ROI of no height") << withRoi("FivePercentRoi", cv::Rect(1821, 1701, 110, 0)) << 1.0 << 11
                                         << QStringLiteral("FivePercentRoi");
    // Green at 1% efficiency is too weak for the search within the request's time bounds, which
    // fails with code 12.
    QTest::newRow("LED too weak for the search") << request() << 0.01 << 12
                                                 << QStringLiteral("Could not adjust integration time");
}

void TestSetGrayValueTargetCommand::refusedRequestWritesNothing()
{
    QFETCH(QJsonObject, request);
    QFETCH(double, greenEfficiency);
    QFETCH(int, code);
    QFETCH(QString, cause);

    Simulation::InstrumentOptics optics;
    // Every LED group gets the same green efficiency from the row.
    for (auto& group : optics.efficiency)
        group[Global::Green] = greenEfficiency;
    InstrumentBench bench(Simulation::CassetteScene::instrument(), optics);
    QVERIFY(bench.isValid());
    // Snapshot of all files under the bench root, taken before the exchange.
    const QMap<QString, QByteArray> before = bench.root().tree();
    const CommandAnswer answer = KT7Test::exchange(SetGrayValueTarget, request);
    QCOMPARE(answer.type, 21);
    QCOMPARE(answer.errorCode(), code);
    QVERIFY2(answer.reply.value(QStringLiteral("ErrorMessage")).toString().contains(cause),
             qPrintable(answer.reply.value(QStringLiteral("ErrorMessage")).toString()));
    const QMap<QString, QByteArray> after = bench.root().tree();
    // Compared key by key so that a failure names the file that changed; the key lists then catch
    // files added or removed.
    for (auto it = after.constBegin(); it != after.constEnd(); ++it)
        QVERIFY2(before.value(it.key()) == it.value(), qPrintable(it.key()));
    QCOMPARE(after.keys(), before.keys());
}

void TestSetGrayValueTargetCommand::withoutSwitchTheStartUpCheckIsOff()
{
    InstrumentBench bench;
    QVERIFY(bench.isValid());
    // Switched on first, so the false written below is a visible change.
    QVERIFY(bench.settings().settingsDevice()->writeInitCheckOnStartUp(true));
    QJsonObject withoutSwitch = request();
    // An absent switch counts as off: the reply says false and the device file is written false.
    withoutSwitch.remove(QStringLiteral("EnableLinearityCheck"));
    const CommandAnswer answer = KT7Test::exchange(SetGrayValueTarget, withoutSwitch);
    QVERIFY2(answer.type == 0, answer.payload.constData());
    QCOMPARE(answer.reply.value(QStringLiteral("EnableLinearityCheck")).toBool(), false);
    QCOMPARE(KT7Test::iniValueOnDisk(bench.settings().settingsDevice()->filePath(), QStringLiteral("initCheckOnStartUp")),
             QByteArray("false"));
}

void TestSetGrayValueTargetCommand::failedWriteFailsTheCommand()
{
    InstrumentBench bench;
    QVERIFY(bench.isValid());
    CommandAnswer answer;
    {
        // Writes fail only while this object exists; the scope ends it before the answer is
        // checked.
        KT7Test::RefusedWrites refused;
        QVERIFY(refused.isValid());
        answer = KT7Test::exchange(SetGrayValueTarget, request());
    }
    QCOMPARE(answer.type, 21);
    // 57 reports settings that could not be written, and Success is false.
    QCOMPARE(answer.errorCode(), 57);
    QVERIFY(!answer.reply.value(QStringLiteral("Success")).toBool());
}

void TestSetGrayValueTargetCommand::refusedFileLeavesEveryKey_data()
{
    QTest::addColumn<bool>("deviceFileRefused");
    QTest::newRow("device file refused") << true;
    QTest::newRow("calibration file refused") << false;
}

// One of the two files cannot be written (a folder stands in its place):
// the command fails and the other file, and the values in memory, stay.
void TestSetGrayValueTargetCommand::refusedFileLeavesEveryKey()
{
    QFETCH(bool, deviceFileRefused);
    InstrumentBench bench;
    QVERIFY(bench.isValid());
    const QString device = bench.settings().settingsDevice()->filePath();
    // Starts with the check off, so the true in the request would change the device file if it
    // were written.
    QVERIFY(bench.settings().settingsDevice()->writeInitCheckOnStartUp(false));
    const QString calibration = bench.calibration().filePath();
    const QString refused = deviceFileRefused ? device : calibration;
    const QString written = deviceFileRefused ? calibration : device;
    // The file must be removed first, or mkpath would meet a file at that path and fail.
    QVERIFY(QFile::remove(refused));
    QVERIFY(QDir().mkpath(refused));
    // Values in memory before the exchange, compared after the failure.
    const float target = bench.calibration().greenGrayValueTarget();
    const cv::Rect fivePercent = bench.calibration().fivePercentGrayValueRoi();
    const QByteArray before = KT7Test::readTextFile(written);
    // An empty file would let the equality below pass without showing anything.
    QVERIFY(!before.isEmpty());

    const CommandAnswer answer = KT7Test::exchange(SetGrayValueTarget, request());
    QCOMPARE(answer.type, 21);
    QCOMPARE(answer.errorCode(), 57);
    // The other file's bytes stay as they were, so the command writes neither file when only one
    // is refused.
    QCOMPARE(KT7Test::readTextFile(written), before);
    QCOMPARE(bench.calibration().greenGrayValueTarget(), target);
    QCOMPARE(bench.calibration().fivePercentGrayValueRoi(), fivePercent);
}

void TestSetGrayValueTargetCommand::parse_data()
{
    QTest::addColumn<QJsonObject>("request");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("complete") << request() << true;
    // Both lambdas start from the complete request and change a single key.
    auto without = [](const char* key) {
        QJsonObject changed = request();
        changed.remove(QLatin1String(key));
        return changed;
    };
    auto with = [](const char* key, const QJsonValue& value) {
        QJsonObject changed = request();
        changed.insert(QLatin1String(key), value);
        return changed;
    };
    // The colour list may be absent or hold words and the request still parses.
    QTest::newRow("colour list absent") << without("EnableLinearityCheckForColors") << true;
    QTest::newRow("colour list of words") << with("EnableLinearityCheckForColors", QJsonArray{QStringLiteral("x")})
                                          << true;
    QTest::newRow("lower time absent") << without("LowerIntegrationTimeMicrosec") << false;
    QTest::newRow("upper time negative") << with("UpperIntegrationTimeMicrosec", -1) << false;
    QTest::newRow("five percent value absent") << without("FivePercentValue") << false;
    QTest::newRow("ninety percent ROI absent") << without("NinetyPercentRoi") << false;
    QTest::newRow("ROI not an object") << with("FiftyPercentRoi", 7) << false;
    QTest::newRow("ROI without H") << with("FivePercentRoi", QJsonObject{{QStringLiteral("X"), 1},
                                                                          {QStringLiteral("Y"), 1},
                                                                          {QStringLiteral("W"), 1}})
                                   << false;
    // 4294967296 is 2^32, one past the largest unsigned 32-bit value.
    QTest::newRow("ROI X past 32 bits") << with("TestAreaRoi", QJsonObject{{QStringLiteral("X"), 4294967296.0},
                                                                           {QStringLiteral("Y"), 1},
                                                                           {QStringLiteral("W"), 1},
                                                                           {QStringLiteral("H"), 1}})
                                        << false;
    // 3 and -1 are refused as colours.
    QTest::newRow("colour 3") << with("Color", 3) << false;
    QTest::newRow("colour -1") << with("Color", -1) << false;
    QTest::newRow("tolerance a word") << with("SeventyFivePercentTolerance", QStringLiteral("wide")) << false;
    QTest::newRow("version 3.0.0") << with("V", QStringLiteral("3.0.0")) << false;
}

void TestSetGrayValueTargetCommand::parse()
{
    QFETCH(QJsonObject, request);
    QFETCH(bool, accepted);
    SetGrayValueTargetCommand command;
    // fromJson is called without a bench, so only parsing is tested, not the calibration.
    QCOMPARE(command.fromJson(request), accepted);
}

void TestSetGrayValueTargetCommand::getGrayValueTarget_data()
{
    QTest::addColumn<QJsonValue>("color");
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("target");
    // Without a stored green target the get answers 120; blue answers the 97.5 the test stores.
    QTest::newRow("green without key: 120") << QJsonValue(1) << 0 << 120.0;
    QTest::newRow("blue stored") << QJsonValue(2) << 0 << 97.5;
    // Colour 3 and a missing colour are refused with the parse-error type 20.
    QTest::newRow("colour 3 refused") << QJsonValue(3) << 20 << 0.0;
    QTest::newRow("colour missing") << QJsonValue(QJsonValue::Undefined) << 20 << 0.0;
}

void TestSetGrayValueTargetCommand::getGrayValueTarget()
{
    QFETCH(QJsonValue, color);
    QFETCH(int, type);
    QFETCH(double, target);
    KT7Test::CameraBench bench;
    QVERIFY(bench.isValid());
    // Only blue gets a stored target; green is left without a key.
    QVERIFY(bench.calibration().setBlueGrayValueTarget(97.5));
    QJsonObject get{{QStringLiteral("V"), QStringLiteral("2.0.0")}};
    if (!color.isUndefined())
        get.insert(QStringLiteral("Color"), color);
    const CommandAnswer answer = KT7Test::exchange(GetGrayValueTarget, get);
    QCOMPARE(answer.type, type);
    if (type != 0)
        return;
    // Apart from the target, a fresh bench answers the ROI of the 75% patch and a tolerance of 1
    // for both colours.
    QCOMPARE(answer.reply, (QJsonObject{{QStringLiteral("V"), 1}, {QStringLiteral("RoiXPos"), 946},
                                        {QStringLiteral("RoiYPos"), 1712}, {QStringLiteral("RoiWidth"), 110},
                                        {QStringLiteral("RoiHeight"), 110}, {QStringLiteral("GrayValueTarget"), target},
                                        {QStringLiteral("GrayValueTargetAbsoluteTolerance"), 1}}));
}

QTEST_GUILESS_MAIN(TestSetGrayValueTargetCommand)
#include "tst_setgrayvaluetargetcommand.moc"
