/*
 * Builds what a camera test needs around it: settings in a temporary sysroot, an LED driver on the
 * fake I2C bus, and a lighting service collection registered with the settings controller until
 * destruction. The constructor stops at the first failed prerequisite and leaves isValid false.
 */
#include "tests/support/simcamera/camerabench.h"

#include <QDir>

#include "camera/settingscontroller.h"
#include "common/hardwaresettings.h"
#include "common/kt7settings.h"
#include "common/settingsfilepath.h"
#include "hardware/lighting.h"
#include "tests/support/simcamera/lightingservicecollection.h"

namespace KT7Test {

CameraBench::CameraBench()
    // The system settings run "cat" and "uname" while loading.
    : m_tools(FakeTools::destructiveTools() << QStringLiteral("cat") << QStringLiteral("uname"))
{
    // On this early return m_settings stays null, so settings(), camera(), calibration(),
    // lighting() and calibrationFolder() must not be called.
    if (!m_root.isValid() || !m_tools.isValid() || !m_bus.setUp())
        return;
    m_settings = std::make_unique<KT7Settings>();
    m_settings->init(m_root.path(QStringLiteral("/opt/Device/isw/settings/filepath.ini")),
                     QStringLiteral("1.2.0.16677"), QStringLiteral("XERA16-SF-0002"),
                     QStringLiteral("/opt/Device/isw/bin"));
    m_leds = std::make_unique<Hardware::Lighting>();
    m_services = std::make_unique<LightingServiceCollection>(m_settings.get(), m_leds.get());
    KT7ImgProcWorkflow::SettingsController::instance()->setServiceCollectionBase(m_services.get());
    m_valid = m_settings->hardwareSettings() && m_leds->init(m_bus.bus.get(), Hardware::Lighting::DriverAddress)
              && QDir().mkpath(calibrationFolder());
    // Drops the bus traffic from the LED driver's init, so a test sees only the messages it
    // caused.
    m_bus.fake->clearMessages();
}

CameraBench::~CameraBench()
{
    // Unregistered before the collection is destroyed, so the controller never points at a freed
    // collection.
    KT7ImgProcWorkflow::SettingsController::instance()->setServiceCollectionBase(nullptr);
    m_services.reset();
    // The LED driver goes before its bus.
    m_leds.reset();
    m_bus.tearDown();
}

SettingsCamera& CameraBench::camera()
{
    return *m_settings->hardwareSettings()->settingsCamera();
}

SettingsCalibration& CameraBench::calibration()
{
    return *m_settings->hardwareSettings()->settingsCalibration();
}

SettingsLighting& CameraBench::lighting()
{
    return *m_settings->hardwareSettings()->settingsLighting();
}

QString CameraBench::calibrationFolder() const
{
    return m_settings->settingsFilePath()->calibrationFolder();
}

} // namespace KT7Test
