/*
 * Runs the measurement jobs on the worker thread. A full measurement run, a measurement started
 * from the studio, the start-up calibration check and a method-card reading each set the workstep,
 * run their steps and turn any exception into an error through catchAll. Each job then marks the
 * workstep done and emits its ready signal. init() must run first: it creates the error record,
 * the run record, the protocol parser, the image-processing wrapper and the raw-data retrieval,
 * and registers the wrapper's cancel object with the shared data. The steps report through one
 * error record, m_error, and stop through the shared step-exit flags, read by the polls and set by
 * the error callbacks handed to the wrapper.
 */
#include "measurementworkflow/measurementworker.h"

#include <algorithm>
#include <exception>
#include <string>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDebug>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>

#include "common/hardwaresettings.h"
#include "common/kt7settings.h"
#include "common/servicecollectionbase.h"
#include "common/settings_system.h"
#include "common/settingsdevice.h"
#include "common/settingsfilepath.h"
#include "datahandling/database/databaseresult.h"
#include "datahandling/model/runinfo.h"
#include "datahandling/model/protocol11.h"
#include "datahandling/protocol/protocolhandling.h"
#include "measurementworkflow/cameraclaim.h"
#include "measurementworkflow/imageprocessingwrapper.h"
#include "common/measurementclock.h"
#include "measurementworkflow/measurementworkflow_global.h"
#include "measurementworkflow/methodcardanalysis.h"
#include "measurementworkflow/rawdataretrieval.h"

using Exit = MeasurementSharedData::ProcessStepExit;
using Msg = MeasurementWorkflowErrorMsgTable;

// Format of the result's creation date set in createResult.
const char* const MeasurementWorker::CreateDateFormat = "yyyy-MM-dd hh:mm:ss";

namespace {

// The longest wait before a skipped wait looks at its flag again: the
// condition's wake-up is not bound to this waiter's mutex.
const qint64 kSkippedWaitSliceMs = 200;

// The neutral error record: this module's id, number 0 and the text "NoError".
KT7ErrorInfo noWorkerError()
{
    return KT7ErrorInfo(QString::fromLatin1(MeasurementWorkflowGlobal::ModuleId()), 0, QStringLiteral("NoError"));
}

// Null when no services were set, or when the services carry no settings.
KT7Settings* settingsOf(const MeasurementSharedData& shared)
{
    ServiceCollectionBase* services = shared.getServices();
    return services ? services->settings() : nullptr;
}

} // namespace

// Uses the steady clock until setClock is called. The two types are registered so that they can
// travel through queued signals and QVariant.
MeasurementWorker::MeasurementWorker()
    : m_time(MeasurementClock::steady())
{
    qRegisterMetaType<KT7ErrorInfo>();
    qRegisterMetaType<QJsonDocument>();
}

MeasurementWorker::~MeasurementWorker()
{
    qCritical() << "MeasurementWorker: destroyed";
    // The wrapper owns the cancel object the shared data points at.
    m_shared.setIpwStopper(static_cast<KT7ImgProcWorkflow::WorkflowControl*>(nullptr));
}

// A null clock restores the steady clock.
void MeasurementWorker::setClock(MeasurementClock* clock)
{
    m_time = clock ? clock : MeasurementClock::steady();
}

// Ignored before init(), because the raw-data retrieval does not exist yet.
void MeasurementWorker::setDonglePause(Pause pause)
{
    if (m_rawData)
        m_rawData->setPause(std::move(pause));
}

