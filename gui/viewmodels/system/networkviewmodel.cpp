/*
 * Loads the stored network set-up and keyboard locale into the screen's fields when the screen
 * opens, then checks and writes an edited set-up on save. isAcceptable is static, so the check
 * needs neither settings nor a context. saveNetworkSettings runs the check before setNetwork and
 * reports a refusal or a save by message id through ContextAccess::show. It goes back only after a
 * successful write.
 */
#include "gui/viewmodels/system/networkviewmodel.h"

#include <QDebug>

#include "common/guisettings.h"
#include "common/ipv4validator.h"
#include "common/kt7settings.h"
#include "common/settings_system.h"
#include "gui/shell/contextaccess.h"

namespace {

// Message ids handed to ContextAccess::show. The refused id serves both a failed check and a
// failed write.
const int kNetworkSaved = 3009;
const int kNetworkRefused = 2037;

} // namespace

NetworkViewModel::NetworkViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

SettingsSystem* NetworkViewModel::system() const
{
    KT7Settings* settings = ContextAccess::settings(m_context);
    // Null when the context holds no settings, and every caller returns early in that case.
    return settings ? settings->settingsSystem() : nullptr;
}

void NetworkViewModel::doInit()
{
    qDebug().noquote() << "doInit - NetworkViewModel";
    const GuiSettings* gui = ContextAccess::guiSettings(m_context);
    SettingsSystem* settings = system();
    // Without either object, the fields and the DHCP flag stay as they were.
    if (!gui || !settings)
        return;
    m_keyboardLocale = gui->selectedLocale();
    // A stored address without a prefix shows empty fields, not those of an earlier visit.
    m_ipAddress.clear();
    m_subnet.clear();
    settings->addressAll(m_ipAddress, m_subnet, m_gateway);
    m_isDhcpActive = settings->isDhcpActive();
}

void NetworkViewModel::deinit()
{
    qDebug().noquote() << "deinit - NetworkViewModel";
}

bool NetworkViewModel::isAcceptable(const QString& ip, const QString& subnet, const QString& gateway)
{
    int prefix = 0;
    // A prefix of 24 passes the range check, so the two addresses decide; a prefix of 31 or 7 is
    // refused whatever the addresses are.
    return Kt7Util::Ipv4Validator::parsePrefix(subnet, &prefix) && prefix >= minimumPrefix
           && prefix <= maximumPrefix && Kt7Util::Ipv4Validator::isAddress(ip)
           && Kt7Util::Ipv4Validator::isAddress(gateway);
}

void NetworkViewModel::saveNetworkSettings(bool dhcp, QString ip, QString subnet, QString gateway)
{
    SettingsSystem* settings = system();
    if (!settings)
        return;
    if (!isAcceptable(ip, subnet, gateway)) {
        qWarning() << "network settings refused:" << ip << subnet << gateway;
        ContextAccess::show(this, m_context, kNetworkRefused);
        return;
    }
    // Reached only when every value passed the check, so a failed write is the only other refusal;
    // the screen stays open in both cases.
    if (!settings->setNetwork(ip, subnet, gateway, dhcp)) {
        qCritical() << "network settings not written";
        ContextAccess::show(this, m_context, kNetworkRefused);
        return;
    }
    ContextAccess::show(this, m_context, kNetworkSaved);
    emit back();
}
