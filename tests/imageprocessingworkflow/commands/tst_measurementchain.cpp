/*
 * Runs capture, FindCassette, FindAssayArea and CalculatePeakCurve as one chain against a
 * ChainFixture that replays rendered cassette frames, then checks each lane's mean curve against
 * the lines the scene drew. twoLaneScene and SceneRenderer give the frame together with its truth,
 * captureStep and searchSteps build the commands from that truth, and run and curvesOf send an
 * envelope to a JsonCommandHandler and take one curve per lane from its single reply. argMin,
 * dipCentre and meanOf locate and measure dips. Other cases check the registry, the capture kept
 * in studioPipeline between documents, the empty-drawer error reply, and parsing a method on
 * another thread during studio chains.
 */
#include <QtTest>

#include <atomic>
#include <map>
#include <thread>

#include <QJsonArray>
#include <QJsonDocument>

#include "imageprocessingworkflow/framework/commandregistry.h"
#include "imageprocessingworkflow/framework/imageprocessingmethod.h"
#include "imageprocessingworkflow/framework/jsoncommandhandler.h"
#include "imageprocessingworkflow/framework/jsoncommandparser.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "tests/support/simcamera/chainfixture.h"
#include "tests/imageprocessingworkflow/commands/replyjson.h"
#include "tests/support/scenes/scenerenderer.h"
#include "tests/support/workflow/commandexchange.h"
#include "tests/support/workflow/envelope.h"
#include "tests/support/workflow/replyrecorder.h"

using namespace KT7ImgProcWorkflow;
using namespace KT7Test;

namespace {

// Sent to FindCassette as CSP and passed to laneInFoundCassette, so the lane rectangles match the
// cassette the command finds.
const int kCsp = 10;

using Curve = std::vector<double>;

// Two lanes, each with a control line, a flat 10 px line of depth 40 and a
// faint line of depth 3.
CassetteScene twoLaneScene(double angle)
{
    CassetteScene scene = CassetteScene::typical();
    scene.cassetteAngle = angle;
    // Each angle gets its own seed: -3 degrees gives 37, 0 gives 40, 5 gives 45.
    scene.seed = static_cast<unsigned int>(40 + angle);
    SceneLine control;
    control.centre = 100;
    control.depth = 50;
    SceneLine flat;
    flat.centre = 300;
    flat.flatWidth = 10;
    flat.depth = 40;
    SceneLine faint;
    faint.centre = 520;
    faint.depth = 3;
    // Both lanes are 700 px wide, which is the curve length checked later.
    scene.lanes = {{cv::Rect(750, 200, 700, 60), {control, flat, faint}},
                   {cv::Rect(750, 340, 700, 60), {faint, control, flat}}};
    // The second lane's lines are reordered and moved to 180, 400 and 610, away from the first
    // lane's 100, 300 and 520.
    scene.lanes[1].lines[0].centre = 180;
    scene.lanes[1].lines[1].centre = 400;
    scene.lanes[1].lines[2].centre = 610;
    return scene;
}

QString captureStep()
{
    return serializedCommand(CaptureImage, QJsonObject{{"V", "2.0.0"}, {"NAI", 1}, {"FC", false}});
}

QStringList searchSteps(const SceneTruth& truth)
{
    QJsonArray areas;
    QJsonArray types;
    for (size_t i = 0; i < truth.lanes.size(); ++i) {
        // Lane rectangles come from the truth in found-cassette coordinates and are named Lane1,
        // Lane2 and so on; each also gets a ColumnMean curve type.
        const cv::Rect lane = truth.laneInFoundCassette(i, kCsp);
        const QString id = QStringLiteral("Lane%1").arg(i + 1);
        areas.append(QJsonObject{{"ID", id}, {"X", lane.x}, {"Y", lane.y}, {"W", lane.width}, {"H", lane.height}});
        types.append(QJsonObject{{"CT", ColumnMean}, {"ID", id}});
    }
    return {serializedCommand(FindCassette, QJsonObject{{"V", "3.0.0"}, {"CW", 1800}, {"CH", 600}, {"CSP", kCsp},
                                                         {"RT", 0.05}, {"FC", false}, {"SC", false}}),
            serializedCommand(FindAssayArea, QJsonObject{{"V", "2.0.0"}, {"SM", 0}, {"IdRois", areas}}),
            serializedCommand(CalculatePeakCurve, QJsonObject{{"V", "2.0.0"}, {"CTs", types}})};
}

// The mean curve per lane from a document's type-0 reply, or nothing when
// the document did not end in such a reply.
std::vector<Curve> curvesOf(const ReplyRecorder& recorder)
{
    // Anything other than exactly one type 0 reply gives an empty result, so a failed chain shows
    // up as a count mismatch.
    if (recorder.replies.size() != 1 || recorder.replies.front().type != 0)
        return {};
    const QJsonObject reply = replyObject(recorder.replies.front().payload);
    std::vector<Curve> curves;
    for (const QJsonValue& record : reply.value("IdentifiablePeakCurves").toArray()) {
        Curve curve;
        // Takes only the first peak curve of each record, as doubles.
        for (const QJsonValue& value : record.toObject().value("PeakCurves").toArray().first().toObject().value("Data").toArray())
            curve.push_back(value.toDouble());
        curves.push_back(curve);
    }
    return curves;
}

std::vector<Curve> run(JsonCommandHandler& handler, const QStringList& steps)
{
    ReplyRecorder recorder(&handler);
    handler.onHandleCommand(envelope(steps));
    return curvesOf(recorder);
}

int argMin(const Curve& curve, int from, int to)
{
    // Clamps the start to at least 1 and the exclusive end to at most size - 1, so dipCentre can
    // always read i - 1 and i + 1.
    from = std::max(from, 1);
    to = std::min(to, static_cast<int>(curve.size()) - 1);
    return static_cast<int>(std::min_element(curve.begin() + from, curve.begin() + to) - curve.begin());
}

// The bottom of a dip refined by a parabola, as an edge coordinate
// (curve value i covers lane columns [i, i + 1)).
double dipCentre(const Curve& curve, int i)
{
    // Fits a parabola through the three values. For 10, 4, 6 at i = 5, the denominator is 8 and
    // the offset 0.5 * 4 / 8 = 0.25, giving 5.75. A zero denominator gives the column's middle, i
    // + 0.5.
    const double denominator = curve[i - 1] - 2.0 * curve[i] + curve[i + 1];
    return i + 0.5 + (denominator != 0.0 ? 0.5 * (curve[i - 1] - curve[i + 1]) / denominator : 0.0);
}

double meanOf(const Curve& curve, int from, int to)
{
    // Averages the half-open range [from, to).
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += curve[i];
    return sum / (to - from);
}

} // namespace

