#ifndef KTMATH_TPEAK_H
#define KTMATH_TPEAK_H

#include <cstdint>

// One peak of a curve; positions are data-point indices.
struct TPeak
{
    uint16_t xValue = 0;
    // The raw curve value at the extremum, never negated.
    double yValue = 0.0;
    uint16_t start = 0;
    uint16_t end = 0;
    uint16_t center = 0;
};

#endif // KTMATH_TPEAK_H
