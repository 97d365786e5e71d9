/*
 * Builds a desktop instrument from simulated parts and puts it under the real device layers. The
 * constructor installs the climate sensors on the bus and attaches the sensor to the video device.
 * install then creates the driver's sysfs directory, the video nodes and the dongle and button
 * FIFOs under the system root, and only after all of these succeed switches
 * Camera::SensorInterface to this camera layer. The destructor undoes the switch and removes
 * whichever FIFOs were recorded.
 */
#include "simulation/desktopinstrument.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "camera/sensorinterface.h"
#include "common/platform.h"
#include "common/systempath.h"
#include "simulation/nodesremovedonsignal.h"
#include "simulation/scenedescription.h"
#include "simulation/simulatedclimate.h"

namespace Simulation {

DesktopInstrument::DesktopInstrument(const CassetteScene& scene, const InstrumentOptics& optics)
    : m_model(scene, optics)
    , m_bus(std::make_shared<SimulatedI2cBus>())
    , m_sensor(m_model, *m_bus)
    , m_cameraLayer(m_video)
    , m_dongle(std::make_shared<SimulatedHidraw>())
    , m_button(std::make_shared<SimulatedInputDevices>())
{
    SimulatedClimate::install(*m_bus);
    m_sensor.attach(m_video);
}

DesktopInstrument::~DesktopInstrument()
{
    // The layer is reset only if install succeeded, and a node whose name was never recorded is
    // skipped.
    if (m_installed)
        Camera::SensorInterface::setDeviceLayer(nullptr);
    for (const QString& node : {m_dongleNode, m_buttonNode}) {
        if (node.isEmpty())
            continue;
        NodesRemovedOnSignal::forget(node);
        QFile::remove(node);
    }
}

std::unique_ptr<DesktopInstrument> DesktopInstrument::createIfSelected()
{
    if (!Kt7Util::Platform::isDesktop())
        return nullptr;
    // Default optics are used, with the drawer scene taken from the run data.
    return std::make_unique<DesktopInstrument>(SceneDescription::current());
}

bool DesktopInstrument::install()
{
    // Returning here, before any path is resolved, means nothing is created outside a system root.
    if (Kt7Util::SystemPath::sysroot().isEmpty())
        return false;
    const QString driver = Kt7Util::SystemPath::resolve(QStringLiteral("/sys/bus/i2c/drivers/mt9p031/2-0048"));
    // Evaluation stops at the first failure, so a later step is never attempted and the device
    // layer stays unchanged.
    if (!QDir().mkpath(driver) || !m_video.publishNodes() || !publishDeviceNodes())
        return false;
    Camera::SensorInterface::setDeviceLayer(&m_cameraLayer);
    m_installed = true;
    return true;
}

bool DesktopInstrument::publishDeviceNodes()
{
    // A recorded dongle node means the nodes were already published, so a repeated call creates
    // nothing.
    if (!m_dongleNode.isEmpty())
        return true;
    const QString dongle = Kt7Util::SystemPath::resolve(QStringLiteral("/dev/hidraw0"));
    const QString button = Kt7Util::SystemPath::resolve(QStringLiteral("/dev/input/event0"));
    if (!QDir().mkpath(QFileInfo(button).absolutePath()))
        return false;
    // Left over from a run that did not end cleanly.
    QFile::remove(dongle);
    QFile::remove(button);
    // The dongle scan and the button search list system files: FIFOs stand in for the nodes.
    // Marked before they exist, so that no signal between leaves one behind.
    NodesRemovedOnSignal::add(dongle);
    NodesRemovedOnSignal::add(button);
    // The button FIFO is not created yet at this point, so both marks are simply withdrawn.
    if (::mkfifo(QFile::encodeName(dongle).constData(), 0600) != 0) {
        NodesRemovedOnSignal::forget(dongle);
        NodesRemovedOnSignal::forget(button);
        return false;
    }
    // The dongle's name is stored before the button is tried, so the destructor removes its FIFO
    // even if the button fails.
    m_dongleNode = dongle;
    m_dongle->addNode(dongle);
    if (!m_button->addNode(button)) {
        NodesRemovedOnSignal::forget(button);
        return false;
    }
    m_buttonNode = button;
    return true;
}

} // namespace Simulation
