#ifndef SIMULATION_DESKTOPINSTRUMENT_H
#define SIMULATION_DESKTOPINSTRUMENT_H

#include <memory>

#include <QString>

#include "camera/v4l2dev.h"
#include "simulation/instrumentmodel.h"
#include "simulation/instrumentsensor.h"
#include "simulation/simulatedhidraw.h"
#include "simulation/simulatedi2cbus.h"
#include "simulation/simulatedinputdevices.h"
#include "simulation/simulatedvideodevice.h"

namespace Simulation {

// The instrument of a PC (KT7_PLATFORM=desktop): the I2C bus with the LED
// driver and the climate sensors, the camera sensor behind the media
// graph and capture node, whose frames the instrument model makes from
// what the LED driver's registers hold, the USB temperature dongle and the
// power button. The real device layers run on top: the bus object is given
// bus(), the dongle dongle(), the button listener button(), the sensor
// interface uses cameraLayer() once install() has put the driver's sysfs
// entries and the device nodes under KT7_SYSROOT.
class DesktopInstrument
{
public:
    explicit DesktopInstrument(const CassetteScene& scene = CassetteScene::instrument(),
                               const InstrumentOptics& optics = InstrumentOptics());
    // Gives the sensor interface back the kernel's layer if it uses this one.
    ~DesktopInstrument();
    DesktopInstrument(const DesktopInstrument&) = delete;
    DesktopInstrument& operator=(const DesktopInstrument&) = delete;

    // A desktop instrument when KT7_PLATFORM selects it, else none; its
    // drawer holds the cassette the run data describes (SceneDescription).
    static std::unique_ptr<DesktopInstrument> createIfSelected();

    // The sensor driver's sysfs entry, the device-number links, the
    // dongle's and the button's nodes under KT7_SYSROOT, and
    // Camera::SensorInterface on this camera layer. False without a system
    // root: the real /sys and /dev are never written.
    bool install();

    // The device of the bus object (Hardware::I2C_Communication).
    std::shared_ptr<SimulatedI2cBus> bus() const { return m_bus; }
    // The devices of the dongle's bridge and of the power button's listener.
    std::shared_ptr<SimulatedHidraw> dongle() const { return m_dongle; }
    std::shared_ptr<SimulatedInputDevices> button() const { return m_button; }
    Camera::V4l2Dev& cameraLayer() { return m_cameraLayer; }
    SimulatedVideoDevice& video() { return m_video; }
    InstrumentSensor& sensor() { return m_sensor; }
    const InstrumentModel& model() const { return m_model; }

private:
    bool publishDeviceNodes();

    InstrumentModel m_model;
    std::shared_ptr<SimulatedI2cBus> m_bus;
    SimulatedVideoDevice m_video;
    InstrumentSensor m_sensor;
    Camera::V4l2Dev m_cameraLayer;
    std::shared_ptr<SimulatedHidraw> m_dongle;
    std::shared_ptr<SimulatedInputDevices> m_button;
    QString m_dongleNode;
    QString m_buttonNode;
    bool m_installed = false;
};

} // namespace Simulation

#endif // SIMULATION_DESKTOPINSTRUMENT_H
