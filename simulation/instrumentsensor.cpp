/*
 * Renders the sensor's frames from the instrument model when the capture format is 8-bit at the
 * model's size, and otherwise hands the request to the base sensor. Each frame's inputs are
 * gathered afresh by state(). Exposure, gains and black level come from the sensor's own
 * registers, and the LED values are read from the driver's registers on the bus.
 */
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

bool InstrumentSensor::fits(const v4l2_pix_format& format) const
{
    const cv::Size size = m_model.size();
    // One byte per pixel with no row padding: a 640 x 480 frame fits only with bytesperline 640
    // and sizeimage 307200.
    return format.width == static_cast<unsigned>(size.width) && format.height == static_cast<unsigned>(size.height)
           && format.bytesperline == format.width && format.sizeimage == format.width * format.height;
}

QByteArray InstrumentSensor::frame(const v4l2_pix_format& format, unsigned sequence)
{
    if (!fits(format))
        return SimulatedMt9p031::frame(format, sequence);
    QByteArray pixels(static_cast<int>(format.sizeimage), Qt::Uninitialized);
    m_model.render(state(), sequence, reinterpret_cast<unsigned char*>(pixels.data()));
    return pixels;
}

size_t InstrumentSensor::drawFrame(const v4l2_pix_format& format, unsigned sequence, unsigned char* into, size_t size)
{
    // A buffer smaller than sizeimage also falls back, so render never writes past the end of
    // into.
    if (!fits(format) || size < format.sizeimage)
        return SimulatedMt9p031::drawFrame(format, sequence, into, size);
    m_model.render(state(), sequence, into);
    return format.sizeimage;
}

} // namespace Simulation
