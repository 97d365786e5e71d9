/*
 * Tests the linearity check command on synthetic frames. referenceCard paints three patches at
 * chosen means, and setCapture puts that frame and its lighting colours into a pipeline context.
 * Each test then runs LinearityCheckCommand on that context, or through the studio exchange. init
 * opens a fresh camera bench with the start-up check switched on and empties the context; cleanup
 * empties the studio pipeline, so no capture carries over between tests. The tests pin the warning
 * and blocking thresholds, the stop after the first failing patch, the logged delta lines, the
 * colour that picks the references, the switched-off check, unmeasurable inputs and the wire
 * replies.
 */
#include <QtTest>

#include <opencv2/core.hpp>

#include "common/kt7settings.h"
#include "common/settings_calibration.h"
#include "common/settingsdevice.h"
#include "imageprocessingworkflow/calibration/linearitycheckcommand.h"
#include "imageprocessingworkflow/commands/captureimagecommand.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/simcamera/camerabench.h"
#include "tests/support/workflow/commandexchange.h"

using namespace KT7ImgProcWorkflow;
using KT7Test::CommandAnswer;

namespace {

// The default regions of the three patches.
const cv::Rect patch5(1821, 1701, 110, 110);
const cv::Rect patch50(1525, 1707, 110, 110);
const cv::Rect patch90(1236, 1712, 110, 110);

// Fills the region so that its mean is exactly value: halves alternate
// between the two neighbouring gray values.
void paint(cv::Mat& image, const cv::Rect& roi, double value)
{
    // The integer part is the lower gray value. For 4.5, low is 4 and pixels with an even x + y
    // get 5; each 110-wide row holds 55 of each, so the patch mean is exactly 4.5, while a whole
    // value sets every pixel to it.
    const int low = static_cast<int>(value);
    for (int y = roi.y; y < roi.br().y; ++y) {
        for (int x = roi.x; x < roi.br().x; ++x)
            image.at<uchar>(y, x) = static_cast<uchar>(low + ((value > low && (x + y) % 2 == 0) ? 1 : 0));
    }
}

// A frame whose patches read exactly the default references (5, 100, 180)
// plus the given deltas.
cv::Mat referenceCard(double delta5, double delta50, double delta90)
{
    // One 8-bit channel of 1944 rows by 2592 columns with background 40; the patches are painted
    // over it at the default regions.
    cv::Mat image(1944, 2592, CV_8UC1, cv::Scalar(40));
    // Example: delta5 of 10.5 paints the 5% patch at mean 15.5.
    paint(image, patch5, 5 + delta5);
    paint(image, patch50, 100 + delta50);
    paint(image, patch90, 180 + delta90);
    return image;
}

void setCapture(PipelineContext& pipeline, const cv::Mat& image, std::vector<Global::Color> colors)
{
    // Assigning a default CapturedImage first drops whatever an earlier capture left in the state.
    // The order of colours matters: the first one picks the references the check compares against.
    CapturedImage& captured = pipeline.state<CapturedImage>();
    captured = CapturedImage();
    captured.setImage(image);
    captured.setLightingColors(colors);
}

} // namespace

// The linearity check on fixed images: which patch fails on which level,
// what is logged, and what it needs to measure at all.
class TestLinearityCheckCommand : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void deltas_data();
    void deltas();
    void firstCaptureColorSelectsTheReferences();
    void switchedOffPassesWithoutImage();
    void cannotMeasure_data();
    void cannotMeasure();
    void studioReplies();

private:
    // Recreated in init and released in cleanup, so each test starts on a new bench.
    std::unique_ptr<KT7Test::CameraBench> m_bench;
    // The context most tests pass straight to execute; only studioReplies goes through the studio
    // pipeline instead.
    PipelineContext m_pipeline;
};

void TestLinearityCheckCommand::init()
{
    m_bench = std::make_unique<KT7Test::CameraBench>();
    QVERIFY(m_bench->isValid());
    // Switched on so that execute really measures; switchedOffPassesWithoutImage turns it off
    // again.
    QVERIFY(m_bench->settings().settingsDevice()->writeInitCheckOnStartUp(true));
    // Clearing drops the previous test's capture, which the no-image cases rely on.
    m_pipeline.clear();
}

void TestLinearityCheckCommand::cleanup()
{
    // studioReplies places its capture in the studio pipeline rather than in m_pipeline, so it is
    // emptied here before the next test.
    KT7Test::studioPipeline().clear();
    m_bench.reset();
}

