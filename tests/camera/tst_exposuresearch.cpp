/*
 * Table-driven check of both integration-time searches on a simulated camera whose gray value
 * follows slope * time + offset. Each row sets the model, the starting green time, the saturation
 * limit, and optionally which capture comes back empty. `search()` runs the chosen search once. It
 * then compares the outcome, error code and message, the green time stored in the bench's camera
 * settings, and the number of captures taken. A zero in `finalTime` or `captures` skips that
 * check.
 */
#include <QtTest>

#include "camera/imageprocessingworkflowerrors.h"
#include "common/settings_calibration.h"
#include "common/settings_camera.h"
#include "imageanalysis/image_processing.h"
#include "tests/support/simcamera/camerabench.h"
#include "tests/support/simcamera/simulatedcamera.h"

using namespace KT7ImgProcWorkflow;
using KT7Test::SimulatedCamera;

// Both integration-time searches on the simulated camera, with the
// calibration defaults: target 120 ± 1 in the region (946, 1712, 110, 110),
// probes at 10000 and 35000 µs, times 32 to 100000 µs, saturation at 240.
class TestExposureSearch : public QObject
{
    Q_OBJECT
private slots:
    void search_data();
    void search();
};

// Chooses between `setIntegrationTimeByGrayValueTarget` and `setIntegrationTimeByBinarySearch` in
// `search()`.
enum class Search { Linear, Bisection };
Q_DECLARE_METATYPE(Search)

void TestExposureSearch::search_data()
{
    QTest::addColumn<Search>("search");
    QTest::addColumn<double>("slope");
    QTest::addColumn<double>("offset");
    QTest::addColumn<unsigned>("initialTime");
    QTest::addColumn<bool>("ignoreSaturation");
    QTest::addColumn<int>("saturationValue");
    // A 1-based capture index, passed to `failCapture`.
    QTest::addColumn<unsigned>("failingCapture"); // 0: none
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("code");          // with found false
    QTest::addColumn<QString>("message");   // part of the message, with found false
    QTest::addColumn<unsigned>("finalTime"); // 0: a time whose gray is within the tolerance
    QTest::addColumn<unsigned>("captures");  // 0: not checked

    const QString green = QStringLiteral("'green'");
    // gray = 0.004 * t: 30000 µs give 120.
    QTest::newRow("linear: first frame in tolerance")
        << Search::Linear << 0.004 << 0.0 << 30000u << false << 240 << 0u << true << 0 << QString() << 30000u << 1u;
    // Start at 10000 µs (gray 40). The probes read 40 at 10000 and 140 at 35000, so the line asks
    // for 10000 + 80 * 25000 / 100 = 30000 µs. That is four captures: the first frame, two probes
    // and the result.
    QTest::newRow("linear: one attempt on the linear model")
        << Search::Linear << 0.004 << 0.0 << 10000u << false << 240 << 0u << true << 0 << QString() << 30000u << 4u;
    // Both probes read 100, so the probes give no slope and the computed time falls outside the
    // allowed range. The original time is kept.
    QTest::newRow("linear: equal probes below the target")
        << Search::Linear << 0.0 << 100.0 << 20000u << false << 240 << 0u << false << int(IntegrationTimeAboveMaximum)
        << QStringLiteral("The calculated integration time 4294967295 is not within the range 32 - 100000!")
        << 20000u << 4u;
    QTest::newRow("linear: equal probes above the target")
        << Search::Linear << 0.0 << 150.0 << 20000u << false << 240 << 0u << false << int(IntegrationTimeBelowMinimum)
        << QStringLiteral("The calculated integration time 0 is not within the range 32 - 100000!") << 20000u << 4u;
    // The upper probe at 35000 µs would read 280, above the saturation limit of 240, so the search
    // stops after two captures.
    QTest::newRow("linear: saturated upper probe")
        << Search::Linear << 0.008 << 0.0 << 10000u << false << 240 << 0u << false
        << int(GrayValueReferenceSaturated) << green + QStringLiteral(". The Gray Value Reference Area") << 10000u
        << 2u;
    // A frame in tolerance but saturated (saturation set to 100) is not accepted.
    QTest::newRow("linear: saturated frame in tolerance still searches")
        << Search::Linear << 0.004 << 0.0 << 30000u << false << 100 << 0u << false
        << int(GrayValueReferenceSaturated) << QStringLiteral("value 100 or higher") << 30000u << 2u;
    // Probes 255 (clipped) and 80 put the computed time at 15714 µs, gray 126:
    // five misses, and the last time stays.
    QTest::newRow("linear: saturation ignored, five misses keep the last time")
        << Search::Linear << 0.008 << 0.0 << 10000u << true << 240 << 0u << false << int(IntegrationTimeError)
        << QStringLiteral("for the color 'green'.\nMaybe the difference") << 15714u << 16u;
    // The lower probe is clipped at 0, so the line through the probes misses.
    QTest::newRow("linear: five misses restore the time")
        << Search::Linear << 0.004 << -60.0 << 30000u << false << 240 << 0u << false << int(IntegrationTimeError)
        << QStringLiteral("Could not adjust integration time for the color 'green'.") << 30000u << 16u;
    // The third capture is the upper probe. It comes back empty, so the search fails without
    // moving the time.
    QTest::newRow("linear: empty probe frame")
        << Search::Linear << 0.004 << 0.0 << 10000u << false << 240 << 3u << false << int(CaptureFailed)
        << QStringLiteral("Could not capture image!") << 10000u << 3u;
    QTest::newRow("linear: empty first frame")
        << Search::Linear << 0.004 << 0.0 << 10000u << false << 240 << 1u << false << int(CaptureFailed)
        << QStringLiteral("Could not capture image!") << 10000u << 1u;

    QTest::newRow("bisection: first frame in tolerance")
        << Search::Bisection << 0.004 << 0.0 << 30000u << false << 240 << 0u << true << 0 << QString() << 30000u
        << 1u;
    QTest::newRow("bisection: reaches the target on the linear model")
        << Search::Bisection << 0.004 << 0.0 << 10000u << false << 240 << 0u << true << 0 << QString() << 0u << 0u;
    // Here 0.002 * t + 37 = 120 at 41500 µs. The start of 90000 µs (gray 217) approaches the
    // target from above.
    QTest::newRow("bisection: reaches the target with an offset")
        << Search::Bisection << 0.002 << 37.0 << 90000u << false << 240 << 0u << true << 0 << QString() << 0u << 0u;
    // A constant gray of 100 can never reach 120. The search gives up and leaves the time at
    // 20000.
    QTest::newRow("bisection: target out of reach")
        << Search::Bisection << 0.0 << 100.0 << 20000u << false << 240 << 0u << false << int(IntegrationTimeError)
        << QStringLiteral("Could not adjust integration time") << 20000u << 0u;
    // A constant 250 is over the limit of 240 even at the shortest time, so bisection reports
    // saturation.
    QTest::newRow("bisection: saturated at the shortest time")
        << Search::Bisection << 0.0 << 250.0 << 20000u << false << 240 << 0u << false
        << int(GrayValueReferenceSaturated) << green << 20000u << 0u;
    QTest::newRow("bisection: empty frame")
        << Search::Bisection << 0.004 << 0.0 << 10000u << false << 240 << 3u << false << int(CaptureFailed)
        << QStringLiteral("Could not capture image!") << 10000u << 3u;
}

