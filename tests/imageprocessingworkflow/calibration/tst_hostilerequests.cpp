/*
 * Runs the catalogue of refused requests against one shared instrument bench, one data row per
 * request. Each row passes when refusalProblem reports nothing. A second test checks that each
 * calibration's work estimate, computed before it runs, bounds the frames the simulated sensor
 * actually drew for it. The frames are weighted by exposure through the same RequestLimits
 * arithmetic.
 */
#include <cmath>
#include <memory>

#include <QtTest>

#include "imageprocessingworkflow/commands/captureimagecommand.h"
#include "imageprocessingworkflow/framework/commandregistry.h"
#include "imageprocessingworkflow/framework/requestlimits.h"
#include "tests/support/simcamera/instrumentbench.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "tests/support/workflow/commandexchange.h"
#include "tests/support/workflow/hostilerequests.h"

// Every request a peer can send that must be refused: refused, and nothing
// below the instrument's file system touched, on a working instrument. And
// the work a calibration is counted for before it runs covers every frame
// the sensor delivers to it.
class TestHostileRequests : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void refusedWithoutATrace_data();
    void refusedWithoutATrace();
    void estimateCoversTheFrames_data();
    void estimateCoversTheFrames();

private:
    // Created once in initTestCase and shared by every refusedWithoutATrace row;
    // estimateCoversTheFrames releases it.
    std::unique_ptr<KT7Test::InstrumentBench> m_bench;
};

void TestHostileRequests::initTestCase()
{
    m_bench = std::make_unique<KT7Test::InstrumentBench>();
    QVERIFY(m_bench->isValid());
}

void TestHostileRequests::cleanupTestCase()
{
    KT7Test::studioPipeline().clear();
    m_bench.reset();
}

void TestHostileRequests::refusedWithoutATrace_data()
{
    QTest::addColumn<int>("index");
    const QVector<KT7Test::HostileRequest> requests = KT7Test::hostileRequests();
    for (int i = 0; i < requests.size(); ++i)
        QTest::addRow("tag %d, %s", int(requests[i].tag), qPrintable(requests[i].name)) << i;
}

void TestHostileRequests::refusedWithoutATrace()
{
    QFETCH(int, index);
    const QString problem = KT7Test::refusalProblem(KT7Test::hostileRequests().at(index), m_bench->root());
    // refusalProblem returns an empty string when the request was refused without side effects,
    // otherwise a description that is printed on failure.
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestHostileRequests::estimateCoversTheFrames_data()
{
    using namespace KT7ImgProcWorkflow;
    QTest::addColumn<int>("tag");
    QTest::addColumn<QJsonObject>("request");
    // Adds version "1.0.0" to each request so rows list only their command fields.
    const auto versioned = [](QJsonObject request) {
        request.insert(QStringLiteral("V"), QStringLiteral("1.0.0"));
        return request;
    };
    QTest::newRow("tag 15, 2 x 3 captures")
        << int(LightingStabilityMeasurement)
        << versioned({{"IntegrationTimeMilliseconds", 30}, {"LightingBrightness", 30}, {"NumberOfIterations", 2},
                      {"NumberOfCapturesPerIteration", 3}, {"MillisecondsOfPauseAfterIteration", 150},
                      {"MillisecondsToWaitAfterLightIsOn", 100}, {"Red", false}, {"Green", true}, {"Blue", false},
                      {"GetImages", false}});
    QTest::newRow("tag 25") << int(InitializationCheck) << versioned({});
    QTest::newRow("tag 28, green") << int(GainCalibration) << versioned({{"ColorToBeUsedForCalibration", 1}});
    QTest::newRow("tag 30, 4 points of 5 to 45 ms")
        << int(CameraLinearityMeasurement)
        << versioned({{"LowerIntegrationTimeMilliseconds", 5}, {"UpperIntegrationTimeMilliseconds", 45},
                      {"NumberOfMeasuredPoints", 4}, {"MillisecondsToWaitAfterLightIsOn", 0}, {"LightingBrightness", 40},
                      {"RoiX", 1096}, {"RoiY", 772}, {"RoiWidth", 400}, {"RoiHeight", 400}, {"GetImages", false},
                      {"Red", false}, {"Green", true}, {"Blue", false}});
    QTest::newRow("tag 31, 0 to 40 at 10 ms")
        << int(DetermineBLC) << versioned({{"IntegrationTimeMilliseconds", 10}, {"LowerBLC", 0}, {"UpperBLC", 40}});
}

// Each frame the simulated sensor drew, dropped ones too, at its exposure:
// no accepted calibration waits for more frames than its estimate allowed.
void TestHostileRequests::estimateCoversTheFrames()
{
    using KT7ImgProcWorkflow::RequestLimits;
    QFETCH(int, tag);
    QFETCH(QJsonObject, request);
    // The shared bench is released before a fresh one is built, and that bench's frame record is
    // cleared before the exchange.
    m_bench.reset();
    KT7Test::InstrumentBench bench;
    QVERIFY(bench.isValid());
    bench.clearFrameStates();
    const KT7Test::CommandAnswer answer = KT7Test::exchange(tag, request);
    // Up to 300 bytes of the raw payload are shown when the request is unexpectedly refused.
    QVERIFY2(!answer.refused(), answer.payload.left(300).constData());
    const std::vector<Simulation::SensorState> frames = bench.frameStates();
    QVERIFY(!frames.empty());
    qint64 work = 0;
    for (const Simulation::SensorState& frame : frames)
        work = RequestLimits::addWork(work, RequestLimits::framesWork(1, qint64(std::ceil(frame.exposureUs / 1000.0))));
    // A fresh command from the registry estimates the same request the exchange ran.
    const qint64 estimate = KT7ImgProcWorkflow::CommandRegistry::instance().create(tag)->estimatedWork(request);
    // Both sides are divided by FramePixels only for the message, to read as frame passes.
    QVERIFY2(work <= estimate, qPrintable(QStringLiteral("%1 frames, %2 frame passes; estimated %3")
                                              .arg(frames.size())
                                              .arg(work / RequestLimits::FramePixels)
                                              .arg(estimate / RequestLimits::FramePixels)));
}

QTEST_GUILESS_MAIN(TestHostileRequests)
#include "tst_hostilerequests.moc"
