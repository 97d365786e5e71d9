#ifndef INSTRUMENTSTATUS_H
#define INSTRUMENTSTATUS_H

#include <atomic>

// The process-wide instrument state; every instance shares one value.
class InstrumentStatus
{
public:
    enum DeviceStatus : int {
        DeviceNotSet = 0, // from program start until the workflow first sets a state
        DeviceUnused = 1, // nothing sets it; reported as ready
        DeviceReady = 2,
        DeviceMeasuring = 3,
        DeviceError = 4
    };

    void setState(DeviceStatus state);
    DeviceStatus state() const;
    // The value reported to remote queries: anything but 2, 3, 4 reads as 2.
    DeviceStatus convertStates() const;

private:
    static std::atomic<DeviceStatus> s_state;
};

#endif // INSTRUMENTSTATUS_H
