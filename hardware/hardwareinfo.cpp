/*
 * Returns fixed module identity and version strings for the hardware component.
 */
#include "hardware/hardwareinfo.h"

namespace Hardware {

const char* HardwareInfo::ModuleId()
{
    return "XERA10-SF-0009";
}

const char* HardwareInfo::Version()
{
    return "1.4.0";
}

} // namespace Hardware