// Can be called again: existing objects are reused and reset instead of being replaced. The result
// is the evaluation's Initialize result, and false when the settings, device settings or file
// paths are missing. Even then, m_error is replaced by the evaluation's last error. The wrapper is
// created before the raw-data retrieval, which keeps a reference to it.
bool MeasurementWorker::init()
{
    if (!m_error)
        m_error = std::make_unique<KT7ErrorInfo>(noWorkerError());
    m_errorTable.error(m_error.get(), Msg::EverythingOk);
    if (m_run)
        m_run->reset();
    else
        m_run = std::make_unique<RunInfo>();
    if (!m_protocols) {
        m_protocols = std::make_unique<ProtocolHandling>();
        m_protocols->init(QString());
    }

    KT7Settings* settings = settingsOf(m_shared);
    bool result = false;
    if (settings && settings->settingsDevice() && settings->settingsFilePath()) {
        result = m_evaluation.Initialize(settings->settingsDevice()->getMathExtNameList(),
                                         settings->settingsDevice()->getMathExtEnabled(),
                                         settings->settingsFilePath()->pluginFolder());
    }
    *m_error = m_evaluation.lastError();

    if (!m_wrapper) {
        m_wrapper = std::make_unique<ImageProcessingWrapper>();
        m_rawData = std::make_unique<RawDataRetrieval>(m_shared, *m_wrapper);
    }
    if (settings && settings->hardwareSettings())
        m_wrapper->setSettings(settings->hardwareSettings()->settingsImageProcessing());
    m_shared.setIpwStopper(m_wrapper->getIpwStopper());
    setWorkstep(MeasurementSharedData::WorkstepNone);
    return result;
}

KT7ErrorInfo MeasurementWorker::lastError() const
{
    return m_error ? *m_error : noWorkerError();
}

// Publishes the step to the facade and, when set, to the hook.
void MeasurementWorker::setWorkstep(MeasurementSharedData::WorkstepType workstep)
{
    m_shared.setWorkstep(workstep);
    if (m_workstepHook)
        m_workstepHook(workstep);
}

// Looks only at the cassette, incubation and measurement flags; the method-barcode flag is not
// checked.
bool MeasurementWorker::anyRunFlagIs(Exit value) const
{
    return m_shared.getStopCassetteDetection() == value || m_shared.getEndIncubation() == value
        || m_shared.getStopMeasurement() == value;
}

void MeasurementWorker::resetError()
{
    if (m_error)
        *m_error = noWorkerError();
    else
        m_error = std::make_unique<KT7ErrorInfo>(noWorkerError());
}

// Milliseconds since initMeasurementRun, unless m_clock supplies the value.
qint64 MeasurementWorker::runElapsed() const
{
    return m_clock ? m_clock() : m_time->now() - m_runStart;
}

// The lambdas capture this, so they are valid only while the worker lives.
MeasurementSharedData::StopPoll MeasurementWorker::measurementPoll()
{
    return [this] { return m_shared.getStopMeasurement(); };
}

MeasurementSharedData::ErrorCallback MeasurementWorker::measurementError()
{
    return [this] { m_shared.setMeasurementError(); };
}

MeasurementSharedData::StopPoll MeasurementWorker::methodBarcodePoll()
{
    return [this] { return m_shared.getStopMethodBarcodeDetection(); };
}

void MeasurementWorker::setTestSampleId(const QString& testSampleId)
{
    if (!m_run || !m_run->runData()) {
        qCritical() << "data not initialized";
        return;
    }
    m_run->runData()->setTestSampleId(testSampleId);
}

// The shared run pointer is cleared while the run is being rebuilt, and set again by finishRun or
// startRawDataRetieval. Run data that cannot be converted gives a default RunData.
void MeasurementWorker::initMeasurementRun(const QVariant& runData, const Method& method)
{
    m_runStart = m_time->now();
    m_shared.setRunInfo(nullptr);
    if (m_run)
        m_run->reset();
    else
        m_run = std::make_unique<RunInfo>();
    if (RunData* data = m_run->runData()) {
        if (runData.canConvert<RunData>())
            *data = runData.value<RunData>();
        else
            *data = RunData();
    } else {
        qCritical() << "data not initialized";
    }
    m_run->setMethod(&method);
    m_readingWindow.reset();
    resetError();
}

