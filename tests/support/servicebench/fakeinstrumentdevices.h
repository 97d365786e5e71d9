#ifndef KT7TEST_FAKEINSTRUMENTDEVICES_H
#define KT7TEST_FAKEINSTRUMENTDEVICES_H

#include <memory>

#include <QString>

#include "servicecollection/devicelayers.h"
#include "tests/support/fakehidraw.h"
#include "tests/support/fakei2cbus.h"
#include "tests/support/fakeinputdevices.h"

namespace KT7Test {

class TestSysroot;

// Every device of the instrument present and working, as recording fakes:
// the I2C bus with the LED driver and both climate sensors answering, the
// USB temperature dongle on "/dev/hidraw0" and the power button on
// "/dev/input/event0" (the nodes are made under the sysroot and removed
// again with this object).
class FakeInstrumentDevices
{
public:
    explicit FakeInstrumentDevices(const TestSysroot& root);
    ~FakeInstrumentDevices();
    FakeInstrumentDevices(const FakeInstrumentDevices&) = delete;
    FakeInstrumentDevices& operator=(const FakeInstrumentDevices&) = delete;

    bool isValid() const { return m_valid; }
    // The fakes as a collection's device layers, with the program's pause between dongle readings.
    Services::DeviceLayers layers() const;

    FakeI2cBus& bus() { return *m_bus; }
    FakeHidraw& dongle() { return *m_dongle; }
    // The dongle's layer, for a DonglePlug that pulls it out and plugs it in again.
    std::shared_ptr<FakeHidraw> dongleLayer() const { return m_dongle; }
    FakeInputDevices& input() { return *m_input; }

    // Writes one press of the power button, held past the listener's threshold.
    bool holdPowerButton();
    // The measurement commands the dongle received.
    int dongleReadings() const;

private:
    QString m_dongleNode;
    QString m_buttonNode;
    std::shared_ptr<FakeI2cBus> m_bus;
    std::shared_ptr<FakeHidraw> m_dongle;
    std::shared_ptr<FakeInputDevices> m_input;
    bool m_valid = false;
};

} // namespace KT7Test

#endif // KT7TEST_FAKEINSTRUMENTDEVICES_H
