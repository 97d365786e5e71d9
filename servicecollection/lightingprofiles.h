#ifndef SERVICES_LIGHTINGPROFILES_H
#define SERVICES_LIGHTINGPROFILES_H

#include <vector>

#include <QString>

#include "common/global.h"

class SettingsLighting;
namespace Hardware {
class Lighting;
}

namespace Services {

// Named lighting profiles: one brightness per LED group and colour in the
// calibration settings, copied to and from the groups' on-values. Only the
// on-values in memory change; the driver is written when the lights go on.
// Groups 1 to 4, and within a group blue, red, green, is the order every
// operation visits them in. Callers hold Kt7Util::CameraLock.
class LightingProfiles
{
public:
    // Each group's on-values become the profile; false when a write failed
    // (the others are still written).
    static bool store(Hardware::Lighting& lighting, SettingsLighting& settings, const QString& profile);
    // The profile becomes every group's on-values; the outcome of the last
    // one set (group 4, green).
    static bool apply(Hardware::Lighting& lighting, const SettingsLighting& settings, const QString& profile);
    // For each colour in list order, its on-value of groups 1 to 4 from the
    // profile; the other colours keep theirs.
    static void switchOn(Hardware::Lighting& lighting, const SettingsLighting& settings,
                         const std::vector<Global::Color>& colors, const QString& profile);
};

} // namespace Services

#endif // SERVICES_LIGHTINGPROFILES_H
