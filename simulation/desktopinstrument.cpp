#include "simulation/desktopinstrument.h"

#include <QDir>

#include "camera/sensorinterface.h"
#include "common/platform.h"
#include "common/systempath.h"
#include "simulation/simulatedclimate.h"

namespace Simulation {

DesktopInstrument::DesktopInstrument(const CassetteScene& scene, const InstrumentOptics& optics)
    : m_model(scene, optics)
    , m_bus(std::make_shared<SimulatedI2cBus>())
    , m_sensor(m_model, *m_bus)
    , m_cameraLayer(m_video)
{
    SimulatedClimate::install(*m_bus);
    m_sensor.attach(m_video);
}

DesktopInstrument::~DesktopInstrument()
{
    if (m_installed)
        Camera::SensorInterface::setDeviceLayer(nullptr);
}

std::unique_ptr<DesktopInstrument> DesktopInstrument::createIfSelected()
{
    if (!Kt7Util::Platform::isDesktop())
        return nullptr;
    return std::make_unique<DesktopInstrument>();
}

bool DesktopInstrument::install()
{
    if (Kt7Util::SystemPath::sysroot().isEmpty())
        return false;
    const QString driver = Kt7Util::SystemPath::resolve(QStringLiteral("/sys/bus/i2c/drivers/mt9p031/2-0048"));
    if (!QDir().mkpath(driver) || !m_video.publishNodes())
        return false;
    Camera::SensorInterface::setDeviceLayer(&m_cameraLayer);
    m_installed = true;
    return true;
}

} // namespace Simulation
