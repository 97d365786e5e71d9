/*
 * Sets up recording fakes for the I2C bus, the HID dongle and the input devices, seeds the bus
 * with sensor answers, and makes the dongle and button nodes below the test sysroot. layers()
 * hands the three fakes over as shared pointers, so a service collection and the test work on the
 * same objects. The test then reads what the dongle received through dongleReadings(), or feeds
 * the button through holdPowerButton().
 */
#include "tests/support/servicebench/fakeinstrumentdevices.h"

#include <sys/stat.h>

#include <QFile>

#include "hardware/externaltemperatuesensorworker.h"
#include "tests/support/testsysroot.h"

namespace KT7Test {

namespace {

const unsigned short kAmbientSensor = 0x40;
const unsigned short kTemperatureSensor = 0x49;

// The dongle's I2C write report of the sensor's measurement command.
bool isMeasurementCommand(const QByteArray& report)
{
    // A report counts only when it has at least six bytes and bytes 0, 4 and 5 hold these values;
    // the size check comes first, so the index reads stay in range.
    return report.size() >= 6 && quint8(report[0]) == 0xD0 && quint8(report[4]) == 0x24
           && quint8(report[5]) == 0x00;
}

} // namespace

FakeInstrumentDevices::FakeInstrumentDevices(const TestSysroot& root)
    : m_dongleNode(root.path(QStringLiteral("/dev/hidraw0")))
    , m_buttonNode(root.path(QStringLiteral("/dev/input/event0")))
    , m_bus(std::make_shared<FakeI2cBus>())
    , m_dongle(std::make_shared<FakeHidraw>())
    , m_input(std::make_shared<FakeInputDevices>())
{
    // Valid readings from both climate sensors, the ambient sensor's CRCs included.
    m_bus->setRegisters(kTemperatureSensor, 0, bytes({0x19, 0xA0}));
    // The ambient sensor's answers are keyed by the byte written to it, while the temperature
    // sensor is answered through register 0 above.
    m_bus->setReply(kAmbientSensor, 0xE3, bytes({0x60, 0x00, 0x55}));
    m_bus->setReply(kAmbientSensor, 0xE5, bytes({0x90, 0x00, 0x4D}));
    m_bus->setReply(kAmbientSensor, 0xE7, bytes({0x3A, 0x1E}));

    // Without the /dev/input folder no node is made, and m_valid stays false.
    if (!root.mkpath(QStringLiteral("/dev/input")))
        return;
    // A FIFO stands in for the dongle's node: the scan lists system files only.
    m_dongle->addNode(m_dongleNode);
    // Valid only when both nodes were made. mkfifo fails when the path already exists, so a node
    // left under the same root makes the fakes invalid.
    m_valid = ::mkfifo(QFile::encodeName(m_dongleNode).constData(), 0600) == 0 && m_input->addNode(m_buttonNode);
}

FakeInstrumentDevices::~FakeInstrumentDevices()
{
    // Removing both nodes lets a later FakeInstrumentDevices under the same root make them again.
    QFile::remove(m_dongleNode);
    QFile::remove(m_buttonNode);
}

Services::DeviceLayers FakeInstrumentDevices::layers() const
{
    // DefaultMinimumWaitMs gives the collection the program's own pause between dongle readings.
    return Services::DeviceLayers{m_bus, m_dongle, m_input,
                                  Hardware::ExternalTemperatureSensorWorker::DefaultMinimumWaitMs, nullptr};
}

bool FakeInstrumentDevices::holdPowerButton()
{
    // The power key event and the sync that ends the batch are written in one call; the result is
    // the one writeEvents returns.
    return m_input->writeEvents(m_buttonNode, {FakeInputDevices::powerKey(1, 0), FakeInputDevices::sync(0)});
}

int FakeInstrumentDevices::dongleReadings() const
{
    int count = 0;
    // Only writes are looked at; for example, five writes of which three are measurement commands
    // give 3.
    for (const FakeHidraw::Record& record : m_dongle->records(FakeHidraw::Write)) {
        if (isMeasurementCommand(record.data))
            ++count;
    }
    return count;
}

} // namespace KT7Test