// The early steps run in order and stop at the first failure: incubation start, IPM texts, drawer,
// cassette and orientation, then (only when barcodes are checked) the cassette's protocol 11. The
// result is then chosen by which stage failed.
void MeasurementWorker::processMeasurementRun(const QVariant& data, bool checkCassetteBarcode)
{
    bool success = false;
    bool handOver = true;
    try {
        setWorkstep(MeasurementSharedData::WorkstepRunStart);
        // Taken from the shared data once at the start, so a setMethod during the run does not
        // reach it.
        const Method method = m_shared.method();
        initMeasurementRun(data, method);
        Method& runMethod = *m_run->methodData();

        Failure failure = Failure::None;
        QList<QList<QString>> barcodes;
        if (!startIncubationTime(runMethod, m_run->runData()->incuTimeSwitchOff()) || !setIpmTextFromFile(runMethod)
            || !drawerCheck(measurementPoll(), measurementError()) || !cassetteCheck(barcodes, checkCassetteBarcode)
            || (checkCassetteBarcode && !setBarcodeProt11(barcodes, runMethod))) {
            failure = Failure::Early;
        } else {
            setWorkstep(MeasurementSharedData::WorkstepMeasurement);
            if (!processMeasurement(checkCassetteBarcode) || !processResultEvaluation())
                failure = Failure::Late;
            else if (!createResult())
                failure = Failure::Final;
        }

        switch (failure) {
        case Failure::None: {
            const KT7Settings* settings = settingsOf(m_shared);
            const bool external = settings && settings->settingsSystem()
                && settings->settingsSystem()->getOptionExternalTemperatureSensor();
            emit newJsonResult(m_run->createJson(external));
            success = true;
            break;
        }
        // The mode measurementstart tells finishRun that incubationReady(false) has already been
        // sent.
        case Failure::Early:
            m_error->setMode(Global::measurementstart);
            emit incubationReady(false);
            break;
        // Failed after the images or during evaluation: the data gathered so far is still stored
        // unless a user stopped the run. The failure's error is put back over whatever
        // createResult left.
        case Failure::Late: {
            const MeasurementSharedData::WorkstepType step = m_shared.workstep();
            const bool gathered = step == MeasurementSharedData::WorkstepRawData
                || step == MeasurementSharedData::WorkstepEvaluation;
            if (gathered && !anyRunFlagIs(MeasurementSharedData::StepUserStop)) {
                // What was measured is kept; the run fails all the same.
                const KT7ErrorInfo failureError = *m_error;
                createResult();
                *m_error = failureError;
            }
            break;
        }
        case Failure::Final:
            break;
        }
    } catch (...) {
        catchAll("processMeasurementRun", QStringLiteral("Exception during measurement run"));
        m_shared.setStopMeasurement(MeasurementSharedData::StepError);
        // After an exception, the run record is not handed to the facade.
        handOver = false;
    }
    finishRun(success, handOver);
}

// A failed run emits incubationReady(false) here only when an early failure has not done so
// already. lastErrorEmit sends the error only when a run flag is StepError.
void MeasurementWorker::finishRun(bool success, bool handOver)
{
    if (handOver)
        m_shared.setRunInfo(m_run.get());
    if (!success && m_error->mode() != Global::measurementstart) {
        m_error->setMode(Global::measurement);
        emit incubationReady(false);
    }
    lastErrorEmit(success, StatusError);
    m_shared.setWorkstep(MeasurementSharedData::WorkstepDone);
    emit processReady(success);
}

// Finds the longest incubation among the samples that have a scan, leaving out samples allowed to
// switch off when the run has switched off. Example: samples of 600 s and 300 s with 120000 ms
// elapsed give 600 − 120 = 480 s remaining. switchOffAllowed reports the last sample of the list
// only. The method fails only when it has no samples.
bool MeasurementWorker::startIncubationTime(const Method& method, bool switchOff)
{
    int longest = 0;
    bool switchOffAllowed = false;
    for (const MethodSampleList& sample : method.sampleList()) {
        switchOffAllowed = sample.isIncubationSwitchOffAllowed();
        const bool hasScan = std::any_of(method.scanList().cbegin(), method.scanList().cend(),
                                         [&sample](const MethodScanList& scan) {
                                             return scan.sampleNo() == sample.sampleNo();
                                         });
        if (hasScan && sample.incuTime() > longest && !(switchOff && switchOffAllowed))
            longest = sample.incuTime();
    }
    m_remainingIncubation = std::max(0, longest - static_cast<int>(runElapsed() / 1000));
    qInfo() << "Incubation max" << m_remainingIncubation;
    emit incubationStart(m_remainingIncubation, switchOffAllowed);
    setWorkstep(MeasurementSharedData::WorkstepIncubation);
    if (m_remainingIncubation == 0)
        setWorkstep(MeasurementSharedData::WorkstepNone);
    return !method.sampleList().isEmpty();
}

