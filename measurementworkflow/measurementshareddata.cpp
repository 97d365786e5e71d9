/*
 * Keeps the step-exit flags shared by the facade and the worker. Each setter logs its name and
 * value, then stores the value in its StepExitFlag. Every setter except the error setters also
 * passes the value to the image-processing cancel object, so one call both ends the wait or poll
 * of a step and cuts the command it is running. The error setters only mark a flag and leave the
 * cancel object alone. The run's method and run record are held here for the other thread to read.
 */
#include "measurementworkflow/measurementshareddata.h"

#include <QDebug>

#include "camera/workflowcontrol.h"

MeasurementSharedData::MeasurementSharedData() = default;

MeasurementSharedData::~MeasurementSharedData() = default;

// Shared by every plain setter; the name given is only used in the log line.
void MeasurementSharedData::setFlag(StepExitFlag& flag, ProcessStepExit value, const char* name)
{
    qDebug() << "MeasurementSharedData::" << name << value;
    flag.store(value);
}

void MeasurementSharedData::setStopperAndFlag(StepExitFlag& flag, ProcessStepExit value, const char* name)
{
    // Cancel before the wake: a woken worker lets the cancel object continue,
    // and a cancel arriving after that would cut its next task.
    setIpwStopper(value);
    setFlag(flag, value, name);
}

// Marks a flag as failed without touching the cancel object, unlike the setters, so a running
// command is not cut by an error report alone.
void MeasurementSharedData::setFlagError(StepExitFlag& flag, const char* name)
{
    qDebug() << "MeasurementSharedData::" << name;
    flag.storeErrorOverContinue(StepError);
}

MeasurementSharedData::ProcessStepExit MeasurementSharedData::getStopCassetteDetection() const
{
    return static_cast<ProcessStepExit>(m_stopCassetteDetection.value());
}

void MeasurementSharedData::setStopCassetteDetection(ProcessStepExit value)
{
    setStopperAndFlag(m_stopCassetteDetection, value, "setStopCassetteDetection");
}

void MeasurementSharedData::setCassetteDetectionError()
{
    setFlagError(m_stopCassetteDetection, "setCassetteDetectionError");
}

MeasurementSharedData::ProcessStepExit MeasurementSharedData::getEndIncubation() const
{
    return static_cast<ProcessStepExit>(m_endIncubation.value());
}

void MeasurementSharedData::setEndIncubation(ProcessStepExit value)
{
    setStopperAndFlag(m_endIncubation, value, "setEndIncubation");
}

void MeasurementSharedData::setIncubationError()
{
    setFlagError(m_endIncubation, "setIncubationError");
}

MeasurementSharedData::ProcessStepExit MeasurementSharedData::waitForEndIncubation(const QDeadlineTimer& deadline)
{
    return static_cast<ProcessStepExit>(m_endIncubation.waitWhileContinue(deadline));
}

QWaitCondition* MeasurementSharedData::getIncubationWaitcondition()
{
    return m_endIncubation.waitCondition();
}

MeasurementSharedData::ProcessStepExit MeasurementSharedData::getStopMeasurement() const
{
    return static_cast<ProcessStepExit>(m_stopMeasurement.value());
}

// Unlike the other setters, this one stores its own flag first and drives the cancel object last.
// With a user stop, the cancel object is driven once more by each of the two nested setters.
void MeasurementSharedData::setStopMeasurement(ProcessStepExit value)
{
    setFlag(m_stopMeasurement, value, "setStopMeasurement");
    // Only a user stop spreads to the incubation and cassette flags; a skip (1) or an error (3)
    // stays on the measurement flag.
    if (value == StepUserStop) {
        setEndIncubation(StepUserStop);
        setStopCassetteDetection(StepUserStop);
    }
    setIpwStopper(value);
}

void MeasurementSharedData::setMeasurementError()
{
    setFlagError(m_stopMeasurement, "setMeasurementError");
}

// Each of the four setters also resets the cancel object, so a cancel left over from the last job
// does not cut the first command of the next.
void MeasurementSharedData::clearForNextJob()
{
    setStopCassetteDetection(StepContinue);
    setEndIncubation(StepContinue);
    setStopMeasurement(StepContinue);
    setStopMethodBarcodeDetection(StepContinue);
}

MeasurementSharedData::ProcessStepExit MeasurementSharedData::getStopMethodBarcodeDetection() const
{
    return static_cast<ProcessStepExit>(m_stopMethodBarcodeDetection.value());
}

void MeasurementSharedData::setStopMethodBarcodeDetection(ProcessStepExit value)
{
    setStopperAndFlag(m_stopMethodBarcodeDetection, value, "setStopMethodBarcodeDetection");
}

void MeasurementSharedData::setStopMethodBarcodeDetectionError()
{
    setFlagError(m_stopMethodBarcodeDetection, "setStopMethodBarcodeDetectionError");
}

void MeasurementSharedData::setIpwStopper(KT7ImgProcWorkflow::WorkflowControl* control)
{
    m_ipwStopper = control;
}

// A StepError (3) neither cancels nor resets, so an error report leaves a running command alone.
void MeasurementSharedData::setIpwStopper(ProcessStepExit value)
{
    // Stored by the worker's initialisation before any job; a flag set
    // without one has nothing to drive.
    if (!m_ipwStopper)
        return;
    if (value == StepEndEarly || value == StepUserStop)
        m_ipwStopper->cancelTask();
    else if (value == StepContinue)
        m_ipwStopper->reset();
}

// On a null pointer the previous method is kept.
void MeasurementSharedData::setMethod(const Method* method)
{
    if (!method) {
        qCritical() << "MeasurementSharedData::setMethod: no method given";
        return;
    }
    m_method = *method;
}

// The pointer is logged so a hand-over or clear can be matched with the reads that follow it.
void MeasurementSharedData::setRunInfo(const RunInfo* runInfo)
{
    qDebug() << "MeasurementSharedData::setRunInfo" << static_cast<const void*>(runInfo);
    m_runInfo = runInfo;
}

const RunInfo* MeasurementSharedData::runInfo() const
{
    qDebug() << "MeasurementSharedData::runInfo" << static_cast<const void*>(m_runInfo);
    return m_runInfo;
}
