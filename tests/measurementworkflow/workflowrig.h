#ifndef KT7TEST_WORKFLOWRIG_H
#define KT7TEST_WORKFLOWRIG_H

#include <memory>

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QtTest>

#include "common/instrumentstatus.h"
#include "datahandling/model/datamodel.h"
#include "measurementworkflow/measurementworkflow.h"
#include "tests/support/measurement/measurementfixture.h"
#include "tests/support/measurement/workflowrecorder.h"

namespace KT7Test {

inline void setState(int state)
{
    InstrumentStatus().setState(static_cast<InstrumentStatus::DeviceStatus>(state));
}

inline int state()
{
    return InstrumentStatus().state();
}

// Destroys the facade while its job runs: it returns within a few seconds
// and takes its worker and thread with it.
inline void checkDestroyedPromptly(std::unique_ptr<MeasurementWorkflow>& workflow)
{
    QPointer<QThread> thread = workflow->findChild<QThread*>();
    QPointer<MeasurementWorker> worker = workflow->worker();
    QVERIFY(thread && thread->isRunning() && worker);
    QElapsedTimer clock;
    clock.start();
    workflow.reset();
    QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!thread);
    QVERIFY(!worker);
}

// The facade over the fixture's instrument, services and simulated clock,
// with the data model holding the method of the run; the instrument starts
// ready. A test that starts no job can do without the camera.
struct WorkflowRig
{

    static constexpr const char* ProcessFinished = "processFinished";

    explicit WorkflowRig(const Method& method = MeasurementFixture::method(0),
                         const Simulation::CassetteScene& scene = MeasurementFixture::scene(),
                         MeasurementFixture::Camera camera = MeasurementFixture::Simulated)
        : fixture(scene, camera)
        , workflow(std::make_unique<MeasurementWorkflow>())
        , recorder(workflow.get())
    {
        setState(InstrumentStatus::DeviceReady);
        model.setCurrentMethod(QVariant::fromValue(method));
        workflow->setClock(&fixture.clock());
        initialised = fixture.isValid() && workflow->init(&fixture.services(), &model);
    }

    // Stops what runs and waits for its end.
    bool stop()
    {
        const int ends = recorder.count(QLatin1String(ProcessFinished));
        workflow->stopMeasurement();
        return recorder.waitFor(QLatin1String(ProcessFinished), ends + 1);
    }

    MeasurementFixture fixture;
    DataModel model;
    std::unique_ptr<MeasurementWorkflow> workflow;
    WorkflowRecorder recorder;
    bool initialised = false;
};

} // namespace KT7Test

#endif // KT7TEST_WORKFLOWRIG_H
