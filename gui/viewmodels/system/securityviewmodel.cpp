#include "gui/viewmodels/system/securityviewmodel.h"

#include <QDebug>

#include "common/guisettings.h"
#include "common/servicecollectionbase.h"
#include "gui/shell/contextaccess.h"

namespace {

const int kSecuritySaved = 3008;

} // namespace

SecurityViewModel::SecurityViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
    m_restart.setSingleShot(true);
    m_restart.setInterval(restartDelayMs);
    // A coarse timer may fire up to 5 % early; the restart must not come before the pause.
    m_restart.setTimerType(Qt::PreciseTimer);
    connect(&m_restart, &QTimer::timeout, this, &SecurityViewModel::onResetDevice);
}

void SecurityViewModel::doInit()
{
    qDebug().noquote() << "doInit - SecurityViewModel";
    const GuiSettings* gui = ContextAccess::guiSettings(m_context);
    if (gui)
        showStoredSettings(*gui);
}

void SecurityViewModel::showStoredSettings(const GuiSettings& gui)
{
    setSshActive(!gui.sshServiceDisabled());
    setUsbActive(!gui.studioCommunicationDisabled());
}

void SecurityViewModel::deinit()
{
    qDebug().noquote() << "deinit - SecurityViewModel";
}

void SecurityViewModel::setSshActive(bool sshActive)
{
    if (m_sshActive == sshActive)
        return;
    m_sshActive = sshActive;
    emit sshChanged(m_sshActive);
}

void SecurityViewModel::setUsbActive(bool usbActive)
{
    if (m_usbActive == usbActive)
        return;
    m_usbActive = usbActive;
    emit usbChanged(m_usbActive);
}

void SecurityViewModel::saveSecuritySettings()
{
    GuiSettings* gui = ContextAccess::guiSettings(m_context);
    if (!gui)
        return;
    // A restart would only bring back what the file holds: none when it did not take the choice.
    // Both in one save: one that fails stores neither.
    if (!gui->setSecurity(!m_sshActive, !m_usbActive)) {
        showStoredSettings(*gui);
        ContextAccess::showNotStored(this, m_context, ContextAccess::kSystemError, tr("Security settings not saved"));
        return;
    }
    m_restart.start();
    ContextAccess::show(this, m_context, kSecuritySaved);
    emit home();
}

void SecurityViewModel::onResetDevice()
{
    if (ServiceCollectionBase* services = ContextAccess::services(m_context))
        services->rebootSystem();
}
