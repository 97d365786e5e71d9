/*
 * Runs FixedIntegrationTimeImageCapture, and FindBarcode which uses it, on the simulated
 * instrument through the command exchange. It then checks what the sensor, the LED driver bus and
 * the video log show afterwards. Successful captures are compared pixel for pixel with the image
 * kept in studioPipeline, and against the model's noise-free mean under the requested light.
 * Refused or failing requests must leave the lights, the exposure and the stored image untouched.
 * cleanup clears the pipeline after every test function so that no captured image carries over.
 */
#include <QJsonArray>
#include <QtTest>

#include <opencv2/imgcodecs.hpp>

#include "camera/hardwarecamerainterface.h"
#include "imageprocessingworkflow/calibration/fixedintegrationtimeimagecapturecommand.h"
#include "imageprocessingworkflow/commands/findbarcodecommand.h"
#include "simulation/simulatedleddriver.h"
#include "tests/support/simcamera/instrumentbench.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "tests/support/workflow/commandexchange.h"

using namespace KT7ImgProcWorkflow;
using KT7Test::CommandAnswer;
using KT7Test::InstrumentBench;

namespace {

// The 110×110 region whose mean is checked against the bench model's noise-free prediction.
const cv::Rect patch75(946, 1712, 110, 110);

QJsonObject request(int milliseconds, int color, int brightness)
{
    // Builds a request with a single colour and brightness entry in ColorToLightingBrightness.
    return QJsonObject{{QStringLiteral("V"), QStringLiteral("1.0.0")},
                       {QStringLiteral("IntegrationTimeMilliseconds"), milliseconds},
                       {QStringLiteral("ColorToLightingBrightness"),
                        QJsonArray{QJsonObject{{QStringLiteral("Item1"), color}, {QStringLiteral("Item2"), brightness}}}}};
}

bool allDark(const Simulation::SensorState& state)
{
    // True only if every value in every LED group is zero, meaning the capture left all lights
    // off.
    for (const auto& group : state.leds) {
        for (int value : group) {
            if (value != 0)
                return false;
        }
    }
    return true;
}

} // namespace

// The fixed-time capture on the simulated instrument: what the sensor and the
// LED driver really did, as the frame shows it.
class TestFixedIntegrationTimeCaptureOnInstrument : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void capturesAtTheTimeUnderTheLight();
    void refusedLightSwitchesNothing_data();
    void refusedLightSwitchesNothing();
    void missingLightingIsNotASuccess();
    void barcodeSearchReadsTheCassetteCode();
};

void TestFixedIntegrationTimeCaptureOnInstrument::cleanup()
{
    KT7Test::studioPipeline().clear();
}

void TestFixedIntegrationTimeCaptureOnInstrument::capturesAtTheTimeUnderTheLight()
{
    InstrumentBench bench;
    QVERIFY(bench.isValid());
    const CommandAnswer answer = KT7Test::exchange(FixedIntegrationTimeImageCapture, request(25, Global::Green, 40));
    QCOMPARE(answer.type, 0);
    QCOMPARE(answer.tag, 0);

    const QByteArray png =
        QByteArray::fromBase64(answer.reply.value(QStringLiteral("PngImageBase64")).toString().toLatin1());
    // The PNG is decoded unchanged, so the NORM_INF of 0 below proves that the reply image and the
    // pipeline image are identical, pixel for pixel.
    const cv::Mat decoded = cv::imdecode(std::vector<uchar>(png.begin(), png.end()), cv::IMREAD_UNCHANGED);
    const cv::Mat captured = CaptureImageCommand::capturedImage(KT7Test::studioPipeline());
    QCOMPARE(decoded.size(), cv::Size(2592, 1944));
    QCOMPARE(decoded.type(), CV_8UC1);
    QCOMPARE(cv::norm(decoded, captured, cv::NORM_INF), 0.0);

    // Taken at 25 ms with green 40 in every group, dark afterwards.
    QVERIFY(qAbs(bench.sensor().exposureUs() - 25000.0) <= 10.0);
    Simulation::SensorState during = bench.sensor().state();
    QVERIFY(allDark(during));
    // The sensor is dark again by now, so the state during the exposure is rebuilt with green 40
    // in the middle slot of every group, and the model predicts the patch mean from that. The
    // tolerance is 0.3 gray values.
    for (auto& group : during.leds)
        group = {{0, 40, 0}};
    const double expected = bench.model().noiseFreeMean(during, patch75);
    QVERIFY2(qAbs(cv::mean(captured(patch75))[0] - expected) <= 0.3,
             qPrintable(QStringLiteral("%1 against %2").arg(cv::mean(captured(patch75))[0]).arg(expected)));
}

