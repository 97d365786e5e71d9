/*
 * Routes the stub collection's lighting operations to the shared lighting-profile functions. Each
 * works on the given LED driver and on the lighting section of the given settings.
 */
#include "tests/support/simcamera/lightingservicecollection.h"

#include "common/hardwaresettings.h"
#include "common/kt7settings.h"
#include "servicecollection/lightingprofiles.h"

namespace KT7Test {

namespace {

SettingsLighting& lightingSettings(KT7Settings* settings)
{
    // Precondition: the settings must hold hardware settings with a lighting section.
    return *settings->hardwareSettings()->settingsLighting();
}

} // namespace

// The settings and the driver are not owned and must outlive the collection.
LightingServiceCollection::LightingServiceCollection(KT7Settings* settings, Hardware::Lighting* lighting)
    : StubServiceCollection(settings)
    , m_lighting(lighting)
{
}

bool LightingServiceCollection::storeLightingAsProfile(const QString& profile)
{
    return Services::LightingProfiles::store(*m_lighting, lightingSettings(settings()), profile);
}

bool LightingServiceCollection::setProfileToLighting(const QString& profile)
{
    return Services::LightingProfiles::apply(*m_lighting, lightingSettings(settings()), profile);
}

void LightingServiceCollection::switchLightsOn(const std::vector<Global::Color>& colors, const QString& profile)
{
    Services::LightingProfiles::switchOn(*m_lighting, lightingSettings(settings()), colors, profile);
}

} // namespace KT7Test
