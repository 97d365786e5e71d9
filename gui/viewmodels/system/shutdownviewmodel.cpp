/*
 * Backs the shut-down screen. The getters re-read the GUI settings and refresh the held value on
 * each call. The setters store a changed option at once and then have the idle watchdog re-read
 * its intervals. When the store fails, a setter emits the stored value again so the screen drops
 * the choice, and shows a notice. Without GUI settings, the held values are used and a change is
 * kept in memory only.
 */
#include "gui/viewmodels/system/shutdownviewmodel.h"

#include <QDebug>

#include "common/guisettings.h"
#include "gui/shell/contextaccess.h"
#include "gui/shell/eventlistenerfilter.h"

ShutDownViewModel::ShutDownViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

GuiSettings* ShutDownViewModel::guiSettings() const
{
    return ContextAccess::guiSettings(m_context);
}

int ShutDownViewModel::getUserLogOutMode()
{
    if (const GuiSettings* gui = guiSettings())
        m_userLogOutMode = gui->userLogOutMode() ? 1 : 0;
    return m_userLogOutMode;
}

int ShutDownViewModel::getDeviceShutdownMode()
{
    if (const GuiSettings* gui = guiSettings())
        m_deviceShutdownMode = gui->deviceAutoShutdownMode();
    return m_deviceShutdownMode;
}

bool ShutDownViewModel::getUacActive() const
{
    const GuiSettings* gui = guiSettings();
    // The value taken in doInit is used only when the settings are absent.
    return gui ? gui->isUacActive() : m_uacActive;
}

void ShutDownViewModel::doInit()
{
    qDebug().noquote() << "doInit - ShutDownViewModel";
    if (const GuiSettings* gui = guiSettings())
        m_uacActive = gui->isUacActive();
}

void ShutDownViewModel::setUserLogOutMode(int userLogOutMode)
{
    // Compared with the held value, which can lag the stored one until a getter refreshes it.
    if (userLogOutMode == m_userLogOutMode)
        return;
    GuiSettings* gui = guiSettings();
    // Without settings the store is skipped, and the new value is still kept and handed to the
    // watchdog.
    if (gui && !gui->setUserLogOutMode(userLogOutMode != 0)) {
        // The getter reloads the value from the settings, so the stored option is what the screen
        // receives.
        emit userLogOutModeChanged(getUserLogOutMode());
        ContextAccess::showNotStored(this, m_context, ContextAccess::kSystemError,
                                     tr("User log out setting not saved"));
        return;
    }
    m_userLogOutMode = userLogOutMode;
    applyToWatchdog();
    emit userLogOutModeChanged(userLogOutMode);
}

void ShutDownViewModel::setDeviceShutdownMode(int deviceShutdownMode)
{
    if (deviceShutdownMode == m_deviceShutdownMode)
        return;
    GuiSettings* gui = guiSettings();
    // Same path as the log-off setter: a failed store re-reads the stored mode and emits it.
    if (gui && !gui->setDeviceAutoShutdownMode(deviceShutdownMode)) {
        emit deviceShutdownModeChanged(getDeviceShutdownMode());
        ContextAccess::showNotStored(this, m_context, ContextAccess::kSystemError, tr("Shutdown setting not saved"));
        return;
    }
    m_deviceShutdownMode = deviceShutdownMode;
    applyToWatchdog();
    emit deviceShutdownModeChanged(deviceShutdownMode);
}

void ShutDownViewModel::applyToWatchdog()
{
    // The watchdog reads the stored settings through its own context.
    if (EventListenerFilter* watchdog = EventListenerFilter::instance(nullptr))
        watchdog->setNotifyIntervals();
}

void ShutDownViewModel::deinit()
{
    qDebug().noquote() << "deinit - ShutDownViewModel";
}
