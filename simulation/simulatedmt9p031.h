#ifndef SIMULATION_SIMULATEDMT9P031_H
#define SIMULATION_SIMULATEDMT9P031_H

#include <cstdint>

#include <QByteArray>

#include <linux/videodev2.h>

#include "simulation/registermap.h"

namespace Simulation {

class SimulatedVideoDevice;

// An MT9P031 behind a SimulatedVideoDevice: its registers (chip version
// 0x1801, window, blanking, shutter width and delay, address modes, gains,
// black-level target and offsets, read mode, test pattern) and the sensor
// driver's controls that write them. What a frame shows is the subclass's:
// this one delivers black frames.
class SimulatedMt9p031 : public RegisterMap
{
public:
    static constexpr uint16_t chipVersion = 0x1801;
    static constexpr uint32_t address = 0x48;

    // Bayer channels in the order of their gain registers' meaning.
    enum Channel { Red, Green1, Green2, Blue };

    SimulatedMt9p031();

    // Registers, controls and frames of the device's sensor entity.
    void attach(SimulatedVideoDevice& device);

    int read(uint32_t address, uint64_t reg, uint64_t* value) override;
    int write(uint32_t address, uint64_t reg, uint64_t value) override;
    // V4L2 controls of the sensor driver; 0 or an errno value.
    int setControl(uint32_t id, int64_t value);

    // The exposure in microseconds, the sensor's own arithmetic from the registers.
    double exposureUs() const;
    // The gain factor of a channel as its register reads it (8 = x1).
    double gain(Channel channel) const;
    // The first green channel's.
    double gain() const { return gain(Green1); }
    uint32_t shutterWidth() const;
    // The black level the automatic correction holds, in output gray values
    // (the target register); the manual offset register when it is off.
    int blackLevel() const;

    // The frame the sensor delivers now.
    virtual QByteArray frame(const v4l2_pix_format& format, unsigned sequence);
    // That frame into a capture buffer of the given size; the bytes used.
    virtual size_t drawFrame(const v4l2_pix_format& format, unsigned sequence, unsigned char* into, size_t size);

private:
    static double decodedGain(uint64_t value);
};

} // namespace Simulation

#endif // SIMULATION_SIMULATEDMT9P031_H