// Loads IPM texts from files only when a protocol header with number 0 and a version of 0 or more
// exists. Each sample's file must exist and pass the ROI test, and the sample must not already
// carry a text; otherwise the run stops with IpmNotAvailable.
bool MeasurementWorker::setIpmTextFromFile(Method& method)
{
    const bool fromFiles = std::any_of(method.protocolInfoList().cbegin(), method.protocolInfoList().cend(),
                                       [](const ProtocolBase& header) {
                                           return header.number() == 0 && header.version() >= 0;
                                       });
    if (!fromFiles)
        return true;
    for (MethodSampleList& sample : method.sampleList()) {
        QStringList roiIds = method.roiIdList(sample.sampleNo());
        QString text;
        if (!m_wrapper->readImpFromFile(sample.sampleName(), roiIds, text) || !sample.ipmText().isEmpty()) {
            m_errorTable.error(m_error.get(), Msg::IpmNotAvailable, sample.sampleName(),
                               roiIds.join(QStringLiteral(", ")), QStringLiteral("device"));
            m_shared.setStopMeasurement(MeasurementSharedData::StepError);
            return false;
        }
        sample.setIpmText(text);
    }
    return true;
}

// A wrapper failure calls onError and returns false. An empty drawer also returns false, but
// without the callback.
bool MeasurementWorker::drawerCheck(const MeasurementSharedData::StopPoll& poll,
                                    const MeasurementSharedData::ErrorCallback& onError)
{
    bool inserted = false;
    if (!m_wrapper->drawerDetection(inserted, *m_error, QDeadlineTimer(), poll, false)) {
        onError();
        return false;
    }
    return inserted;
}

// Orientation is always checked and barcodes only on request; the check passes only when the
// wrapper succeeds and the orientation is right.
bool MeasurementWorker::cassetteCheck(QList<QList<QString>>& barcodes, bool checkCassetteBarcode)
{
    bool orientationOk = false;
    return m_wrapper->cassetteOrientationCheck(orientationOk, barcodes, *m_error, m_run->methodData()->ipmTextList(),
                                               true, checkCassetteBarcode, QDeadlineTimer(), measurementPoll(),
                                               measurementError())
        && orientationOk;
}

// Compares each cassette barcode that parses as protocol 11 with the method. Option 0 compares
// product and lot, option 1 compares the product only, and any other option never matches. A match
// appends the code to the method's protocol list; a mismatch records BarcodeChanged. Each code
// overwrites result, so the last protocol-11 code decides. Example: a match followed by a mismatch
// returns false, though the first code stays appended.
bool MeasurementWorker::setBarcodeProt11(const QList<QList<QString>>& barcodes, Method& method)
{
    if (m_shared.getStopMeasurement() != MeasurementSharedData::StepContinue)
        return false;
    const KT7Settings* settings = settingsOf(m_shared);
    const int option = settings && settings->settingsDevice()
        ? settings->settingsDevice()->getCassetteBarcodeCompareOptions()
        : 0;
    bool result = false;
    bool lastParsedHadCode = false;
    for (const QList<QString>& texts : barcodes) {
        for (const QString& text : texts) {
            qInfo() << "cassette barcode" << text;
            if (!m_protocols->analyse(text, true))
                continue;
            const Protocol11* code = m_protocols->protocol11();
            lastParsedHadCode = code != nullptr;
            if (!code)
                continue;
            const MethodInfo& info = method.methodInfo();
            const bool match = (option == 0 && code->productId() == info.productId() && code->lotId() == info.lotId())
                || (option == 1 && code->productId() == info.productId());
            if (match) {
                method.protocolInfoList().append(static_cast<const ProtocolBase&>(*code));
                result = true;
            } else {
                m_errorTable.error(m_error.get(), Msg::BarcodeChanged, code->text(), info.productId());
                m_shared.setMeasurementError();
                result = false;
            }
        }
    }
    // When the last text that parsed was not protocol 11, or none parsed, the parser's last error
    // becomes the run's error.
    if (!lastParsedHadCode) {
        *m_error = *m_protocols->lastError();
        m_shared.setMeasurementError();
        return false;
    }
    return result;
}

