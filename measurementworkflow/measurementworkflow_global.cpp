/*
 * Supplies the fixed identity strings of the measurement module.
 */
#include "measurementworkflow/measurementworkflow_global.h"

const char* MeasurementWorkflowGlobal::ModuleId()
{
    return "XERA10-SF-0005";
}

const char* MeasurementWorkflowGlobal::Version()
{
    return "2.1.0";
}
