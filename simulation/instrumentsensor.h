#ifndef SIMULATION_INSTRUMENTSENSOR_H
#define SIMULATION_INSTRUMENTSENSOR_H

#include "simulation/instrumentmodel.h"
#include "simulation/simulatedmt9p031.h"

namespace Simulation {

class SimulatedI2cBus;

// The simulated camera sensor of the instrument: its frames come from the
// instrument model with the exposure, gains and black level in its
// registers and the LED values in the driver's registers on the bus.
class InstrumentSensor : public SimulatedMt9p031
{
public:
    // Both must outlive the sensor.
    InstrumentSensor(const InstrumentModel& model, const SimulatedI2cBus& bus);

    // What the next frame depends on.
    SensorState state() const;
    // Black for a capture format other than 8-bit frames of the model's size.
    QByteArray frame(const v4l2_pix_format& format, unsigned sequence) override;
    // Straight into the capture buffer: no frame-sized buffer of its own.
    size_t drawFrame(const v4l2_pix_format& format, unsigned sequence, unsigned char* into, size_t size) override;

private:
    bool fits(const v4l2_pix_format& format) const;

    const InstrumentModel& m_model;
    const SimulatedI2cBus& m_bus;
};

} // namespace Simulation

#endif // SIMULATION_INSTRUMENTSENSOR_H