// Works through the samples in list order. For each sample with a scan: the incubation wait, the
// reading window, the camera claim, a repeat cassette check after a long wait, the lateness test,
// then the raw data. Succeeds only when at least one sample was measured and the last one measured
// succeeded.
bool MeasurementWorker::processMeasurement(bool checkCassetteBarcode)
{
    Method& method = *m_run->methodData();
    // A copy drives the loop, while the retrieval below reads the live list of the run's method.
    const QList<MethodSampleList> samples = method.sampleList();
    bool readyEmitted = false;
    bool result = false;
    bool measured = false;
    for (int i = 0; i < samples.size(); ++i) {
        const MethodSampleList& sample = samples.at(i);
        const bool last = i == samples.size() - 1;
        const bool hasScan = std::any_of(method.scanList().cbegin(), method.scanList().cend(),
                                         [&sample](const MethodScanList& scan) {
                                             return scan.sampleNo() == sample.sampleNo();
                                         });
        if (!hasScan) {
            // A trailing sample without a scan still ends the facade's countdown, carrying the
            // previous sample's result.
            if (last && !readyEmitted)
                emit incubationReady(result);
            continue;
        }
        qint64 remainingMs = 0;
        const bool switchedOff = sample.isIncubationSwitchOffAllowed() && m_run->runData()->incuTimeSwitchOff();
        if (!processIncubation(remainingMs, sample.incuTime(), sample.isIncubationSwitchOffAllowed(),
                               m_run->runData()->incuTimeSwitchOff())) {
            emit incubationReady(false);
            qCritical() << "error while executing a sample";
            qCritical() << "error at rawdata retrieval";
            return false;
        }
        // A switched-off incubation took place before the run; a wait with
        // nothing left ended when the run passed the sample's time.
        const qint64 incubationEndedAgo =
            switchedOff ? runElapsed() : std::max<qint64>(0, runElapsed() - qint64(sample.incuTime()) * 1000);
        m_readingWindow.incubationEnded(m_time->now(), incubationEndedAgo);
        if (last) {
            emit incubationReady(true);
            readyEmitted = true;
        }
        // From here to the image the sample is not left to a studio message.
        const CameraClaim camera(m_wrapper->cancelledTask());
        // The claim ends with the loop body, so the camera is released between samples.
        if (!camera.held())
            return false;
        // A long incubation wait may have let the cassette move, so it is checked again before
        // reading.
        if (remainingMs >= RepeatChecksAfterMs) {
            QList<QList<QString>> barcodes;
            if (!cassetteCheck(barcodes, checkCassetteBarcode)
                || (checkCassetteBarcode && !setBarcodeProt11(barcodes, method))) {
                qCritical() << "error while executing a sample";
                qCritical() << "error at rawdata retrieval";
                return false;
            }
        }
        if (readingTooLate(sample))
            return false;
        // A warning already reported is not carried to the next sample.
        if (m_error->severity() == Global::SeverityWarning)
            resetError();
        result = processRawDataRetrieval(method.scanList(), method.sampleList().at(i));
        m_readingWindow.readingEnded(m_time->now());
        measured = true;
        if (!result) {
            qCritical() << "error at rawdata retrieval";
            return false;
        }
    }
    return measured && result;
}

// Inside the window (lateness 0) nothing happens. Otherwise it records ReadingTooLate with the
// delay and the allowed delay, both in whole seconds, and marks the measurement as failed.
bool MeasurementWorker::readingTooLate(const MethodSampleList& sample)
{
    const qint64 now = m_time->now();
    if (m_readingWindow.lateByMs(now) == 0)
        return false;
    m_errorTable.error(m_error.get(), Msg::ReadingTooLate, sample.sampleName(),
                       QString::number(m_readingWindow.delayMs(now) / 1000),
                       QString::number(ReadingWindow::AllowedDelayMs / 1000));
    qCritical().noquote() << m_error->text();
    m_shared.setMeasurementError();
    return true;
}

