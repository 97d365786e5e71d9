/*
 * Declares the hardware message numbers and an error() wrapper that adds the hardware module id to
 * each report. The numbers are fixed values, not positions: 2 to 9 and 33 are unused, so they
 * cannot serve as indices into mMsgTable.
 */
#ifndef HARDWARE_HARDWAREERROR_H
#define HARDWARE_HARDWAREERROR_H

#include "common/errormessagetablebase.h"
#include "hardware/hardwareinfo.h"

namespace Hardware {

// Message table of the hardware component.
class HardwareError : public ErrorMessageTableBase
{
public:
    // int underneath: a number missing from the table is still a value, found as not found.
    enum MsgNo : int {
        MsgNotFound = 0,
        NoError = 1,
        OpenDeviceFailed = 10,
        SetI2cAddressFailed = 11,
        ReadI2cFailed = 12,
        GetFuncsFailed = 13,
        I2cFunctionNotAvailable = 14,
        DescriptorAlreadyOpen = 15,
        WriteI2cFailed = 16,
        WriteI2cIncomplete = 17,
        LedWrongIntensity = 18,
        NoAccess = 19,
        SignalSetupFailed = 20,
        SignalCaught = 21,
        SystemCallFailed = 22,
        ReadSizeMismatch = 23,
        CompressionFailed = 24,
        EncryptionFailed = 25,
        SdCardNotFound = 26,
        SdCardNotMounted = 27,
        AmbientChecksumError = 28,
        PowerButtonPressed = 29,
        DongleChecksumError = 30,
        I2cSpeedError = 31,
        DongleWriteFailed = 32,
        DongleReadFailed = 34,
        ExternalSensorNotConnected = 35
    };

    HardwareError();

    // Passes any number of arguments by value to getError, with the module id placed between the
    // message number and them, so that callers never supply the id themselves.
    template<typename... Args>
    void error(KT7ErrorInfo* info, MsgNo number, Args... args) const
    {
        getError(info, number, HardwareInfo::ModuleId(), args...);
    }

    static const MsgTable mMsgTable[];
    static const int mMsgTableSize;
};

} // namespace Hardware

#endif // HARDWARE_HARDWAREERROR_H
