/*
 * Drives the home screen. doInit loads the user from the GUI settings, starts a one-second clock,
 * refreshes the date and time at once, clears the update flag and starts the host status loop.
 * deinit stops the clock, drops the host connections and stops the loop. Answers from
 * ConnectHandling set connectStatus and the update flag. The constructor routes this object's own
 * startWorkflow and logout signals to its slots, so emitting either signal runs the matching
 * handler.
 */
#include "gui/viewmodels/measurement/homeviewmodel.h"

#include <QDebug>

#include "common/businesslogiccollectionbase.h"
#include "common/contextbase.h"
#include "common/datacollectionbase.h"
#include "common/guisettings.h"
#include "common/notification.h"
#include "common/notificationhandler.h"
#include "gui/shell/contextaccess.h"
#include "network/connecthandling.h"

using KT7Connectivity::ConnectHandling;

namespace {

// The clock ticks once per second because getTime shows seconds.
const int kHomeTickMs = 1000;
// Catalogue number passed to getNotification when the user logs out.
const int kUserLoggedOut = 5003;
// User and role written into the settings when user access control is off.
const char kAdministrator[] = "ADMIN";
const char kAdministratorRole[] = "Administrator";

} // namespace

HomeViewModel::HomeViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
    connect(&m_clockTimer, &QTimer::timeout, this, &HomeViewModel::changeCurrentDateTime);
    // Self-connections: emitting startWorkflow or logout runs the handlers below.
    connect(this, &HomeViewModel::startWorkflow, this, &HomeViewModel::onStartWorkflow);
    connect(this, &HomeViewModel::logout, this, &HomeViewModel::onLogout);
}

QString HomeViewModel::getDate() const
{
    return m_currentDateTime.date().toString(m_dateFormat);
}

QString HomeViewModel::getTime() const
{
    // A 24-hour time with seconds, for example "14:05:09".
    return m_currentDateTime.time().toString(QStringLiteral("HH:mm:ss"));
}

void HomeViewModel::doInit()
{
    qDebug() << "doInit - HomeViewModel";
    // The user must be loaded first: that step sets m_dateFormat, and getDate reads it on the
    // first refresh below.
    loadUser();
    m_clockTimer.start(kHomeTickMs);
    // The time is refreshed immediately, so the screen does not wait a full tick to show it.
    changeCurrentDateTime();
    // The flag is cleared each time the screen opens, until the host answers again.
    setUpdateAvailable(false);
    startHostLoop();
}

void HomeViewModel::loadUser()
{
    BusinessLogicCollectionBase* logic = m_context ? m_context->businessLogic() : nullptr;
    DataCollectionBase* data = logic ? logic->datahandling() : nullptr;
    GuiSettings* gui = ContextAccess::guiSettings(m_context);
    // Without data handling or GUI settings nothing is loaded, and the date format and user stay
    // as they were.
    if (!data || !gui)
        return;
    m_dateFormat = gui->dateFormat();
    m_isUacActive = gui->isUacActive();
    // Without access control, every session runs as ADMIN with the Administrator role.
    if (!m_isUacActive) {
        gui->setCurrentUser(QString::fromLatin1(kAdministrator));
        gui->setCurrentRole(QString::fromLatin1(kAdministratorRole));
    }
    setUserName(gui->currentUser());
    // Data handling gets m_userName after setUserName, so both hold the same value.
    data->setCurrentUserId(m_userName);
}

void HomeViewModel::startHostLoop()
{
    ConnectHandling* link = m_context ? m_context->testConnectServer() : nullptr;
    const GuiSettings* gui = ContextAccess::guiSettings(m_context);
    // With no link, no settings or connection disabled, the status is 0 and no loop starts.
    if (!link || !gui || gui->connectDisabled()) {
        setConnectStatus(0);
        return;
    }
    setConnectStatus(2);
    // UniqueConnection means that a repeated doInit does not connect twice, which would handle
    // each answer twice.
    connect(link, &ConnectHandling::endTestConnection, this, &HomeViewModel::onEndTestConnection,
            Qt::UniqueConnection);
    connect(link, &ConnectHandling::endIsIswUpdateAvailable, this, &HomeViewModel::onEndIsIswUpdateAvailable,
            Qt::UniqueConnection);
    link->startConnectUpdateStatus();
}

void HomeViewModel::deinit()
{
    qDebug() << "deinit - HomeViewModel";
    m_clockTimer.stop();
    ConnectHandling* link = m_context ? m_context->testConnectServer() : nullptr;
    if (!link || !m_context->services())
        return;
    // Once these are disconnected, answers that still arrive no longer change this screen's
    // status.
    disconnect(link, &ConnectHandling::endTestConnection, this, &HomeViewModel::onEndTestConnection);
    disconnect(link, &ConnectHandling::endIsIswUpdateAvailable, this, &HomeViewModel::onEndIsIswUpdateAvailable);
    link->stopConnectUpdateStatus();
}

void HomeViewModel::setUserName(QString userName)
{
    // Equal values return without emitting, so property bindings are not woken for nothing.
    if (m_userName == userName)
        return;
    m_userName = userName;
    emit userNameChanged(m_userName);
}

void HomeViewModel::setInitCheck(bool initCheck)
{
    if (m_initCheck == initCheck)
        return;
    m_initCheck = initCheck;
    emit initCheckChanged(m_initCheck);
}

void HomeViewModel::setConnectStatus(int connectStatus)
{
    if (m_connectStatus == connectStatus)
        return;
    m_connectStatus = connectStatus;
    emit connectStatusChanged(m_connectStatus);
}

void HomeViewModel::setUpdateAvailable(bool isUpdateAvailable)
{
    if (m_isUpdateAvailable == isUpdateAvailable)
        return;
    m_isUpdateAvailable = isUpdateAvailable;
    emit updateAvailableChanged(m_isUpdateAvailable);
}

void HomeViewModel::onLogout()
{
    NotificationHandler* handler = ContextAccess::notificationHandler(m_context);
    GuiSettings* gui = ContextAccess::guiSettings(m_context);
    if (handler && gui) {
        Notification loggedOut;
        // The notification is fetched into a local that is not used afterwards; only the call to
        // the handler matters here.
        handler->getNotification(loggedOut, kUserLoggedOut, gui->currentUser());
    }
    // The rights end with the session.
    if (gui)
        gui->setCurrentRole(QString());
    // openLogin is emitted even when the handler or settings are missing.
    emit openLogin();
}

void HomeViewModel::changeCurrentDateTime()
{
    m_currentDateTime = QDateTime::currentDateTime();
    emit currentDateTimeChanged();
}

void HomeViewModel::onStartWorkflow()
{
    // Both paths end in selectCurrentMode, which emits startFastTrack.
    selectCurrentMode();
}

void HomeViewModel::private_GoToInsertBarcode()
{
    selectCurrentMode();
}

void HomeViewModel::selectCurrentMode()
{
    emit startFastTrack();
}

void HomeViewModel::onEndTestConnection(bool succeed, QVariant, QByteArray)
{
    // Success gives status 1 and failure gives 2; the error and data arguments are ignored.
    setConnectStatus(succeed ? 1 : 2);
}

void HomeViewModel::onEndIsIswUpdateAvailable(bool succeed, QVariant, QByteArray)
{
    // The update flag simply follows succeed.
    setUpdateAvailable(succeed);
}
