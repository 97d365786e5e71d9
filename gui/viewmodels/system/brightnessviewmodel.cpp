/*
 * Keeps the brightness slider, the GUI settings and the system's brightness target in step. doInit
 * loads the stored target, and every slider value goes through setBrightness, which stores it. If
 * the GUI settings refuse a value, setBrightness falls back to their current brightness and warns
 * once per visit.
 */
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
    // Cleared on each visit, so that each visit shows its first refusal once.
    m_failureShown = false;
    setBrightness(system->getBrightnessTarget());
}

void BrightnessViewModel::setBrightness(int brightness)
{
    // An unchanged value neither stores nor emits; doInit's call therefore does nothing when the
    // stored target equals the held value, e.g. the initial 80.
    if (brightness == m_brightness)
        return;
    KT7Settings* settings = ContextAccess::settings(m_context);
    SettingsSystem* system = settings ? settings->settingsSystem() : nullptr;
    GuiSettings* gui = settings ? settings->guiSettings() : nullptr;
    if (system && gui && !gui->setBrightness(brightness)) {
        // The next start shows the stored value: so do the backlight and the slider now.
        m_brightness = gui->currentBrightness();
        system->setBrightnessTarget(m_brightness);
        emit brightnessChanged(m_brightness);
        if (!m_failureShown) {
            m_failureShown = true;
            ContextAccess::showNotStored(this, m_context, ContextAccess::kSystemError, tr("Brightness not saved"));
        }
        return;
    }
    // A backlight that cannot be written still keeps the choice for the next start.
    if (system && gui)
        system->setBrightnessTarget(brightness);
    else
        qCritical() << "context is null";
    // Without system or GUI settings the refusal branch is skipped and nothing is stored, yet the
    // value is still held and emitted, so the slider follows.
    m_brightness = brightness;
    emit brightnessChanged(brightness);
}

void BrightnessViewModel::deinit()
{
    qDebug().noquote() << "deinit - BrightnessViewModel";
}
