/*
 * Runs measurement jobs on a MeasurementWorker that lives on its own QThread, reaching it only
 * through queued signals, and turns the worker's replies into instrument state, notifications and
 * progress values. init creates the worker and its thread. Each start method first claims the
 * instrument through isMeasurementResourcesFree, then clears the shared flags, then emits the
 * worker's start signal. Stops, skips and cancels do not call the worker; they write flags into
 * the shared data it polls. Two ClockTimers tick once per interval: one counts the incubation down
 * and one cycles a test progress value. onProcessReady releases the camera reservation and keeps a
 * copy of the run record.
 */
#include "measurementworkflow/measurementworkflow.h"

#include <QDebug>
#include <QThread>

#include "common/datacollectionbase.h"
#include "common/guisettings.h"
#include "common/instrumentrunnumber.h"
#include "common/instrumentstatus.h"
#include "common/kt7settings.h"
#include "common/servicecollectionbase.h"
#include "common/settingsdevice.h"
#include "datahandling/model/method.h"
#include "datahandling/model/runinfo.h"
#include "common/measurementclock.h"
#include "measurementworkflow/measurementshareddata.h"
#include "measurementworkflow/measurementworkflow_global.h"
#include "measurementworkflow/measurementworker.h"

namespace {

// Tick interval of both timers. Each incubation tick lowers the remaining count by one.
const int kTimerIntervalMs = 1000;
// testRunning wraps the tick counter to 0 once it passes this count. The progress it reports is
// kPercentPerTestTick times the counter.
const int kMaxTestTicks = 10;
const int kPercentPerTestTick = 20;

const char* const kMeasurementTimerStop = "-----------------Measurement TIMER stop-------------------";
const char* const kIncubationTimerStop = "-----------------Incubation TIMER stop-------------------";

// The record m_lastError holds when nothing failed: this module's id, number 1, text "NoError".
KT7ErrorInfo noError()
{
    return KT7ErrorInfo(QString::fromLatin1(MeasurementWorkflowGlobal::ModuleId()), 1, QStringLiteral("NoError"));
}

void logRecord(const char* what, const KT7ErrorInfo& error)
{
    qDebug() << what << error.moduleId() << error.number() << error.text() << error.mode();
}

} // namespace

// These types travel as arguments of queued connections between threads, which requires them to be
// registered with the Qt meta-type system.
MeasurementWorkflow::MeasurementWorkflow(QObject* parent)
    : MeasurementWorkflowBase(parent)
{
    qRegisterMetaType<KT7ErrorInfo>();
    qRegisterMetaType<Method>();
    qRegisterMetaType<RunData>();
    qRegisterMetaType<QJsonDocument>();
    m_lastError = noError();
    m_measurementTimer.setInterval(kTimerIntervalMs);
    m_incubationTimer.setInterval(kTimerIntervalMs);
}

MeasurementWorkflow::~MeasurementWorkflow()
{
    // Joins the worker thread before the facade goes away.
    stopWorker();
}

// Ends the running job, joins the thread and deletes it. The worker itself is deleted by the
// deleteLater connected to QThread::finished in init, so here only the pointers are cleared. After
// this call m_worker and m_shared are null, and every guarded method treats the facade as
// uninitialised.
void MeasurementWorkflow::stopWorker()
{
    m_measurementTimer.stop();
    m_incubationTimer.stop();
    if (!m_worker)
        return;
    QThread* thread = m_worker->thread();
    // Every job ends within a bound once its flag says stop; a thread
    // destroyed while it runs would abort the program.
    m_shared->setStopMeasurement(MeasurementSharedData::StepUserStop);
    m_shared->setStopMethodBarcodeDetection(MeasurementSharedData::StepUserStop);
    // quit takes effect only once the running job returns to the worker's event loop, so wait
    // blocks until the stop flags above have ended that job.
    thread->quit();
    thread->wait();
    m_runCamera.reset();
    m_worker = nullptr;
    m_shared = nullptr;
    delete thread;
}

// The worker receives m_clock only inside init, so a clock set after init reaches the two timers
// but not the worker.
void MeasurementWorkflow::setClock(MeasurementClock* clock)
{
    m_clock = clock;
    m_measurementTimer.setClock(clock);
    m_incubationTimer.setClock(clock);
}

