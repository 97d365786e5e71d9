/*
 * Builds a screen-test application context over a service bench. The constructor creates the bench
 * and the label folder, registers the printer tools as fakes, makes the fake devices, lets the
 * caller's prepare callback change them, then starts the service collection and builds the logic,
 * export, host link and printer on it. It folds every part's success into m_valid. reset returns
 * the shared context to a clean case without restarting the collection, and startHost/stopHost
 * bring a local TLS host up and down for the host link. The event log is read straight from its
 * database through the log's own connection name.
 */
#include "tests/support/screencontext/screencontext.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "common/eventlogmsghandler.h"
#include "common/guisettings.h"
#include "common/imagepainttarget.h"
#include "common/kt7settings.h"
#include "common/notificationhandler.h"
#include "common/settings_system.h"
#include "datahandling/database/databaseeventlog.h"
#include "network/httpclient.h"
#include "servicecollection/servicecollection.h"
#include "tests/support/hosttls/hostcertificates.h"
#include "tests/support/hosttls/hosttlsserver.h"
#include "tests/support/statewait.h"

namespace KT7Test {

namespace {

// The label printer's tools; lsusb finds no printer unless a test says so.
const char* const kPrinterTools[] = {"lsusb", "lpinfo", "lpstat", "lpadmin", "cancel", "cupsenable"};
// The sysroot path that startHost writes the laboratory-signed bundle to before the link is
// initialised again.
const char kCertificate[] = "/opt/Device/cfg_factory/ssl/ZuvKt7Connect.pfx";

// A missing or unreadable file gives an empty array rather than an error, so the caller sees only
// what writeFile makes of it.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each step's result is ANDed into valid after the step has run, so every part is still built when
// an earlier one failed; isValid reports the failure afterwards.
ScreenContext::ScreenContext(const std::function<void(ScreenContext&)>& prepare)
    : m_bench(std::make_unique<ServiceBench>())
{
    bool valid = m_bench->isValid() && m_labels.isValid();
    // valid stays on the right of && so that every tool is added even after one has failed.
    for (const char* tool : kPrinterTools)
        valid = tools().addTool(QString::fromLatin1(tool)) && valid;
    // The devices live under the bench's sysroot and exist before prepare runs, so prepare may
    // edit them.
    m_devices = std::make_unique<FakeInstrumentDevices>(root());
    valid = valid && m_devices->isValid();
    // prepare runs before create, so the settings and devices it changes are what the collection
    // starts with.
    if (prepare)
        prepare(*this);
    m_services = m_bench->create(m_devices->layers());
    valid = m_bench->init(*m_services) && valid;
    // As the application context links them: what the screens raise is logged.
    QObject::connect(m_services->notificationHandler(), &NotificationHandler::logNotification,
                     m_services->eventLogMsgHandler(), &EventLogMsgHandler::guiNotificationtoEventLog);
    // The logic holds the scripted workflow and the data model by address; both are declared
    // before m_logic, so they are destroyed after it.
    m_logic = std::make_unique<ServiceLogic>(m_services.get(), &m_workflow, &m_data);
    valid = m_export.init(m_services.get()) && valid;
    KT7ErrorInfo error;
    valid = m_connect.init(m_services.get(), &error) && valid;
    const QString folder = m_labels.path();
    // Each queue paints into its own file in the label folder, e.g. queue "Main" gives
    // <folder>/Main.png; the folder is captured by value, so the factory needs nothing from the
    // context when it runs.
    m_printer.setPaintTargetFactory([folder](const QString& queue) -> std::unique_ptr<LabelPaintTarget> {
        return std::make_unique<ImagePaintTarget>(folder + QLatin1Char('/') + queue + QStringLiteral(".png"));
    });
    m_valid = valid;
}

ScreenContext::~ScreenContext()
{
    // The link's requests go before the host and the collection do.
    m_connect.stopConnectUpdateStatus();
    m_connect.enable(false);
}

// The tools are checked again on each call, not only when the context was built.
bool ScreenContext::isValid() const
{
    return m_valid && m_bench->tools().isValid();
}

// The host goes first, then the link is stopped and disabled, so no request from the last case is
// still out when the next case starts; the shutdown flag returns to its default of true.
bool ScreenContext::reset()
{
    stopHost();
    m_connect.stopConnectUpdateStatus();
    m_connect.enable(false);
    m_workflow.reset();
    m_backEndError = false;
    m_doShutdown = true;
    m_shutdownRequests.clear();
    tools().clearCalls();
    const QString guiFile = gui().filePath();
    // A file that is not there counts as removed; a file that exists but cannot be removed fails
    // the reset.
    const bool removed = !QFile::exists(guiFile) || QFile::remove(guiFile);
    // Short-circuit: the event log is cleared only once the GUI file is gone.
    return removed && m_services->databaseEventLog()->deleteAll() && isValid();
}

GuiSettings& ScreenContext::gui()
{
    return *m_services->settings()->guiSettings();
}

const ServiceCollectionBase* ScreenContext::services() const
{
    return m_services.get();
}

ServiceCollectionBase* ScreenContext::services()
{
    return m_services.get();
}

// Each call is recorded even when it repeats the current value; doShutdownSystem answers the last
// one.
void ScreenContext::setDoShutdownSystem(bool shutdown)
{
    m_shutdownRequests << shutdown;
    m_doShutdown = shutdown;
}

HostTlsServer* ScreenContext::startHost()
{
    // The certificates are made on first use and reused by every later start.
    if (!m_certificates)
        m_certificates = std::make_unique<HostCertificates>();
    if (!m_certificates->isValid())
        return nullptr;
    m_host = std::make_unique<HostTlsServer>(*m_certificates, HostCertificates::TrustedServer);
    // If the server does not start, the bundle cannot be written or the passphrase is refused, the
    // host is dropped again and null is returned.
    if (!m_host->start()
        || !root().writeFile(QString::fromLatin1(kCertificate), readAll(m_certificates->pfxWithLaboratoryCa()))
        || !m_services->settings()->settingsSystem()->setConnectSSLCertificatePassphrase(
            QString::fromLatin1(HostCertificates::passphrase()))) {
        m_host.reset();
        return nullptr;
    }
    // Points the link at the local host's port and enables it in the GUI settings that init reads.
    gui().setConnectIp(QStringLiteral("127.0.0.1"));
    gui().setConnectPort(m_host->port());
    gui().setConnectDisabled(false);
    // A client made before the certificate was there goes; init makes it anew.
    m_connect.enable(false);
    KT7ErrorInfo error;
    // A failed init drops the host, but the GUI settings stay pointed at the port it had.
    if (!m_connect.init(m_services.get(), &error))
        m_host.reset();
    // The instrument's few seconds are not what these tests check; a TLS
    // download under the sanitizers on a busy machine may need more.
    else if (m_connect.client())
        m_connect.client()->setResponseTimout(KT7Test::kStateWaitMs);
    return m_host.get();
}

void ScreenContext::stopHost()
{
    m_host.reset();
}

QList<EventLogEntry> ScreenContext::eventLog() const
{
    return eventLogEntries(*m_services->databaseEventLog());
}

// The query runs on the log's named connection, so it reads the same database the log writes to; a
// failing query gives an empty list, the same as an empty log.
QList<EventLogEntry> eventLogEntries(const DatabaseEventLog& log)
{
    QList<EventLogEntry> rows;
    QSqlQuery query(QSqlDatabase::database(log.connectionName()));
    if (!query.exec(QStringLiteral("SELECT number, action, message, info, user FROM eventlog ORDER BY id")))
        return rows;
    while (query.next()) {
        EventLogEntry row;
        row.number = query.value(0).toInt();
        row.action = query.value(1).toString();
        row.message = query.value(2).toString();
        row.info = query.value(3).toString();
        row.user = query.value(4).toString();
        rows << row;
    }
    return rows;
}

} // namespace KT7Test
