#include "tests/support/simcamera/lightingservicecollection.h"

#include "common/hardwaresettings.h"
#include "common/kt7settings.h"
#include "common/settings_lighting.h"
#include "hardware/lighting.h"

namespace KT7Test {

LightingServiceCollection::LightingServiceCollection(KT7Settings* settings, Hardware::Lighting* lighting)
    : StubServiceCollection(settings)
    , m_lighting(lighting)
{
}

void LightingServiceCollection::setProfileToLighting(const QString& profile)
{
    switchLightsOn({Global::Red, Global::Green, Global::Blue}, profile);
}

void LightingServiceCollection::switchLightsOn(const std::vector<Global::Color>& colors, const QString& profile)
{
    const SettingsLighting* brightness = settings()->hardwareSettings()->settingsLighting();
    for (Global::Color color : colors) {
        for (int group = 1; group <= 4; ++group)
            m_lighting->getGroup(static_cast<Hardware::Lighting::Group>(group))
                ->setOnValue(color, brightness->brightness(color, group, profile));
    }
}

} // namespace KT7Test