// m_services is replaced only by a non-null argument, while m_dataModel is always replaced, even
// by null. A second call after the worker exists creates no new worker. If the worker's own init
// fails, its error is kept and false is returned, but the thread is still started.
bool MeasurementWorkflow::init(ServiceCollectionBase* services, DataCollectionBase* dataModel)
{
    bool result = services != nullptr;
    if (!result)
        qInfo() << "no services for measurement workflow";
    else
        m_services = services;
    m_lastError = noError();
    m_dataModel = dataModel;
    // The worker reads the sensors from the services; without them there is
    // no worker to set up.
    if (m_worker || !result)
        return result;

    // Parented to the facade. stopWorker deletes it explicitly after joining it.
    auto* thread = new QThread(this);
    m_worker = new MeasurementWorker();
    m_worker->setClock(m_clock);
    // m_shared points into the worker and is used from both threads. It stays valid until
    // stopWorker.
    m_shared = m_worker->sharedData();
    m_shared->setServices(services);
    m_shared->setTemperaturSensor(services->temperatureSensor());
    m_shared->setAmbientSensor(services->ambientSensor());
    // Runs on the calling thread, before moveToThread hands the worker over.
    if (!m_worker->init()) {
        m_lastError = m_worker->lastError();
        result = false;
    }
    m_worker->moveToThread(thread);
    // Deletes the worker through its own thread's event loop once that loop ends.
    connect(thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(this, &MeasurementWorkflow::quit, thread, &QThread::quit);
    connectWorker();
    thread->start(QThread::InheritPriority);
    return result;
}

void MeasurementWorkflow::connectWorker()
{
    // Every connection is queued explicitly: start signals run the worker's slots on the worker
    // thread, and replies run on this object's thread. The lambda connection uses this object as
    // its context for the same reason.
    const auto queued = Qt::QueuedConnection;
    connect(m_worker, &MeasurementWorker::status, this, &MeasurementWorkflow::onProcessMeasurementStatus, queued);
    connect(this, &MeasurementWorkflow::startRawDataRetieval, m_worker, &MeasurementWorker::startRawDataRetieval,
            queued);
    connect(this, &MeasurementWorkflow::newTestSampleId, m_worker, &MeasurementWorker::setTestSampleId, queued);
    connect(this, &MeasurementWorkflow::startMethodBarcodeCardDetectionStep, m_worker,
            &MeasurementWorker::processMethodBarcodeCardDetection, queued);
    connect(m_worker, &MeasurementWorker::methodFromBarcodeCardDetected, this,
            [this](const QVariant& method) { onReadMethodFromBarcodeCardDetected(method); }, queued);
    connect(this, &MeasurementWorkflow::startMeasurementRun, m_worker, &MeasurementWorker::processMeasurementRun,
            queued);
    connect(m_worker, &MeasurementWorker::incubationStart, this, &MeasurementWorkflow::incubationStart, queued);
    connect(m_worker, &MeasurementWorker::incubationReady, this, &MeasurementWorkflow::incubationReady, queued);
    connect(m_worker, &MeasurementWorker::processReady, this, &MeasurementWorkflow::onProcessReady, queued);
    connect(m_worker, &MeasurementWorker::newJsonResult, this, &MeasurementWorkflow::newJsonResult, queued);
    connect(this, &MeasurementWorkflow::startCalibrationCheck, m_worker, &MeasurementWorker::processCalibrationCheck,
            queued);
    connect(m_worker, &MeasurementWorker::processCalibrationCheckReady, this,
            &MeasurementWorkflow::onCalibrationCheckReady, queued);
}

// Does nothing without services or an instrument status object.
void MeasurementWorkflow::setInstrumentState(int state)
{
    if (m_services && m_services->iswStatus())
        m_services->iswStatus()->setState(static_cast<InstrumentStatus::DeviceStatus>(state));
}

// Claims the instrument for one job. Without a worker or a status object it returns false without
// any refusal. It refuses while the state is DeviceMeasuring; setting that state on success is
// what blocks the next claim until the state changes.
bool MeasurementWorkflow::isMeasurementResourcesFree(Job job)
{
    InstrumentStatus* status = m_services ? m_services->iswStatus() : nullptr;
    if (!m_worker || !status)
        return false;
    if (status->state() == InstrumentStatus::DeviceMeasuring) {
        refuse(MsgNo::MeasurementActive);
        return false;
    }
    if (job == Job::Run) {
        // A studio message may keep the camera for many minutes, far beyond
        // the incubation of the cassette going in now; one that comes later
        // is answered busy until the run's end.
        m_runCamera = Kt7Util::CameraLock::RunReservation::take();
        if (!m_runCamera) {
            refuse(MsgNo::CameraBusy);
            return false;
        }
    }
    status->setState(InstrumentStatus::DeviceMeasuring);
    return true;
}

void MeasurementWorkflow::onInstrumentStatus(const KT7ErrorInfo& error)
{
    logRecord("MeasurementWorkflow: refused", error);
    m_touchScreen = false;
    emit showNotification(QVariant::fromValue(error));
}

// Fills data with the run header even when no run number could be taken. In that case the number
// is -1 and false is returned. Device fields are copied only when the settings have a device
// section.
bool MeasurementWorkflow::prepareDataForCurrentRun(QVariant& data, const RunData* runData, const QString& userId)
{
    m_runInfo.reset();
    RunData header = runData ? *runData : RunData();
    InstrumentRunnumber* runnumber = m_services ? m_services->runnumber() : nullptr;
    m_runNumber = runnumber ? runnumber->nextRunnumber() : -1;
    const bool result = m_runNumber != -1;
    if (!result)
        refuse(MsgNo::NoRunNumber);
    header.setRunNumber(m_runNumber);
    header.setUserId(userId);
    const KT7Settings* settings = m_services ? m_services->settings() : nullptr;
    if (const SettingsDevice* device = settings ? settings->settingsDevice() : nullptr) {
        header.setDeviceId(device->deviceId());
        header.setSerialNo(device->serialNo());
        header.setIswVersion(device->iswVersion());
        header.setIswId(device->iswId());
    }
    data = QVariant::fromValue(header);
    return result;
}

bool MeasurementWorkflow::startRun()
{
    // Set before any check. While it stays true, onProcessMeasurementStatus records worker errors
    // without showing them.
    m_touchScreen = true;
    KT7Settings* settings = m_services ? m_services->settings() : nullptr;
    if (!settings || !settings->guiSettings() || !m_dataModel || !m_worker)
        return false;
    bool result = false;
    QVariant data;
    if (prepareDataForCurrentRun(data, m_dataModel->currentRunData(), settings->guiSettings()->currentUser())) {
        const Method* method = m_dataModel->currentMethod();
        if (!method->methodInfo().isExpiryDateValid()) {
            refuse(MsgNo::ExpiryDateNotValid, method->methodInfo().expiryDate());
        } else if (isMeasurementResourcesFree(Job::Run)) {
            m_shared->setMethod(method);
            const bool checkBarcode = settings->settingsDevice() && settings->settingsDevice()->getCheckCassetteBarcode();
            // The flags are cleared before the job is emitted, so a stop left from an earlier job
            // cannot end this one as it starts.
            m_shared->clearForNextJob();
            emit startMeasurementRun(data, checkBarcode);
            result = true;
        }
    }
    qInfo() << "MeasurementWorkflow::startRun: run" << m_runNumber << "thread" << QThread::currentThread();
    return result;
}

// Starts the remote run under the user id "EXTERNAL". The run record copy is dropped on every
// path, since this run builds none.
bool MeasurementWorkflow::startMeasurement(const Method* method, int measurementMode)
{
    if (!method) {
        refuse(MsgNo::MethodNotSet);
        return false;
    }
    QVariant data;
    if (!prepareDataForCurrentRun(data, nullptr, QStringLiteral("EXTERNAL"))) {
        m_runInfo.reset();
        return false;
    }
    const bool free = isMeasurementResourcesFree(Job::Run);
    m_runInfo.reset();
    if (!free)
        return false;
    m_shared->setMethod(method);
    m_shared->clearForNextJob();
    emit startRawDataRetieval(data, measurementMode);
    return true;
}

// The job ends on the worker thread when the worker next reads the stop flag.
void MeasurementWorkflow::stopMeasurement()
{
    stopTimer(m_measurementTimer, kMeasurementTimerStop);
    if (m_shared)
        m_shared->setStopMeasurement(MeasurementSharedData::StepUserStop);
}

void MeasurementWorkflow::setTestSampleId(const QString& testSampleId)
{
    qInfo() << "MeasurementWorkflow::setTestSampleId" << testSampleId;
    emit newTestSampleId(testSampleId);
}

// Same order as startRun: claim first, clear the flags, then hand over the job.
bool MeasurementWorkflow::readMethodFromBarcodeCard(const QString& userId)
{
    if (!isMeasurementResourcesFree())
        return false;
    m_shared->clearForNextJob();
    emit startMethodBarcodeCardDetectionStep(userId);
    return true;
}

// Read by the worker's method-barcode poll. Without a worker the cancel is only logged.
void MeasurementWorkflow::readMethodFromBarcodeCardCanceled()
{
    qInfo() << " Read method from barcode was canceled from user ";
    if (m_shared)
        m_shared->setStopMethodBarcodeDetection(MeasurementSharedData::StepUserStop);
}

// StepEndEarly ends the wait and lets the run go on. stopIncubation below writes StepUserStop
// instead. The countdown freezes at once in both cases.
void MeasurementWorkflow::skipIncubation()
{
    stopTimer(m_incubationTimer, kIncubationTimerStop);
    if (m_shared)
        m_shared->setEndIncubation(MeasurementSharedData::StepEndEarly);
}

void MeasurementWorkflow::stopIncubation()
{
    stopTimer(m_incubationTimer, kIncubationTimerStop);
    if (m_shared)
        m_shared->setEndIncubation(MeasurementSharedData::StepUserStop);
}

// Logs only when the timer was running, so repeated stops write one line.
void MeasurementWorkflow::stopTimer(ClockTimer& timer, const char* logLine)
{
    if (!timer.isActive())
        return;
    timer.stop();
    qDebug() << logLine;
}

int MeasurementWorkflow::getIncubationDurationInSeconds() const
{
    qDebug() << "getIncubationDurationInSeconds";
    return m_remainingIncubation;
}

// Worked example: total 60 and remaining 45 give 25. A total of 0, either before any incubation or
// after incubationReady, reads as 100.
int MeasurementWorkflow::getIncubationProgressInPercent() const
{
    qDebug() << "getIncubationProgressInPercent";
    if (m_totalIncubation == 0)
        return 100;
    return static_cast<int>(float(m_totalIncubation - m_remainingIncubation) / float(m_totalIncubation) * 100.0f);
}

bool MeasurementWorkflow::incubationSwitchOffAllowed() const
{
    qDebug() << "incubationSwitchOffAllowed";
    return m_incubationSwitchOffAllowed;
}

RunInfo* MeasurementWorkflow::runInfo() const
{
    return m_runInfo.get();
}

// True only between an incubationStart with a positive time and the following incubationReady.
bool MeasurementWorkflow::hasTestIncubationTime() const
{
    return m_totalIncubation > 0;
}

// disconnect drops every earlier connection of the timer, so repeated starts do not stack slots.
// The immediate first tick makes progress read 20 right away.
void MeasurementWorkflow::startUpdateMeasurementProcess()
{
    m_testTicks = 0;
    m_measurementTimer.disconnect();
    connect(&m_measurementTimer, &ClockTimer::timeout, this, &MeasurementWorkflow::testRunning);
    testRunning();
    m_measurementTimer.start();
    qDebug() << "-----------------Measurement TIMER start-------------------";
}

int MeasurementWorkflow::getTestProgressInPercent() const
{
    qDebug() << "getTestProgressInPercent";
    return kPercentPerTestTick * m_testTicks;
}

int MeasurementWorkflow::runNumber() const
{
    return m_runNumber;
}

// The claim fails when there are no services, so m_services is non-null once it succeeds.
bool MeasurementWorkflow::startCalibration()
{
    if (!isMeasurementResourcesFree())
        return false;
    qInfo() << "--- Init Check On Start Up aktiviert ---";
    const KT7Settings* settings = m_services->settings();
    const bool enabled = settings && settings->settingsDevice() && settings->settingsDevice()->getInitCheckOnStartUp();
    // Not cancelled by the stop of an earlier run.
    m_shared->clearForNextJob();
    emit startCalibrationCheck(enabled);
    return true;
}

const KT7ErrorInfo* MeasurementWorkflow::lastError() const
{
    return &m_lastError;
}

// Reads the step the worker last wrote. Before init or after stopWorker it is WorkstepNone.
int MeasurementWorkflow::workstep()
{
    return m_shared ? m_shared->workstep() : MeasurementSharedData::WorkstepNone;
}

// Ignores anything that is not a Method or that has no samples; the data model then keeps its
// current method.
void MeasurementWorkflow::onReadMethodFromBarcodeCardDetected(const QVariant& method)
{
    if (!m_dataModel || !method.canConvert<Method>() || method.value<Method>().sampleList().isEmpty())
        return;
    m_dataModel->setCurrentMethod(method);
}

// An error status sets DeviceError whether or not a record came with it. A warning status with a
// warning-severity record shows that record. A warning status with a record of another severity
// sets DeviceReady. A warning status with no record changes nothing.
void MeasurementWorkflow::onProcessMeasurementStatus(int status, QVariant error)
{
    const bool hasRecord = error.isValid() && !error.isNull() && error.canConvert<KT7ErrorInfo>();
    const KT7ErrorInfo record = hasRecord ? error.value<KT7ErrorInfo>() : KT7ErrorInfo();
    if (status == MeasurementWorker::StatusError) {
        if (hasRecord) {
            logRecord("MeasurementWorkflow: error", record);
            m_lastError = record;
            if (!m_touchScreen)
                emit showNotification(error);
        }
        setInstrumentState(InstrumentStatus::DeviceError);
        m_touchScreen = false;
    } else if (status == MeasurementWorker::StatusWarning) {
        if (hasRecord && record.severity() == Global::SeverityWarning) {
            logRecord("MeasurementWorkflow: warning", record);
            m_lastError = record;
            emit showNotification(error);
        } else if (hasRecord) {
            setInstrumentState(InstrumentStatus::DeviceReady);
        }
        // A run's success notice leaves the state to onProcessReady: a studio
        // that reads "ready" must find the run's results taken over.
    }
}

void MeasurementWorkflow::onProcessReady(bool status)
{
    m_runCamera.reset();
    m_touchScreen = false;
    stopTimer(m_measurementTimer, kMeasurementTimerStop);
    emit processFinished(status);
    emit testFinished();
    // The worker is idle until the next claim, so its record holds still.
    const RunInfo* run = m_shared ? m_shared->runInfo() : nullptr;
    // A copy, so the facade's record holds still when the worker's own record changes in its next
    // job.
    m_runInfo = run ? std::make_unique<RunInfo>(*run) : nullptr;
    setInstrumentState(status ? InstrumentStatus::DeviceReady : InstrumentStatus::DeviceError);
}

void MeasurementWorkflow::onCalibrationCheckReady(bool status, QVariant error)
{
    setInstrumentState(status ? InstrumentStatus::DeviceReady : InstrumentStatus::DeviceError);
    emit calibrationFinished(status, error);
}

// The immediate first tick lowers the count at once. Worked example: a time of 60 reports 59
// remaining and 1 percent.
void MeasurementWorkflow::incubationStart(int incubationTime, bool incubationSwitchOffAllowed)
{
    m_incubationSwitchOffAllowed = incubationSwitchOffAllowed;
    m_totalIncubation = incubationTime;
    m_remainingIncubation = incubationTime;
    m_incubationTimer.disconnect();
    connect(&m_incubationTimer, &ClockTimer::timeout, this, &MeasurementWorkflow::incubationRunning);
    incubationRunning();
    m_incubationTimer.start();
    qDebug() << "-----------------Incubation TIMER start-------------------";
}

void MeasurementWorkflow::incubationRunning()
{
    // Keeps decreasing past zero until incubationReady resets it, but no status is emitted below
    // zero.
    --m_remainingIncubation;
    if (m_remainingIncubation < 0)
        return;
    emit incubationStatusChanged(getIncubationProgressInPercent(), m_remainingIncubation);
}

// Resetting the totals makes hasTestIncubationTime false and makes progress read 100.
void MeasurementWorkflow::incubationReady(bool status)
{
    qDebug() << "MeasurementWorkflow::incubationReady" << status;
    m_remainingIncubation = 0;
    m_totalIncubation = 0;
    m_incubationSwitchOffAllowed = false;
    stopTimer(m_incubationTimer, kIncubationTimerStop);
    emit incubationFinished();
}

void MeasurementWorkflow::testRunning()
{
    // The counter runs 1 to 10 and then restarts at 0, so the eleventh tick reports 0.
    ++m_testTicks;
    if (m_testTicks > kMaxTestTicks)
        m_testTicks = 0;
    emit testStatusChanged(getTestProgressInPercent());
}
