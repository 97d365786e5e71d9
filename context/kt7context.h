#ifndef KT7CONTEXT_H
#define KT7CONTEXT_H

#include "common/contextbase.h"
#include "common/kt7errorinfo.h"
#include "common/printerhandling.h"
#include "context/businesslogiccollection.h"
#include "context/contextsetup.h"
#include "context/kt7contexterrormsgtable.h"
#include "network/connecthandling.h"
#include "network/tcpserver.h"
#include "scpicom/scpicom.h"
#include "scpicom/scpistudiolink.h"
#include "servicecollection/exporter.h"
#include "servicecollection/exporthandling.h"

class NotificationTableBase;

// The composition root below the screens: owns the SCPI dispatcher, the
// business logic, the studio server with its handler factories, the
// printer, the USB export and the host link. init starts the back end and
// wires the rest whatever the back end's result. The destructor takes the
// links to the outside down first, then the business logic; main deletes
// it on the main thread after the event loop.
class KT7Context : public ContextBase
{
    Q_OBJECT
public:
    // The tables are not owned and must outlive the context.
    KT7Context(QObject* parent, NotificationTableBase* notificationTable, NotificationTableBase* eventLogMessageTable,
               const ContextSetup& setup = ContextSetup());
    ~KT7Context() override;
    KT7Context(const KT7Context&) = delete;
    KT7Context& operator=(const KT7Context&) = delete;

    // The back end's result; every link is wired either way.
    bool init(const QString& filePathSettings, const QString& version, const QString& moduleId,
              const QString& applicationFolder) override;

    bool doShutdownSystem() const override { return m_doShutdownSystem; }
    void setDoShutdownSystem(bool shutdown) override { m_doShutdownSystem = shutdown; }
    const BusinessLogicCollectionBase* businessLogic() const override { return &m_businessLogic; }
    BusinessLogicCollectionBase* businessLogic() override { return &m_businessLogic; }
    const ServiceCollectionBase* services() const override { return businessLogic()->services(); }
    ServiceCollectionBase* services() override { return businessLogic()->services(); }
    const ScpiCom* scpiParser() const override { return &m_scpi; }
    ScpiCom* scpiParser() override { return &m_scpi; }
    const PrinterHandling* printer() const override { return &m_printer; }
    PrinterHandling* printer() override { return &m_printer; }
    // Made on first use, a child of the context.
    Exporter* exporter() override;
    ExportHandling* exportHandling() override { return &m_exportHandling; }
    const KT7ErrorInfo* lastError() const override { return &m_lastError; }
    // True only for a failed back-end start: another module's record, not number 1.
    bool error() const override;
    KT7Connectivity::ConnectHandling* testConnectServer() override { return &m_connectHandling; }

    // The parts as what they are, for main and for tests.
    BusinessLogicCollection& businessLogicCollection() { return m_businessLogic; }
    KT7Connectivity::TcpServer& studioServer() { return m_studioServer; }

public slots:
    // Runs an SCPI method command on a copy of the method in the variant and
    // writes the copy back only on success. Null variant: false, flag untouched.
    bool handleScpiCommandMethod(const QString& inputCommand, QVariant* method, bool* success) override;
    // One notice per call: started for a count of 1 or more, stopped below.
    void onRemoteControlChanged(int _remoteCount) override;

private:
    bool studioLinkDisabled();

    ScpiCom m_scpi;
    BusinessLogicCollection m_businessLogic;
    ScpiStudioLink m_scpiLink;
    KT7Connectivity::TcpServer m_studioServer;
    PrinterHandling m_printer;
    KT7ErrorInfo m_lastError;
    Exporter* m_exporter = nullptr;
    ExportHandling m_exportHandling;
    Kt7ContextErrorMsgTable m_messages;
    bool m_doShutdownSystem = true;
    KT7Connectivity::ConnectHandling m_connectHandling;
};

#endif // KT7CONTEXT_H
