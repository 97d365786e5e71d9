#include <QtTest>

#include "common/instrumentstatus.h"
#include "datahandling/model/rawdata.h"
#include "datahandling/model/runinfo.h"
#include "tests/measurementworkflow/workflowrig.h"
#include "tests/support/network/framedclient.h"
#include "tests/support/scpibench/scpibench.h"

using namespace KT7Test;

namespace {

// Looks at the instrument's state before each event the workflow takes, the
// moments a studio request can read it: once the run has begun, a ready
// instrument must already hold the run's results.
class ReadyWatch : public QObject
{
public:
    ReadyWatch(MeasurementWorkflow& workflow, InstrumentStatus& status)
        : m_workflow(workflow)
        , m_status(status)
    {
        workflow.installEventFilter(this);
    }
    bool readyWithoutResults = false;

protected:
    bool eventFilter(QObject*, QEvent*) override
    {
        const InstrumentStatus::DeviceStatus state = m_status.state();
        m_measuring = m_measuring || state == InstrumentStatus::DeviceMeasuring;
        if (m_measuring && state == InstrumentStatus::DeviceReady && !m_workflow.runInfo())
            readyWithoutResults = true;
        return false;
    }

private:
    MeasurementWorkflow& m_workflow;
    InstrumentStatus& m_status;
    bool m_measuring = false;
};

} // namespace

// A remote run as the studio drives it over the link, carried out by the
// measurement workflow on the simulated instrument.
class TestScpiRemoteRun : public QObject
{
    Q_OBJECT
private slots:
    void remoteRun();
};

void TestScpiRemoteRun::remoteRun()
{
    // The incubation waits on the held clock: the run is still on at the
    // first query, and ends once the clock has moved past it.
    WorkflowRig rig;
    QVERIFY(rig.initialised);
    rig.fixture.clock().setMode(SimulatedClock::Held);
    ScpiBench bench(rig.fixture.services(), *rig.workflow);
    QVERIFY(bench.isValid());
    bench.scpi().methodUnderEdit() = MeasurementFixture::method(3);
    ReadyWatch watch(*rig.workflow, *rig.fixture.services().iswStatus());

    QCOMPARE(bench.ask("SYS:MEAS:STA 1"), QString("Ok:"));
    QCOMPARE(bench.ask("SYS:STA?"), QString("Ok:3"));
    QCOMPARE(bench.ask("RES:MEADATA1? 2,3"), QString("Ok:"));

    // From here the clock runs ahead of every wait, whether the incubation
    // has begun its wait yet or not.
    rig.fixture.clock().setMode(SimulatedClock::RunsAhead);
    QVERIFY(waitUntil([&bench] { return bench.ask("SYS:STA?") != QLatin1String("Ok:3"); }, 180000));
    QCOMPARE(bench.ask("SYS:STA?"), QString("Ok:2"));
    QCOMPARE(rig.recorder.count(QLatin1String(WorkflowRig::ProcessFinished)), 1);
    QVERIFY(rig.recorder.events(QLatin1String(WorkflowRig::ProcessFinished)).at(0).first.toBool());
    QVERIFY(!watch.readyWithoutResults);

    const RunInfo* run = rig.workflow->runInfo();
    QVERIFY(run);
    QCOMPARE(run->rawData()->scans().size(), 1);
    QCOMPARE(run->rawData()->scans().at(0).scanData().size(), int(Scan::AxisPoints));

    // User, run number, date, test, product, lot, expiry, sample, result and
    // the reported parameters' results; the lane is positive.
    const QString complete = bench.ask("RES:COMP? 0");
    QVERIFY2(complete.startsWith(QStringLiteral("Ok:EXTERNAL;%1;").arg(rig.workflow->runNumber())),
             qPrintable(complete));
    const QStringList fields = complete.split(QLatin1Char(';'));
    QVERIFY2(fields.size() > 9 && fields.at(8) == QLatin1String("POSITIVE"), qPrintable(complete));

    QCOMPARE(bench.ask("RES:MEADATA1? 2,3"), "Ok:" + ScpiBench::curvePoints(*run, 50, 75));
    QCOMPARE(bench.ask("RES:MEADATA1? 3,3"), "Ok:" + QStringLiteral("0;").repeated(25));
    QCOMPARE(bench.ask("RES:MEADATA1? 0,2147483647"), "Ok:" + ScpiBench::curvePoints(*run, 0, Scan::AxisPoints));
}

QTEST_MAIN(TestScpiRemoteRun)
#include "tst_scpiremoterun.moc"