void TestExposureSearch::search()
{
    QFETCH(Search, search);
    QFETCH(double, slope);
    QFETCH(double, offset);
    QFETCH(unsigned, initialTime);
    QFETCH(bool, ignoreSaturation);
    QFETCH(int, saturationValue);
    QFETCH(unsigned, failingCapture);
    QFETCH(bool, found);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(unsigned, finalTime);
    QFETCH(unsigned, captures);

    KT7Test::CameraBench bench;
    QVERIFY(bench.isValid());
    // Saturation is read from the calibration, so each row's limit must be stored there before the
    // search runs.
    QVERIFY(bench.calibration().setCameraSaturationValue(saturationValue));
    // The start time is set both in the bench's settings, where the result is read back, and in
    // the simulated camera's model.
    QVERIFY(bench.camera().setIntegrationTimeByColor(initialTime, Global::Green));
    SimulatedCamera camera;
    camera.setExposureModel({slope, offset});
    camera.setIntegrationTime(initialTime, Global::Green);
    if (failingCapture)
        camera.failCapture(failingCapture);
    // A code left by an earlier failure must not be mistaken for this one's.
    camera.m_errorCode = -1;
    camera.m_errorMessage = QStringLiteral("earlier");

    const cv::Rect roi = bench.calibration().grayValueTargetRoi();
    cv::Mat image;
    const bool result = search == Search::Linear
                            ? camera.setIntegrationTimeByGrayValueTarget(image, Global::Green, ignoreSaturation)
                            : camera.setIntegrationTimeByBinarySearch(image, Global::Green, roi, 120.0f, 1.0f);

    QCOMPARE(result, found);
    // Read from the bench settings, because the searches store their result there.
    const unsigned time = bench.camera().integrationTimeByColor(Global::Green);
    if (found) {
        QCOMPARE(camera.m_errorCode, -1);
        // In float, as the search compares.
        const float mean = static_cast<float>(KT7ImageProcessing::ImageProcessing::Mean(image(roi)));
        QVERIFY2(std::fabs(mean - 120.0f) <= 1.0f, qPrintable(QString::number(mean)));
        // Checks the stored time itself, not only the returned frame: the model's gray at that
        // time rounds to within the tolerance.
        QVERIFY(std::fabs(std::round(camera.grayAt(time)) - 120.0) <= 1.0);
        // Success makes the time permanent.
        QVERIFY(!bench.camera().isDirtyGreen());
    } else {
        // The row's message need only appear inside the full message. A mismatch prints the actual
        // text.
        QCOMPARE(camera.m_errorCode, code);
        QVERIFY2(camera.m_errorMessage.contains(message), qPrintable(camera.m_errorMessage));
    }
    if (finalTime)
        QCOMPARE(time, finalTime);
    if (captures)
        QCOMPARE(camera.captureCount(), captures);
}

QTEST_GUILESS_MAIN(TestExposureSearch)
#include "tst_exposuresearch.moc"