class TestMeasurementChain : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyChainCommandIsRegistered();
    void curvesShowTheDrawnLines_data();
    void curvesShowTheDrawnLines();
    void captureInOneMessageAndSearchInTheNext();
    void emptyDrawerEndsTheChainWithTheFindCassetteError();
    void parsingAMethodOnAnotherThreadLeavesTheStudioChainAlone();

private:
    std::unique_ptr<ChainFixture> m_fixture;
};

void TestMeasurementChain::init()
{
    m_fixture = std::make_unique<ChainFixture>();
    QVERIFY(m_fixture->isValid());
}

void TestMeasurementChain::cleanup()
{
    m_fixture.reset();
}

void TestMeasurementChain::everyChainCommandIsRegistered()
{
    const std::pair<CommandTypes, const char*> commands[] = {
        {CaptureImage, "KT7ImgProcWorkflow::CaptureImageCommand"},
        {FindCassette, "KT7ImgProcWorkflow::FindCassetteCommand"},
        {FindAssayArea, "KT7ImgProcWorkflow::FindAssayAreaCommand"},
        {CalculatePeakCurve, "KT7ImgProcWorkflow::CalculatePeakCurveCommand"}};
    for (const auto& command : commands) {
        // Each chain command must be creatable from its type and produce the named class.
        const std::unique_ptr<AbstractCommand> made = CommandRegistry::instance().create(command.first);
        QVERIFY(made);
        QCOMPARE(made->metaObject()->className(), command.second);
    }
}