// A run switched off on a sample that allows it sets the skip flag, which also cancels the running
// image task. The wait is the incubation time minus the run's elapsed time, for example 300 s with
// 120000 ms elapsed gives 180000 ms. A skip the sample allows makes it 0.
bool MeasurementWorker::processIncubation(qint64& remainingMs, int incuTime, bool sampleSwitchOff, bool runSwitchOff)
{
    setWorkstep(MeasurementSharedData::WorkstepIncubation);
    if (runSwitchOff && sampleSwitchOff)
        m_shared.setEndIncubation(MeasurementSharedData::StepEndEarly);
    remainingMs = std::max<qint64>(0, qint64(incuTime) * 1000 - runElapsed());
    if (sampleSwitchOff && m_shared.getEndIncubation() == MeasurementSharedData::StepEndEarly)
        remainingMs = 0;
    const qint64 end = m_time->now() + remainingMs;
    const auto left = [this, end] { return std::max<qint64>(0, end - m_time->now()); };
    qDebug() << "incubation time started " << remainingMs << "msec";

    bool woken = remainingMs < 1;
    while (left() > 0) {
        const Exit flag = m_shared.getEndIncubation();
        // With no flag set, it waits on the shared flag in clock-sized slices and loops on, to
        // recheck the time left.
        if (flag == MeasurementSharedData::StepContinue) {
            const QDeadlineTimer deadline(m_time->sleepSliceMs(left()), Qt::CoarseTimer);
            woken = m_shared.waitForEndIncubation(deadline) != MeasurementSharedData::StepContinue;
            continue;
        }
        // A stop, an error, or a skip this sample allows ends the wait early.
        if (flag != MeasurementSharedData::StepEndEarly || sampleSwitchOff)
            break;
        // A skip this sample ignores: only a stop or the deadline end the wait.
        QMutexLocker lock(&m_waitMutex);
        // The condition is woken under the flag's mutex, not m_waitMutex, so a wake can be missed;
        // the slice caps that delay at 200 ms.
        const qint64 slice = std::min(m_time->sleepSliceMs(left()), kSkippedWaitSliceMs);
        woken = m_shared.getIncubationWaitcondition()->wait(&m_waitMutex, QDeadlineTimer(slice));
    }

    // A skip cut the task running at that moment, not the rest of the run.
    if (!anyRunFlagIs(MeasurementSharedData::StepUserStop))
        m_shared.setIpwStopper(MeasurementSharedData::StepContinue);
    // False only when the flag ends at user stop and the last wait did not report a change.
    return woken || m_shared.getEndIncubation() != MeasurementSharedData::StepUserStop;
}

// Warnings met during the retrieval are sent to the facade at once through emitWarning.
bool MeasurementWorker::processRawDataRetrieval(const QList<MethodScanList>& scans, const MethodSampleList& sample)
{
    setWorkstep(MeasurementSharedData::WorkstepRawData);
    return m_rawData->retrieve(*m_run, scans, sample, *m_error, measurementPoll(), measurementError(),
                               [this] { emitWarning(); });
}

// EvalData returns 0 on success. Detach runs only after a successful attach. On failure, the
// evaluation's error becomes the run's error.
bool MeasurementWorker::processResultEvaluation()
{
    setWorkstep(MeasurementSharedData::WorkstepEvaluation);
    bool ok = m_evaluation.AttachRawData(m_run.get());
    if (ok) {
        ok = m_evaluation.EvalData() == 0;
        m_evaluation.DetachRawData();
    }
    if (!ok) {
        *m_error = m_evaluation.lastError();
        m_shared.setMeasurementError();
    }
    return ok;
}

// Stamps the creation date and records whether incubation was switched off, then stores the run. A
// reached warning count only emits a warning. A store that fails, or a count that could not be
// read, stops the run with the database's error.
bool MeasurementWorker::createResult()
{
    m_run->runData()->setCreateDate(QDateTime::currentDateTime().toString(QString::fromLatin1(CreateDateFormat)));
    m_run->runData()->setIncuTimeSwitchOff(m_shared.getEndIncubation() == MeasurementSharedData::StepEndEarly);
    ServiceCollectionBase* services = m_shared.getServices();
    DataBaseResult* database = services ? services->databaseResult() : nullptr;
    if (!database) {
        m_errorTable.error(m_error.get(), Msg::UnknownError, QStringLiteral("no result database"));
        m_shared.setStopMeasurement(MeasurementSharedData::StepError);
        return false;
    }
    bool countRead = false;
    if (database->isResultWarningCountReached(&countRead)) {
        // A warning: the run goes on and is stored.
        *m_error = *database->lastError();
        emitWarning();
    }
    const bool result = database->resultToDb(*m_run) && countRead;
    if (!result) {
        *m_error = *database->lastError();
        m_shared.setStopMeasurement(MeasurementSharedData::StepError);
    }
    return result;
}

