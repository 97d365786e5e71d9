#include "gui/viewmodels/system/brightnessviewmodel.h"

#include <QDebug>

#include "common/guisettings.h"
#include "common/kt7settings.h"
#include "common/settings_system.h"
#include "gui/shell/contextaccess.h"

BrightnessViewModel::BrightnessViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

void BrightnessViewModel::doInit()
{
    qDebug().noquote() << "doInit - BrightnessViewModel";
    KT7Settings* settings = ContextAccess::settings(m_context);
    SettingsSystem* system = settings ? settings->settingsSystem() : nullptr;
    if (!system) {
        qCritical() << "context is null";
        return;
    }
    setBrightness(system->getBrightnessTarget());
}

void BrightnessViewModel::setBrightness(int brightness)
{
    if (brightness == m_brightness)
        return;
    m_brightness = brightness;
    KT7Settings* settings = ContextAccess::settings(m_context);
    SettingsSystem* system = settings ? settings->settingsSystem() : nullptr;
    GuiSettings* gui = settings ? settings->guiSettings() : nullptr;
    if (system && gui) {
        // A backlight that cannot be written still keeps the choice for the next start.
        system->setBrightnessTarget(brightness);
        gui->setBrightness(brightness);
    } else {
        qCritical() << "context is null";
    }
    emit brightnessChanged(brightness);
}

void BrightnessViewModel::deinit()
{
    qDebug().noquote() << "deinit - BrightnessViewModel";
}
