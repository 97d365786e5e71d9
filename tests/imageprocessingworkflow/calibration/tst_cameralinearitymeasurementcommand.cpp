/*
 * Checks the camera linearity measurement command, both its static helpers and a full exchange
 * against a simulated instrument. The instrument shows a uniform 75 % card, and the sensor is set
 * up so that green at brightness 40 gives a chosen number of gray values per microsecond, so
 * means, variances and fitted lines can be predicted. Request rows check the accepted ranges,
 * helper rows check the mean and variance of image pairs, the saturation index and the one-point
 * regression. Failure rows break the scene, the ROI, the video driver or the lights and expect an
 * error code, a message and the lights switched off again.
 */
#include <cerrno>

#include <QtTest>

#include "camera/hardwarecamerainterface.h"
#include "imageprocessingworkflow/calibration/cameralinearitymeasurementcommand.h"
#include "simulation/instrumentmodel.h"
#include "tests/support/simcamera/instrumentbench.h"
#include "tests/support/workflow/commandexchange.h"

Q_DECLARE_METATYPE(cv::Mat)

using namespace KT7ImgProcWorkflow;
using namespace KT7Test;

namespace {

// The scene and the sensor both use these values, so the slope calculation in sensor() matches
// what the model draws.
const int kBrightness = 40;
const double kReflectance = 0.75;

// A card of 75 % over the whole drawer.
Simulation::CassetteScene uniformField()
{
    Simulation::CassetteScene scene = Simulation::CassetteScene::instrument();
    // Background and drawer share one gray, and the disc and patches are removed, so any ROI on
    // the drawer sees a single value.
    scene.background = scene.drawerGray = static_cast<int>(kReflectance * Simulation::CassetteScene::reflectanceScale);
    scene.drawDisc = false;
    scene.patches.clear();
    return scene;
}

// Green at kBrightness gives `slope` gray values per microsecond; read noise
// variance 1, shot noise variance 0.5 per gray value, or no noise at all.
Simulation::InstrumentOptics sensor(double slope, bool noise)
{
    Simulation::InstrumentOptics optics;
    // Dividing the wanted slope by response, brightness and reflectance makes the model produce
    // exactly that slope per microsecond.
    const double sensitivity = slope / (Simulation::InstrumentModel::response * kBrightness * kReflectance);
    optics.sensitivity = {{sensitivity, sensitivity, sensitivity, sensitivity}};
    optics.readNoise = noise ? 1.0 : 0.0;
    optics.shotNoise = noise ? 0.5 : 0.0;
    return optics;
}

// Only green is requested; the default ROI is 400 x 400 at (1096, 772).
QJsonObject request(int lower, int upper, const QJsonValue& points, const cv::Rect& roi = cv::Rect(1096, 772, 400, 400))
{
    return {{"V", "1.0.0"},
            {"LowerIntegrationTimeMilliseconds", lower},
            {"UpperIntegrationTimeMilliseconds", upper},
            {"NumberOfMeasuredPoints", points},
            {"MillisecondsToWaitAfterLightIsOn", 0},
            {"LightingBrightness", kBrightness},
            {"RoiX", roi.x},
            {"RoiY", roi.y},
            {"RoiWidth", roi.width},
            {"RoiHeight", roi.height},
            {"GetImages", false},
            {"Red", false},
            {"Green", true},
            {"Blue", false}};
}

// An undefined value removes the key, so rows can test missing fields.
QJsonObject with(QJsonObject json, const QString& key, const QJsonValue& value)
{
    if (value.isUndefined())
        json.remove(key);
    else
        json.insert(key, value);
    return json;
}

std::vector<double> numbers(const QJsonValue& array)
{
    std::vector<double> values;
    for (const QJsonValue& value : array.toArray())
        values.push_back(value.toDouble());
    return values;
}

bool near(double value, double expected, double relative)
{
    // With expected 0 only an exact match passes.
    return qAbs(value - expected) <= qAbs(expected) * relative;
}

// The instrument of the measurement: dark level 10, 0.006 per µs.
struct LinearityBench
{
    // Defaults are 0.006 gray values per microsecond with noise.
    explicit LinearityBench(double slope = 0.006, bool noise = true)
        : bench(uniformField(), sensor(slope, noise))
    {
        // A dark pixel reads the black level less 8.
        valid = bench.isValid() && bench.cameraInterface().setBlackLevelCorrection(18);
    }
    InstrumentBench bench;
    bool valid = false;
};

} // namespace

