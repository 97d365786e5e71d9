#include <QtTest>

#include "tests/measurementworkflow/workerchecks.h"
#include "tests/support/measurement/measurementfixture.h"

using namespace KT7Test;

// The whole measurement on the camera that replays image files, over one
// frame of the simulated instrument's scene, in real time.
class TestMeasurementWorkerReplay : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fullRunOnARenderedFrame();
};

void TestMeasurementWorkerReplay::initTestCase()
{
    quietSearches();
}

void TestMeasurementWorkerReplay::fullRunOnARenderedFrame()
{
    MeasurementFixture fixture(MeasurementFixture::scene(), MeasurementFixture::Replay);
    QVERIFY(fixture.isValid());
    QVERIFY(!fixture.instrument());
    // The incubation waits its second on the steady clock, as on the instrument.
    fixture.worker().setClock(nullptr);
    QVERIFY(fixture.run(MeasurementFixture::method(1)));
    checkReferenceRun(fixture, 1);
}

QTEST_GUILESS_MAIN(TestMeasurementWorkerReplay)
#include "tst_measurementworkerreplay.moc"
