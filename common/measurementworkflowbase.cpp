/*
 * Only the constructor is defined here; it hands the parent on to QObject.
 */
#include "common/measurementworkflowbase.h"

MeasurementWorkflowBase::MeasurementWorkflowBase(QObject* parent)
    : QObject(parent)
{
}
