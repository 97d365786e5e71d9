#ifndef KT7TEST_LIGHTINGSERVICECOLLECTION_H
#define KT7TEST_LIGHTINGSERVICECOLLECTION_H

#include "tests/support/stubservicecollection.h"

namespace KT7Test {

// A service collection with settings and a real LED driver whose lighting
// operations are the instrument collection's own lighting profiles:
// on-values change, nothing is written to the driver.
class LightingServiceCollection : public StubServiceCollection
{
public:
    LightingServiceCollection(KT7Settings* settings, Hardware::Lighting* lighting);

    const Hardware::Lighting* lighting() const override { return m_lighting; }
    Hardware::Lighting* lighting() override { return m_lighting; }
    bool storeLightingAsProfile(const QString& profile) override;
    bool setProfileToLighting(const QString& profile) override;
    void switchLightsOn(const std::vector<Global::Color>& colors, const QString& profile) override;

private:
    Hardware::Lighting* m_lighting;
};

} // namespace KT7Test

#endif // KT7TEST_LIGHTINGSERVICECOLLECTION_H
