/*
 * Wraps the simulated I2C bus, recording each call kind, delivered messages, the last opened path
 * and a count of open descriptors. Queued failures, filtered by call, address and register, make a
 * call set errno and return -1. An optional write limit shortens writes. All state is kept under
 * one non-recursive mutex, and each lock is released before a helper that takes it again.
 */
#include "tests/support/fakei2cbus.h"

#include <cerrno>

#include <QMutexLocker>

namespace KT7Test {

namespace {

int failed(int error)
{
    errno = error;
    return -1;
}

} // namespace

// Each int is narrowed to one char, so {0x12, 0x34} gives two bytes.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray data;
    for (int value : values)
        data.append(static_cast<char>(value));
    return data;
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
    // The recorded call kinds are cleared along with the messages.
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
    return m_openDescriptors;
}

void FakeI2cBus::delivered(const Message& message)
{
    QMutexLocker lock(&m_mutex);
    m_messages.append(message);
}

void FakeI2cBus::recordCall(Call call)
{
    QMutexLocker lock(&m_mutex);
    m_calls.append(call);
}

int FakeI2cBus::fails(Call call, int address, int reg)
{
    QMutexLocker lock(&m_mutex);
    for (int i = 0; i < m_failures.size(); ++i) {
        Failure& failure = m_failures[i];
        // Any in a failure's address or register matches every value. A call made with reg Any
        // matches only failures whose register is Any.
        if (failure.call != call || (failure.address != Any && failure.address != address)
            || (failure.reg != Any && failure.reg != reg))
            continue;
        const int error = failure.error;
        // A countdown removes the failure when it reaches 0; Any never expires.
        if (failure.times != Any && --failure.times <= 0)
            m_failures.removeAt(i);
        return error;
    }
    return 0;
}

int FakeI2cBus::open(const QByteArray& path)
{
    recordCall(Open);
    {
        // The scope releases the lock before fails() takes the same mutex. The path is stored even
        // when the open then fails.
        QMutexLocker lock(&m_mutex);
        m_lastOpenedPath = path;
    }
    if (const int error = fails(Open, Any, Any))
        return failed(error);
    const int descriptor = SimulatedI2cBus::open(path);
    QMutexLocker lock(&m_mutex);
    ++m_openDescriptors;
    return descriptor;
}

int FakeI2cBus::close(int descriptor)
{
    recordCall(Close);
    const int result = SimulatedI2cBus::close(descriptor);
    // The count drops only when the simulated close succeeds.
    if (result == 0) {
        QMutexLocker lock(&m_mutex);
        --m_openDescriptors;
    }
    return result;
}

int FakeI2cBus::functions(int descriptor, unsigned long* mask)
{
    recordCall(Functions);
    // Failures apply only to open descriptors; otherwise the simulated bus gives its own answer.
    if (isOpen(descriptor)) {
        if (const int error = fails(Functions, Any, Any))
            return failed(error);
    }
    return SimulatedI2cBus::functions(descriptor, mask);
}

int FakeI2cBus::selectAddress(int descriptor, unsigned short address)
{
    recordCall(SelectAddress);
    if (isOpen(descriptor)) {
        if (const int error = fails(SelectAddress, address, Any))
            return failed(error);
    }
    return SimulatedI2cBus::selectAddress(descriptor, address);
}

int FakeI2cBus::transfer(int descriptor, i2c_msg* messages, unsigned int count)
{
    recordCall(Transfer);
    if (isOpen(descriptor) && count > 0) {
        // The register is the first byte of a write message that carries data. A write-then-read
        // of register 0x05 gives 0x05, and a pure read gives Any.
        const int reg = !(messages[0].flags & I2C_M_RD) && messages[0].len > 0 ? messages[0].buf[0] : Any;
        if (const int error = fails(Transfer, messages[0].addr, reg))
            return failed(error);
    }
    return SimulatedI2cBus::transfer(descriptor, messages, count);
}

ssize_t FakeI2cBus::write(int descriptor, const unsigned char* data, size_t length)
{
    recordCall(Write);
    unsigned short address = 0;
    // With no address selected, no failure is checked, because there is no address to match.
    if (isOpen(descriptor) && selectedAddress(descriptor, &address)) {
        if (const int error = fails(Write, address, length > 0 ? data[0] : Any))
            return failed(error);
    }
    int limit;
    {
        QMutexLocker lock(&m_mutex);
        limit = m_writeLimit;
    }
    // With a limit of 2, a 5-byte write hands only the first 2 bytes to the simulated bus.
    const size_t sent = limit != Any && length > static_cast<size_t>(limit) ? static_cast<size_t>(limit) : length;
    return SimulatedI2cBus::write(descriptor, data, sent);
}

} // namespace KT7Test
