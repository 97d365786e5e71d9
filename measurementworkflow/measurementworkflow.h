#ifndef MEASUREMENTWORKFLOW_H
#define MEASUREMENTWORKFLOW_H

#include <memory>

#include <QJsonDocument>
#include <QString>
#include <QVariant>

#include "common/cameralock.h"
#include "common/kt7errorinfo.h"
#include "common/measurementworkflowbase.h"
#include "measurementworkflow/clocktimer.h"
#include "measurementworkflow/measurementworkflowerrormsgtable.h"

class MeasurementClock;
class MeasurementSharedData;
class MeasurementWorker;
class RunData;

// The measurement as the screens and the remote control see it, on the main
// thread: claims the instrument, fills each run's header, counts the
// incubation down and turns the worker's reports into the base's signals.
// The worker runs on a thread the facade owns; every connection between the
// two is queued and carries copies.
class MeasurementWorkflow : public MeasurementWorkflowBase
{
    Q_OBJECT
public:
    explicit MeasurementWorkflow(QObject* parent = nullptr);
    // Stops every job, ends the worker's thread and waits for it.
    ~MeasurementWorkflow() override;
    MeasurementWorkflow(const MeasurementWorkflow&) = delete;
    MeasurementWorkflow& operator=(const MeasurementWorkflow&) = delete;

    // Test seam: the clock of the countdowns and of the worker's waits, the
    // steady clock unless set (or null). Not owned; the countdowns take it at
    // their next start, the worker at init.
    void setClock(MeasurementClock* clock);
    bool init(ServiceCollectionBase* services, DataCollectionBase* dataModel) override;
    // What the destructor does, for an owner that must know the worker gone
    // before it destroys what the worker uses (the camera). Nothing runs afterwards.
    void stopWorker();
    bool startMeasurement(const Method* method, int measurementMode) override;
    void stopMeasurement() override;
    bool startRun() override;
    void setTestSampleId(const QString& testSampleId) override;
    bool readMethodFromBarcodeCard(const QString& userId) override;
    void readMethodFromBarcodeCardCanceled() override;
    void skipIncubation() override;
    void stopIncubation() override;
    int getIncubationDurationInSeconds() const override;
    int getIncubationProgressInPercent() const override;
    bool incubationSwitchOffAllowed() const override;
    // A copy of the worker's record of the last ended job; null until a job
    // ended and from the preparation of each run until its end.
    RunInfo* runInfo() const override;
    bool hasTestIncubationTime() const override;
    void startUpdateMeasurementProcess() override;
    int getTestProgressInPercent() const override;
    int runNumber() const override;
    bool startCalibration() override;
    const KT7ErrorInfo* lastError() const override;
    int workstep() override;
    // Only a method that was read makes it the current one.
    void onReadMethodFromBarcodeCardDetected(const QVariant& method) override;

    // Null before init; lives on the worker thread.
    MeasurementWorker* worker() const { return m_worker; }

signals:
    void quit();
    void newTestSampleId(const QString& testSampleId);
    void startMeasurementRun(const QVariant& data, bool checkCassetteBarcode);
    void startRawDataRetieval(const QVariant& data, int measurementMode);
    void startMethodBarcodeCardDetectionStep(const QString& userId);
    void startCalibrationCheck(bool enabled);
    void newJsonResult(QJsonDocument result);

private slots:
    void onProcessMeasurementStatus(int status, QVariant error);
    void onProcessReady(bool status);
    void incubationStart(int incubationTime, bool incubationSwitchOffAllowed);
    void incubationReady(bool status);
    void incubationRunning();
    void testRunning();
    void onCalibrationCheckReady(bool status, QVariant error);

private:
    using MsgNo = MeasurementWorkflowErrorMsgTable::MsgNo;

    enum class Job { Other, Run };
    // Claims the instrument for a job; a run also reserves the camera from
    // its start to its end, refused while a studio message holds it.
    bool isMeasurementResourcesFree(Job job = Job::Other);
    bool prepareDataForCurrentRun(QVariant& data, const RunData* runData, const QString& userId);
    void onInstrumentStatus(const KT7ErrorInfo& error);
    // Fills the last error with the module's message and reports it.
    template<typename... Args>
    void refuse(MsgNo number, Args... args)
    {
        m_errorTable.error(&m_lastError, number, args...);
        onInstrumentStatus(m_lastError);
    }
    void setInstrumentState(int state);
    void connectWorker();
    void stopTimer(ClockTimer& timer, const char* logLine);

    ServiceCollectionBase* m_services = nullptr;
    DataCollectionBase* m_dataModel = nullptr;
    MeasurementWorker* m_worker = nullptr;
    MeasurementSharedData* m_shared = nullptr;
    std::unique_ptr<RunInfo> m_runInfo;
    // From the start of a run to its end.
    std::unique_ptr<Kt7Util::CameraLock::RunReservation> m_runCamera;
    MeasurementWorkflowErrorMsgTable m_errorTable;
    KT7ErrorInfo m_lastError;
    MeasurementClock* m_clock = nullptr;
    ClockTimer m_measurementTimer;
    ClockTimer m_incubationTimer;
    int m_runNumber = -1;
    int m_remainingIncubation = 0;
    int m_totalIncubation = 0;
    bool m_incubationSwitchOffAllowed = false;
    int m_testTicks = 0;
    bool m_touchScreen = false;
};

#endif // MEASUREMENTWORKFLOW_H
