/*
 * Keeps the three given pointers as they are; the data pointer may be null.
 */
#include "tests/support/scpibench/servicelogic.h"

namespace KT7Test {

ServiceLogic::ServiceLogic(ServiceCollectionBase* services, MeasurementWorkflowBase* workflow,
                           DataCollectionBase* data)
    : m_services(services)
    , m_workflow(workflow)
    , m_data(data)
{
}

} // namespace KT7Test
