#ifndef KT7TEST_MEASUREMENTFIXTURE_H
#define KT7TEST_MEASUREMENTFIXTURE_H

#include <memory>

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>
#include <QVariant>

#include "common/kt7errorinfo.h"
#include "datahandling/model/method.h"
#include "datahandling/model/rundata.h"
#include "measurementworkflow/measurementworker.h"
#include "simulation/cassettescene.h"
#include "tests/support/measurement/measurementservicecollection.h"
#include "tests/support/measurement/referencemeasurement.h"
#include "tests/support/simulatedclock.h"

namespace KT7Test {

class CameraBench;
class ChainFixture;
class InstrumentBench;

// The worker's signals as they arrive on the main thread, in order.
class WorkerRecorder : public QObject
{
    Q_OBJECT
public:
    struct Event
    {
        QString name; // "status", "incubationStart", "incubationReady", "newJsonResult", "processReady"
        QVariant first;
        QVariant second;
    };

    explicit WorkerRecorder(MeasurementWorker* worker);

    QList<Event> events() const { return m_events; }
    QStringList names() const;
    // The status signals' error records, with their type in the record's pair.
    QList<QPair<int, KT7ErrorInfo>> statuses() const;
    QJsonDocument json() const;
    // Waits for processReady; false on time-out.
    bool waitForProcessReady(int timeoutMs = 120000);
    void clear() { m_events.clear(); }

signals:
    void recorded();

private:
    void add(const QString& name, const QVariant& first = QVariant(), const QVariant& second = QVariant());

    QList<Event> m_events;
};

// A measurement of the reference (ReferenceMeasurement) on the simulated
// instrument: the scene, the IPM saved in the method folder, the reference
// method and the worker on a thread of its own, waiting on the simulated
// clock (running ahead until a test holds it). With Replay the frames come
// from the replaying camera, over one frame of the scene rendered beforehand;
// with NoCamera there is no camera at all, for tests of what comes before
// a capture.
class MeasurementFixture : public ReferenceMeasurement
{
public:
    enum Camera { Simulated, Replay, NoCamera };

    // One frame of the scene as the instrument's camera captures it.
    static cv::Mat renderedFrame(const Simulation::CassetteScene& scene);
    static RunData runData(int runNumber = 1);

    explicit MeasurementFixture(const Simulation::CassetteScene& scene = MeasurementFixture::scene(),
                                Camera camera = Simulated, int maxResults = 500);
    ~MeasurementFixture();
    MeasurementFixture(const MeasurementFixture&) = delete;
    MeasurementFixture& operator=(const MeasurementFixture&) = delete;

    bool isValid() const { return m_valid; }
    // One frame of the fixture's simulated instrument as the IPM's capture
    // takes it; empty without one. Not while a run goes on.
    cv::Mat capturedFrame();
    CameraBench& bench();
    // Null without the simulated camera.
    InstrumentBench* instrument() { return m_instrument.get(); }
    MeasurementServiceCollection& services() { return *m_services; }
    MeasurementWorker& worker() { return *m_worker; }
    MeasurementSharedData& shared() { return *m_worker->sharedData(); }
    WorkerRecorder& recorder() { return *m_recorder; }
    SimulatedClock& clock() { return m_clock; }

    bool saveIpm(const QString& id = SampleName, const QByteArray& document = ipm());
    // Hands the method to the shared data and queues a run; the worker's
    // thread is started on first use, after the test's seams are in place.
    void start(const Method& method, const RunData& data = runData(), bool checkCassetteBarcode = true);
    // Queues another of the worker's jobs (a slot and its arguments) with
    // the flags cleared, as start does.
    void startJob(const char* job, QGenericArgument first = QGenericArgument(),
                  QGenericArgument second = QGenericArgument());
    // start, then waits for the end of the run.
    bool run(const Method& method, const RunData& data = runData(), bool checkCassetteBarcode = true);
    // The stored run of the number, read back from the file.
    bool storedRun(RunInfo& run, int runNumber = 1);
    int storedRuns();

private:
    SimulatedClock m_clock;
    std::unique_ptr<InstrumentBench> m_instrument;
    std::unique_ptr<ChainFixture> m_chain;
    std::unique_ptr<CameraBench> m_plainBench;
    std::unique_ptr<MeasurementServiceCollection> m_services;
    QThread m_thread;
    MeasurementWorker* m_worker = nullptr;
    std::unique_ptr<WorkerRecorder> m_recorder;
    bool m_valid = false;
};

} // namespace KT7Test

#endif // KT7TEST_MEASUREMENTFIXTURE_H
