#include "scpicom/scpilightingcommands.h"

#include "common/cameralock.h"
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
    const int group = Parts::integer(command, 0);
    const int colorNumber = Parts::integer(command, 1);
    if (!leds || !Lighting::isGroup(group) || !Lighting::LEDGroup::isColor(colorNumber))
        return nullptr;
    color = Global::Color(colorNumber);
    return leds->getGroup(Lighting::Group(group));
}

// Only the stored on-value changes; the driver follows when switched on.
bool setBrightness(ScpiCom& scpi, const ScpiCommand& command, QString&)
{
    Kt7Util::CameraLock lock;
    Global::Color color = Global::Red;
    Lighting::LEDGroup* group = chosenGroup(scpi, command, color);
    const int value = Parts::integer(command, 2);
    return group && Lighting::LEDGroup::isValueWithinItsLimit(value) && group->setOnValue(color, value);
}

bool brightness(ScpiCom& scpi, const ScpiCommand& command, QString& text)
{
    Kt7Util::CameraLock lock;
    Global::Color color = Global::Red;
    const Lighting::LEDGroup* group = chosenGroup(scpi, command, color);
    if (!group)
        return false;
    text = QString::number(group->getOnValue(color));
    return true;
}

bool switchOn(ScpiCom& scpi, const ScpiCommand& command, QString&)
{
    Kt7Util::CameraLock lock;
    Lighting* leds = lighting(scpi);
    return leds && leds->switchOnOff(Parts::integer(command, 0) != 0);
}

bool isSwitchedOn(ScpiCom& scpi, const ScpiCommand&, QString& text)
{
    Kt7Util::CameraLock lock;
    Lighting* leds = lighting(scpi);
    if (!leds)
        return false;
    text = QLatin1String(leds->isSwitchedOn() ? "1" : "0");
    return true;
}

bool defaultProfile(ScpiCom& scpi, const ScpiCommand&, QString&)
{
    ServiceCollectionBase* services = Parts::services(scpi);
    return services && services->setDefaultProfileToLighting();
}

bool storeDefaultProfile(ScpiCom& scpi, const ScpiCommand&, QString&)
{
    ServiceCollectionBase* services = Parts::services(scpi);
    return services && services->storeLightingAsDefaultProfile();
}

bool profile(ScpiCom& scpi, const ScpiCommand& command, QString&)
{
    ServiceCollectionBase* services = Parts::services(scpi);
    QString name;
    return services && Parts::shortText(command, 0, name) && services->setProfileToLighting(name);
}

bool storeProfile(ScpiCom& scpi, const ScpiCommand& command, QString&)
{
    ServiceCollectionBase* services = Parts::services(scpi);
    QString name;
    return services && Parts::shortText(command, 0, name) && services->storeLightingAsProfile(name);
}

} // namespace

void ScpiLightingCommands::registerOn(ScpiCom& scpi)
{
    Parts::add(scpi, Brightness, Form::Status, setBrightness);
    Parts::add(scpi, BrightnessQuery, Form::Prefixed, brightness);
    Parts::add(scpi, SwitchOn, Form::Status, switchOn);
    Parts::add(scpi, SwitchOnQuery, Form::Prefixed, isSwitchedOn);
    Parts::add(scpi, DefaultProfile, Form::Prefixed, defaultProfile);
    Parts::add(scpi, StoreDefaultProfile, Form::Prefixed, storeDefaultProfile);
    Parts::add(scpi, Profile, Form::Prefixed, profile);
    Parts::add(scpi, StoreProfile, Form::Prefixed, storeProfile);
}
