/*
 * On entry, initialize copies the device and system texts from the settings into members and
 * starts the refresh timer. Each timeout calls update, which reads the address again and emits it.
 * deinit stops the timer, so updates end when the screen is left; update also stops it when the
 * system settings are gone.
 */
#include "gui/viewmodels/system/infomenuviewmodel.h"

#include <QDebug>

#include "common/kt7settings.h"
#include "common/settings_system.h"
#include "common/settingsdevice.h"
#include "gui/shell/contextaccess.h"

InfoMenuViewModel::InfoMenuViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
    // The period is set once here; initialize starts the timer.
    m_refresh.setInterval(refreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &InfoMenuViewModel::update);
}

void InfoMenuViewModel::doInit()
{
    qDebug().noquote() << "doInit - InfoMenuViewModel";
    initialize();
}

void InfoMenuViewModel::deinit()
{
    qDebug().noquote() << "deinit - InfoMenuViewModel";
    m_refresh.stop();
}

void InfoMenuViewModel::setIpAddress(const QString& address)
{
    // Emits only on change, unlike update.
    if (m_ipAddress == address)
        return;
    m_ipAddress = address;
    emit ipAddressChanged(m_ipAddress);
}

void InfoMenuViewModel::initialize()
{
    // Stored without signals: the screen is made afterwards and reads them.
    if (KT7Settings* root = ContextAccess::settings(m_context)) {
        const SettingsSystem* system = root->settingsSystem();
        const SettingsDevice* device = root->settingsDevice();
        // Both are needed; with either missing, every text keeps its previous value.
        if (system && device) {
            m_ipAddress = system->ipAddress();
            m_deviceId = device->deviceId();
            m_deviceName = device->deviceName();
            m_serialNo = device->serialNo();
            m_iswId = device->iswId();
            m_iswVersion = device->iswVersion();
            m_osVer = system->linuxVersion();
            m_languageVersion = device->languageVersion();
        }
    }
    // A running timer is left alone, since start would restart its countdown.
    if (!m_refresh.isActive())
        m_refresh.start();
}

void InfoMenuViewModel::update()
{
    KT7Settings* root = ContextAccess::settings(m_context);
    const SettingsSystem* system = root ? root->settingsSystem() : nullptr;
    if (!system) {
        // Stopped for good until the next doInit.
        m_refresh.stop();
        return;
    }
    // Sent every second, changed or not, so the screen follows the cable at once.
    m_ipAddress = system->ipAddress();
    emit ipAddressChanged(m_ipAddress);
}
