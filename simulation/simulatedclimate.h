#ifndef SIMULATION_SIMULATEDCLIMATE_H
#define SIMULATION_SIMULATEDCLIMATE_H

namespace Simulation {

class SimulatedI2cBus;

// The two climate sensors on the simulated bus: the ambient sensor at 0x40
// (temperature and humidity measurements with their CRC, user register)
// and the board's temperature sensor at 0x49.
class SimulatedClimate
{
public:
    static constexpr unsigned short ambientAddress = 0x40;
    static constexpr unsigned short boardAddress = 0x49;

    // Puts the readings on the bus.
    static void install(SimulatedI2cBus& bus, double ambientCelsius = 23.0, double relativeHumidity = 45.0,
                        double boardCelsius = 31.5);
};

} // namespace Simulation

#endif // SIMULATION_SIMULATEDCLIMATE_H