class TestCameraLinearityMeasurementCommand : public QObject
{
    Q_OBJECT
private slots:
    void readsTheRequest_data();
    void readsTheRequest();
    void meanAndVarianceOfTwoImages_data();
    void meanAndVarianceOfTwoImages();
    void saturationIndex_data();
    void saturationIndex();
    void onePointGivesTheHorizontal();
    void measuresThePhotonTransfer();
    void failsWithAMessage_data();
    void failsWithAMessage();
};

void TestCameraLinearityMeasurementCommand::readsTheRequest_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<bool>("accepted");
    const QJsonObject good = request(5, 45, 4);
    QTest::newRow("good") << good << true;
    QTest::newRow("one point") << request(5, 5, 1) << true;
    QTest::newRow("most points") << request(5, 45, int(CameraLinearityMeasurementCommand::MaxMeasuredPoints)) << true;
    QTest::newRow("no point") << request(5, 45, 0) << false;
    QTest::newRow("too many points")
        << request(5, 45, int(CameraLinearityMeasurementCommand::MaxMeasuredPoints) + 1) << false;
    QTest::newRow("lower above upper") << request(46, 45, 4) << false;
    // 4294968 ms is 4294968000 µs, just above 4294967295, the largest unsigned 32-bit value.
    QTest::newRow("microseconds past 32 bits") << request(5, 4294968, 4) << false;
    QTest::newRow("negative time") << request(-5, 45, 4) << false;
    // Brightness is accepted only from 0 to 255 and the wait only up to 60000 ms.
    QTest::newRow("brightness 256") << with(good, "LightingBrightness", 256) << false;
    QTest::newRow("brightness -1") << with(good, "LightingBrightness", -1) << false;
    QTest::newRow("wait past a minute") << with(good, "MillisecondsToWaitAfterLightIsOn", 60001) << false;
    QTest::newRow("GetImages missing") << with(good, "GetImages", QJsonValue::Undefined) << false;
    QTest::newRow("Blue missing") << with(good, "Blue", QJsonValue::Undefined) << false;
    QTest::newRow("ROI as text") << with(good, "RoiX", "left") << false;
    // The version must match "1.0.0" exactly.
    QTest::newRow("other version") << with(good, "V", "1.0.1") << false;
}

void TestCameraLinearityMeasurementCommand::readsTheRequest()
{
    QFETCH(QJsonObject, json);
    QFETCH(bool, accepted);
    CameraLinearityMeasurementCommand command;
    QCOMPARE(command.fromJson(json), accepted);
}

void TestCameraLinearityMeasurementCommand::meanAndVarianceOfTwoImages_data()
{
    QTest::addColumn<cv::Mat>("first");
    QTest::addColumn<cv::Mat>("second");
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("variance");
    cv::Mat ramp(4, 8, CV_8UC1);
    for (int i = 0; i < int(ramp.total()); ++i)
        ramp.data[i] = static_cast<uchar>(20 + 3 * i);
    const double rampMean = cv::mean(ramp)[0];
    cv::Mat alternating = ramp.clone();
    for (int i = 0; i < int(alternating.total()); ++i)
        alternating.data[i] = static_cast<uchar>(ramp.data[i] + (i % 2 ? 2 : -2));
    QTest::newRow("identical") << ramp << ramp.clone() << rampMean << 0.0;
    // The mean is the average of both images' means, whichever image comes first.
    QTest::newRow("offset by 7") << ramp << cv::Mat(ramp + 7) << rampMean + 3.5 << 0.0;
    QTest::newRow("offset below") << cv::Mat(ramp + 7) << ramp << rampMean + 3.5 << 0.0;
    // The expected variance is half that of the pixel difference: a difference of +/-2 has
    // variance 4, half of it 2, while a constant offset gives 0.
    QTest::newRow("plus and minus 2") << ramp << alternating << rampMean << 2.0;
    // Images 0 and 255 still give a constant difference, so the variance is 0.
    QTest::newRow("full range") << cv::Mat(4, 8, CV_8UC1, cv::Scalar(0)) << cv::Mat(4, 8, CV_8UC1, cv::Scalar(255))
                                << 127.5 << 0.0;
}

