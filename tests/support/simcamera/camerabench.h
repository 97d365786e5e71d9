#ifndef KT7TEST_CAMERABENCH_H
#define KT7TEST_CAMERABENCH_H

#include <memory>

#include <QString>

#include "tests/support/fakebusfixture.h"
#include "tests/support/faketools.h"
#include "tests/support/testsysroot.h"

class KT7Settings;
class SettingsCalibration;
class SettingsCamera;
class SettingsLighting;
namespace Hardware {
class Lighting;
}

namespace KT7Test {

class LightingServiceCollection;

// What a camera needs around it in a test: the instrument's settings in a
// temporary sysroot, registered with the settings controller, and a
// service collection whose LED driver sits on a fake I2C bus.
class CameraBench
{
public:
    CameraBench();
    ~CameraBench();
    CameraBench(const CameraBench&) = delete;
    CameraBench& operator=(const CameraBench&) = delete;

    // False when the sysroot, the fake tools, the bus or the LED driver failed.
    bool isValid() const { return m_valid; }

    KT7Settings& settings() { return *m_settings; }
    SettingsCamera& camera();
    SettingsCalibration& calibration();
    SettingsLighting& lighting();
    LightingServiceCollection& services() { return *m_services; }
    Hardware::Lighting& leds() { return *m_leds; }
    FakeI2cBus& bus() { return *m_bus.fake; }
    TestSysroot& root() { return m_root; }
    // The folder of the flat-field matrix files (created).
    QString calibrationFolder() const;

private:
    TestSysroot m_root;
    FakeTools m_tools;
    FakeBusFixture m_bus;
    std::unique_ptr<KT7Settings> m_settings;
    std::unique_ptr<Hardware::Lighting> m_leds;
    std::unique_ptr<LightingServiceCollection> m_services;
    bool m_valid = false;
};

} // namespace KT7Test

#endif // KT7TEST_CAMERABENCH_H
