#include "tests/support/fakei2cbus.h"

#include <cerrno>

#include <QMutexLocker>
#include <QThread>

namespace KT7Test {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray data;
    for (int value : values)
        data.append(static_cast<char>(value));
    return data;
}

FakeI2cBus::FakeI2cBus()
    : FakeI2cBus(QVector<unsigned short>{0x40, 0x49, 0x69})
{
}

FakeI2cBus::FakeI2cBus(const QVector<unsigned short>& addresses)
    : m_functions(I2C_FUNC_I2C | I2C_FUNC_SMBUS_EMUL)
{
    for (unsigned short address : addresses)
        m_devices.insert(address, Device());
}

void FakeI2cBus::setRegister(unsigned short address, unsigned char reg, unsigned char value)
{
    setRegisters(address, reg, QByteArray(1, static_cast<char>(value)));
}

void FakeI2cBus::setRegisters(unsigned short address, unsigned char reg, const QByteArray& values)
{
    QMutexLocker lock(&m_mutex);
    Device& device = m_devices[address];
    for (int i = 0; i < values.size(); ++i)
        device.registers[(reg + i) & 0xFF] = values.at(i);
}

unsigned char FakeI2cBus::registerValue(unsigned short address, unsigned char reg) const
{
    QMutexLocker lock(&m_mutex);
    return static_cast<unsigned char>(m_devices.value(address).registers.at(reg));
}

void FakeI2cBus::setReply(unsigned short address, unsigned char command, const QByteArray& reply)
{
    QMutexLocker lock(&m_mutex);
    m_devices[address].replies.insert(command, reply);
}

void FakeI2cBus::setFunctions(unsigned long mask)
{
    QMutexLocker lock(&m_mutex);
    m_functions = mask;
}

void FakeI2cBus::failCall(Call call, int error, int address, int reg, int times)
{
    QMutexLocker lock(&m_mutex);
    m_failures.append(Failure{call, error, address, reg, times});
}

void FakeI2cBus::setWriteLimit(int bytes)
{
    QMutexLocker lock(&m_mutex);
    m_writeLimit = bytes;
}

QVector<FakeI2cBus::Message> FakeI2cBus::messages() const
{
    QMutexLocker lock(&m_mutex);
    return m_messages;
}

QVector<FakeI2cBus::Message> FakeI2cBus::messages(unsigned short address) const
{
    QVector<Message> selected;
    for (const Message& message : messages()) {
        if (message.address == address)
            selected.append(message);
    }
    return selected;
}

void FakeI2cBus::clearMessages()
{
    QMutexLocker lock(&m_mutex);
    m_messages.clear();
    m_calls.clear();
}

QVector<FakeI2cBus::Call> FakeI2cBus::calls() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

QByteArray FakeI2cBus::lastOpenedPath() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastOpenedPath;
}

int FakeI2cBus::openDescriptors() const
{
    QMutexLocker lock(&m_mutex);
    return m_descriptors.size();
}

int FakeI2cBus::fails(Call call, int address, int reg)
{
    for (int i = 0; i < m_failures.size(); ++i) {
        Failure& failure = m_failures[i];
        if (failure.call != call || (failure.address != Any && failure.address != address)
            || (failure.reg != Any && failure.reg != reg))
            continue;
        const int error = failure.error;
        if (failure.times != Any && --failure.times <= 0)
            m_failures.removeAt(i);
        return error;
    }
    return 0;
}

int FakeI2cBus::deliver(unsigned short address, bool read, unsigned char* data, int length)
{
    auto found = m_devices.find(address);
    if (found == m_devices.end())
        return ENXIO; // nobody acknowledges the address
    Device& device = found.value();
    if (read) {
        const auto reply = device.replies.constFind(device.pointer);
        for (int i = 0; i < length; ++i) {
            if (reply != device.replies.constEnd())
                data[i] = i < reply->size() ? static_cast<unsigned char>(reply->at(i)) : 0;
            else
                data[i] = static_cast<unsigned char>(device.registers.at((device.pointer + i) & 0xFF));
        }
    } else if (length > 0) {
        device.pointer = data[0];
        for (int i = 1; i < length; ++i)
            device.registers[(device.pointer + i - 1) & 0xFF] = static_cast<char>(data[i]);
    }
    m_messages.append(Message{address, read,
                              QByteArray(reinterpret_cast<const char*>(data), length)});
    return 0;
}

int FakeI2cBus::open(const QByteArray& path)
{
    QMutexLocker lock(&m_mutex);
    m_calls.append(Open);
    m_lastOpenedPath = path;
    if (const int error = fails(Open, Any, Any)) {
        errno = error;
        return -1;
    }
    const int descriptor = m_nextDescriptor++;
    m_descriptors.insert(descriptor);
    return descriptor;
}

int FakeI2cBus::close(int descriptor)
{
    QMutexLocker lock(&m_mutex);
    m_calls.append(Close);
    if (!m_descriptors.remove(descriptor)) {
        errno = EBADF;
        return -1;
    }
    m_selected.remove(descriptor);
    return 0;
}

int FakeI2cBus::functions(int descriptor, unsigned long* mask)
{
    QMutexLocker lock(&m_mutex);
    m_calls.append(Functions);
    int error = m_descriptors.contains(descriptor) ? fails(Functions, Any, Any) : EBADF;
    if (error) {
        errno = error;
        return -1;
    }
    *mask = m_functions;
    return 0;
}

int FakeI2cBus::selectAddress(int descriptor, unsigned short address)
{
    {
        QMutexLocker lock(&m_mutex);
        m_calls.append(SelectAddress);
        const int error = m_descriptors.contains(descriptor) ? fails(SelectAddress, address, Any) : EBADF;
        if (error) {
            errno = error;
            return -1;
        }
        m_selected.insert(descriptor, address);
    }
    // Give other threads the chance to slip in between selection and write,
    // as the real adapter's latency would.
    QThread::yieldCurrentThread();
    return 0;
}

int FakeI2cBus::transfer(int descriptor, i2c_msg* messages, unsigned int count)
{
    QMutexLocker lock(&m_mutex);
    m_calls.append(Transfer);
    int error = m_descriptors.contains(descriptor) ? 0 : EBADF;
    if (!error && count > 0) {
        const int reg = !(messages[0].flags & I2C_M_RD) && messages[0].len > 0 ? messages[0].buf[0] : Any;
        error = fails(Transfer, messages[0].addr, reg);
    }
    for (unsigned int i = 0; !error && i < count; ++i)
        error = deliver(messages[i].addr, messages[i].flags & I2C_M_RD, messages[i].buf, messages[i].len);
    if (error) {
        errno = error;
        return -1;
    }
    return static_cast<int>(count);
}

ssize_t FakeI2cBus::write(int descriptor, const unsigned char* data, size_t length)
{
    QMutexLocker lock(&m_mutex);
    m_calls.append(Write);
    int error = m_descriptors.contains(descriptor) ? 0 : EBADF;
    if (!error && !m_selected.contains(descriptor))
        error = ENXIO; // no address selected yet
    const unsigned short address = m_selected.value(descriptor);
    if (!error)
        error = fails(Write, address, length > 0 ? data[0] : Any);
    QByteArray sent(reinterpret_cast<const char*>(data), static_cast<int>(length));
    if (m_writeLimit != Any && sent.size() > m_writeLimit)
        sent.truncate(m_writeLimit);
    if (!error)
        error = deliver(address, false, reinterpret_cast<unsigned char*>(sent.data()), sent.size());
    if (error) {
        errno = error;
        return -1;
    }
    return sent.size();
}

} // namespace KT7Test
