#ifndef MEASUREMENTWORKER_H
#define MEASUREMENTWORKER_H

#include <functional>
#include <memory>

#include <QJsonDocument>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariant>

#include "common/kt7errorinfo.h"
#include "ktmath/evaluation.h"
#include "measurementworkflow/measurementshareddata.h"
#include "measurementworkflow/measurementworkflowerrormsgtable.h"
#include "measurementworkflow/readingwindow.h"

class ImageProcessingWrapper;
class MeasurementClock;
class Method;
class MethodSampleList;
class MethodScanList;
class ProtocolHandling;
class RawDataRetrieval;
class RunInfo;

// Carries out the long measurement jobs on a thread of its own: the facade
// initialises it on the main thread, moves it to its thread and from then
// on reaches it through queued signals only. A job blocks the thread until
// it ends; skips and stops arrive through the shared data, whose flags the
// caller clears before it hands a job over (never the worker as it starts).
class MeasurementWorker : public QObject
{
    Q_OBJECT
public:
    enum StatusType : int { StatusWarning = 0, StatusError = 2 };

    // A sample whose wait starts with this much time left may have been
    // swapped, so its cassette checks are repeated.
    static constexpr qint64 RepeatChecksAfterMs = 101;
    static const char* const CreateDateFormat;

    using WorkstepHook = std::function<void(MeasurementSharedData::WorkstepType)>;
    using Pause = std::function<void(int milliseconds)>;
    using Clock = std::function<qint64()>;

    MeasurementWorker();
    ~MeasurementWorker() override;
    MeasurementWorker(const MeasurementWorker&) = delete;
    MeasurementWorker& operator=(const MeasurementWorker&) = delete;

    bool init();
    KT7ErrorInfo lastError() const;

    // Test seams: called at every workstep change (it may throw), the
    // pause between two polls of the temperature dongle, the run clock
    // (milliseconds since the run was prepared) and the clock the
    // incubation waits on (the steady clock for null; not owned). Set
    // before a job.
    void setWorkstepHook(WorkstepHook hook) { m_workstepHook = std::move(hook); }
    void setDonglePause(Pause pause);
    void setRunClock(Clock clock) { m_clock = std::move(clock); }
    void setClock(MeasurementClock* clock);

public slots:
    MeasurementSharedData* sharedData() { return &m_shared; }
    void processMeasurementRun(const QVariant& data, bool checkCassetteBarcode);
    void setTestSampleId(const QString& testSampleId);
    void initMeasurementRun(const QVariant& runData, const Method& method);
    // The remote run: raw data of every sample, evaluated for a mode above
    // 0; nothing is stored and no JSON is built.
    void startRawDataRetieval(const QVariant& data, int measurementMode);
    void processCalibrationCheck(bool enabled);
    void processMethodBarcodeCardDetection(const QString& userId);

signals:
    void status(int status, QVariant error);
    void incubationStart(int incubationTime, bool incubationSwitchOffAllowed);
    void incubationReady(bool ok);
    void processReady(bool status);
    void newJsonResult(QJsonDocument result);
    void processCalibrationCheckReady(bool status, QVariant error);
    void methodFromBarcodeCardDetected(const QVariant& method);

private:
    enum class Failure { None, Early, Late, Final };

    // The run's steps, each true on success.
    bool startIncubationTime(const Method& method, bool switchOff);
    bool setIpmTextFromFile(Method& method);
    bool drawerCheck(const MeasurementSharedData::StopPoll& poll, const MeasurementSharedData::ErrorCallback& onError);
    bool readMethodCard(Method& method);
    void methodCardReadingFailed();
    bool cassetteCheck(QList<QList<QString>>& barcodes, bool checkCassetteBarcode);
    bool setBarcodeProt11(const QList<QList<QString>>& barcodes, Method& method);
    bool processMeasurement(bool checkCassetteBarcode);
    bool processIncubation(qint64& remainingMs, int incuTime, bool sampleSwitchOff, bool runSwitchOff);
    // True, with the error recorded, when a reading that starts now comes
    // later after the sample's incubation than its window allows.
    bool readingTooLate(const MethodSampleList& sample);
    bool processRawDataRetrieval(const QList<MethodScanList>& scans, const MethodSampleList& sample);
    bool processResultEvaluation();
    bool createResult();
    void finishRun(bool success, bool handOver);

    void setWorkstep(MeasurementSharedData::WorkstepType workstep);
    bool anyRunFlagIs(MeasurementSharedData::ProcessStepExit value) const;
    void resetError();
    void lastErrorEmit(bool ok, StatusType type);
    void emitWarning();
    // Records the exception being handled; called from a catch block only.
    void catchAll(const char* job, const QString& context);
    qint64 runElapsed() const;
    MeasurementSharedData::StopPoll measurementPoll();
    MeasurementSharedData::ErrorCallback measurementError();
    MeasurementSharedData::StopPoll methodBarcodePoll();

    std::unique_ptr<KT7ErrorInfo> m_error;
    std::unique_ptr<RunInfo> m_run;
    QMutex m_waitMutex;
    MeasurementSharedData m_shared;
    std::unique_ptr<ProtocolHandling> m_protocols;
    MeasurementWorkflowErrorMsgTable m_errorTable;
    std::unique_ptr<ImageProcessingWrapper> m_wrapper;
    Evaluation m_evaluation;
    std::unique_ptr<RawDataRetrieval> m_rawData;
    MeasurementClock* m_time;
    qint64 m_runStart = 0;
    ReadingWindow m_readingWindow;
    int m_remainingIncubation = 0;
    WorkstepHook m_workstepHook;
    Clock m_clock;
};

#endif // MEASUREMENTWORKER_H
