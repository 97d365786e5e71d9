#include "simulation/instrumentsensor.h"

#include "simulation/simulatedleddriver.h"

namespace Simulation {

InstrumentSensor::InstrumentSensor(const InstrumentModel& model, const SimulatedI2cBus& bus)
    : m_model(model)
    , m_bus(bus)
{
}

SensorState InstrumentSensor::state() const
{
    SensorState state;
    state.exposureUs = exposureUs();
    state.gains = {{gain(Red), gain(Green1), gain(Green2), gain(Blue)}};
    state.blackLevel = blackLevel();
    state.leds = SimulatedLedDriver::values(m_bus);
    return state;
}

QByteArray InstrumentSensor::frame(const v4l2_pix_format& format, unsigned sequence)
{
    const cv::Size size = m_model.size();
    const bool fits = format.width == static_cast<unsigned>(size.width)
                      && format.height == static_cast<unsigned>(size.height)
                      && format.bytesperline == format.width && format.sizeimage == format.width * format.height;
    if (!fits)
        return SimulatedMt9p031::frame(format, sequence);
    // One buffer for every frame: the device copies the frame out before it asks for the next, and
    // fresh pages for each frame would cost more than drawing it.
    if (m_pixels.size() != static_cast<int>(format.sizeimage))
        m_pixels = QByteArray(static_cast<int>(format.sizeimage), Qt::Uninitialized);
    m_model.render(state(), sequence, reinterpret_cast<unsigned char*>(m_pixels.data()));
    return m_pixels;
}

} // namespace Simulation
