/*
 * Checks the image processing wrapper's cassette orientation check on a simulated instrument. Two
 * IPMs are built from the truth of the upright cassette, and the scene may then be turned 180
 * degrees before the bench is made. Each data row fixes whether the check runs and what it
 * returns. It also fixes the resulting error, callback count and barcode lists. A turned cassette
 * fails only while the check is on.
 */
#include <QtTest>

#include "tests/measurementworkflow/wrapperfixture.h"
#include "tests/support/measurement/instrumentipm.h"
#include "simulation/instrumentmodel.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/simcamera/instrumentbench.h"
#include "tests/support/workflow/envelope.h"

using namespace KT7ImgProcWorkflow;
using namespace KT7Test;

namespace {

const QString kCassetteCode = QStringLiteral("KT7-0001-LOT42");

// Builds IPM texts A and B, each capturing, finding cassette 0 and checking orientation against
// the given truth, so a successful check yields one barcode list per IPM.
QStringList orientationIpms(const Simulation::SceneTruth& truth)
{
    QStringList ipms;
    for (const QString& id : {QStringLiteral("A"), QStringLiteral("B")})
        ipms << ipmText(InstrumentIpm::document(
            id, {InstrumentIpm::captureStep(), InstrumentIpm::findCassetteStep(0),
                 InstrumentIpm::orientationStep(truth)}));
    return ipms;
}

} // namespace

// The cassette checks with the orientation command of the IPMs, on the
// simulated instrument.
class TestImageProcessingWrapperOrientation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void orientation_data();
    void orientation();
};

void TestImageProcessingWrapperOrientation::initTestCase()
{
    KT7Test::setProgramLogThreshold(KT7Test::ProgramLogLevel::Info);
}

void TestImageProcessingWrapperOrientation::orientation_data()
{
    QTest::addColumn<bool>("turned");
    QTest::addColumn<bool>("checkOrientation");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("lists");

    QTest::newRow("right way round") << false << true << true << 77 << 2;
    QTest::newRow("turned") << true << true << false << 10 << 0;
    QTest::newRow("turned, orientation check off") << true << false << true << 77 << 2;
}

void TestImageProcessingWrapperOrientation::orientation()
{
    QFETCH(bool, turned);
    QFETCH(bool, checkOrientation);
    QFETCH(bool, result);
    QFETCH(int, number);
    QFETCH(int, lists);

    Simulation::CassetteScene scene = Simulation::CassetteScene::instrumentWithCassette();
    // The model alone draws the truth; no camera is needed for it.
    const QStringList ipms = orientationIpms(Simulation::InstrumentModel(scene).truth());
    // The truth was taken before this turn, so the IPMs still expect the upright pose and the
    // turned scene fails the check.
    if (turned)
        scene.cassetteAngle = 180;
    InstrumentBench bench(scene);
    QVERIFY(bench.isValid());
    checkDrawer(bench);
    Step step;
    bool orientationOk = false;
    QList<QList<QString>> barcodes;
    KT7ErrorInfo error = earlierError();
    QCOMPARE(step.wrapper.cassetteOrientationCheck(orientationOk, barcodes, error, ipms, checkOrientation, true,
                                                   QDeadlineTimer(0), step.poll(), step.callback()),
             result);
    // Success rows expect 77 and the failing row expects 10, so only a failed check writes its own
    // error into the one passed in.
    QCOMPARE(error.number(), number);
    if (number == 10) {
        compareError(error, QStringLiteral("XERA10-SF-0030"), 10,
                     QStringLiteral("Cassette orientation check failed!\nConsider to rotate the cassette"));
    }
    // A failed check fires the callback once; a successful one never does.
    QCOMPARE(step.callbacks, result ? 0 : 1);
    QCOMPARE(orientationOk, result);
    QCOMPARE(barcodes.size(), lists);
    for (const QList<QString>& texts : barcodes)
        QCOMPARE(texts, QList<QString> {kCassetteCode});
}

QTEST_GUILESS_MAIN(TestImageProcessingWrapperOrientation)
#include "tst_imageprocessingwrapperorientation.moc"