void TestFixedIntegrationTimeCaptureOnInstrument::refusedLightSwitchesNothing_data()
{
    QTest::addColumn<int>("color");
    QTest::addColumn<int>("brightness");
    // Colour 3 lies past the three LED colours, and brightness 256 lies past what the driver
    // takes. Both must be refused while the request is read.
    QTest::newRow("Item1 3") << 3 << 40;
    QTest::newRow("Item2 256") << 1 << 256;
}

void TestFixedIntegrationTimeCaptureOnInstrument::refusedLightSwitchesNothing()
{
    QFETCH(int, color);
    QFETCH(int, brightness);
    InstrumentBench bench;
    QVERIFY(bench.isValid());
    const double exposure = bench.sensor().exposureUs();
    const CommandAnswer answer = KT7Test::exchange(FixedIntegrationTimeImageCapture, request(25, color, brightness));
    QCOMPARE(answer.type, 20);
    // A refusal answers with type 20 and the single byte 31.
    QCOMPARE(answer.payload, QByteArray(1, char(31)));
    // Nothing may reach the hardware: no LED driver message, no change of exposure and no dequeued
    // frame.
    QVERIFY(bench.bus().messages(Simulation::SimulatedLedDriver::address).isEmpty());
    QCOMPARE(bench.sensor().exposureUs(), exposure);
    QVERIFY(!bench.video().names().contains(QStringLiteral("VIDIOC_DQBUF")));
}

void TestFixedIntegrationTimeCaptureOnInstrument::missingLightingIsNotASuccess()
{
    InstrumentBench bench;
    QVERIFY(bench.isValid());
    // Without lighting control the lights cannot be switched, which must give the
    // LightsNotSwitched error (tag 14, type 21) and leave no image behind.
    bench.cameraInterface().setLightingControl(nullptr);
    const CommandAnswer answer = KT7Test::exchange(FixedIntegrationTimeImageCapture, request(25, Global::Green, 40));
    QCOMPARE(answer.type, 21);
    QCOMPARE(answer.tag, 14);
    QVERIFY(answer.errorCode() != 1);
    QCOMPARE(answer.errorCode(), int(LightsNotSwitched));
    QVERIFY(CaptureImageCommand::capturedImage(KT7Test::studioPipeline()).empty());
}

void TestFixedIntegrationTimeCaptureOnInstrument::barcodeSearchReadsTheCassetteCode()
{
    InstrumentBench bench(Simulation::CassetteScene::instrumentWithCassette());
    QVERIFY(bench.isValid());
    const CommandAnswer answer = KT7Test::exchange(FindBarcode, QJsonObject{{QStringLiteral("V"), QStringLiteral("3.0.0")}});
    QVERIFY2(answer.type == 0, answer.payload.constData());
    // The barcode texts are read from the pipeline that the exchange filled, and exactly one
    // cassette code must be found.
    const std::vector<QString> texts = FindBarcodeCommand::barcodeTexts(KT7Test::studioPipeline());
    QCOMPARE(texts.size(), size_t(1));
    QCOMPARE(texts.front(), QStringLiteral("KT7-0001-LOT42"));
    // The capture was the fixed-time one, with the lights off afterwards.
    QVERIFY(qAbs(bench.sensor().exposureUs() - 30000.0) <= 10.0);
    QVERIFY(allDark(bench.sensor().state()));
}

QTEST_GUILESS_MAIN(TestFixedIntegrationTimeCaptureOnInstrument)
#include "tst_fixedintegrationtimecaptureoninstrument.moc"
