#ifndef SIMULATION_SENSORSTATE_H
#define SIMULATION_SENSORSTATE_H

#include <array>

namespace Simulation {

// LED values per group (1 to 4 at index 0 to 3) and colour (red, green, blue).
using LedValues = std::array<std::array<int, 3>, 4>;

// What a frame of the simulated instrument depends on besides the scene.
struct SensorState
{
    double exposureUs = 0.0;
    // Gain registers per Bayer channel: red, green 1, green 2, blue; 8 is x1.
    std::array<double, 4> gains{{8.0, 8.0, 8.0, 8.0}};
    // The black level the sensor holds; a dark pixel reads 8 less.
    int blackLevel = 10;
    LedValues leds{};
};

} // namespace Simulation

#endif // SIMULATION_SENSORSTATE_H
