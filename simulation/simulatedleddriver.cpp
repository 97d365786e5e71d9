/*
 * Reads the lighting of four LED groups from the simulated LED driver's register map, taking all
 * 16 registers in one read and picking each colour's register from it.
 */
#include "simulation/simulatedleddriver.h"

#include <QByteArray>

#include "simulation/simulatedi2cbus.h"

namespace Simulation {

unsigned char SimulatedLedDriver::colourRegister(int group, int colour)
{
    static const int offsets[3] = {0, -1, 1};
    // Example: group 2, colour 1 (green) gives 3·2 − 1 = register 5, and group 4 blue gives 13,
    // which is inside the 16 registers read.
    return static_cast<unsigned char>(3 * group + offsets[colour]);
}

LedValues SimulatedLedDriver::values(const SimulatedI2cBus& bus)
{
    // One read, so that a frame never sees half of a change.
    const QByteArray registers = bus.registerValues(address, 0, 16);
    LedValues leds{};
    for (int group = 1; group <= 4; ++group) {
        for (int colour = 0; colour < 3; ++colour)
            leds[group - 1][colour] = static_cast<unsigned char>(registers.at(colourRegister(group, colour)));
    }
    return leds;
}

} // namespace Simulation
