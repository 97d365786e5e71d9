/*
 * setUp first tears down any earlier pair, so a test may call it repeatedly. tearDown releases the
 * bus object before its fake.
 */
#include "tests/support/fakebusfixture.h"

namespace KT7Test {

bool FakeBusFixture::setUp()
{
    tearDown();
    fake = std::make_shared<FakeI2cBus>();
    bus.reset(new Hardware::I2C_Communication(fake));
    return bus->openDevice(QStringLiteral("/dev/i2c-0"));
}

void FakeBusFixture::tearDown()
{
    bus.reset();
    fake.reset();
}

} // namespace KT7Test
