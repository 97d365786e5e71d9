/*
 * Unit tests for FixedIntegrationTimeImageCaptureCommand on a CameraBench with a RecordingCamera.
 * The camera logs lights on and off, exposure and capture calls, and renders a scene holding one
 * code. init builds a fresh bench and camera and installs the camera on the
 * CameraInterfaceController singleton. cleanup clears the pipeline and removes the camera before
 * destroying it. The tests cover reading requests, the order of camera calls through a
 * JsonCommandHandler, failures that leave no image, how a capture clears earlier barcode results,
 * and the setters used without JSON.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>

#include "camera/camerainterfacecontroller.h"
#include "imageprocessingworkflow/calibration/fixedintegrationtimeimagecapturecommand.h"
#include "imageprocessingworkflow/commands/findbarcodecommand.h"
#include "imageprocessingworkflow/framework/jsoncommandhandler.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "tests/support/scenes/scenerenderer.h"
#include "tests/support/simcamera/camerabench.h"
#include "tests/support/simcamera/recordingcamera.h"
#include "tests/support/workflow/commandexchange.h"
#include "tests/support/workflow/envelope.h"
#include "tests/support/workflow/replyrecorder.h"

using namespace KT7ImgProcWorkflow;
using namespace KT7Test;

namespace {

QJsonObject parse(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

QString lightsOf(const FixedIntegrationTimeImageCaptureCommand& command)
{
    // Renders the lights as "colour/brightness" pairs joined by spaces, for example "0/60 1/60
    // 2/60", and gives an empty string for no lights.
    QStringList lights;
    for (const auto& light : command.lights())
        lights << QStringLiteral("%1/%2").arg(std::get<0>(light)).arg(std::get<1>(light));
    return lights.join(QLatin1Char(' '));
}

} // namespace

class TestFixedIntegrationTimeImageCaptureCommand : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void readsTheRequest_data();
    void readsTheRequest();
    void capturesUnderTheLightsAndRepliesAsTagZero();
    void emptyLightListTakesTheFrameAsTheLightsAre();
    void failingCameraLeavesNoImage_data();
    void failingCameraLeavesNoImage();
    void clearsThePipelineLikeACapture();
    void allBrightnessesGiveRedGreenBlue();

private:
    std::unique_ptr<CameraBench> m_bench;
    std::unique_ptr<RecordingCamera> m_camera;
};

void TestFixedIntegrationTimeImageCaptureCommand::init()
{
    m_bench = std::make_unique<CameraBench>();
    QVERIFY(m_bench->isValid());
    // One code at (1300, 700) gives FindBarcode something to read in
    // clearsThePipelineLikeACapture.
    SceneCode code;
    code.text = "KT7-0001-LOT42";
    code.centre = {1300, 700};
    m_camera = std::make_unique<RecordingCamera>(CassetteScene::codesOnly({code}));
    // The LEDs come from the bench, and failingCameraLeavesNoImage removes them to make switching
    // the lights fail.
    m_camera->setLightingControl(&m_bench->leds());
    CameraInterfaceController::instance()->setCameraInterface(m_camera.get());
}

void TestFixedIntegrationTimeImageCaptureCommand::cleanup()
{
    studioPipeline().clear();
    // The camera is removed from the singleton before it is freed, so the controller never holds a
    // dangling pointer.
    CameraInterfaceController::instance()->removeCameraInterface(m_camera.get());
    m_camera.reset();
    m_bench.reset();
}

void TestFixedIntegrationTimeImageCaptureCommand::readsTheRequest_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("lights");
    QTest::addColumn<int>("errorCode");
    // Every row expects error code 1 except "other version", which expects 52. Lights and the 25
    // ms time are compared only on accepted rows.
    QTest::newRow("one light")
        << QByteArray(R"({"V":"1.0.0","IntegrationTimeMilliseconds":25,"ColorToLightingBrightness":[{"Item1":1,"Item2":40}]})")
        << true << "1/40" << 1;
    QTest::newRow("no lights") << QByteArray(R"({"V":"1.0.0","IntegrationTimeMilliseconds":25,"ColorToLightingBrightness":[]})")
                               << true << "" << 1;
    // Missing or fractional values read as 0 and are still accepted: {"Item1":2} gives 2/0,
    // {"Item2":50} gives 0/50, and {"Item1":1.5,"Item2":7} gives 0/7.
    QTest::newRow("missing brightness, colour, fraction")
        << QByteArray(R"({"V":"1.0.0","IntegrationTimeMilliseconds":25,"ColorToLightingBrightness":[{"Item1":2},{"Item2":50},{"Item1":1.5,"Item2":7}]})")
        << true << "2/0 0/50 0/7" << 1;
    QTest::newRow("lights missing") << QByteArray(R"({"V":"1.0.0","IntegrationTimeMilliseconds":25})") << false << ""
                                    << 1;
    QTest::newRow("time missing") << QByteArray(R"({"V":"1.0.0","ColorToLightingBrightness":[]})") << false << ""
                                  << 1;
    QTest::newRow("negative time")
        << QByteArray(R"({"V":"1.0.0","IntegrationTimeMilliseconds":-1,"ColorToLightingBrightness":[]})") << false
        << "" << 1;
    // 4294968 ms times 1000 is 4 294 968 000 µs, past the 4 294 967 295 that 32 bits hold.
    QTest::newRow("microseconds past 32 bits")
        << QByteArray(R"({"V":"1.0.0","IntegrationTimeMilliseconds":4294968,"ColorToLightingBrightness":[]})")
        << false << "" << 1;
    // One bad entry refuses the whole request, even when it follows a good one.
    QTest::newRow("colour past blue")
        << QByteArray(R"({"V":"1.0.0","IntegrationTimeMilliseconds":25,"ColorToLightingBrightness":[{"Item1":1,"Item2":40},{"Item1":3,"Item2":40}]})")
        << false << "" << 1;
    QTest::newRow("negative colour")
        << QByteArray(R"({"V":"1.0.0","IntegrationTimeMilliseconds":25,"ColorToLightingBrightness":[{"Item1":-1,"Item2":40}]})")
        << false << "" << 1;
    QTest::newRow("brightness past the driver")
        << QByteArray(R"({"V":"1.0.0","IntegrationTimeMilliseconds":25,"ColorToLightingBrightness":[{"Item1":1,"Item2":256}]})")
        << false << "" << 1;
    QTest::newRow("negative brightness")
        << QByteArray(R"({"V":"1.0.0","IntegrationTimeMilliseconds":25,"ColorToLightingBrightness":[{"Item1":1,"Item2":-1}]})")
        << false << "" << 1;
    // 4294967336 is 2^32 + 40, so cutting it to 32 bits would read as a valid 40. The row requires
    // it to be refused.
    QTest::newRow("brightness past 32 bits")
        << QByteArray(R"({"V":"1.0.0","IntegrationTimeMilliseconds":25,"ColorToLightingBrightness":[{"Item1":1,"Item2":4294967336}]})")
        << false << "" << 1;
    QTest::newRow("other version")
        << QByteArray(R"({"V":"2.0.0","IntegrationTimeMilliseconds":25,"ColorToLightingBrightness":[]})") << false
        << "" << 52;
}

void TestFixedIntegrationTimeImageCaptureCommand::readsTheRequest()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, accepted);
    QFETCH(QString, lights);
    QFETCH(int, errorCode);
    FixedIntegrationTimeImageCaptureCommand command;
    QCOMPARE(command.fromJson(parse(json)), accepted);
    QCOMPARE(command.errorCode(), errorCode);
    if (accepted) {
        QCOMPARE(lightsOf(command), lights);
        QCOMPARE(command.integrationTime(), 25u);
    }
}

void TestFixedIntegrationTimeImageCaptureCommand::capturesUnderTheLightsAndRepliesAsTagZero()
{
    JsonCommandHandler handler(studioPipeline());
    ReplyRecorder recorder(&handler);
    QJsonObject request = parse(R"({"V":"1.0.0","IntegrationTimeMilliseconds":25,"ColorToLightingBrightness":[{"Item1":1,"Item2":40}]})");
    // The handler receives an envelope holding one serialized command, and the recorder collects
    // what it sends back.
    handler.onHandleCommand(envelope({serializedCommand(FixedIntegrationTimeImageCapture, request)}));

    // The order matters: the lights go on before exposure and capture and off after them, and 25
    // ms becomes 25000 µs.
    QCOMPARE(m_camera->calls, (QStringList {QStringLiteral("on 1/40"), QStringLiteral("exposure 25000"),
                                            QStringLiteral("capture"), QStringLiteral("off 1")}));
    QCOMPARE(m_camera->exposure(), 25000u);
    QCOMPARE(recorder.replies.size(), 1);
    QCOMPARE(recorder.replies.front().type, 0);
    const QJsonObject reply = parse(recorder.replies.front().payload);
    // The outer reply carries tag 0, and its JI field is itself a JSON string that must be parsed
    // a second time.
    QCOMPARE(reply.value(QStringLiteral("Tag")).toInt(), 0);
    const QJsonObject inner = parse(reply.value(QStringLiteral("JI")).toString().toUtf8());
    QVERIFY(!inner.value(QStringLiteral("PngImageBase64")).toString().isEmpty());
    QCOMPARE(CaptureImageCommand::capturedImage(studioPipeline()).size(), cv::Size(2592, 1944));
    // A raw frame: nothing is left for a flat-field calibration.
    QVERIFY(CaptureImageCommand::lightingColors(studioPipeline()).empty());
}

void TestFixedIntegrationTimeImageCaptureCommand::emptyLightListTakesTheFrameAsTheLightsAre()
{
    FixedIntegrationTimeImageCaptureCommand command;
    QVERIFY(command.setIntegrationTime(30));
    QVERIFY(command.execute(studioPipeline()));
    // With no lights set, the command still calls lights on and off, with no colours, around the
    // capture.
    QCOMPARE(m_camera->calls, (QStringList {QStringLiteral("on"), QStringLiteral("exposure 30000"),
                                            QStringLiteral("capture"), QStringLiteral("off")}));
}

void TestFixedIntegrationTimeImageCaptureCommand::failingCameraLeavesNoImage_data()
{
    QTest::addColumn<bool>("lightsFail");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<QString>("message");
    // A failing capture gives code 4 with the camera's message. Missing lighting control gives
    // code 56.
    QTest::newRow("capture") << false << 4 << "Simulated capture 2 failed";
    QTest::newRow("lights") << true << 56 << "Camera: Could not switch lights on!";
}

void TestFixedIntegrationTimeImageCaptureCommand::failingCameraLeavesNoImage()
{
    QFETCH(bool, lightsFail);
    QFETCH(int, errorCode);
    QFETCH(QString, message);
    {
        // An earlier successful run in its own scope fills the pipeline, so the test can show that
        // the failed run empties it.
        FixedIntegrationTimeImageCaptureCommand earlier;
        QVERIFY(earlier.execute(studioPipeline()));
    }
    // The call log is cleared so that last() below belongs to the failed run only.
    m_camera->calls.clear();
    if (lightsFail)
        m_camera->setLightingControl(nullptr);
    else
        m_camera->failCapture(2);
    FixedIntegrationTimeImageCaptureCommand command;
    QVERIFY(command.setColBr(Global::Blue, 20));
    // Building a command leaves the pipeline alone; the failed run empties it.
    QVERIFY(!CaptureImageCommand::capturedImage(studioPipeline()).empty());
    QVERIFY(!command.execute(studioPipeline()));
    QCOMPARE(command.errorCode(), errorCode);
    QCOMPARE(command.errorMessage(), message);
    QVERIFY(CaptureImageCommand::capturedImage(studioPipeline()).empty());
    // Even when the capture fails, the blue light (2) is switched off again afterwards.
    if (!lightsFail)
        QCOMPARE(m_camera->calls.last(), QStringLiteral("off 2"));
}

void TestFixedIntegrationTimeImageCaptureCommand::clearsThePipelineLikeACapture()
{
    const QString capture = serializedCommand(
        FixedIntegrationTimeImageCapture,
        parse(R"({"V":"1.0.0","IntegrationTimeMilliseconds":30,"ColorToLightingBrightness":[]})"));
    JsonCommandHandler handler(studioPipeline());
    ReplyRecorder recorder(&handler);
    // A capture followed by FindBarcode in one envelope gives a single reply, and it leaves
    // barcode texts in the pipeline.
    handler.onHandleCommand(envelope({capture, serializedCommand(FindBarcode, parse(R"({"V":"3.0.0"})"))}));
    QCOMPARE(recorder.replies.size(), 1);
    QCOMPARE(recorder.replies.front().type, 0);
    QVERIFY(!FindBarcodeCommand::barcodeTexts(studioPipeline()).empty());

    // A later capture on its own must wipe the earlier barcode results, both texts and
    // identifiable codes, and keep its new image.
    handler.onHandleCommand(envelope({capture}));
    QCOMPARE(handler.status(), 1);
    QVERIFY(FindBarcodeCommand::barcodeTexts(studioPipeline()).empty());
    QVERIFY(FindBarcodeCommand::identifiableBarcodes(studioPipeline()).empty());
    QVERIFY(!CaptureImageCommand::capturedImage(studioPipeline()).empty());
}

void TestFixedIntegrationTimeImageCaptureCommand::allBrightnessesGiveRedGreenBlue()
{
    FixedIntegrationTimeImageCaptureCommand command;
    // setAllBr sets red, green and blue to the same brightness, in that order.
    QVERIFY(command.setAllBr(60));
    QCOMPARE(command.toSimpleColor(), (std::vector<Global::Color> {Global::Red, Global::Green, Global::Blue}));
    QCOMPARE(lightsOf(command), QStringLiteral("0/60 1/60 2/60"));
    // -5 and 4294968 ms are refused, the second because in µs it passes 32 bits.
    QVERIFY(!command.setIntegrationTime(-5));
    QVERIFY(!command.setIntegrationTime(4294968));
    const cv::Mat frame(100, 200, CV_8UC1);
    // The rectangle (150, 50, 100, 100) is clipped to the 200×100 frame, leaving x 150 to 200 and
    // y 50 to 100, which is 50×50. The result is a view into the frame, starting 50 rows and 150
    // one-byte columns in.
    const cv::Mat cut = command.setSearchArea(frame, cv::Rect(150, 50, 100, 100));
    QCOMPARE(cut.size(), cv::Size(50, 50));
    QCOMPARE(cut.data, frame.data + 50 * frame.step[0] + 150);
    // A rectangle wholly to the right of the frame clips to nothing and gives an empty Mat.
    QVERIFY(command.setSearchArea(frame, cv::Rect(300, 0, 10, 10)).empty());
}

QTEST_GUILESS_MAIN(TestFixedIntegrationTimeImageCaptureCommand)

#include "tst_fixedintegrationtimeimagecapturecommand.moc"
