#ifndef MEASUREMENTSHAREDDATA_H
#define MEASUREMENTSHAREDDATA_H

#include <atomic>
#include <functional>

#include <QDeadlineTimer>
#include <QWaitCondition>

#include "datahandling/model/method.h"
#include "measurementworkflow/stepexitflag.h"

class RunInfo;
class ServiceCollectionBase;

namespace Hardware {
class AmbientSensor;
class TemperatureSensor;
}

namespace KT7ImgProcWorkflow {
class WorkflowControl;
}

// What the measurement facade on the main thread and the worker on its own
// thread share besides their queued signals: the four step-exit flags that
// stop, skip or fail a step, the incubation wait, the run's method copy and
// the worker's current step. Every flag change also drives the image-
// processing cancel object, so a running search stops with the step.
class MeasurementSharedData
{
public:
    enum ProcessStepExit : int { StepContinue = 0, StepEndEarly = 1, StepUserStop = 2, StepError = 3 };

    enum WorkstepType : int {
        WorkstepNone = 0,
        WorkstepDone = 1,
        WorkstepMeasurement = 2,
        WorkstepRunStart = 3,
        WorkstepIncubation = 5,
        WorkstepRawData = 6,
        WorkstepEvaluation = 7,
        WorkstepMethodBarcodeCard = 9
    };

    // A step's view of its flag, read before each command it starts, and
    // the setter it calls right after it recorded an error.
    using StopPoll = std::function<ProcessStepExit()>;
    using ErrorCallback = std::function<void()>;

    MeasurementSharedData();
    ~MeasurementSharedData();
    MeasurementSharedData(const MeasurementSharedData&) = delete;
    MeasurementSharedData& operator=(const MeasurementSharedData&) = delete;

    ProcessStepExit getStopCassetteDetection() const;
    void setStopCassetteDetection(ProcessStepExit value);
    void setCassetteDetectionError();

    ProcessStepExit getEndIncubation() const;
    // Also wakes every incubation waiter.
    void setEndIncubation(ProcessStepExit value);
    void setIncubationError();
    // The incubation wait: returns once the end-incubation flag is no longer
    // 0, at once when it already is not, or at the deadline; the flag then.
    ProcessStepExit waitForEndIncubation(const QDeadlineTimer& deadline);
    // Woken by setEndIncubation under the flag's own mutex; waiters use
    // waitForEndIncubation, which waits under that mutex.
    QWaitCondition* getIncubationWaitcondition();

    ProcessStepExit getStopMeasurement() const;
    // A user stop (2) also ends the incubation and the cassette detection.
    void setStopMeasurement(ProcessStepExit value);
    void setMeasurementError();

    // Every flag back to 0 for the next job. Called by whoever hands the job
    // over, before it does: a stop, skip or cancel sent after the hand-over
    // then reaches the job, however late the worker takes it.
    void clearForNextJob();

    ProcessStepExit getStopMethodBarcodeDetection() const;
    void setStopMethodBarcodeDetection(ProcessStepExit value);
    void setStopMethodBarcodeDetectionError();

    // The image-processing wrapper's cancel object; not owned.
    void setIpwStopper(KT7ImgProcWorkflow::WorkflowControl* control);
    // 1 or 2 cancel the running image processing, 0 lets it continue, any
    // other value leaves it alone.
    void setIpwStopper(ProcessStepExit value);

    void setServices(ServiceCollectionBase* services) { m_services = services; }
    ServiceCollectionBase* getServices() const { return m_services; }
    void setTemperaturSensor(Hardware::TemperatureSensor* sensor) { m_temperatureSensor = sensor; }
    Hardware::TemperatureSensor* temperaturSensor() const { return m_temperatureSensor; }
    void setAmbientSensor(Hardware::AmbientSensor* sensor) { m_ambientSensor = sensor; }
    Hardware::AmbientSensor* ambientSensor() const { return m_ambientSensor; }

    // A full copy of the method; a missing method is refused and logged.
    void setMethod(const Method* method);
    const Method& method() const { return m_method; }

    // The worker's own run record; not owned.
    void setRunInfo(const RunInfo* runInfo);
    const RunInfo* runInfo() const;

    // Written by the worker, read by the facade at any time.
    void setWorkstep(WorkstepType workstep) { m_workstep.store(workstep); }
    WorkstepType workstep() const { return static_cast<WorkstepType>(m_workstep.load()); }

private:
    void setFlag(StepExitFlag& flag, ProcessStepExit value, const char* name);
    void setStopperAndFlag(StepExitFlag& flag, ProcessStepExit value, const char* name);
    void setFlagError(StepExitFlag& flag, const char* name);

    StepExitFlag m_stopCassetteDetection;
    StepExitFlag m_endIncubation;
    ServiceCollectionBase* m_services = nullptr;
    Method m_method;
    const RunInfo* m_runInfo = nullptr;
    StepExitFlag m_stopMeasurement;
    StepExitFlag m_stopMethodBarcodeDetection;
    KT7ImgProcWorkflow::WorkflowControl* m_ipwStopper = nullptr;
    std::atomic<int> m_workstep {WorkstepNone};
    Hardware::TemperatureSensor* m_temperatureSensor = nullptr;
    Hardware::AmbientSensor* m_ambientSensor = nullptr;
};

#endif // MEASUREMENTSHAREDDATA_H