// Sends nothing on success, or when no run flag is StepError, for example after a plain user stop.
void MeasurementWorker::lastErrorEmit(bool ok, StatusType type)
{
    if (ok || !anyRunFlagIs(MeasurementSharedData::StepError))
        return;
    if (m_run && m_run->runData())
        m_error->setUser(m_run->runData()->userId());
    emit status(type, QVariant::fromValue(*m_error));
}

void MeasurementWorker::emitWarning()
{
    if (m_run && m_run->runData())
        m_error->setUser(m_run->runData()->userId());
    emit status(StatusWarning, QVariant::fromValue(*m_error));
}

// Must be called from inside a catch block, because the bare throw rethrows the exception being
// handled. The old error is logged before it is replaced. Exceptions of type std::exception,
// std::string or C string give ExceptionCaught with their text; anything else gives UnknownError.
void MeasurementWorker::catchAll(const char* job, const QString& context)
{
    if (!m_error)
        m_error = std::make_unique<KT7ErrorInfo>(noWorkerError());
    qCritical().noquote() << QStringLiteral("MeasurementWorker::%1: exception").arg(QLatin1String(job))
                          << m_error->moduleId() << m_error->number() << m_error->text();
    try {
        throw;
    } catch (const std::exception& e) {
        m_errorTable.error(m_error.get(), Msg::ExceptionCaught, QString::fromLocal8Bit(e.what()), context);
    } catch (const std::string& text) {
        m_errorTable.error(m_error.get(), Msg::ExceptionCaught, QString::fromStdString(text), context);
    } catch (const char* text) {
        m_errorTable.error(m_error.get(), Msg::ExceptionCaught, QString::fromLocal8Bit(text), context);
    } catch (...) {
        m_errorTable.error(m_error.get(), Msg::UnknownError, context);
    }
}

// A measurement started from the studio. The same IPM, incubation, drawer and sample steps run
// without a cassette check or stored result. Evaluation runs only when measurementMode is above 0.
// A method without samples or scans records an error but still goes on. The run record is handed
// over in every case.
void MeasurementWorker::startRawDataRetieval(const QVariant& data, int measurementMode)
{
    bool success = false;
    try {
        setWorkstep(MeasurementSharedData::WorkstepMeasurement);
        m_shared.setRunInfo(nullptr);
        const Method method = m_shared.method();
        initMeasurementRun(data, method);
        Method& runMethod = *m_run->methodData();
        if (runMethod.sampleList().isEmpty() || runMethod.scanList().isEmpty())
            m_errorTable.error(m_error.get(), Msg::MethodDataNotAvailable, QStringLiteral("scan, sample"));
        if (setIpmTextFromFile(runMethod) && startIncubationTime(runMethod, m_run->runData()->incuTimeSwitchOff())) {
            if (!drawerCheck(measurementPoll(), measurementError()))
                emit incubationReady(false); // ends the facade's countdown
            else
                success = processMeasurement(false) && (measurementMode <= 0 || processResultEvaluation());
        }
    } catch (...) {
        catchAll("startRawDataRetieval", QStringLiteral("Exception during measurement from PelStudio"));
        m_shared.setStopMeasurement(MeasurementSharedData::StepError);
        success = false;
    }
    m_shared.setRunInfo(m_run.get());
    m_error->setMode(Global::measurement);
    if (success) {
        // Success is reported as a warning status with no error attached.
        emit status(StatusWarning, QVariant());
    } else {
        if (const RunInfo* run = m_shared.runInfo(); run && run->runData())
            m_error->setUser(run->runData()->userId());
        emit status(StatusError, QVariant::fromValue(*m_error));
    }
    m_shared.setWorkstep(MeasurementSharedData::WorkstepDone);
    emit processReady(success);
}

