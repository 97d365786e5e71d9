/*
 * Implements the test application context, which keeps its business logic and SCPI parser from
 * construction and turns remote-control changes into notifications.
 */
#include "tests/support/scpibench/servicecontext.h"

#include "common/kt7errorinfo.h"

namespace KT7Test {

ServiceContext::ServiceContext(ServiceCollectionBase* services, MeasurementWorkflowBase* workflow, ScpiCom* scpi,
                               DataCollectionBase* data)
    : StubContext(services)
    , m_logic(services, workflow, data)
    , m_scpi(scpi)
{
}

void ServiceContext::onRemoteControlChanged(int remoteCount)
{
    // Any positive count means started; zero means stopped.
    const bool started = remoteCount > 0;
    const KT7ErrorInfo notice(QStringLiteral("XERA10-SF-0006"), started ? 2 : 3,
                              started ? QStringLiteral("Remote control started")
                                      : QStringLiteral("Remote control stopped"));
    emit showNotification(QVariant::fromValue(notice));
}

} // namespace KT7Test
