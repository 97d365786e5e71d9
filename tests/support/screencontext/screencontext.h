#ifndef KT7TEST_SCREENCONTEXT_H
#define KT7TEST_SCREENCONTEXT_H

#include <functional>
#include <memory>

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include "common/kt7errorinfo.h"
#include "common/printerhandling.h"
#include "datahandling/model/datamodel.h"
#include "network/connecthandling.h"
#include "servicecollection/exporthandling.h"
#include "tests/support/scpibench/servicelogic.h"
#include "tests/support/screencontext/scriptedworkflow.h"
#include "tests/support/servicebench/fakeinstrumentdevices.h"
#include "tests/support/servicebench/servicebench.h"
#include "tests/support/stubcontext.h"

class DatabaseEventLog;
class GuiSettings;
class ServiceCollection;

namespace KT7Test {

class HostCertificates;
class HostTlsServer;

// One row of the event log, oldest first.
struct EventLogEntry
{
    int number = 0;
    QString action;
    QString message;
    QString info;
    QString user;
};

// The rows of an open event log, oldest first, read through its own connection.
QList<EventLogEntry> eventLogEntries(const DatabaseEventLog& log);

// The application context as the screens see it, over real parts: the
// service collection started in a temporary sysroot on fake devices (its
// screen notifications written to the event log, as the context links
// them), the data model, a scripted measurement workflow, the export
// handling and the printer on recording tools, and the host link, which a
// test may point at a TLS host on 127.0.0.1.
class ScreenContext : public StubContext
{
public:
    // prepare may change the settings (bench().editSettings) or the devices
    // before the collection starts.
    explicit ScreenContext(const std::function<void(ScreenContext&)>& prepare = {});
    ~ScreenContext() override;
    ScreenContext(const ScreenContext&) = delete;
    ScreenContext& operator=(const ScreenContext&) = delete;

    // False when a part did not start or a fake tool is not the one on PATH.
    bool isValid() const;
    // Back to a fresh start for the next case, without restarting the
    // collection (which takes seconds): no GUI settings file, an empty event
    // log, the workflow's script, the tool calls and the back end's error
    // cleared, no host. Devices, databases and other settings stay.
    bool reset();

    ServiceBench& bench() { return *m_bench; }
    FakeTools& tools() { return m_bench->tools(); }
    TestSysroot& root() { return m_bench->root(); }
    FakeInstrumentDevices& devices() { return *m_devices; }
    ServiceCollection& collection() { return *m_services; }
    GuiSettings& gui();
    DataModel& dataModel() { return m_data; }
    ScriptedWorkflow& workflow() { return m_workflow; }
    // Where the printer paints its labels ("<queue>.png").
    QString labelFolder() const { return m_labels.path(); }

    // What error() answers: a back end that failed to start.
    void setBackEndError(bool failed) { m_backEndError = failed; }
    // Every setDoShutdownSystem call, oldest first.
    QList<bool> shutdownRequests() const { return m_shutdownRequests; }

    // A host answering on 127.0.0.1 that the instrument trusts, the link
    // enabled in the GUI settings and started as the context starts it;
    // null when that failed. Lives until stopHost or the context ends.
    HostTlsServer* startHost();
    // The host goes away: later requests find nobody listening.
    void stopHost();

    QList<EventLogEntry> eventLog() const;

    bool init(const QString&, const QString&, const QString&, const QString&) override { return true; }
    bool doShutdownSystem() const override { return m_doShutdown; }
    void setDoShutdownSystem(bool shutdown) override;
    const BusinessLogicCollectionBase* businessLogic() const override { return m_logic.get(); }
    BusinessLogicCollectionBase* businessLogic() override { return m_logic.get(); }
    const ServiceCollectionBase* services() const override;
    ServiceCollectionBase* services() override;
    const PrinterHandling* printer() const override { return &m_printer; }
    PrinterHandling* printer() override { return &m_printer; }
    ExportHandling* exportHandling() override { return &m_export; }
    KT7Connectivity::ConnectHandling* testConnectServer() override { return &m_connect; }
    bool error() const override { return m_backEndError; }

private:
    std::unique_ptr<ServiceBench> m_bench;
    std::unique_ptr<FakeInstrumentDevices> m_devices;
    std::unique_ptr<ServiceCollection> m_services;
    DataModel m_data;
    ScriptedWorkflow m_workflow;
    std::unique_ptr<ServiceLogic> m_logic;
    ExportHandling m_export;
    KT7Connectivity::ConnectHandling m_connect;
    QTemporaryDir m_labels;
    PrinterHandling m_printer;
    std::unique_ptr<HostCertificates> m_certificates;
    std::unique_ptr<HostTlsServer> m_host;
    QList<bool> m_shutdownRequests;
    bool m_doShutdown = true;
    bool m_backEndError = false;
    bool m_valid = false;
};

} // namespace KT7Test

#endif // KT7TEST_SCREENCONTEXT_H
