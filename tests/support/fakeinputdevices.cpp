/*
 * Wraps the simulated evdev nodes so a test can make opens or reads of one path fail with a chosen
 * errno, and builds input events stamped at millisecond offsets. Each override looks up its table
 * under the mutex, then either sets errno and returns -1 or hands the call to the simulation.
 */
#include "tests/support/fakeinputdevices.h"

#include <cerrno>
#include <cstring>

#include <QFile>
#include <QMutexLocker>

namespace KT7Test {

void FakeInputDevices::failOpen(const QString& path, int error)
{
    QMutexLocker lock(&m_mutex);
    m_openErrors.insert(path, error);
}

void FakeInputDevices::failReads(const QString& path, int error)
{
    QMutexLocker lock(&m_mutex);
    m_readErrors.insert(path, error);
}

input_event FakeInputDevices::event(unsigned short type, unsigned short code, int value, int milliseconds)
{
    input_event event;
    std::memset(&event, 0, sizeof(event));
    // Far from zero: a press time of zero means no press.
    const int start = 1000;
    // The milliseconds split into seconds and microseconds: 2500 gives 1002 seconds and 500000
    // microseconds.
    event.input_event_sec = start + milliseconds / 1000;
    event.input_event_usec = (milliseconds % 1000) * 1000;
    event.type = type;
    event.code = code;
    event.value = value;
    return event;
}

input_event FakeInputDevices::powerKey(int value, int milliseconds)
{
    return event(EV_KEY, KEY_POWER, value, milliseconds);
}

input_event FakeInputDevices::sync(int milliseconds)
{
    return event(EV_SYN, SYN_REPORT, 0, milliseconds);
}

int FakeInputDevices::open(const QByteArray& path, int flags)
{
    int error = 0;
    {
        QMutexLocker lock(&m_mutex);
        // The path is decoded to the QString key failOpen stored; value() gives 0 for a path never
        // named, so its open goes through.
        error = m_openErrors.value(QFile::decodeName(path));
    }
    if (error) {
        errno = error;
        return -1;
    }
    return SimulatedInputDevices::open(path, flags);
}

ssize_t FakeInputDevices::read(int descriptor, void* buffer, size_t length)
{
    // The path comes from the descriptor, so failReads also hits descriptors opened before it was
    // called.
    const QString path = pathOf(descriptor);
    int error = 0;
    {
        QMutexLocker lock(&m_mutex);
        error = m_readErrors.value(path);
    }
    if (error) {
        errno = error;
        return -1;
    }
    return SimulatedInputDevices::read(descriptor, buffer, length);
}

} // namespace KT7Test
