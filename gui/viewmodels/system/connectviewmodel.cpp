/*
 * Edits and tests the laboratory host link held by the context. doInit loads the stored switch,
 * address and port and subscribes to test answers. A test points the link at the typed host and
 * sets m_tested, so that deinit or a failed save points the link back at the stored values.
 * saveConnectSettings validates the input, stores all three values in one call, and only then
 * reconfigures the link.
 */
#include "gui/viewmodels/system/connectviewmodel.h"

#include <QDebug>

#include "common/contextbase.h"
#include "common/guisettings.h"
#include "common/hostaddressvalidator.h"
#include "common/kt7errorinfo.h"
#include "common/notification.h"
#include "common/notificationhandler.h"
#include "gui/shell/contextaccess.h"
#include "network/connecthandling.h"

namespace {

// kHostRefused serves both refused input and a store that failed.
const int kHostRefused = 2038;
const int kHostSaved = 3010;
const int kAvailable = 3011;
const int kNotAvailable = 2039;

} // namespace

ConnectViewModel::ConnectViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

KT7Connectivity::ConnectHandling* ConnectViewModel::link() const
{
    return m_context ? m_context->testConnectServer() : nullptr;
}

void ConnectViewModel::doInit()
{
    qDebug().noquote() << "doInit - ConnectViewModel";
    const GuiSettings* gui = ContextAccess::guiSettings(m_context);
    KT7Connectivity::ConnectHandling* connection = link();
    if (!gui || !connection)
        return;
    m_keyboardLocale = gui->selectedLocale();
    m_isConnectDisable = gui->connectDisabled();
    m_ipAddress = gui->connectIp();
    m_port = QString::number(gui->connectPort());
    m_tested = false;
    // Dropping the earlier subscription first keeps a single connection, so a revisit does not
    // show each answer twice.
    disconnect(m_testAnswers);
    m_testAnswers = connect(connection, &KT7Connectivity::ConnectHandling::endTestConnection, this,
                            &ConnectViewModel::onEndTestConnection);
}

void ConnectViewModel::deinit()
{
    qDebug().noquote() << "deinit - ConnectViewModel";
    // An answer that comes after leaving is shown nowhere.
    disconnect(m_testAnswers);
    // Only a visit that tested reconfigures the link; otherwise it stays as the last save left it.
    if (m_tested)
        restoreStoredConnection();
    m_tested = false;
}

void ConnectViewModel::restoreStoredConnection()
{
    const GuiSettings* gui = ContextAccess::guiSettings(m_context);
    KT7Connectivity::ConnectHandling* connection = link();
    if (!gui || !connection)
        return;
    connection->setServerConnection(gui->connectIp(), gui->connectPort());
    // A test switched the link on; it goes off again only when the stored switch says disabled.
    if (gui->connectDisabled())
        connection->enable(false);
}

void ConnectViewModel::setIpAddress(QString ipAddress)
{
    if (m_ipAddress == ipAddress)
        return;
    m_ipAddress = ipAddress;
    emit ipAddressChanged(m_ipAddress);
}

void ConnectViewModel::setPort(QString port)
{
    if (m_port == port)
        return;
    m_port = port;
    emit portChanged(m_port);
}

void ConnectViewModel::saveConnectSettings(bool connectDisable, QString ip, QString port)
{
    GuiSettings* gui = ContextAccess::guiSettings(m_context);
    if (!gui)
        return;
    int portNumber = 0;
    // Input refused here leaves the settings, the link and the screen untouched, and the screen
    // stays open.
    if (!Kt7Util::HostAddressValidator::parsePort(port, &portNumber)
        || !Kt7Util::HostAddressValidator::isHost(ip)) {
        qWarning() << "connect settings refused:" << ip << port;
        ContextAccess::show(this, m_context, kHostRefused);
        return;
    }
    KT7Connectivity::ConnectHandling* connection = link();
    // The link follows only what the file holds: a save that failed leaves it as stored.
    // The three in one save: one that fails stores none of them.
    if (!gui->setConnect(connectDisable, ip, portNumber)) {
        if (m_tested)
            restoreStoredConnection();
        m_tested = false;
        showStoredSettings(*gui);
        ContextAccess::showNotStored(this, m_context, kHostRefused, tr("Connect settings not saved"));
        return;
    }
    // The link is enabled before it is pointed at the host; an enable failure is only logged, and
    // the address is still applied and the save confirmed.
    if (connection) {
        KT7ErrorInfo error;
        if (!connection->enable(!connectDisable, &error))
            qCritical() << "host link not enabled:" << error.number() << error.text();
        connection->setServerConnection(ip, portNumber);
    }
    // The link now matches the stored host, so deinit has nothing to restore.
    m_tested = false;
    ContextAccess::show(this, m_context, kHostSaved);
    emit back();
}

void ConnectViewModel::showStoredSettings(const GuiSettings& gui)
{
    // Compared here because the switch has no setter; setIpAddress and setPort emit only on
    // change.
    if (m_isConnectDisable != gui.connectDisabled()) {
        m_isConnectDisable = gui.connectDisabled();
        emit isConnectDisableChanged(m_isConnectDisable);
    }
    setIpAddress(gui.connectIp());
    setPort(QString::number(gui.connectPort()));
}

void ConnectViewModel::testConnectSettings(QString ip, QString port)
{
    KT7Connectivity::ConnectHandling* connection = link();
    // The link is enabled before the typed values are shown or used, so a refused enable changes
    // nothing on screen.
    if (!connection || !ContextAccess::services(m_context))
        return;
    KT7ErrorInfo error;
    if (!connection->enable(true, &error)) {
        showError(QVariant::fromValue(error));
        return;
    }
    setIpAddress(ip);
    setPort(port);
    // Set before the request, so deinit restores the stored host even if no answer comes.
    m_tested = true;
    // A port that is no number addresses port 0: the request fails and says so.
    connection->setServerConnection(ip, port.toInt(nullptr, 10));
    if (!connection->startTestConnection(&error))
        showError(QVariant::fromValue(error));
}

void ConnectViewModel::onEndTestConnection(bool succeed, QVariant error, QByteArray data)
{
    Q_UNUSED(data)
    if (succeed) {
        ContextAccess::show(this, m_context, kAvailable);
        return;
    }
    NotificationHandler* handler = ContextAccess::notificationHandler(m_context);
    if (!handler)
        return;
    // Set before the row is filled, so that the event log keeps the number too.
    Notification notification;
    // An invalid QVariant yields a default-constructed KT7ErrorInfo, whose number is then
    // reported.
    notification.setInformation(QString::number(error.value<KT7ErrorInfo>().number()));
    handler->getNotification(notification, kNotAvailable);
    emitNotification(notification);
}

void ConnectViewModel::showError(const QVariant& error)
{
    NotificationHandler* handler = ContextAccess::notificationHandler(m_context);
    if (!handler)
        return;
    Notification notification;
    // Unlike a failed test answer, the row comes from the error itself through the handler, not
    // from a fixed catalogue number.
    handler->getNotification(notification, error.value<KT7ErrorInfo>());
    emitNotification(notification);
}

void ConnectViewModel::emitNotification(const Notification& notification)
{
    emit showNotification(notification.type(), notification.number(), notification.header(), notification.text(),
                          notification.information());
}
