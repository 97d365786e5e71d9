/*
 * Serves register reads and writes from the hash, ignoring the address; both calls always return
 * 0.
 */
#include "simulation/registermap.h"

namespace Simulation {

int RegisterMap::read(uint32_t, uint64_t reg, uint64_t* value)
{
    *value = m_values.value(reg);
    return 0;
}

int RegisterMap::write(uint32_t, uint64_t reg, uint64_t value)
{
    setValue(reg, value);
    return 0;
}

} // namespace Simulation
