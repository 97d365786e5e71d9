#include "gui/viewmodels/system/settingsviewmodel.h"

#include <QDebug>

#include "gui/viewmodels/system/adminrole.h"

SettingsViewModel::SettingsViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void SettingsViewModel::doInit()
{
    qDebug().noquote() << "doInit - SettingsViewModel";
    // The screen is made after this and reads the flag itself.
    if (AdminRole::hasGuiSettings(m_context))
        m_isAdmin = AdminRole::currentIsAdministrator(m_context);
}

void SettingsViewModel::deinit()
{
    qDebug().noquote() << "deinit - SettingsViewModel";
}

void SettingsViewModel::requestAdminArea()
{
    // The role may have changed since the menu was opened (log-off, another login).
    if (!AdminRole::currentIsAdministrator(m_context)) {
        qWarning() << "admin area refused for the current role";
        return;
    }
    emit openAdminArea();
}
