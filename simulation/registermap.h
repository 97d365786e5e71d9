#ifndef SIMULATION_REGISTERMAP_H
#define SIMULATION_REGISTERMAP_H

#include <cstdint>

#include <QHash>

namespace Simulation {

// The sensor registers behind VIDIOC_DBG_G/S_REGISTER of the fake: a plain
// store of 16-bit values, unknown registers reading 0. A simulated sensor
// overrides read and write to give registers a meaning. Both return 0 or an
// errno value.
class RegisterMap
{
public:
    virtual ~RegisterMap() = default;

    virtual int read(uint32_t address, uint64_t reg, uint64_t* value);
    virtual int write(uint32_t address, uint64_t reg, uint64_t value);

    uint64_t value(uint64_t reg) const { return m_values.value(reg); }
    void setValue(uint64_t reg, uint64_t value) { m_values.insert(reg, value & 0xFFFF); }

private:
    QHash<uint64_t, uint64_t> m_values;
};

} // namespace Simulation

#endif // SIMULATION_REGISTERMAP_H
