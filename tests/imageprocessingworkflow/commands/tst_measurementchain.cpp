#include <QtTest>

#include <map>

#include <QJsonArray>
#include <QJsonDocument>

#include "imageprocessingworkflow/framework/commandregistry.h"
#include "imageprocessingworkflow/framework/jsoncommandhandler.h"
#include "tests/imageprocessingworkflow/commands/chainfixture.h"
#include "tests/support/scenes/scenerenderer.h"
#include "tests/support/workflow/envelope.h"
#include "tests/support/workflow/replyrecorder.h"

using namespace KT7ImgProcWorkflow;
using namespace KT7Test;

namespace {

const int kCsp = 10;

using Curve = std::vector<double>;

// Two lanes, each with a control line, a flat 10 px line of depth 40 and a
// faint line of depth 3.
CassetteScene twoLaneScene(double angle)
{
    CassetteScene scene = CassetteScene::typical();
    scene.cassetteAngle = angle;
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
    scene.lanes = {{cv::Rect(750, 200, 700, 60), {control, flat, faint}},
                   {cv::Rect(750, 340, 700, 60), {faint, control, flat}}};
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

// Runs one document; the mean curve per lane from the type-0 reply, or
// nothing when the document did not end in such a reply.
std::vector<Curve> run(JsonCommandHandler& handler, const QStringList& steps)
{
    ReplyRecorder recorder(&handler);
    handler.onHandleCommand(envelope(steps));
    if (recorder.replies.size() != 1 || recorder.replies.front().type != 0)
        return {};
    const QJsonObject outer = QJsonDocument::fromJson(recorder.replies.front().payload).object();
    const QJsonObject reply = QJsonDocument::fromJson(outer.value("JI").toString().toUtf8()).object();
    std::vector<Curve> curves;
    for (const QJsonValue& record : reply.value("IdentifiablePeakCurves").toArray()) {
        Curve curve;
        for (const QJsonValue& value : record.toObject().value("PeakCurves").toArray().first().toObject().value("Data").toArray())
            curve.push_back(value.toDouble());
        curves.push_back(curve);
    }
    return curves;
}

int argMin(const Curve& curve, int from, int to)
{
    from = std::max(from, 1);
    to = std::min(to, static_cast<int>(curve.size()) - 1);
    return static_cast<int>(std::min_element(curve.begin() + from, curve.begin() + to) - curve.begin());
}

// The bottom of a dip refined by a parabola, as an edge coordinate
// (curve value i covers lane columns [i, i + 1)).
double dipCentre(const Curve& curve, int i)
{
    const double denominator = curve[i - 1] - 2.0 * curve[i] + curve[i + 1];
    return i + 0.5 + (denominator != 0.0 ? 0.5 * (curve[i - 1] - curve[i + 1]) / denominator : 0.0);
}

double meanOf(const Curve& curve, int from, int to)
{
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
    QTest::newRow("5 degrees") << 5.0 << 3.0;
}

void TestMeasurementChain::curvesShowTheDrawnLines()
{
    QFETCH(double, angle);
    QFETCH(double, tolerance);
    const SceneFrame frame = SceneRenderer::render(twoLaneScene(angle));
    QVERIFY(m_fixture->replay({frame.image}));
    JsonCommandHandler handler;
    const std::vector<Curve> curves = run(handler, QStringList(captureStep()) + searchSteps(frame.truth));
    QCOMPARE(curves.size(), frame.truth.lanes.size());

    for (size_t lane = 0; lane < curves.size(); ++lane) {
        const Curve& curve = curves[lane];
        QCOMPARE(curve.size(), size_t(700));
        for (const SceneLine& line : frame.truth.lanes[lane].lines) {
            const int centre = static_cast<int>(line.centre);
            const int bottom = argMin(curve, centre - 15, centre + 15);
            const double found = dipCentre(curve, bottom);
            QVERIFY2(std::abs(found - line.centre) <= tolerance,
                     qPrintable(QStringLiteral("lane %1: line at %2 found at %3").arg(lane).arg(line.centre).arg(found)));
            const double membrane = (meanOf(curve, centre - 35, centre - 20) + meanOf(curve, centre + 20, centre + 35)) / 2.0;
            if (line.flatWidth > 0.0) {
                const double depth = membrane - curve[centre];
                QVERIFY2(std::abs(depth - line.depth) <= 4.0, qPrintable(QStringLiteral("depth %1").arg(depth)));
            }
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
    JsonCommandHandler whole;
    const std::vector<Curve> together = run(whole, QStringList(captureStep()) + searchSteps(frame.truth));
    QCOMPARE(together.size(), size_t(2));

    // As a studio does it: two connections, the capture kept in between.
    JsonCommandHandler first;
    ReplyRecorder captured(&first);
    first.onHandleCommand(envelope({captureStep()}));
    QCOMPARE(captured.replies.size(), 1);
    QCOMPARE(captured.replies.front().type, 0);
    JsonCommandHandler second;
    const std::vector<Curve> apart = run(second, searchSteps(frame.truth));
    QCOMPARE(apart, together);
}

QTEST_GUILESS_MAIN(TestMeasurementChain)
#include "tst_measurementchain.moc"
