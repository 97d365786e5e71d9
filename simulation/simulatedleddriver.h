#ifndef SIMULATION_SIMULATEDLEDDRIVER_H
#define SIMULATION_SIMULATEDLEDDRIVER_H

#include "simulation/sensorstate.h"

namespace Simulation {

class SimulatedI2cBus;

// The LED driver on the simulated bus is a plain register map; this reads
// the lighting out of it: group n (1 to 4) has green in register 3n - 1,
// red in 3n and blue in 3n + 1.
class SimulatedLedDriver
{
public:
    static constexpr unsigned short address = 0x69;

    // colour: 0 red, 1 green, 2 blue.
    static unsigned char colourRegister(int group, int colour);
    static LedValues values(const SimulatedI2cBus& bus);
};

} // namespace Simulation

#endif // SIMULATION_SIMULATEDLEDDRIVER_H
