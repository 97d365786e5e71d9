#ifndef KT7TEST_FAKEBUSFIXTURE_H
#define KT7TEST_FAKEBUSFIXTURE_H

#include <memory>

#include "hardware/i2c_communication.h"
#include "tests/support/fakei2cbus.h"

namespace KT7Test {

// The instrument's bus as the device classes are handed it: the bus object
// over a FakeI2cBus, opened on "/dev/i2c-0". For a test's init() and cleanup().
struct FakeBusFixture
{
    std::shared_ptr<FakeI2cBus> fake;
    std::unique_ptr<Hardware::I2C_Communication> bus;

    // A new fake and bus object; false when the bus did not open.
    bool setUp();
    // The bus object before its fake; devices on the bus must be gone first.
    void tearDown();
};

} // namespace KT7Test

#endif // KT7TEST_FAKEBUSFIXTURE_H