void TestLinearityCheckCommand::deltas_data()
{
    QTest::addColumn<double>("delta5");
    QTest::addColumn<double>("delta50");
    QTest::addColumn<double>("delta90");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // Number of delta lines logged at info level. Patches are logged in the order 5%, 50%, 90%,
    // and logging stops after the first failing patch, whether it fails on warning or blocking
    // level.
    QTest::addColumn<int>("loggedPatches");

    const QString warning5 = QStringLiteral("LinearityCheckCommand: Linearity Check for 5% gray value reference failed "
                                            "on warning level!\nPlease clean the gray value references!");
    // Defaults: warning 4, blocking 5, both strict.
    QTest::newRow("all on the references") << 0.0 << 0.0 << 0.0 << 0 << QString() << 3;
    // A delta of exactly 4 equals the warning level and so passes, and -4 passes alike, since the
    // deltas are taken as absolute.
    QTest::newRow("delta exactly 4 passes") << 4.0 << -4.0 << 4.0 << 0 << QString() << 3;
    QTest::newRow("4.5 warns") << 4.5 << 0.0 << 0.0 << 14 << warning5 << 1;
    // Exactly 5 only reaches the blocking level, so it warns with code 14 instead of blocking with
    // 13.
    QTest::newRow("exactly 5 warns") << 5.0 << 0.0 << 0.0 << 14 << warning5 << 1;
    // 10.5 is past blocking on the first patch; the deltas of 20 on the others are never measured,
    // so a single line is logged.
    QTest::newRow("10.5 on 5% blocks, later patches not logged")
        << 10.5 << 20.0 << 20.0 << 13
        << QStringLiteral("LinearityCheckCommand: Linearity Check for 5% gray value reference failed!") << 1;
    // -5.5 on the 50% patch lies 5.5 away and blocks; the 5% patch before it passed, so two lines
    // are logged.
    QTest::newRow("below the reference counts alike") << 0.0 << -5.5 << 0.0 << 13
        << QStringLiteral("LinearityCheckCommand: Linearity Check for 50% gray value reference failed!") << 2;
    // Deltas 1 and 2 stay under warning, and -4.5 on the last patch warns, so all three lines are
    // logged.
    QTest::newRow("90% warns") << 1.0 << 2.0 << -4.5 << 14
        << QStringLiteral("LinearityCheckCommand: Linearity Check for 90% gray value reference failed on warning "
                          "level!\nPlease clean the gray value references!")
        << 3;
}

void TestLinearityCheckCommand::deltas()
{
    QFETCH(double, delta5);
    QFETCH(double, delta50);
    QFETCH(double, delta90);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(int, loggedPatches);

    // Green alone selects the green references, which the card matches at zero deltas.
    setCapture(m_pipeline, referenceCard(delta5, delta50, delta90), {Global::Green});
    KT7Test::ProgramLogCapture log;
    LinearityCheckCommand check;
    const bool passed = check.execute(m_pipeline);
    // Code 0 in the table means a pass; any other code expects execute to return false and
    // success() to agree.
    QCOMPARE(passed, code == 0);
    QCOMPARE(check.success(), passed);
    if (!passed) {
        QCOMPARE(check.errorCode(), code);
        QCOMPARE(check.errorMessage(), message);
        QCOMPARE(check.getErrorInfo().moduleId(), QStringLiteral("XERA10-SF-0030"));
    }
    // Only the per-patch delta lines are counted; any other info lines are filtered out.
    const QStringList deltaLines = log.lines("info").filter(QStringLiteral("Reflectivity Reference Check: Delta"));
    QCOMPARE(deltaLines.size(), loggedPatches);
    const char* const percents[] = {"5%", "50%", "90%"};
    for (int i = 0; i < loggedPatches; ++i)
        QVERIFY2(deltaLines.at(i).startsWith(QStringLiteral("Linearity %1 Reflectivity Reference Check: Delta from "
                                                            "reference: ").arg(QLatin1String(percents[i]))),
                 qPrintable(deltaLines.at(i)));
}

void TestLinearityCheckCommand::firstCaptureColorSelectsTheReferences()
{
    // Blue's references are far off; green's match the card.
    SettingsCalibration& calibration = m_bench->calibration();
    // A blue 5% reference of 60 against a card patch of 5 gives a delta of 55, far past blocking,
    // while green still matches.
    QVERIFY(calibration.setBlueFivePercentGrayValueReference(60));
    setCapture(m_pipeline, referenceCard(0, 0, 0), {Global::Green, Global::Blue});
    LinearityCheckCommand greenFirst;
    QVERIFY(greenFirst.execute(m_pipeline));

    setCapture(m_pipeline, referenceCard(0, 0, 0), {Global::Blue, Global::Green});
    LinearityCheckCommand blueFirst;
    // Same card with the colours swapped: blue now comes first and selects the references, so the
    // 5% patch blocks with 13.
    QVERIFY(!blueFirst.execute(m_pipeline));
    QCOMPARE(blueFirst.errorCode(), 13);
}

