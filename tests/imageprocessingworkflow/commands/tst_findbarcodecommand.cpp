/*
 * Tests the barcode command through JsonCommandHandler and directly. It also tests how the barcode
 * reader and the candidate finder respond to cancellation. RecordingCamera renders a synthetic
 * cassette scene and records each lighting, exposure and capture call. CameraBench provides the
 * settings files and the LEDs. setValue edits the system settings file and reloads the
 * image-processing settings, so each test can adjust the search. Results are read from
 * studioPipeline, which init and cleanup clear so that no test sees another's barcodes.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSettings>

#include <atomic>
#include <thread>

#include "camera/camerainterfacecontroller.h"
#include "camera/workflowcontrol.h"
#include "common/hardwaresettings.h"
#include "common/kt7settings.h"
#include "common/settings_image_processing.h"
#include "common/settings_system.h"
#include "common/settingsfilepath.h"
#include "imageanalysis/barcodeformats.h"
#include "imageanalysis/barcodereader.h"
#include "imageanalysis/image_processing.h"
#include "imageprocessingworkflow/commands/captureimagecommand.h"
#include "imageprocessingworkflow/commands/findbarcodecommand.h"
#include "imageprocessingworkflow/framework/jsoncommandhandler.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/scenes/decoyframe.h"
#include "tests/support/scenes/scenerenderer.h"
#include "tests/support/simcamera/camerabench.h"
#include "tests/support/simcamera/recordingcamera.h"
#include "tests/support/statewait.h"
#include "tests/support/workflow/commandexchange.h"
#include "tests/support/workflow/envelope.h"
#include "tests/support/workflow/replyrecorder.h"

using namespace KT7ImgProcWorkflow;
using namespace KT7Test;

namespace {

// The frame region the tests expect the search to cover under the bench's settings. Reported
// centres are compared in this window's coordinates, and the cancellation test crops to it.
const cv::Rect kWindow(180, 20, 2240, 1400);

// One code to render: its text, its centre in frame pixels, its module size and its rotation
// angle.
SceneCode codeAt(const std::string& text, cv::Point2d centre, int moduleSize = 10, double angle = 0.0)
{
    SceneCode code;
    code.text = text;
    code.centre = centre;
    code.moduleSize = moduleSize;
    code.angle = angle;
    return code;
}

// A scene with only the given codes and mild noise, so that the rendering is not perfectly clean.
CassetteScene sceneWith(const std::vector<SceneCode>& codes)
{
    CassetteScene scene = CassetteScene::codesOnly(codes);
    scene.noiseSigma = 1.0;
    return scene;
}

// Invalid JSON gives an empty object.
QJsonObject parse(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class TestFindBarcodeCommand : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fixedTimeCaptureReadsTheBarcodeWindow();
    void onlyForOrientationSearchesTheSearchArea();
    void twoCodesGiveRecordsInCandidateOrder();
    void fallbackReadsWhatTheReaderCannot();
    void failuresReplyCouldNotFindBarcode_data();
    void failuresReplyCouldNotFindBarcode();
    void windowPartlyOutsideTheFrameIsCut();
    void refusesOtherVersions();
    void cancelEndsASearchOnACodeFreeFrame();
    void deadlineEndsASearchOnCodeSizedSquares();
    void secondSearchOfAMessageIsRefused();
    void cancelIsNotAskedBeyondTheUnwinding_data();
    void cancelIsNotAskedBeyondTheUnwinding();
    void skipsCellSizesBelowOne();
    void debugSwitchAppendsTheTotalDuration();

private:
    void useCamera(const CassetteScene& scene);
    void setValue(const QString& key, const QVariant& value);
    // Runs one document with a tag-4 command; the reply's type and payload.
    QPair<int, QJsonObject> runFindBarcode(const QByteArray& version = "3.0.0");

    // Replaced by each useCamera call.
    std::unique_ptr<CameraBench> m_bench;
    std::unique_ptr<RecordingCamera> m_camera;
};

void TestFindBarcodeCommand::init()
{
    m_bench = std::make_unique<CameraBench>();
    QVERIFY(m_bench->isValid());
    // Every candidate and attempt is logged at debug level; only slower here.
    KT7Test::setProgramLogThreshold(KT7Test::ProgramLogLevel::Info);
    // Clears results left in the shared pipeline by an earlier test.
    studioPipeline().clear();
}

void TestFindBarcodeCommand::cleanup()
{
    studioPipeline().clear();
    // Removed from the controller before it is destroyed, so the controller never holds a deleted
    // camera.
    if (m_camera)
        CameraInterfaceController::instance()->removeCameraInterface(m_camera.get());
    m_camera.reset();
    m_bench.reset();
}

// Each call swaps in a camera rendering the new scene. The old one is unregistered first, and the
// bench LEDs are attached so that lighting calls succeed.
void TestFindBarcodeCommand::useCamera(const CassetteScene& scene)
{
    if (m_camera)
        CameraInterfaceController::instance()->removeCameraInterface(m_camera.get());
    m_camera = std::make_unique<RecordingCamera>(scene);
    m_camera->setLightingControl(&m_bench->leds());
    CameraInterfaceController::instance()->setCameraInterface(m_camera.get());
}

// Synced before the reload, because the reload reads the file from disk.
void TestFindBarcodeCommand::setValue(const QString& key, const QVariant& value)
{
    QSettings file(m_bench->settings().settingsFilePath()->filePathSystem(), QSettings::IniFormat);
    file.setValue(key, value);
    file.sync();
    m_bench->settings().hardwareSettings()->settingsImageProcessing()->reloadSettings();
}

// Sends one FindBarcode command of the given version in one envelope. It returns {-1, empty}
// unless exactly one reply came back.
QPair<int, QJsonObject> TestFindBarcodeCommand::runFindBarcode(const QByteArray& version)
{
    JsonCommandHandler handler(studioPipeline());
    ReplyRecorder recorder(&handler);
    QJsonObject request;
    request.insert(QStringLiteral("V"), QString::fromLatin1(version));
    handler.onHandleCommand(envelope({serializedCommand(FindBarcode, request)}));
    if (recorder.replies.size() != 1)
        return {-1, {}};
    return {recorder.replies.front().type, parse(recorder.replies.front().payload)};
}

// A fixed-time capture: three light channels on at 32, exposure 30000, one capture and then lights
// off, with no exposure search. The reply has type 0 and tag 4, and its JI string holds the inner
// JSON with the barcodes.
void TestFindBarcodeCommand::fixedTimeCaptureReadsTheBarcodeWindow()
{
    const CassetteScene scene = sceneWith({codeAt("KT7-0001-LOT42", {1300, 700}, 10, 10.0)});
    const SceneFrame frame = SceneRenderer::render(scene);
    useCamera(scene);

    const QPair<int, QJsonObject> reply = runFindBarcode();
    QCOMPARE(reply.first, 0);
    QCOMPARE(reply.second.value(QStringLiteral("Tag")).toInt(), 4);
    QCOMPARE(m_camera->calls, (QStringList {QStringLiteral("on 0/32 1/32 2/32"), QStringLiteral("exposure 30000"),
                                            QStringLiteral("capture"), QStringLiteral("off 0 1 2")}));

    const QJsonObject inner = parse(reply.second.value(QStringLiteral("JI")).toString().toUtf8());
    QCOMPARE(inner.value(QStringLiteral("V")).toInt(), 1);
    const QJsonArray barcodes = inner.value(QStringLiteral("IdentifiableBarcodes")).toArray();
    QVERIFY(!barcodes.isEmpty());
    const QJsonObject first = barcodes.first().toObject();
    QCOMPARE(first.value(QStringLiteral("BarcodeText")).toString(), QStringLiteral("KT7-0001-LOT42"));
    const QJsonObject rect = first.value(QStringLiteral("IdentifiableRotatedROI")).toObject();
    QCOMPARE(rect.value(QStringLiteral("ID")).toString(), QStringLiteral("Barcode0"));
    // In the coordinates of the barcode window.
    const QJsonObject centre = rect.value(QStringLiteral("Center")).toObject();
    const cv::Point2f symbol = frame.truth.codes.front().symbol.center;
    // Within 40 pixels of the rendered symbol's centre, shifted into window coordinates.
    QVERIFY(std::abs(centre.value(QStringLiteral("X")).toDouble() - (symbol.x - kWindow.x)) < 40.0);
    QVERIFY(std::abs(centre.value(QStringLiteral("Y")).toDouble() - (symbol.y - kWindow.y)) < 40.0);
    QVERIFY(!first.value(QStringLiteral("PngImageBase64")).toString().isEmpty());

    // The barcode frame stays the captured image.
    QCOMPARE(CaptureImageCommand::capturedImage(studioPipeline()).size(), cv::Size(2592, 1944));
    QCOMPARE(FindBarcodeCommand::barcodeTexts(studioPipeline()).front(), QStringLiteral("KT7-0001-LOT42"));
}

// A search area given with the orientation flag is searched without touching the camera. Each
// record's image is the rotated rectangle's bounding box clipped to the area. The area is used
// only once: the next execution captures a code-free frame and fails.
void TestFindBarcodeCommand::onlyForOrientationSearchesTheSearchArea()
{
    useCamera(sceneWith({}));
    const SceneFrame area = SceneRenderer::render(sceneWith({codeAt("ORIENTATION-1", {800, 500})}));

    FindBarcodeCommand command;
    command.setSearchArea(area.image);
    command.only4CassetteOrientationCommand(true);
    QVERIFY(command.execute(studioPipeline()));
    QVERIFY(m_camera->calls.isEmpty());
    QCOMPARE(command.barcodeTexts(studioPipeline()).front(), QStringLiteral("ORIENTATION-1"));
    QCOMPARE(command.identifiableBarcodes(studioPipeline()).front().image().size(),
             KT7ImageProcessing::ImageProcessing::getValidBoundingRect(
                 command.identifiableBarcodes(studioPipeline()).front().rotatedRect().rect(), area.image)
                 .size());

    // The next search takes its own frame again: a code-free one here.
    QVERIFY(!command.execute(studioPipeline()));
    // Exactly one capture, made by the second execution.
    QCOMPARE(m_camera->calls.count(QStringLiteral("capture")), 1);
    QCOMPARE(command.errorCode(), int(BarcodeNotFound));
}

// Records are numbered Barcode0, Barcode1 and so on, and texts follow the same order as the
// records.
void TestFindBarcodeCommand::twoCodesGiveRecordsInCandidateOrder()
{
    useCamera(sceneWith({codeAt("FIRST-CODE-1", {700, 500}), codeAt("SECOND-CODE-2", {1800, 1000})}));
    FindBarcodeCommand command;
    QVERIFY(command.execute(studioPipeline()));
    const std::vector<QString> texts = FindBarcodeCommand::barcodeTexts(studioPipeline());
    const std::vector<IdentifiableBarcode> records = FindBarcodeCommand::identifiableBarcodes(studioPipeline());
    QCOMPARE(records.size(), size_t(2));
    QCOMPARE(texts.size(), size_t(2));
    for (size_t i = 0; i < records.size(); ++i) {
        QCOMPARE(records[i].rotatedRect().id(), QStringLiteral("Barcode%1").arg(i));
        QCOMPARE(records[i].barcodeText(), texts[i]);
        // The first code lies left of the second in the window.
        const bool left = records[i].rotatedRect().rect().center.x < 1000.0f;
        QCOMPARE(texts[i], left ? QStringLiteral("FIRST-CODE-1") : QStringLiteral("SECOND-CODE-2"));
    }
}

void TestFindBarcodeCommand::fallbackReadsWhatTheReaderCannot()
{
    // No rescaling retry at all: the zxing reader reads nothing.
    setValue(QStringLiteral("Barcode/NumberOfRescalingRetries"), -1);
    // The library's scan is slow under the sanitizers; a loaded machine must not reach the deadline.
    setValue(QStringLiteral("Barcode/SearchDeadlineMilliseconds"), 120000);
    // The length is given explicitly, so all 6 bytes of the literal are part of the text; the
    // reply must keep all 6 characters.
    const std::string text("LOT\0042", 6);
    useCamera(sceneWith({codeAt(text, {1300, 700}, 10, 15.0)}));
    FindBarcodeCommand command;
    QVERIFY(command.execute(studioPipeline()));
    QCOMPARE(FindBarcodeCommand::barcodeTexts(studioPipeline()),
             std::vector<QString> {QString::fromUtf8(text.data(), static_cast<int>(text.size()))});
    QCOMPARE(FindBarcodeCommand::barcodeTexts(studioPipeline()).front().size(), 6);
    QCOMPARE(FindBarcodeCommand::identifiableBarcodes(studioPipeline()).size(), size_t(1));
}

// Five different failures, all reported with the same reply.
void TestFindBarcodeCommand::failuresReplyCouldNotFindBarcode_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("no code") << "no code";
    QTest::newRow("capture fails") << "capture";
    QTest::newRow("lights fail") << "lights";
    QTest::newRow("window at the frame's right edge") << "window";
    QTest::newRow("no cell sizes, no rescaling") << "cells";
}

// The reply has type 21 and tag 14, with inner ErrorCode 6 and a fixed message, whatever failed:
// no code, a failed capture, no lighting control, a window one column wide at the right edge, or
// neither cell sizes nor rescaling.
void TestFindBarcodeCommand::failuresReplyCouldNotFindBarcode()
{
    QFETCH(QString, failure);
    useCamera(sceneWith(failure == QLatin1String("no code")
                            ? std::vector<SceneCode> {}
                            : std::vector<SceneCode> {codeAt("KT7-0001-LOT42", {1300, 700})}));
    if (failure == QLatin1String("capture"))
        m_camera->failCapture(1);
    if (failure == QLatin1String("lights"))
        m_camera->setLightingControl(nullptr);
    if (failure == QLatin1String("window"))
        setValue(QStringLiteral("CaptureBarcode/BarcodeROI_X"), 2591);
    if (failure == QLatin1String("cells")) {
        setValue(QStringLiteral("Barcode/NumberOfRescalingRetries"), -1);
        setValue(QStringLiteral("Barcode/BarcodeCellSizes"), QString());
    }

    const QPair<int, QJsonObject> reply = runFindBarcode();
    QCOMPARE(reply.first, 21);
    QCOMPARE(reply.second.value(QStringLiteral("Tag")).toInt(), 14);
    const QJsonObject inner = parse(reply.second.value(QStringLiteral("JI")).toString().toUtf8());
    QCOMPARE(inner.value(QStringLiteral("ErrorCode")).toInt(), 6);
    QCOMPARE(inner.value(QStringLiteral("ErrorMessage")).toString(), QStringLiteral("Could not find barcode"));
    QVERIFY(FindBarcodeCommand::barcodeTexts(studioPipeline()).empty());
    QVERIFY(FindBarcodeCommand::identifiableBarcodes(studioPipeline()).empty());
}

// A window from x 1000 with width 4000 is cut at the frame's right edge. The code at x 1800 is
// then found at about 1800 - 1000 = 800 in window coordinates.
void TestFindBarcodeCommand::windowPartlyOutsideTheFrameIsCut()
{
    setValue(QStringLiteral("CaptureBarcode/BarcodeROI_X"), 1000);
    setValue(QStringLiteral("CaptureBarcode/BarcodeROI_W"), 4000);
    useCamera(sceneWith({codeAt("KT7-0001-LOT42", {1800, 700})}));
    FindBarcodeCommand command;
    QVERIFY(command.execute(studioPipeline()));
    const cv::RotatedRect found = FindBarcodeCommand::identifiableBarcodes(studioPipeline()).front().rotatedRect().rect();
    QVERIFY(std::abs(found.center.x - 800.0f) < 40.0f);
}

// Only version 3.0.0 is accepted; 2.0.0 fails as incompatible, and so does a request with no V.
void TestFindBarcodeCommand::refusesOtherVersions()
{
    FindBarcodeCommand command;
    QVERIFY(command.fromJson(parse(R"({"V":"3.0.0"})")));
    QVERIFY(!command.fromJson(parse(R"({"V":"2.0.0"})")));
    QCOMPARE(command.errorCode(), int(IncompatibleCommandVersion));
    QVERIFY(!command.fromJson(parse("{}")));
}

// The canceller waits until the capture is stored, or the run has ended, and then cancels. The
// search on the code-free frame must then fail with BarcodeNotFound and leave no results.
void TestFindBarcodeCommand::cancelEndsASearchOnACodeFreeFrame()
{
    useCamera(sceneWith({}));
    WorkflowControl control;
    FindBarcodeCommand command;
    command.setWorkflowControl(&control);
    std::atomic<bool> done {false};
    // Cancels once the command holds its frame: nothing clears the cancel
    // after that, so the search that follows sees it whenever it comes.
    std::thread canceller([&] {
        while (!done && CaptureImageCommand::capturedImage(studioPipeline()).empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        control.cancelTask();
    });
    const bool found = command.execute(studioPipeline());
    // Lets the canceller stop waiting if no frame was ever stored.
    done = true;
    canceller.join();
    QVERIFY(!found);
    QCOMPARE(command.errorCode(), int(BarcodeNotFound));
    QVERIFY(FindBarcodeCommand::barcodeTexts(studioPipeline()).empty());
    QVERIFY(FindBarcodeCommand::identifiableBarcodes(studioPipeline()).empty());
}

// Sixteen squares no decoder reads kept one search under the camera lock for
// minutes; the deadline from the settings ends it, as failed.
void TestFindBarcodeCommand::deadlineEndsASearchOnCodeSizedSquares()
{
    // A 300 ms deadline; the synthetic frame keeps the search busy far longer than that without
    // finding a code.
    setValue(QStringLiteral("Barcode/SearchDeadlineMilliseconds"), 300);
    FindBarcodeCommand command;
    command.setSearchArea(codeSizedSquaresFrame());
    command.only4CassetteOrientationCommand(true);
    WorkflowControl control;
    command.setWorkflowControl(&control);
    std::atomic<bool> ended {false};
    bool found = true;
    // Runs on its own thread so that the test can wait with a timeout instead of blocking.
    std::thread search([&] {
        found = command.execute(studioPipeline());
        ended = true;
    });
    // An unbounded search would still run when the wait gives up; it is then
    // cancelled so that the thread can be joined.
    const auto joinSearch = qScopeGuard([&] {
        if (!ended)
            control.cancelTask();
        search.join();
    });
    // The wait lasts at most kStateWaitMs; on timeout the guard cancels and joins.
    QTRY_VERIFY_WITH_TIMEOUT(ended, KT7Test::kStateWaitMs);
    QVERIFY(!found);
    QCOMPARE(command.errorCode(), int(BarcodeNotFound));
    QVERIFY(FindBarcodeCommand::barcodeTexts(studioPipeline()).empty());
}

// A message holds the camera for one search's deadline at most: the
// second search is refused before it runs.
void TestFindBarcodeCommand::secondSearchOfAMessageIsRefused()
{
    useCamera(sceneWith({codeAt("KT7-0001-LOT42", {1300, 700})}));
    const QString search = serializedCommand(FindBarcode, QJsonObject{{"V", "3.0.0"}});
    JsonCommandHandler handler(studioPipeline());
    ReplyRecorder recorder(&handler);
    handler.onHandleCommand(envelope({search, search}));
    // The handler ends in the refused status and sends a single reply of type 20 with a one-byte
    // payload.
    QCOMPARE(handler.status(), int(JsonCommandHandler::StatusCommandRefused));
    QCOMPARE(recorder.replies.size(), 1);
    QCOMPARE(recorder.replies.front().type, 20);
    QCOMPARE(recorder.replies.front().payload, QByteArray("\x1f", 1));
    QCOMPARE(m_camera->calls.count(QStringLiteral("capture")), 1);
}

// Cancels after the given number of questions, from very early to late in the search.
void TestFindBarcodeCommand::cancelIsNotAskedBeyondTheUnwinding_data()
{
    QTest::addColumn<int>("cancelAfter");
    // A search without a stop asks about 800 times.
    for (int after : {1, 5, 40, 400, 600})
        QTest::addRow("after %d questions", after) << after;
}

void TestFindBarcodeCommand::cancelIsNotAskedBeyondTheUnwinding()
{
    // The reader and the fallback the command runs, on the code-free
    // window, with the workflow control cancelled from another thread at
    // some question; the questions after it only unwind the search.
    QFETCH(int, cancelAfter);
    const cv::Mat window = SceneRenderer::render(sceneWith({})).image(kWindow);
    WorkflowControl control;
    std::atomic<int> asked {0};
    std::atomic<int> answeredNo {0};
    std::atomic<bool> cancelled {false};
    // Counts every question, and every answer that says stop.
    const std::function<bool()> continueFunction = [&] {
        ++asked;
        const bool goOn = control.continueWithTask();
        if (!goOn)
            ++answeredNo;
        return goOn;
    };
    // Spins until enough questions have been asked or the search has returned, so the join never
    // waits on a search that asked fewer.
    std::thread canceller([&] {
        while (asked < cancelAfter && !cancelled)
            std::this_thread::yield();
        control.cancelTask();
    });
    std::vector<QString> texts;
    const auto found = KT7ImageProcessing::BarcodeReader().detectAndReadBarcodes(
        window, texts, KT7ImageProcessing::BarcodeFormats::DataMatrix, {9, 20, 7, 10}, 80, 5, 4, false,
        continueFunction);
    cancelled = true;
    canceller.join();
    QVERIFY(found.empty());
    QVERIFY(texts.empty());
    // Contour loop, retry loop, outer cell-size loop.
    QVERIFY2(answeredNo >= 1 && answeredNo <= 3, qPrintable(QStringLiteral("%1 of %2").arg(answeredNo).arg(asked)));

    // The control stays cancelled, so the finder must stop on its first question and ask no more.
    const int before = answeredNo;
    KT7ImageProcessing::FindBarcode finder;
    QVERIFY(finder.findPossibleBarcodeROIs(window, 20, continueFunction, 40, 6, 100, 1500).empty());
    QCOMPARE(answeredNo - before, 1);
}

// Cell sizes 0 and -3 are skipped; the remaining size 10, which is also the preferred one, still
// reads the code.
void TestFindBarcodeCommand::skipsCellSizesBelowOne()
{
    setValue(QStringLiteral("Barcode/BarcodeCellSizes"), QStringLiteral("0/-3/10"));
    setValue(QStringLiteral("CaptureBarcode/PrefCellSize"), 10);
    useCamera(sceneWith({codeAt("KT7-0001-LOT42", {1300, 700})}));
    FindBarcodeCommand command;
    QVERIFY(command.execute(studioPipeline()));
}

// With the debug switch set, even a failed search on a flat gray area writes
// BarcodeTotalDuration.txt in the working directory: a single line of digits ending in a newline.
void TestFindBarcodeCommand::debugSwitchAppendsTheTotalDuration()
{
    setValue(QStringLiteral("Barcode/BarcodeDetectionDebugEnabled"), true);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));
    useCamera(sceneWith({}));
    FindBarcodeCommand command;
    command.setSearchArea(cv::Mat(400, 400, CV_8UC1, cv::Scalar(128)));
    command.only4CassetteOrientationCommand(true);
    QVERIFY(!command.execute(studioPipeline()));
    // Restored before the checks; the file is then opened by its full path in the temporary
    // folder.
    QVERIFY(QDir::setCurrent(previous));
    QFile file(folder.filePath(QStringLiteral("BarcodeTotalDuration.txt")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\n$")).match(QString::fromUtf8(file.readAll())).hasMatch());
}

QTEST_GUILESS_MAIN(TestFindBarcodeCommand)

#include "tst_findbarcodecommand.moc"
