#ifndef SIMULATION_INSTRUMENTOPTICS_H
#define SIMULATION_INSTRUMENTOPTICS_H

#include <array>

namespace Simulation {

// What the simulated instrument's light path does besides the scene: how
// much of each LED reaches the drawer, how each Bayer channel answers, how
// the lens darkens the corners and how noisy the sensor is.
struct InstrumentOptics
{
    // Per LED group (1 to 4 at index 0 to 3) and colour (red, green, blue):
    // the share of the nominal light; 0 is a dead LED.
    std::array<std::array<double, 3>, 4> efficiency{{{{1.0, 1.0, 1.0}},
                                                      {{1.0, 1.0, 1.0}},
                                                      {{1.0, 1.0, 1.0}},
                                                      {{1.0, 1.0, 1.0}}}};
    // Per Bayer channel: red, green 1, green 2, blue.
    std::array<double, 4> sensitivity{{1.0, 1.0, 1.0, 1.0}};
    // The share of light lost in the frame corners (falls off with the
    // square of the distance from the centre); 0 for none.
    double vignetting = 0.0;
    // Noise of variance readNoise² + shotNoise · signal, in gray values.
    double readNoise = 0.5;
    double shotNoise = 0.02;
    // Equal seeds give equal frames.
    unsigned seed = 1;
};

} // namespace Simulation

#endif // SIMULATION_INSTRUMENTOPTICS_H
