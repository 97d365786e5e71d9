/*
 * Defines what the reference measurement looks at and how it is evaluated. scene builds the
 * simulated instrument with one membrane lane holding two lines and a single code carrying the
 * cassette text. ipm builds a five-step document for that lane from the scene's truth, which is
 * computed once. method adapts the evaluation tests' reference method to the lane and to IPMs read
 * from the instrument's files. The list overload adds further samples, each with its own scan.
 */
#include "tests/support/measurement/referencemeasurement.h"

#include "simulation/instrumentmodel.h"
#include "tests/support/codetext/codetextgenerator.h"
#include "tests/support/measurement/instrumentipm.h"
#include "tests/support/referencerun.h"

namespace KT7Test {

const QString ReferenceMeasurement::SampleName = QStringLiteral("S1");
const QString ReferenceMeasurement::RoiId = QStringLiteral("R1");
const QString ReferenceMeasurement::Product = QStringLiteral("P-100");
const QString ReferenceMeasurement::Lot = QStringLiteral("L42");
const QString ReferenceMeasurement::UserId = QStringLiteral("operator");

namespace {

// The lane starts left of the method's scan range (10 mm, axis 250), so the
// whole range lies on the curve: found-cassette x 200 is axis index 200.
const cv::Rect kLane(InstrumentIpm::Csp + 201, 200, 850, 60);
// Line depths are fractions of this gray: T is 0.25 × 900 = 225 and C is 0.50 × 900 = 450.
const double kMembrane = 900.0;

} // namespace

Simulation::CassetteScene ReferenceMeasurement::scene(const QString& lot)
{
    // The base scene's first code serves as a template whose text and centre are replaced, so the
    // base needs at least one code; its lanes are dropped for the single lane.
    Simulation::CassetteScene scene = Simulation::CassetteScene::instrumentWithCassette();
    scene.window = cv::Rect(150, 150, 1000, 300);
    scene.membrane = cv::Rect(180, 180, 940, 240);
    scene.membraneGray = static_cast<int>(kMembrane);
    Simulation::SceneLine t;
    t.centre = 300;
    t.depth = 0.25 * kMembrane;
    Simulation::SceneLine c;
    c.centre = 550;
    c.depth = 0.50 * kMembrane;
    scene.lanes = {{kLane, {t, c}}};
    Simulation::SceneCode code = scene.codes.at(0);
    code.text = CodeTextGenerator::cassette(Product, lot).toStdString();
    code.centre = {1470.0, 300.0};
    scene.codes = {code};
    return scene;
}

QByteArray ReferenceMeasurement::ipm(const QString& id)
{
    // Drawing the scene is what the truth costs; it is the same every time.
    static const Simulation::SceneTruth truth = Simulation::InstrumentModel(scene()).truth();
    return InstrumentIpm::document(id, {InstrumentIpm::captureStep(), InstrumentIpm::findCassetteStep(),
                                        InstrumentIpm::assayAreaStep({{RoiId, kLane}}),
                                        InstrumentIpm::peakCurveStep({RoiId}), InstrumentIpm::orientationStep(truth)});
}

Method ReferenceMeasurement::method(int incubationSeconds)
{
    // Index 0 of the sample and scan lists is written, so the reference method needs at least one
    // of each.
    Method method = referenceMethod();
    method.methodInfo().setMethodName(QStringLiteral("Reference"));
    method.methodInfo().setProductId(Product);
    method.methodInfo().setLotId(Lot);
    MethodSampleList& sample = method.sampleList()[0];
    sample.setSampleName(SampleName);
    sample.setIncuTime(incubationSeconds);
    method.scanList()[0].setRoiId(RoiId);
    // The result file keys the matrix rows by number.
    for (int row = 0; row < method.finalEvaluationMatrix().size(); ++row)
        method.finalEvaluationMatrix()[row].setNo(row + 1);
    // Protocol 0: the IPM texts come from the instrument's files.
    ProtocolBase files;
    files.setNumber(0);
    files.setVersion(0);
    method.protocolInfoList().append(files);
    return method;
}

Method ReferenceMeasurement::method(const QList<int>& incubationSeconds)
{
    // An empty list gives value(0) = 0 and no loop, the same as method(0).
    Method method = ReferenceMeasurement::method(incubationSeconds.value(0));
    for (int no = 2; no <= incubationSeconds.size(); ++no) {
        // Always copies entry 0, so for {0, 60, 120} the samples are S1 (0 s), S2 (60 s), S3 (120
        // s), and scans 2 and 3 point at samples 2 and 3.
        MethodSampleList sample = method.sampleList().at(0);
        sample.setSampleNo(no);
        sample.setSampleName(QStringLiteral("S%1").arg(no));
        sample.setIncuTime(incubationSeconds.at(no - 1));
        method.sampleList().append(sample);
        MethodScanList scan = method.scanList().at(0);
        scan.setScanNo(no);
        scan.setSampleNo(no);
        method.scanList().append(scan);
    }
    return method;
}

} // namespace KT7Test