void TestLinearityCheckCommand::switchedOffPassesWithoutImage()
{
    // With the start-up check off, the command passes even though init left the context without
    // any image.
    QVERIFY(m_bench->settings().settingsDevice()->writeInitCheckOnStartUp(false));
    LinearityCheckCommand check;
    QVERIFY(check.execute(m_pipeline));
    QVERIFY(check.success());
    // The error message keeps this text even when the command succeeds; the studio replies carry
    // it too.
    QCOMPARE(check.errorMessage(), QStringLiteral("Could not execute command!"));
}

void TestLinearityCheckCommand::cannotMeasure_data()
{
    QTest::addColumn<bool>("withImage");
    QTest::addColumn<bool>("withColor");
    // Four ints in x, y, width, height order, turned into a cv::Rect in cannotMeasure.
    QTest::addColumn<QVector<int>>("roi50"); // x, y, width, height
    QTest::addColumn<QString>("cause");

    const QVector<int> defaultRoi{1525, 1707, 110, 110};
    QTest::newRow("no image") << false << true << defaultRoi << QStringLiteral("No captured image");
    QTest::newRow("no lighting colour") << true << false << defaultRoi << QStringLiteral("no lighting color");
    QTest::newRow("50% ROI past the right edge")
        << true << true << QVector<int>{2500, 1707, 110, 110} << QStringLiteral("50% gray value reference ROI (2500, 1707");
    // 2147483600 + 110 exceeds 2147483647, the largest 32-bit int, so the right edge cannot be
    // formed in int.
    QTest::newRow("50% ROI wrapping 32 bits")
        << true << true << QVector<int>{2147483600, 1707, 110, 110} << QStringLiteral("50% gray value reference ROI");
    // A width of 0 leaves no pixel to average.
    QTest::newRow("50% ROI of no width") << true << true << QVector<int>{1525, 1707, 0, 110}
                                         << QStringLiteral("50% gray value reference ROI");
}

void TestLinearityCheckCommand::cannotMeasure()
{
    QFETCH(bool, withImage);
    QFETCH(bool, withColor);
    QFETCH(QVector<int>, roi50);
    QFETCH(QString, cause);

    // Storing the bad ROI must succeed, so the refusal tested below comes from the check when it
    // measures.
    QVERIFY(m_bench->calibration().setFiftyPercentGrayValueRoi(cv::Rect(roi50[0], roi50[1], roi50[2], roi50[3])));
    std::vector<Global::Color> colors;
    if (withColor)
        colors.push_back(Global::Green);
    // A default cv::Mat has no pixels, which gives the no-image case; an empty colour list gives
    // the no-colour case.
    setCapture(m_pipeline, withImage ? referenceCard(0, 0, 0) : cv::Mat(), colors);
    LinearityCheckCommand check;
    QVERIFY(!check.execute(m_pipeline));
    // Every cannot-measure cause shares code 11; only the message tells them apart.
    QCOMPARE(check.errorCode(), 11);
    QVERIFY2(check.errorMessage().contains(cause), qPrintable(check.errorMessage()));
}

void TestLinearityCheckCommand::studioReplies()
{
    // The exchange runs the command on the studio pipeline, so the capture goes there and not into
    // m_pipeline.
    setCapture(KT7Test::studioPipeline(), referenceCard(0, 0, 0), {Global::Green});
    const QJsonObject request{{QStringLiteral("V"), QStringLiteral("1.0.0")}};
    CommandAnswer answer = KT7Test::exchange(LinearityCheck, request);
    // A passing check answers type 0 with tag 24, and its reply gives V as the number 1.
    QCOMPARE(answer.type, 0);
    QCOMPARE(answer.tag, 24);
    QCOMPARE(answer.reply, (QJsonObject{{QStringLiteral("V"), 1}, {QStringLiteral("Success"), true},
                                        {QStringLiteral("ErrorMessage"), QStringLiteral("Could not execute command!")}}));

    // 4.5 on the 50% patch warns; the error reply comes as type 21 with tag 14 and carries code
    // 14.
    setCapture(KT7Test::studioPipeline(), referenceCard(0, 4.5, 0), {Global::Green});
    answer = KT7Test::exchange(LinearityCheck, request);
    QCOMPARE(answer.type, 21);
    QCOMPARE(answer.tag, 14);
    QCOMPARE(answer.errorCode(), 14);

    // Only version 1.0.0 is accepted; 2.0.0 is refused with the parse-error type 20.
    answer = KT7Test::exchange(LinearityCheck, QJsonObject{{QStringLiteral("V"), QStringLiteral("2.0.0")}});
    QCOMPARE(answer.type, 20);
}

QTEST_GUILESS_MAIN(TestLinearityCheckCommand)
#include "tst_linearitycheckcommand.moc"
