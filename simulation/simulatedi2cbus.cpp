/*
 * Keeps a register map, a per-command reply table and a register pointer for each device address,
 * along with the open descriptors and the address each one has selected, all under one mutex.
 * transfer() and write() both take the lock and route every message through deliver(), which reads
 * or updates the device and then calls the delivered() hook. write() needs a prior selectAddress()
 * on the same descriptor; transfer() carries its addresses in the messages. Failures return -1
 * with errno set.
 */
#include "simulation/simulatedi2cbus.h"

#include <cerrno>

#include <QMutexLocker>
#include <QThread>

namespace Simulation {

namespace {

int failed(int error)
{
    errno = error;
    return -1;
}

} // namespace

SimulatedI2cBus::SimulatedI2cBus()
    : SimulatedI2cBus(QVector<unsigned short>{0x40, 0x49, 0x69})
{
}

SimulatedI2cBus::SimulatedI2cBus(const QVector<unsigned short>& addresses)
    : m_functions(I2C_FUNC_I2C | I2C_FUNC_SMBUS_EMUL)
{
    for (unsigned short address : addresses)
        m_devices.insert(address, Device());
}

void SimulatedI2cBus::setRegister(unsigned short address, unsigned char reg, unsigned char value)
{
    setRegisters(address, reg, QByteArray(1, static_cast<char>(value)));
}

void SimulatedI2cBus::setRegisters(unsigned short address, unsigned char reg, const QByteArray& values)
{
    QMutexLocker lock(&m_mutex);
    // operator[] creates a device for an address that has none, so that address is acknowledged
    // from then on. Register numbers wrap: reg 0xFE with three values fills 0xFE, 0xFF and 0x00.
    Device& device = m_devices[address];
    for (int i = 0; i < values.size(); ++i)
        device.registers[(reg + i) & 0xFF] = values.at(i);
}

unsigned char SimulatedI2cBus::registerValue(unsigned short address, unsigned char reg) const
{
    return static_cast<unsigned char>(registerValues(address, reg, 1).at(0));
}

QByteArray SimulatedI2cBus::registerValues(unsigned short address, unsigned char reg, int count) const
{
    QMutexLocker lock(&m_mutex);
    // An address without a device reads as zeros and is not added.
    const auto found = m_devices.constFind(address);
    QByteArray values(count, '\0');
    for (int i = 0; found != m_devices.constEnd() && i < count; ++i)
        values[i] = found->registers.at((reg + i) & 0xFF);
    return values;
}

void SimulatedI2cBus::setReply(unsigned short address, unsigned char command, const QByteArray& reply)
{
    QMutexLocker lock(&m_mutex);
    // This also adds a device at an address that had none.
    m_devices[address].replies.insert(command, reply);
}

void SimulatedI2cBus::setFunctions(unsigned long mask)
{
    QMutexLocker lock(&m_mutex);
    m_functions = mask;
}

bool SimulatedI2cBus::isOpen(int descriptor) const
{
    QMutexLocker lock(&m_mutex);
    return m_descriptors.contains(descriptor);
}

bool SimulatedI2cBus::selectedAddress(int descriptor, unsigned short* address) const
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_selected.constFind(descriptor);
    if (found == m_selected.constEnd())
        return false;
    *address = found.value();
    return true;
}

void SimulatedI2cBus::delivered(const Message&)
{
}

int SimulatedI2cBus::deliver(unsigned short address, bool read, unsigned char* data, int length)
{
    auto found = m_devices.find(address);
    if (found == m_devices.end())
        return ENXIO; // nobody acknowledges the address
    Device& device = found.value();
    if (read) {
        // A reply set for the current pointer takes precedence over the registers and is padded
        // with zeros past its end. Otherwise registers are read from the pointer on, wrapping at
        // 256. Neither reads nor writes advance the pointer.
        const auto reply = device.replies.constFind(device.pointer);
        for (int i = 0; i < length; ++i) {
            if (reply != device.replies.constEnd())
                data[i] = i < reply->size() ? static_cast<unsigned char>(reply->at(i)) : 0;
            else
                data[i] = static_cast<unsigned char>(device.registers.at((device.pointer + i) & 0xFF));
        }
    } else if (length > 0) {
        // Writing {0x10, 0xAA, 0xBB} sets the pointer to 0x10, register 0x10 to 0xAA and register
        // 0x11 to 0xBB. A zero-length write changes nothing but is still acknowledged.
        device.pointer = data[0];
        for (int i = 1; i < length; ++i)
            device.registers[(device.pointer + i - 1) & 0xFF] = static_cast<char>(data[i]);
    }
    // For a read, the hook sees the bytes just filled in.
    delivered(Message{address, read, QByteArray(reinterpret_cast<const char*>(data), length)});
    return 0;
}

int SimulatedI2cBus::open(const QByteArray&)
{
    QMutexLocker lock(&m_mutex);
    // The path is ignored; descriptors count up from 3 and are not reused.
    const int descriptor = m_nextDescriptor++;
    m_descriptors.insert(descriptor);
    return descriptor;
}

int SimulatedI2cBus::close(int descriptor)
{
    QMutexLocker lock(&m_mutex);
    if (!m_descriptors.remove(descriptor))
        return failed(EBADF);
    m_selected.remove(descriptor);
    return 0;
}

int SimulatedI2cBus::functions(int descriptor, unsigned long* mask)
{
    QMutexLocker lock(&m_mutex);
    if (!m_descriptors.contains(descriptor))
        return failed(EBADF);
    *mask = m_functions;
    return 0;
}

int SimulatedI2cBus::selectAddress(int descriptor, unsigned short address)
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_descriptors.contains(descriptor))
            return failed(EBADF);
        // The address is not checked here; an address without a device fails only when it is
        // written to.
        m_selected.insert(descriptor, address);
    }
    // Give other threads the chance to slip in between selection and write,
    // as the real adapter's latency would.
    QThread::yieldCurrentThread();
    return 0;
}

int SimulatedI2cBus::transfer(int descriptor, i2c_msg* messages, unsigned int count)
{
    QMutexLocker lock(&m_mutex);
    int error = m_descriptors.contains(descriptor) ? 0 : EBADF;
    // Stops at the first message that fails, after the earlier ones have already taken effect. On
    // success it returns the number of messages.
    for (unsigned int i = 0; !error && i < count; ++i)
        error = deliver(messages[i].addr, messages[i].flags & I2C_M_RD, messages[i].buf, messages[i].len);
    return error ? failed(error) : static_cast<int>(count);
}

ssize_t SimulatedI2cBus::write(int descriptor, const unsigned char* data, size_t length)
{
    QMutexLocker lock(&m_mutex);
    if (!m_descriptors.contains(descriptor))
        return failed(EBADF);
    const auto selected = m_selected.constFind(descriptor);
    if (selected == m_selected.constEnd())
        return failed(ENXIO); // no address selected yet
    // deliver() takes a writable buffer, so the caller's bytes are copied first.
    QByteArray sent(reinterpret_cast<const char*>(data), static_cast<int>(length));
    if (const int error = deliver(selected.value(), false, reinterpret_cast<unsigned char*>(sent.data()), sent.size()))
        return failed(error);
    return sent.size();
}

} // namespace Simulation
