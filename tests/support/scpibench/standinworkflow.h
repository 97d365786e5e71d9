#ifndef KT7TEST_STANDINWORKFLOW_H
#define KT7TEST_STANDINWORKFLOW_H

#include <memory>

#include <QString>

#include "common/measurementworkflowbase.h"
#include "datahandling/model/runinfo.h"

class InstrumentRunnumber;

namespace KT7Test {

// The measurement workflow's remote-run contract without its worker: a
// start takes the next run number and sets the instrument measuring (refused
// while measuring or without a run number) and drops the last run; the test
// ends the run with finishRun, which hands over the run record as the
// worker does. Every start and stop is counted. A method card read is
// accepted or refused as the test sets it and ends only when the test
// emits processFinished; reads and cancels are counted.
class StandInWorkflow : public MeasurementWorkflowBase
{
public:
    explicit StandInWorkflow(InstrumentRunnumber* runnumber = nullptr);

    void setRunnumber(InstrumentRunnumber* runnumber) { m_runnumber = runnumber; }
    // Ends the run: the instrument is ready and run is the last run.
    void finishRun(const RunInfo& run);

    int starts() const { return m_starts; }
    int stops() const { return m_stops; }
    int lastMode() const { return m_lastMode; }
    void setCardReadAccepted(bool accepted) { m_cardReadAccepted = accepted; }
    int cardReads() const { return m_cardReads; }
    int cardCancels() const { return m_cardCancels; }
    QString cardReader() const { return m_cardReader; }
    const Method* lastMethod() const { return m_lastMethod; }

    bool init(ServiceCollectionBase*, DataCollectionBase*) override { return true; }
    bool startMeasurement(const Method* method, int measurementMode) override;
    void stopMeasurement() override { ++m_stops; }
    bool startRun() override { return false; }
    void setTestSampleId(const QString&) override {}
    bool readMethodFromBarcodeCard(const QString& user) override;
    void readMethodFromBarcodeCardCanceled() override { ++m_cardCancels; }
    void skipIncubation() override {}
    void stopIncubation() override {}
    int getIncubationDurationInSeconds() const override { return 0; }
    int getIncubationProgressInPercent() const override { return 0; }
    bool incubationSwitchOffAllowed() const override { return false; }
    RunInfo* runInfo() const override { return m_lastRun.get(); }
    bool hasTestIncubationTime() const override { return false; }
    void startUpdateMeasurementProcess() override {}
    int getTestProgressInPercent() const override { return 0; }
    int runNumber() const override { return m_runNumber; }
    bool startCalibration() override { return false; }
    const KT7ErrorInfo* lastError() const override { return nullptr; }
    int workstep() override { return 0; }
    void onReadMethodFromBarcodeCardDetected(const QVariant&) override {}

private:
    InstrumentRunnumber* m_runnumber;
    std::unique_ptr<RunInfo> m_lastRun;
    const Method* m_lastMethod = nullptr;
    int m_runNumber = 0;
    int m_lastMode = -1;
    int m_starts = 0;
    int m_stops = 0;
    bool m_cardReadAccepted = false;
    int m_cardReads = 0;
    int m_cardCancels = 0;
    QString m_cardReader;
};

} // namespace KT7Test

#endif // KT7TEST_STANDINWORKFLOW_H