void TestMeasurementChain::curvesShowTheDrawnLines_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("tolerance");
    QTest::newRow("straight") << 0.0 << 2.0;
    QTest::newRow("-3 degrees") << -3.0 << 2.0;
    // The steepest tilt gets the widest tolerance.
    QTest::newRow("5 degrees") << 5.0 << 3.0;
}

void TestMeasurementChain::curvesShowTheDrawnLines()
{
    QFETCH(double, angle);
    QFETCH(double, tolerance);
    const SceneFrame frame = SceneRenderer::render(twoLaneScene(angle));
    QVERIFY(m_fixture->replay({frame.image}));
    JsonCommandHandler handler(studioPipeline());
    const std::vector<Curve> curves = run(handler, QStringList(captureStep()) + searchSteps(frame.truth));
    // One curve per drawn lane, or none when the chain failed.
    QCOMPARE(curves.size(), frame.truth.lanes.size());

    for (size_t lane = 0; lane < curves.size(); ++lane) {
        const Curve& curve = curves[lane];
        QCOMPARE(curve.size(), size_t(700));
        for (const SceneLine& line : frame.truth.lanes[lane].lines) {
            const int centre = static_cast<int>(line.centre);
            // Searches for the bottom within 15 columns either side of the drawn centre.
            const int bottom = argMin(curve, centre - 15, centre + 15);
            const double found = dipCentre(curve, bottom);
            QVERIFY2(std::abs(found - line.centre) <= tolerance,
                     qPrintable(QStringLiteral("lane %1: line at %2 found at %3").arg(lane).arg(line.centre).arg(found)));
            // The membrane level is the mean of two bands 20 to 35 columns either side of the
            // line.
            const double membrane = (meanOf(curve, centre - 35, centre - 20) + meanOf(curve, centre + 20, centre + 35)) / 2.0;
            if (line.flatWidth > 0.0) {
                // Depth is measured at the drawn centre of the flat line and must come within 4 of
                // the drawn depth.
                const double depth = membrane - curve[centre];
                QVERIFY2(std::abs(depth - line.depth) <= 4.0, qPrintable(QStringLiteral("depth %1").arg(depth)));
            }
            // A faint line of depth 3 must still lie below the bands 8 to 12 columns either side,
            // and at least 1.5 below the membrane.
            if (line.depth < 5.0) {
                // Still a dip of its own, below both sides.
                QVERIFY(curve[bottom] < meanOf(curve, centre - 12, centre - 8));
                QVERIFY(curve[bottom] < meanOf(curve, centre + 8, centre + 12));
                QVERIFY2(membrane - curve[bottom] >= 1.5,
                         qPrintable(QStringLiteral("faint dip %1").arg(membrane - curve[bottom])));
            }
        }
    }
}

void TestMeasurementChain::captureInOneMessageAndSearchInTheNext()
{
    const SceneFrame frame = SceneRenderer::render(twoLaneScene(3.0));
    QVERIFY(m_fixture->replay({frame.image}));
    // The whole chain as the measurement runs it: an IPM file.
    QTemporaryDir methods;
    const QString ipm = methods.filePath(QStringLiteral("chain.ipm"));
    QFile file(ipm);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Capture and search steps go into one file enveloped under the ID "chain".
    file.write(envelope(QStringList(captureStep()) + searchSteps(frame.truth), QStringLiteral("chain")));
    file.close();
    JsonCommandHandler whole(studioPipeline());
    ReplyRecorder recorder(&whole);
    whole.handleFromFile(ipm);
    QCOMPARE(whole.status(), static_cast<int>(JsonCommandHandler::StatusSuccess));
    const std::vector<Curve> together = curvesOf(recorder);
    QCOMPARE(together.size(), size_t(2));
    // The peak curves also stay in studioPipeline after the handler is done.
    QCOMPARE(CalculatePeakCurveCommand::peakCurves(studioPipeline()).size(), size_t(2));

    // As a studio does it: two connections, the capture kept in between.
    JsonCommandHandler first(studioPipeline());
    ReplyRecorder captured(&first);
    // This document only captures; its reply must be a single type 0 reply.
    first.onHandleCommand(envelope({captureStep()}));
    QCOMPARE(captured.replies.size(), 1);
    QCOMPARE(captured.replies.front().type, 0);
    JsonCommandHandler second(studioPipeline());
    // The second handler only searches, working on the image the first one left in studioPipeline.
    const std::vector<Curve> apart = run(second, searchSteps(frame.truth));
    // Exact equality of the doubles: both runs must work on the same captured image.
    QCOMPARE(apart, together);
}