// A disabled check passes. A failure carries the error only when the measurement flag is
// StepError; otherwise, for example after a stop, it reports failure without an error.
void MeasurementWorker::processCalibrationCheck(bool enabled)
{
    bool passed = true;
    if (enabled) {
        try {
            passed = m_wrapper->calibrationCheck(*m_error, measurementError());
        } catch (...) {
            catchAll("processCalibrationCheck", QStringLiteral("Exception during initialization check"));
            m_shared.setStopMeasurement(MeasurementSharedData::StepError);
            passed = false;
        }
    }
    m_shared.setWorkstep(MeasurementSharedData::WorkstepDone);
    if (passed) {
        emit processCalibrationCheckReady(true, QVariant());
    } else if (m_shared.getStopMeasurement() == MeasurementSharedData::StepError) {
        m_error->setMode(Global::initialization);
        emit processCalibrationCheckReady(false, QVariant::fromValue(*m_error));
    } else {
        emit processCalibrationCheckReady(false, QVariant());
    }
    qInfo() << "MeasurementWorker::processCalibrationCheck: ready";
}

void MeasurementWorker::processMethodBarcodeCardDetection(const QString& userId)
{
    // The card has just been put in; the drawer settles first.
    QThread::msleep(100);
    qInfo() << "MeasurementWorker::processMethodBarcodeCardDetection: start";
    // Stays default-constructed unless the card is read; a failure emits an empty QVariant.
    Method method;
    bool success = false;
    try {
        setWorkstep(MeasurementSharedData::WorkstepMethodBarcodeCard);
        success = readMethodCard(method);
    } catch (...) {
        catchAll("processMethodBarcodeCardDetection", QStringLiteral("Exception during barcode detection"));
        m_shared.setStopMethodBarcodeDetection(MeasurementSharedData::StepError);
        success = false;
    }
    emit methodFromBarcodeCardDetected(success ? QVariant::fromValue(method) : QVariant());
    m_error->setUser(userId);
    if (!success && m_shared.getStopMethodBarcodeDetection() == MeasurementSharedData::StepError) {
        m_error->setMode(Global::barcodecard);
        emit status(StatusError, QVariant::fromValue(*m_error));
    }
    m_shared.setWorkstep(MeasurementSharedData::WorkstepDone);
    emit processReady(success);
    qInfo() << "MeasurementWorker::processMethodBarcodeCardDetection: ready";
}

// The drawer check reports its own failure through methodCardReadingFailed, hence the empty
// callback. Finding no codes records MethodNotFound, yet the analysis still runs on the empty
// list.
bool MeasurementWorker::readMethodCard(Method& method)
{
    const auto cardError = [this] { m_shared.setStopMethodBarcodeDetectionError(); };
    if (!drawerCheck(methodBarcodePoll(), [] {})) {
        methodCardReadingFailed();
        return false;
    }
    QList<QString> codes;
    if (m_shared.getStopMethodBarcodeDetection() == MeasurementSharedData::StepContinue) {
        if (!m_wrapper->barcodeList(codes, *m_error, methodBarcodePoll())) {
            methodCardReadingFailed();
            return false;
        }
        if (codes.isEmpty())
            m_errorTable.error(m_error.get(), Msg::MethodNotFound, QStringLiteral("(Barcode"));
    }
    // A cancel after the drawer check ends the reading with an empty method.
    if (m_shared.getStopMethodBarcodeDetection() != MeasurementSharedData::StepContinue)
        return true;
    return MethodCardAnalysis(*m_protocols, *m_wrapper, m_errorTable).analyse(method, codes, *m_error, cardError);
}

// A skip or user stop is kept as it is; any other failure becomes StepError, which makes the job
// report its error.
void MeasurementWorker::methodCardReadingFailed()
{
    const Exit flag = m_shared.getStopMethodBarcodeDetection();
    if (flag != MeasurementSharedData::StepEndEarly && flag != MeasurementSharedData::StepUserStop)
        m_shared.setStopMethodBarcodeDetection(MeasurementSharedData::StepError);
}
