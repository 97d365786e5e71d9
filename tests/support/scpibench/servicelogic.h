#ifndef KT7TEST_SERVICELOGIC_H
#define KT7TEST_SERVICELOGIC_H

#include "common/businesslogiccollectionbase.h"

namespace KT7Test {

// A business-logic collection of a given service collection and workflow;
// no data model and no JSON command handlers.
class ServiceLogic : public BusinessLogicCollectionBase
{
public:
    ServiceLogic(ServiceCollectionBase* services, MeasurementWorkflowBase* workflow);

    bool init(const QString&, const QString&, const QString&, const QString&) override { return true; }
    const MeasurementWorkflowBase* measurementwf() const override { return m_workflow; }
    MeasurementWorkflowBase* measurementwf() override { return m_workflow; }
    const ServiceCollectionBase* services() const override { return m_services; }
    ServiceCollectionBase* services() override { return m_services; }
    KT7Connectivity::IJsonCommandHandlerFactory* jsonComandHandlerFactory() override { return nullptr; }
    const DataCollectionBase* datahandling() const override { return nullptr; }
    DataCollectionBase* datahandling() override { return nullptr; }

private:
    ServiceCollectionBase* m_services;
    MeasurementWorkflowBase* m_workflow;
};

} // namespace KT7Test

#endif // KT7TEST_SERVICELOGIC_H