void TestMeasurementChain::emptyDrawerEndsTheChainWithTheFindCassetteError()
{
    const SceneFrame frame = SceneRenderer::render(twoLaneScene(0.0));
    // Replays an empty drawer while the search steps still describe the two-lane scene.
    QVERIFY(m_fixture->replay({SceneRenderer::render(CassetteScene::emptyDrawer()).image}));
    JsonCommandHandler handler(studioPipeline());
    ReplyRecorder recorder(&handler);
    handler.onHandleCommand(envelope(QStringList(captureStep()) + searchSteps(frame.truth)));
    QCOMPARE(recorder.replies.size(), 1);
    QCOMPARE(recorder.replies.front().type, 21);
    int tag = -1;
    const QJsonObject error = replyObject(recorder.replies.front().payload, &tag);
    // The one reply is the error of the FindCassette step, checked by tag, code and message.
    QCOMPARE(tag, 14);
    QCOMPARE(error.value("ErrorCode").toInt(), 5);
    QCOMPARE(error.value("ErrorMessage").toString(), QStringLiteral("Could not find cassette"));
    // What ran before the failure stays for the next document.
    QVERIFY(!CaptureImageCommand::capturedImage(studioPipeline()).empty());
    QVERIFY(CalculatePeakCurveCommand::peakCurves(studioPipeline()).empty());
}

void TestMeasurementChain::parsingAMethodOnAnotherThreadLeavesTheStudioChainAlone()
{
    // A small frame keeps the 100 rounds short: a 300 x 100 cassette.
    cv::Mat frame(400, 640, CV_8UC1, cv::Scalar(0));
    // A bright block on a black frame, searched for as a 300 x 100 cassette.
    frame(cv::Rect(100, 80, 301, 101)).setTo(160);
    QVERIFY(m_fixture->replay({frame}));
    const QByteArray studio = envelope(
        {captureStep(), serializedCommand(FindCassette, QJsonObject{{"V", "3.0.0"}, {"CW", 300}, {"CH", 100}, {"CSP", 0},
                                                                    {"RT", 0.05}, {"FC", false}, {"SC", false}})});
    // The measurement's method: building and reading its commands must touch
    // nothing the studio's chain uses.
    const QByteArray method = envelope({captureStep(), serializedCommand(FindBarcode, QJsonObject{{"V", "3.0.0"}})},
                                       QStringLiteral("method"));

    // Shared with the worker thread, which stops once the main loop is done.
    std::atomic<bool> stop {false};
    std::atomic<int> parsed {0};
    std::atomic<int> refused {0};
    std::thread worker([&] {
        while (!stop) {
            // A new method and parser in every pass, which counts as parsed only when both
            // commands come out.
            ImageProcessingMethod ipm;
            JsonCommandParser parser;
            if (parser.parseCommands(method, &ipm) && ipm.captureCommand() && ipm.findBarcodeCommand())
                ++parsed;
            else
                ++refused;
        }
    });
    for (int round = 0; round < 100; ++round) {
        JsonCommandHandler handler(studioPipeline());
        ReplyRecorder recorder(&handler);
        handler.onHandleCommand(studio);
        // Each studio chain must finish with the same status, a single reply, and a cassette image
        // of the requested size.
        QCOMPARE(handler.status(), 1);
        QCOMPARE(recorder.replies.size(), 1);
        int tag = -1;
        const QJsonObject reply = replyObject(recorder.replies.front().payload, &tag);
        QCOMPARE(tag, int(FindCassette));
        QCOMPARE(decodedPng(reply.value("PngImageBase64")).size(), cv::Size(300, 100));
    }
    // The worker is joined before its counters are read.
    stop = true;
    worker.join();
    // At least one parse ran alongside the studio chains, and none of them failed.
    QVERIFY(parsed > 0);
    QCOMPARE(refused.load(), 0);
}

QTEST_GUILESS_MAIN(TestMeasurementChain)
#include "tst_measurementchain.moc"