void TestCameraLinearityMeasurementCommand::meanAndVarianceOfTwoImages()
{
    QFETCH(cv::Mat, first);
    QFETCH(cv::Mat, second);
    QFETCH(double, mean);
    QFETCH(double, variance);
    double measuredMean = -1.0, measuredVariance = -1.0;
    CameraLinearityMeasurementCommand::getMeanAndVarianceOfTwoImages(first, second, measuredMean, measuredVariance);
    QCOMPARE(measuredMean, mean);
    // QCOMPARE on doubles compares relatively, which fails near zero, so both sides are shifted by
    // 1.
    QCOMPARE(measuredVariance + 1.0, variance + 1.0);
}

void TestCameraLinearityMeasurementCommand::saturationIndex_data()
{
    QTest::addColumn<QVector<double>>("variances");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("fitted");
    // The rows expect the last point of the first rise, with 0 when the rise does not pass index
    // 1, as in {1, 4, 4, 4} where equal values end it; fittedPoints is one less than a nonzero
    // index.
    QTest::newRow("falls after 8") << QVector<double>{1, 2, 4, 8, 6, 5} << 3 << 2;
    QTest::newRow("rises to the end") << QVector<double>{1, 2, 4, 8, 16} << 4 << 3;
    QTest::newRow("rises over six") << QVector<double>{1, 2, 3, 4, 5, 6} << 5 << 4;
    QTest::newRow("three rising") << QVector<double>{1, 3, 5} << 2 << 1;
    QTest::newRow("strictly falling") << QVector<double>{9, 7, 5, 3} << 0 << 0;
    QTest::newRow("equal to one before") << QVector<double>{1, 4, 4, 4} << 0 << 0;
    QTest::newRow("two points") << QVector<double>{1, 2} << 0 << 0;
    QTest::newRow("none") << QVector<double>{} << 0 << 0;
}

void TestCameraLinearityMeasurementCommand::saturationIndex()
{
    QFETCH(QVector<double>, variances);
    QFETCH(int, index);
    QFETCH(int, fitted);
    const int found = CameraLinearityMeasurementCommand::getSaturationIndex({variances.begin(), variances.end()});
    QCOMPARE(found, index);
    QCOMPARE(CameraLinearityMeasurementCommand::fittedPoints(found), fitted);
}

void TestCameraLinearityMeasurementCommand::onePointGivesTheHorizontal()
{
    // A single point gives the horizontal direction (1, 0) through that point.
    QCOMPARE(CameraLinearityMeasurementCommand::regression({{5000.0f, 30.0f}}), cv::Vec4f(1.0f, 0.0f, 5000.0f, 30.0f));
}

