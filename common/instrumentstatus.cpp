/*
 * One atomic shared by all instances holds the state; setState() and state() are single atomic
 * stores and loads, so threads can set and query it without a lock.
 */
#include "common/instrumentstatus.h"

std::atomic<InstrumentStatus::DeviceStatus> InstrumentStatus::s_state{InstrumentStatus::DeviceNotSet};

void InstrumentStatus::setState(DeviceStatus state)
{
    s_state = state;
}

InstrumentStatus::DeviceStatus InstrumentStatus::state() const
{
    return s_state;
}

InstrumentStatus::DeviceStatus InstrumentStatus::convertStates() const
{
    const DeviceStatus current = s_state;
    switch (current) {
    case DeviceReady:
    case DeviceMeasuring:
    case DeviceError:
        return current;
    default:
        return DeviceReady;
    }
}
