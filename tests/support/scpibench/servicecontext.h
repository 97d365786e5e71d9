#ifndef KT7TEST_SERVICECONTEXT_H
#define KT7TEST_SERVICECONTEXT_H

#include "tests/support/scpibench/servicelogic.h"
#include "tests/support/stubcontext.h"

namespace KT7Test {

// An application context over a running service collection, a workflow, an
// SCPI dispatcher and, when given, a data model. The remote-control notices go out as the context's
// "Remote control started" and "... stopped" records (module
// "XERA10-SF-0006", numbers 2 and 3).
class ServiceContext : public StubContext
{
public:
    ServiceContext(ServiceCollectionBase* services, MeasurementWorkflowBase* workflow, ScpiCom* scpi,
                   DataCollectionBase* data = nullptr);

    const BusinessLogicCollectionBase* businessLogic() const override { return &m_logic; }
    BusinessLogicCollectionBase* businessLogic() override { return &m_logic; }
    const ScpiCom* scpiParser() const override { return m_scpi; }
    ScpiCom* scpiParser() override { return m_scpi; }
    void onRemoteControlChanged(int remoteCount) override;

private:
    ServiceLogic m_logic;
    ScpiCom* m_scpi;
};

} // namespace KT7Test

#endif // KT7TEST_SERVICECONTEXT_H
