#include "context/kt7context.h"

#include <QDebug>

#include "common/guisettings.h"
#include "common/kt7settings.h"
#include "common/notificationhandler.h"
#include "common/servicecollectionbase.h"
#include "common/settingsdevice.h"
#include "network/commandhandlerfactory.h"

KT7Context::KT7Context(QObject* parent, NotificationTableBase* notificationTable,
                       NotificationTableBase* eventLogMessageTable, const ContextSetup& setup)
    : ContextBase(parent)
    , m_businessLogic(this, notificationTable, eventLogMessageTable, setup)
    , m_studioServer(nullptr, setup.studioPort, setup.onlineState)
    , m_lastError(QString::fromLatin1(ContextInfo::ModuleId()), 1, QStringLiteral("Creation"))
{
}

KT7Context::~KT7Context()
{
    // The links to the outside first: no connection, host request or export
    // may reach the business logic while it goes.
    KT7Connectivity::CommandHandlerFactory& factories = KT7Connectivity::CommandHandlerFactory::instance();
    if (factories.jsonCommandHandlerFactory() == m_businessLogic.jsonComandHandlerFactory())
        factories.setJsonCommandHandlerFactory(nullptr);
    m_scpiLink.close();
    m_studioServer.close();
    m_connectHandling.stopConnectUpdateStatus();
    delete m_exporter;
    m_exporter = nullptr;
    // The members end the host requests, the export archive and the
    // printing, then the business logic stops its worker before its camera
    // and services go.
}

bool KT7Context::init(const QString& filePathSettings, const QString& version, const QString& moduleId,
                      const QString& applicationFolder)
{
    const bool result = m_businessLogic.init(filePathSettings, version, moduleId, applicationFolder);
    if (!result)
        m_lastError = m_businessLogic.lastError();

    m_studioServer.initialize(studioLinkDisabled());
    KT7Connectivity::CommandHandlerFactory::instance().setJsonCommandHandlerFactory(
        m_businessLogic.jsonComandHandlerFactory());
    connect(&m_businessLogic.dataModel(), &DataCollectionBase::doScpiCommand, this,
            &KT7Context::handleScpiCommandMethod, Qt::UniqueConnection);
    m_scpiLink.open(m_scpi, this);
    qCritical() << "scpi is initialized";
    connect(&m_studioServer, &KT7Connectivity::TcpServer::remoteControlChanged, this,
            &KT7Context::onRemoteControlChanged, Qt::UniqueConnection);
    m_printer.initialize(false);
    connect(this, &ContextBase::showNotification, services()->notificationHandler(),
            &NotificationHandler::emitNotification, Qt::UniqueConnection);

    // The host link writes its own start failures into a record; a failed
    // back-end start must stay the one the context reports.
    KT7ErrorInfo hostError = m_lastError;
    m_connectHandling.init(services(), &hostError);
    if (result)
        m_lastError = hostError;
    connect(&m_businessLogic.workflow(), &MeasurementWorkflow::newJsonResult, &m_connectHandling,
            &KT7Connectivity::ConnectHandling::onNewJsonResult, Qt::UniqueConnection);
    m_exportHandling.init(services());
    return result;
}

bool KT7Context::studioLinkDisabled()
{
    const ServiceCollectionBase* collection = services();
    const KT7Settings* settings = collection ? collection->settings() : nullptr;
    if (!settings || !settings->guiSettings() || !settings->settingsDevice())
        return false;
    // A new instrument stays reachable so that it can be given its serial number.
    return settings->guiSettings()->studioCommunicationDisabled() && !settings->settingsDevice()->serialNo().isEmpty();
}

Exporter* KT7Context::exporter()
{
    if (!m_exporter)
        m_exporter = new Exporter(services(), this);
    return m_exporter;
}

bool KT7Context::error() const
{
    if (m_lastError.moduleId() == QLatin1String(ContextInfo::ModuleId()))
        return false;
    return m_lastError.number() != 1;
}

bool KT7Context::handleScpiCommandMethod(const QString& inputCommand, QVariant* method, bool* success)
{
    qCritical() << __FILE__ << __LINE__ << Q_FUNC_INFO << inputCommand;
    if (!method)
        return false;
    // Another type converts, or the command edits an empty method.
    Method copy = method->value<Method>();
    QString answer;
    const bool result = m_scpi.handleScpiCommandMethod(inputCommand, answer, copy);
    if (success)
        *success = result;
    qCritical() << __FILE__ << __LINE__ << Q_FUNC_INFO << inputCommand << answer << static_cast<void*>(method)
                << (result ? "true" : "false");
    if (result)
        method->setValue(copy);
    return result;
}

void KT7Context::onRemoteControlChanged(int _remoteCount)
{
    qCritical() << "connected" << _remoteCount;
    KT7ErrorInfo notice;
    m_messages.error(&notice, _remoteCount < 1 ? Kt7ContextErrorMsgTable::RemoteControlStopped
                                               : Kt7ContextErrorMsgTable::RemoteControlStarted);
    emit showNotification(QVariant::fromValue(notice));
}
