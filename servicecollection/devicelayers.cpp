#include "servicecollection/devicelayers.h"

#include "hardware/externaltemperatuesensorworker.h"
#include "hardware/linuxhidrawdevice.h"
#include "hardware/linuxi2cdevice.h"
#include "hardware/linuxinputdevice.h"

namespace Services {

DeviceLayers DeviceLayers::kernel()
{
    return DeviceLayers{std::make_shared<Hardware::LinuxI2cDevice>(),
                        std::make_shared<Hardware::LinuxHidrawDevice>(),
                        std::make_shared<Hardware::LinuxInputDevice>(),
                        Hardware::ExternalTemperatureSensorWorker::DefaultMinimumWaitMs};
}

DeviceLayers DeviceLayers::forPlatform()
{
    return kernel();
}

} // namespace Services
