#ifndef HARDWARE_INPUTDEVICE_H
#define HARDWARE_INPUTDEVICE_H

#include <sys/types.h>
#include <unistd.h>

#include <linux/input.h>

#include <QByteArray>

namespace Hardware {

// The kernel calls the power-button listener makes on an evdev node to find
// the button and read its events, behind an interface so that a test can
// stand in other nodes. The descriptor that open() returns must be one that
// poll() can wait on. Each call returns what the system call returns; on
// failure the result is negative and errno tells why.
class InputDevice
{
public:
    virtual ~InputDevice() = default;

    virtual int open(const QByteArray& path, int flags) = 0;
    virtual int close(int descriptor) = 0;
    // EVIOCGID: bus type, vendor, product and version.
    virtual int deviceId(int descriptor, input_id* id) = 0;
    // EVIOCGNAME and EVIOCGPHYS into a buffer of the given length.
    virtual int name(int descriptor, char* buffer, size_t length) = 0;
    virtual int physicalPath(int descriptor, char* buffer, size_t length) = 0;
    // A batch of input_event records.
    virtual ssize_t read(int descriptor, void* buffer, size_t length) { return ::read(descriptor, buffer, length); }
};

} // namespace Hardware

#endif // HARDWARE_INPUTDEVICE_H
