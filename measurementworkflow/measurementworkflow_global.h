#ifndef MEASUREMENTWORKFLOW_GLOBAL_H
#define MEASUREMENTWORKFLOW_GLOBAL_H

// Identity of the measurement module in error records and notifications.
class MeasurementWorkflowGlobal
{
public:
    static const char* ModuleId();
    static const char* Version();
};

#endif // MEASUREMENTWORKFLOW_GLOBAL_H
