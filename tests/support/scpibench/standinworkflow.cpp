#include "tests/support/scpibench/standinworkflow.h"

#include "common/instrumentrunnumber.h"
#include "common/instrumentstatus.h"

namespace KT7Test {

StandInWorkflow::StandInWorkflow(InstrumentRunnumber* runnumber)
    : m_runnumber(runnumber)
{
}

bool StandInWorkflow::readMethodFromBarcodeCard(const QString& user)
{
    ++m_cardReads;
    m_cardReader = user;
    return m_cardReadAccepted;
}

bool StandInWorkflow::startMeasurement(const Method* method, int measurementMode)
{
    InstrumentStatus status;
    // A start is refused while already measuring, without a run counter, or when the counter gives
    // a negative number; nothing is changed then.
    if (status.state() == InstrumentStatus::DeviceMeasuring || !m_runnumber)
        return false;
    const int next = m_runnumber->nextRunnumber();
    if (next < 0)
        return false;
    m_runNumber = next;
    m_lastRun.reset();
    m_lastMethod = method;
    m_lastMode = measurementMode;
    ++m_starts;
    status.setState(InstrumentStatus::DeviceMeasuring);
    return true;
}

void StandInWorkflow::finishRun(const RunInfo& run)
{
    // The run is copied before the status goes to ready and the success signal is sent.
    m_lastRun = std::make_unique<RunInfo>(run);
    InstrumentStatus().setState(InstrumentStatus::DeviceReady);
    emit processFinished(true);
}

} // namespace KT7Test