void TestCameraLinearityMeasurementCommand::measuresThePhotonTransfer()
{
    LinearityBench instrument;
    QVERIFY(instrument.valid);
    // From 5 to 45 ms in 4 points the times are 5, 15, 25 and 35 ms, and the reply lists them
    // twice.
    const CommandAnswer answer = exchange(CameraLinearityMeasurement, request(5, 45, 4));
    QCOMPARE(answer.tag, int(CameraLinearityMeasurement));
    const QJsonObject& reply = answer.reply;
    QCOMPARE(reply.value("Success").toBool(), true);
    QCOMPARE(reply.value("ErrorMessage").toString(), QString("Could not execute command!"));
    QCOMPARE(numbers(reply.value("UsedIntegrationTimesMicroseconds")),
             (std::vector<double>{5000, 15000, 25000, 35000, 5000, 15000, 25000, 35000}));
    const std::vector<double> means = numbers(reply.value("MeanValues"));
    const std::vector<double> variances = numbers(reply.value("VarianceValues"));
    QCOMPARE(means.size(), size_t(4));
    QCOMPARE(variances.size(), size_t(4));
    // Means are 0.006 x time, e.g. 5000 µs gives 30; the expected variances are half the means,
    // after the shot noise of 0.5 per gray value.
    const double expectedMeans[] = {30, 90, 150, 210};
    for (int i = 0; i < 4; ++i) {
        QVERIFY2(near(means[i], expectedMeans[i], 0.01), qPrintable(QString("mean %1: %2").arg(i).arg(means[i])));
        QVERIFY2(near(variances[i], expectedMeans[i] / 2, 0.03),
                 qPrintable(QString("variance %1: %2").arg(i).arg(variances[i])));
    }
    // Four rising variances give index 3, and fittedPoints(3) keeps the first two points.
    QCOMPARE(reply.value("SaturationIndex").toInt(), 3);
    const struct {
        const char* key;
        double expected;
    } lines[] = {{"MeanRegressionUnitVectorX", 0.999982},    {"MeanRegressionUnitVectorY", 0.006000},
                 {"MeanRegressionPointX", 10000},            {"MeanRegressionPointY", 60},
                 {"VarianceRegressionUnitVectorX", 0.894427}, {"VarianceRegressionUnitVectorY", 0.447214},
                 {"VarianceRegressionPointX", 60},           {"VarianceRegressionPointY", 30}};
    for (const auto& line : lines) {
        const double value = reply.value(line.key).toDouble();
        QVERIFY2(near(value, line.expected, 0.02), qPrintable(QString("%1: %2").arg(line.key).arg(value)));
    }
    // The lights are off again, the camera keeps the last time.
    QCOMPARE(instrument.bench.sensor().state().leds, Simulation::LedValues{});
    // The exposure keeps the last requested 35000 µs.
    QVERIFY(qAbs(instrument.bench.sensor().state().exposureUs - 35000.0) < 100.0);
}

void TestCameraLinearityMeasurementCommand::failsWithAMessage_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("saturated at every point") << "saturated" << int(SaturationIndexNotFound) << "no point to fit";
    QTest::newRow("ROI past the right edge") << "roi" << int(RoiOutsideImage)
                                             << "ROI x 2400, y 772, width 400, height 400";
    QTest::newRow("no frame") << "frame" << int(CaptureFailed) << "No image at 5000 µs";
    QTest::newRow("no lights") << "lights" << int(LightsNotSwitched) << "Could not switch on Green";
}

void TestCameraLinearityMeasurementCommand::failsWithAMessage()
{
    QFETCH(QString, failure);
    QFETCH(int, code);
    QFETCH(QString, message);
    // Saturated without noise: every variance is 0, none rises.
    const bool saturated = failure == "saturated";
    // With slope 1.0 even 5000 µs far exceeds 255, and without noise every variance is 0, so none
    // rises.
    LinearityBench instrument(saturated ? 1.0 : 0.006, !saturated);
    QVERIFY(instrument.valid);
    QJsonObject json = request(5, 45, 4);
    if (failure == "roi")
        json = request(5, 45, 4, cv::Rect(2400, 772, 400, 400));
    else if (failure == "frame") {
        instrument.bench.video().clearCalls();
        // Dequeuing a video buffer fails with EINVAL, so no image arrives at the first time.
        instrument.bench.video().failAt(QStringLiteral("VIDIOC_DQBUF"), 1, EINVAL, 1000);
    } else if (failure == "lights")
        instrument.bench.cameraInterface().setLightingControl(nullptr);
    const CommandAnswer answer = exchange(CameraLinearityMeasurement, json);
    // Every failure row expects the same answer type and tag.
    QCOMPARE(answer.type, 21);
    QCOMPARE(answer.tag, 14);
    QCOMPARE(answer.errorCode(), code);
    const QString text = answer.reply.value("ErrorMessage").toString();
    QVERIFY2(text.contains(message), qPrintable(text));
    // The lights are switched off even after a failure.
    QCOMPARE(instrument.bench.sensor().state().leds, Simulation::LedValues{});
}

QTEST_GUILESS_MAIN(TestCameraLinearityMeasurementCommand)
#include "tst_cameralinearitymeasurementcommand.moc"
