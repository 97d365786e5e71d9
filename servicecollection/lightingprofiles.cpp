/*
 * Copies brightness values between the on-values of LED groups 1 to 4 and a named profile in the
 * lighting settings, visiting each group's colours in the order blue, red, green. store reads
 * every on-value into the profile, apply writes the whole profile back, and switchOn writes back
 * only the colours it is given.
 */
#include "servicecollection/lightingprofiles.h"

#include "common/ledcolors.h"
#include "common/settings_lighting.h"
#include "hardware/lighting.h"

namespace Services {

namespace {

// The order of colours within a group; apply returns the outcome for the last one set, green of
// group 4.
const Global::Color kColorOrder[] = {Global::Blue, Global::Red, Global::Green};
const int kGroups = 4;

// Turns a loop number into a group by casting it to the Group enum; the loops pass 1 to kGroups.
Hardware::Lighting::LEDGroup* group(Hardware::Lighting& lighting, int number)
{
    return lighting.getGroup(static_cast<Hardware::Lighting::Group>(number));
}

} // namespace

bool LightingProfiles::store(Hardware::Lighting& lighting, SettingsLighting& settings, const QString& profile)
{
    bool ok = true;
    for (int number = 1; number <= kGroups; ++number) {
        for (Global::Color color : kColorOrder) {
            const int value = group(lighting, number)->getOnValue(color);
            // The write comes before the && so that one failure never skips the remaining writes;
            // ok stays false once any write failed.
            ok = settings.setBrightness(color, number, value, profile) && ok;
        }
    }
    return ok;
}

bool LightingProfiles::apply(Hardware::Lighting& lighting, const SettingsLighting& settings, const QString& profile)
{
    bool last = false;
    for (int number = 1; number <= kGroups; ++number) {
        for (Global::Color color : kColorOrder)
            last = group(lighting, number)->setOnValue(color, settings.brightness(color, number, profile));
    }
    return last;
}

void LightingProfiles::switchOn(Hardware::Lighting& lighting, const SettingsLighting& settings,
                                const std::vector<Global::Color>& colors, const QString& profile)
{
    for (Global::Color color : colors) {
        // The settings have no brightness for anything but the three LED colours.
        if (!Kt7Util::LedColors::contains(color))
            continue;
        // Every group gets a value for an accepted colour; colours left out of the list keep their
        // on-values.
        for (int number = 1; number <= kGroups; ++number)
            group(lighting, number)->setOnValue(color, settings.brightness(color, number, profile));
    }
}

} // namespace Services
