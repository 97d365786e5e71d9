/*
 * Pairs each hardware message number with its text, whose %1 and higher placeholders take the
 * arguments passed to error(), and hands this table to the base class on construction.
 */
#include "hardware/hardwareerror.h"

namespace Hardware {

// Every MsgNo value of the header has exactly one entry here, so a new message number needs a
// matching line in this table.
const ErrorMessageTableBase::MsgTable HardwareError::mMsgTable[] = {
    {MsgNotFound, "Msg is not found"},
    {NoError, "No error "},
    {OpenDeviceFailed, "Open device %3 failed. Reason: %1 %2"},
    {SetI2cAddressFailed, "Set i2c address %4 at device %3 failed reason: %1 %2"},
    {ReadI2cFailed, "Read value from I2C bus %3 address %4 failed. Reason: %1 %2"},
    {GetFuncsFailed, "Get funcs %4 at device %3 failed Reason: %1 %2"},
    {I2cFunctionNotAvailable, "Function I2C is not available at device %3 address %4 "},
    {DescriptorAlreadyOpen, "Descriptor %1 is already opened for device %2. Can not open device %3."},
    {WriteI2cFailed, "Write value to I2C bus %3 address %4 failed. Reason: %1 %2"},
    {WriteI2cIncomplete, "Write complete value from I2C bus %3 address %4 failed."},
    {LedWrongIntensity, "LED has wrong intensity"},
    {NoAccess, "Do not have access to %1. (Running as root instead?).\n"},
    {SignalSetupFailed, "Setup of signal handling failed Reason: %1 %2"},
    {SignalCaught, "A signal from operating system have been cought. Reason: %1 %2."},
    {SystemCallFailed, "System call failed. Reason: %1 %2."},
    {ReadSizeMismatch, "Expected %1 bytes, got %2. Error reading from device %3 : %4 %5."},
    {CompressionFailed, ""},
    {EncryptionFailed, ""},
    {SdCardNotFound, ""},
    {SdCardNotMounted, ""},
    {AmbientChecksumError, "Checksum error reading from device %1 (%2)"},
    {PowerButtonPressed, "Power button pressed. Switch off device."},
    {DongleChecksumError, "Checksum error at reading from device %2 reason %1."},
    {I2cSpeedError, "I2C speed error %2 reason %1."},
    {DongleWriteFailed, "Error writing device %3 Reason:%1 %2 "},
    {DongleReadFailed, "Error reading device %3 Reason:%1 %2 "},
    {ExternalSensorNotConnected, "Exteral temperature sensor not connected"},
};

// The size is computed from the array itself, so adding an entry needs no count to be changed.
const int HardwareError::mMsgTableSize = sizeof(mMsgTable) / sizeof(mMsgTable[0]);

HardwareError::HardwareError()
{
    // The base class gets the address of the static count, which stays valid for as long as the
    // program runs.
    setMsgTable(mMsgTable, &mMsgTableSize);
}

} // namespace Hardware
