#include "tests/support/scpibench/servicelogic.h"

namespace KT7Test {

ServiceLogic::ServiceLogic(ServiceCollectionBase* services, MeasurementWorkflowBase* workflow)
    : m_services(services)
    , m_workflow(workflow)
{
}

} // namespace KT7Test
