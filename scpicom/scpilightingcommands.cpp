/*
 * Registers LED lighting operations on the dispatcher: the brightness of one colour of one group,
 * switching on and off, and the stored profiles. Every operation first tries the camera lock
 * without waiting. When the lock is held elsewhere, the answer text carries the busy reason and
 * the command fails. Services and settings are fetched anew on each call through null-checked
 * chains, so an absent part fails the command. chosenGroup validates the group and colour numbers
 * before the brightness commands touch any LED group.
 */
#include "scpicom/scpilightingcommands.h"

#include "common/cameralock.h"
#include "common/hardwaresettings.h"
#include "common/kt7settings.h"
#include "common/settings_lighting.h"
#include "common/servicecollectionbase.h"
#include "hardware/lighting.h"
#include "scpicom/scpicontextparts.h"

namespace {

using Form = ScpiCom::AnswerForm;
using Parts = ScpiContextParts;
using Hardware::Lighting;

enum : unsigned {
    Brightness = 19,
    BrightnessQuery = 20,
    SwitchOn = 21,
    SwitchOnQuery = 22,
    DefaultProfile = 23,
    StoreDefaultProfile = 24,
    Profile = 25,
    StoreProfile = 26
};

// Each link may be null, and the chain yields null as soon as one is.
const SettingsLighting* lightingSettings(ScpiCom& scpi)
{
    KT7Settings* settings = Parts::settings(scpi);
    HardwareSettings* hardware = settings ? settings->hardwareSettings() : nullptr;
    return hardware ? hardware->settingsLighting() : nullptr;
}

Lighting* lighting(ScpiCom& scpi)
{
    ServiceCollectionBase* services = Parts::services(scpi);
    return services ? services->lighting() : nullptr;
}

// The group the first two parameters name, with the colour in color; null
// when either lies outside its range.
Lighting::LEDGroup* chosenGroup(ScpiCom& scpi, const ScpiCommand& command, Global::Color& color)
{
    Lighting* leds = lighting(scpi);
    // Parameter 0 is the group number and parameter 1 the colour; both are range-checked before
    // they are cast to the enums.
    const int group = Parts::integer(command, 0);
    const int colorNumber = Parts::integer(command, 1);
    if (!leds || !Lighting::isGroup(group) || !Lighting::LEDGroup::isColor(colorNumber))
        return nullptr;
    color = Global::Color(colorNumber);
    return leds->getGroup(Lighting::Group(group));
}

// The camera lock for a command on the main thread, which never waits for
// it: while a studio message or a measurement step holds it the command
// answers busy.
class CameraTurn
{
public:
    // try_to_lock makes the construction return at once; the busy text is written only when the
    // lock was not taken.
    explicit CameraTurn(QString& text)
        : m_lock(std::try_to_lock)
    {
        if (!m_lock.ownsLock())
            text = QStringLiteral(" camera busy: %1, try again later.")
                       .arg(QLatin1String(m_lock.refusedByStudio() ? "a studio message runs" : "a measurement runs"));
    }
    bool taken() const { return m_lock.ownsLock(); }

private:
    // The lock lives as long as the turn, so it covers the whole operation the turn guards.
    const Kt7Util::CameraLock m_lock;
};

// Only the stored on-value changes; the driver follows when switched on.
bool setBrightness(ScpiCom& scpi, const ScpiCommand& command, QString& text)
{
    const CameraTurn camera(text);
    if (!camera.taken())
        return false;
    // Red is only an initial value; chosenGroup overwrites it whenever it returns a group.
    Global::Color color = Global::Red;
    Lighting::LEDGroup* group = chosenGroup(scpi, command, color);
    const int value = Parts::integer(command, 2);
    // Parameter 2 is the value and is range-checked before it reaches the group. Short-circuiting
    // skips the check when the group is null.
    return group && Lighting::LEDGroup::isValueWithinItsLimit(value) && group->setOnValue(color, value);
}

bool brightness(ScpiCom& scpi, const ScpiCommand& command, QString& text)
{
    const CameraTurn camera(text);
    if (!camera.taken())
        return false;
    Global::Color color = Global::Red;
    const Lighting::LEDGroup* group = chosenGroup(scpi, command, color);
    if (!group)
        return false;
    text = QString::number(group->getOnValue(color));
    return true;
}

bool switchOn(ScpiCom& scpi, const ScpiCommand& command, QString& text)
{
    const CameraTurn camera(text);
    if (!camera.taken())
        return false;
    Lighting* leds = lighting(scpi);
    // Any non-zero first parameter switches on, so "2" acts like "1".
    return leds && leds->switchOnOff(Parts::integer(command, 0) != 0);
}

bool isSwitchedOn(ScpiCom& scpi, const ScpiCommand&, QString& text)
{
    const CameraTurn camera(text);
    if (!camera.taken())
        return false;
    Lighting* leds = lighting(scpi);
    if (!leds)
        return false;
    text = QLatin1String(leds->isSwitchedOn() ? "1" : "0");
    return true;
}

// The services take the camera lock again, on this thread: that never waits.
bool defaultProfile(ScpiCom& scpi, const ScpiCommand&, QString& text)
{
    // The turn is taken before the services are fetched, and camera.taken() is tested first, so
    // the services never run without the lock.
    const CameraTurn camera(text);
    ServiceCollectionBase* services = Parts::services(scpi);
    return camera.taken() && services && services->setDefaultProfileToLighting();
}

bool storeDefaultProfile(ScpiCom& scpi, const ScpiCommand&, QString& text)
{
    const CameraTurn camera(text);
    ServiceCollectionBase* services = Parts::services(scpi);
    return camera.taken() && services && services->storeLightingAsDefaultProfile();
}

bool profile(ScpiCom& scpi, const ScpiCommand& command, QString& text)
{
    const CameraTurn camera(text);
    ServiceCollectionBase* services = Parts::services(scpi);
    QString name;
    // shortText is checked only after the lock and the services. A busy camera therefore answers
    // busy even when the name is too long.
    return camera.taken() && services && Parts::shortText(command, 0, name) && services->setProfileToLighting(name);
}

// A new profile past the settings' count limit is refused with its reason.
bool storeProfile(ScpiCom& scpi, const ScpiCommand& command, QString& text)
{
    const CameraTurn camera(text);
    ServiceCollectionBase* services = Parts::services(scpi);
    QString name;
    if (!camera.taken() || !services || !Parts::shortText(command, 0, name))
        return false;
    const SettingsLighting* settings = lightingSettings(scpi);
    // Without lighting settings the count check is skipped and the store goes ahead.
    if (settings && !settings->acceptsProfile(name)) {
        // The reason replaces the answer text, so it is reported instead of a bare error.
        text = QStringLiteral(" too many lighting profiles: at most %1 are stored.").arg(SettingsLighting::MaxProfiles);
        return false;
    }
    return services->storeLightingAsProfile(name);
}

} // namespace

void ScpiLightingCommands::registerOn(ScpiCom& scpi)
{
    // Prefixed answers are exactly "Ok:" or "Err:" but for the busy reason.
    Parts::add(scpi, Brightness, Form::Prefixed, setBrightness);
    Parts::add(scpi, BrightnessQuery, Form::Prefixed, brightness);
    Parts::add(scpi, SwitchOn, Form::Prefixed, switchOn);
    Parts::add(scpi, SwitchOnQuery, Form::Prefixed, isSwitchedOn);
    Parts::add(scpi, DefaultProfile, Form::Prefixed, defaultProfile);
    Parts::add(scpi, StoreDefaultProfile, Form::Prefixed, storeDefaultProfile);
    Parts::add(scpi, Profile, Form::Prefixed, profile);
    Parts::add(scpi, StoreProfile, Form::Prefixed, storeProfile);
}
