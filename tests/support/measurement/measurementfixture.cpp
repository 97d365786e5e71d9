/*
 * Builds a complete measurement setup for tests. The camera is one of three: an instrument bench
 * with the simulated camera, a chain replaying one pre-rendered frame, or a plain bench with no
 * camera. A service collection is built on that bench's settings and sysroot. A MeasurementWorker
 * runs on the simulated clock and the shared data, and a WorkerRecorder collects its signals on
 * the constructing thread. The constructor saves three IPMs into the method folder and marks the
 * fixture valid only if every step succeeded. start and startJob queue jobs on a worker thread
 * that starts on first use, and run also waits for processReady. The destructor stops the worker
 * and joins its thread before it frees anything the worker uses.
 */
#include "tests/support/measurement/measurementfixture.h"

#include <QDir>
#include <QMetaObject>

#include "common/hardwaresettings.h"
#include "common/kt7settings.h"
#include "common/settings_image_processing.h"
#include "common/settingsdevice.h"
#include "imageprocessingworkflow/commands/captureimagecommand.h"
#include "imageprocessingworkflow/commands/ipmstore.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "tests/support/measurement/recorderwait.h"
#include "tests/support/simcamera/chainfixture.h"
#include "tests/support/simcamera/instrumentbench.h"

namespace KT7Test {

namespace {

// One frame of the active camera, as the IPM's capture takes it.
cv::Mat captureAsTheIpm()
{
    // A fresh pipeline context each call, so no state carries over between captures; on a failed
    // execute the caller gets an empty Mat.
    KT7ImgProcWorkflow::PipelineContext pipeline;
    KT7ImgProcWorkflow::CaptureImageCommand capture(true, false);
    capture.setColor(Global::Green);
    if (!capture.execute(pipeline))
        return cv::Mat();
    // clone gives the caller its own pixel buffer, independent of the pipeline context that goes
    // out of scope on return.
    return KT7ImgProcWorkflow::CaptureImageCommand::capturedImage(pipeline).clone();
}

} // namespace

// The bench exists only for this call: it is built for the scene, one capture is taken while it is
// alive, and it is destroyed on return; an invalid bench gives an empty Mat.
cv::Mat MeasurementFixture::renderedFrame(const Simulation::CassetteScene& scene)
{
    InstrumentBench bench(scene);
    if (!bench.isValid())
        return cv::Mat();
    return captureAsTheIpm();
}

cv::Mat MeasurementFixture::capturedFrame()
{
    // Only a Simulated fixture whose construction succeeded has a frame to give; Replay, NoCamera
    // and failed fixtures get an empty Mat.
    if (!m_instrument || !m_valid)
        return cv::Mat();
    return captureAsTheIpm();
}

// Queued connections deliver each signal to the recorder's own thread, so events are appended
// there in the order the worker emitted them; each event keeps up to two arguments in first and
// second.
WorkerRecorder::WorkerRecorder(MeasurementWorker* worker)
{
    connect(worker, &MeasurementWorker::status, this,
            [this](int type, const QVariant& error) { add(QStringLiteral("status"), type, error); }, Qt::QueuedConnection);
    connect(worker, &MeasurementWorker::incubationStart, this,
            [this](int seconds, bool allowed) { add(QStringLiteral("incubationStart"), seconds, allowed); },
            Qt::QueuedConnection);
    connect(worker, &MeasurementWorker::incubationReady, this,
            [this](bool ok) { add(QStringLiteral("incubationReady"), ok); }, Qt::QueuedConnection);
    connect(worker, &MeasurementWorker::newJsonResult, this,
            [this](const QJsonDocument& json) { add(QStringLiteral("newJsonResult"), QVariant::fromValue(json)); },
            Qt::QueuedConnection);
    connect(worker, &MeasurementWorker::processReady, this,
            [this](bool ok) { add(QStringLiteral("processReady"), ok); }, Qt::QueuedConnection);
}

// recorded is what waitUntilRecorded listens to, so every appended event makes a pending wait
// re-check its condition.
void WorkerRecorder::add(const QString& name, const QVariant& first, const QVariant& second)
{
    m_events.append({name, first, second});
    emit recorded();
}

QStringList WorkerRecorder::names() const
{
    QStringList names;
    for (const Event& event : m_events)
        names << event.name;
    return names;
}

// Keeps only "status" events; a second argument that does not hold a KT7ErrorInfo comes back as a
// default-constructed one.
QList<QPair<int, KT7ErrorInfo>> WorkerRecorder::statuses() const
{
    QList<QPair<int, KT7ErrorInfo>> statuses;
    for (const Event& event : m_events) {
        if (event.name == QLatin1String("status"))
            statuses.append(qMakePair(event.first.toInt(), event.second.value<KT7ErrorInfo>()));
    }
    return statuses;
}

// Only the first newJsonResult counts; later ones are ignored, and with none an empty document is
// returned.
QJsonDocument WorkerRecorder::json() const
{
    for (const Event& event : m_events) {
        if (event.name == QLatin1String("newJsonResult"))
            return event.first.value<QJsonDocument>();
    }
    return QJsonDocument();
}

bool WorkerRecorder::waitForProcessReady(int timeoutMs)
{
    // The condition is checked before waiting, so a processReady left from an earlier run returns
    // true at once unless the test calls clear() in between.
    return waitUntilRecorded(this, [this] { return names().contains(QStringLiteral("processReady")); }, timeoutMs);
}

// Fixed identifiers, so stored runs can be compared field by field; only the run number varies.
RunData MeasurementFixture::runData(int runNumber)
{
    RunData data;
    data.setRunNumber(runNumber);
    data.setUserId(UserId);
    data.setDeviceId(QStringLiteral("device-1"));
    data.setSerialNo(QStringLiteral("SN-1"));
    return data;
}

// Any early return leaves m_valid false and m_worker null, and the destructor handles that.
MeasurementFixture::MeasurementFixture(const Simulation::CassetteScene& scene, Camera camera, int maxResults)
{
    if (camera == NoCamera) {
        m_plainBench = std::make_unique<CameraBench>();
        if (!m_plainBench->isValid())
            return;
    } else if (camera == Replay) {
        const cv::Mat frame = renderedFrame(scene);
        m_chain = std::make_unique<ChainFixture>();
        if (frame.empty() || !m_chain->isValid() || !m_chain->replay({frame}, ".png"))
            return;
    } else {
        m_instrument = std::make_unique<InstrumentBench>(scene);
        // As in the field: every capture checks the drawer.
        if (!m_instrument->isValid()
            || !m_instrument->settings().hardwareSettings()->settingsImageProcessing()->enableDrawerDetection(true))
            return;
    }
    // bench() has to resolve here, after the camera branch, because the services take its settings
    // and sysroot.
    m_services = std::make_unique<MeasurementServiceCollection>(&bench().settings(), bench().root(), maxResults);
    m_worker = new MeasurementWorker();
    // The worker waits on the simulated clock instead of real time.
    m_worker->setClock(&m_clock);
    MeasurementSharedData* shared = m_worker->sharedData();
    // The worker reaches the services and both sensors only through its shared data.
    shared->setServices(m_services.get());
    shared->setTemperaturSensor(m_services->temperatureSensor());
    shared->setAmbientSensor(m_services->ambientSensor());
    // Created on the constructing thread, before the worker moves, so the queued signals land on
    // this thread.
    m_recorder = std::make_unique<WorkerRecorder>(m_worker);
    // Short-circuit order: the services, then worker init, then the method folder, then IPMs S1
    // (the defaults), S2 and S3; the first failure skips the rest.
    m_valid = m_services->isValid() && m_worker->init()
        && QDir().mkpath(bench().settings().settingsDevice()->folderMethod()) && saveIpm()
        && saveIpm(QStringLiteral("S2"), ipm(QStringLiteral("S2"))) && saveIpm(QStringLiteral("S3"), ipm(QStringLiteral("S3")));
    // Moved only after init ran here; the thread itself is not started until startJob.
    m_worker->moveToThread(&m_thread);
}

// The stop flag is set first so a running job can end. The thread is quit and joined before the
// worker is deleted. The worker goes before the services its shared data points at, and the
// services go before the bench whose settings and sysroot they use.
MeasurementFixture::~MeasurementFixture()
{
    if (m_worker)
        m_worker->sharedData()->setStopMeasurement(MeasurementSharedData::StepUserStop);
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
    m_recorder.reset();
    m_services.reset();
    m_chain.reset();
    m_plainBench.reset();
    m_instrument.reset();
}

// Precedence is the chain, then the plain bench, then the instrument; the constructor always
// creates exactly one of the three.
CameraBench& MeasurementFixture::bench()
{
    if (m_chain)
        return m_chain->bench();
    if (m_plainBench)
        return *m_plainBench;
    return *m_instrument;
}

bool MeasurementFixture::saveIpm(const QString& id, const QByteArray& document)
{
    return KT7ImgProcWorkflow::IpmStore::save(id, document);
}

// The method is handed over by address, so it must outlive the queued run.
void MeasurementFixture::start(const Method& method, const RunData& data, bool checkCassetteBarcode)
{
    m_worker->sharedData()->setMethod(&method);
    startJob("processMeasurementRun", Q_ARG(QVariant, QVariant::fromValue(data)), Q_ARG(bool, checkCassetteBarcode));
}

// The thread starts lazily so tests can install their seams first. The flags are cleared before
// every job. The job is invoked by slot name through a queued call, so it runs on the worker's
// thread.
void MeasurementFixture::startJob(const char* job, QGenericArgument first, QGenericArgument second)
{
    if (!m_thread.isRunning())
        m_thread.start();
    m_worker->sharedData()->clearForNextJob();
    QMetaObject::invokeMethod(m_worker, job, Qt::QueuedConnection, first, second);
}

bool MeasurementFixture::run(const Method& method, const RunData& data, bool checkCassetteBarcode)
{
    start(method, data, checkCassetteBarcode);
    // False when processReady is not recorded within the recorder's default timeout of 120000 ms.
    return m_recorder->waitForProcessReady();
}

bool MeasurementFixture::storedRun(RunInfo& run, int runNumber)
{
    // Read back from the result database, not from the recorder.
    return m_services->results().singleResultFromDb(run, runNumber);
}

int MeasurementFixture::storedRuns()
{
    bool ok = false;
    const int count = m_services->results().resultCount(&ok);
    // -1 distinguishes a failed count from an empty database, which gives 0.
    return ok ? count : -1;
}

} // namespace KT7Test
