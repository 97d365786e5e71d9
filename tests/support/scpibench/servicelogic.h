/*
 * A business-logic collection that only hands back the service collection, workflow and data model
 * it was built with. init succeeds without doing anything, and no JSON command handler factory is
 * offered. Whatever the given pointers refer to must outlive this object.
 */
#ifndef KT7TEST_SERVICELOGIC_H
#define KT7TEST_SERVICELOGIC_H

#include "common/businesslogiccollectionbase.h"

namespace KT7Test {

// A business-logic collection of a given service collection, workflow and,
// when given, data model; no JSON command handlers.
class ServiceLogic : public BusinessLogicCollectionBase
{
public:
    ServiceLogic(ServiceCollectionBase* services, MeasurementWorkflowBase* workflow,
                 DataCollectionBase* data = nullptr);

    // All four arguments are ignored and success is reported, so no setup is needed.
    bool init(const QString&, const QString&, const QString&, const QString&) override { return true; }
    const MeasurementWorkflowBase* measurementwf() const override { return m_workflow; }
    MeasurementWorkflowBase* measurementwf() override { return m_workflow; }
    const ServiceCollectionBase* services() const override { return m_services; }
    ServiceCollectionBase* services() override { return m_services; }
    // Returns null, so callers that look for JSON handlers find none.
    KT7Connectivity::IJsonCommandHandlerFactory* jsonComandHandlerFactory() override { return nullptr; }
    // Null when the constructor got no data model.
    const DataCollectionBase* datahandling() const override { return m_data; }
    DataCollectionBase* datahandling() override { return m_data; }

private:
    ServiceCollectionBase* m_services;
    MeasurementWorkflowBase* m_workflow;
    DataCollectionBase* m_data;
};

} // namespace KT7Test

#endif // KT7TEST_SERVICELOGIC_H
