#ifndef KT7TEST_STUBCONTEXT_H
#define KT7TEST_STUBCONTEXT_H

#include "common/contextbase.h"

namespace KT7Test {

// An application context that hands out only the service collection it is
// given and keeps the power-off flag; every other part is null and every
// operation does nothing.
class StubContext : public ContextBase
{
public:
    explicit StubContext(ServiceCollectionBase* services = nullptr);

    bool init(const QString&, const QString&, const QString&, const QString&) override { return true; }
    // Stored as the program's context does, true from the start.
    bool doShutdownSystem() const override { return m_doShutdownSystem; }
    void setDoShutdownSystem(bool shutdown) override { m_doShutdownSystem = shutdown; }
    const BusinessLogicCollectionBase* businessLogic() const override { return nullptr; }
    BusinessLogicCollectionBase* businessLogic() override { return nullptr; }
    const ServiceCollectionBase* services() const override { return m_services; }
    ServiceCollectionBase* services() override { return m_services; }
    const ScpiCom* scpiParser() const override { return nullptr; }
    ScpiCom* scpiParser() override { return nullptr; }
    const PrinterHandling* printer() const override { return nullptr; }
    PrinterHandling* printer() override { return nullptr; }
    Exporter* exporter() override { return nullptr; }
    ExportHandling* exportHandling() override { return nullptr; }
    const KT7ErrorInfo* lastError() const override { return nullptr; }
    bool error() const override { return false; }
    KT7Connectivity::ConnectHandling* testConnectServer() override { return nullptr; }
    bool handleScpiCommandMethod(const QString&, QVariant*, bool*) override { return false; }
    void onRemoteControlChanged(int) override {}

private:
    ServiceCollectionBase* m_services;
    bool m_doShutdownSystem = true;
};

} // namespace KT7Test

#endif // KT7TEST_STUBCONTEXT_H
