#ifndef HARDWARE_HARDWAREINFO_H
#define HARDWARE_HARDWAREINFO_H

namespace Hardware {

// Identity of the hardware component.
class HardwareInfo
{
public:
    static const char* ModuleId();
    static const char* Version();
};

} // namespace Hardware

#endif // HARDWARE_HARDWAREINFO_H
