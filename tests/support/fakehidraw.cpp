#include "tests/support/fakehidraw.h"

#include <cerrno>
#include <cstring>

#include <QFile>
#include <QMutexLocker>

#include "hardware/ft260i2c.h"

namespace KT7Test {

namespace {

const unsigned char inputReportId = 0xD0;
const char statusCommand[] = {'\xF3', '\x2D'};
const char measureCommand[] = {'\x24', '\x00'};

} // namespace

FakeHidraw::FakeHidraw()
    : m_statusReply(sensorReply(0x00, 0x00))
    , m_measurementReply(sensorReply(0x66, 0x66))
{
}

QByteArray FakeHidraw::sensorReply(unsigned char msb, unsigned char lsb)
{
    const unsigned char data[] = {msb, lsb};
    QByteArray reply;
    reply.append(char(inputReportId));
    reply.append(char(3));
    reply.append(char(msb));
    reply.append(char(lsb));
    reply.append(char(Hardware::FT260I2C::crc8(data, 2)));
    return reply;
}

void FakeHidraw::addNode(const QString& path, int vendor, int product)
{
    QMutexLocker lock(&m_mutex);
    m_nodes.insert(path, Node{vendor, product});
}

void FakeHidraw::removeNode(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    m_nodes.remove(path);
}

void FakeHidraw::setStatusReply(const QByteArray& reply)
{
    QMutexLocker lock(&m_mutex);
    m_statusReply = reply;
}

void FakeHidraw::setMeasurementReply(const QByteArray& reply)
{
    QMutexLocker lock(&m_mutex);
    m_measurementReply = reply;
}

void FakeHidraw::failCall(Call call, int error, int times)
{
    QMutexLocker lock(&m_mutex);
    m_failures.append(Failure{call, error, times});
}

QVector<FakeHidraw::Record> FakeHidraw::records() const
{
    QMutexLocker lock(&m_mutex);
    return m_records;
}

QVector<FakeHidraw::Record> FakeHidraw::records(Call call) const
{
    QVector<Record> result;
    for (const Record& entry : records()) {
        if (entry.call == call)
            result.append(entry);
    }
    return result;
}

void FakeHidraw::clearRecords()
{
    QMutexLocker lock(&m_mutex);
    m_records.clear();
}

int FakeHidraw::openDescriptors() const
{
    QMutexLocker lock(&m_mutex);
    return m_open.size();
}

int FakeHidraw::fails(Call call)
{
    for (int i = 0; i < m_failures.size(); ++i) {
        Failure& failure = m_failures[i];
        if (failure.call != call)
            continue;
        const int error = failure.error;
        if (failure.times != Any && --failure.times <= 0)
            m_failures.remove(i);
        return error;
    }
    return 0;
}

void FakeHidraw::record(Call call, int descriptor, const QByteArray& data)
{
    m_records.append(Record{call, m_open.value(descriptor), data});
}

int FakeHidraw::open(const QByteArray& path, int /*flags*/)
{
    QMutexLocker lock(&m_mutex);
    const QString name = QFile::decodeName(path);
    m_records.append(Record{Open, name, QByteArray()});
    int error = fails(Open);
    if (!error && !m_nodes.contains(name))
        error = ENOENT;
    if (error) {
        errno = error;
        return -1;
    }
    const int descriptor = m_nextDescriptor++;
    m_open.insert(descriptor, name);
    return descriptor;
}

int FakeHidraw::close(int descriptor)
{
    QMutexLocker lock(&m_mutex);
    record(Close, descriptor, QByteArray());
    if (!m_open.contains(descriptor)) {
        errno = EBADF;
        return -1;
    }
    m_open.remove(descriptor);
    m_lastCommand.remove(descriptor);
    return 0;
}

int FakeHidraw::rawInfo(int descriptor, hidraw_devinfo* info)
{
    QMutexLocker lock(&m_mutex);
    record(RawInfo, descriptor, QByteArray());
    const int error = m_open.contains(descriptor) ? fails(RawInfo) : EBADF;
    if (error) {
        errno = error;
        return -1;
    }
    const Node node = m_nodes.value(m_open.value(descriptor));
    info->bustype = 3; // BUS_USB
    info->vendor = static_cast<__s16>(node.vendor);
    info->product = static_cast<__s16>(node.product);
    return 0;
}

int FakeHidraw::sendFeatureReport(int descriptor, const unsigned char* report, size_t length)
{
    QMutexLocker lock(&m_mutex);
    record(SendFeature, descriptor, QByteArray(reinterpret_cast<const char*>(report), int(length)));
    const int error = m_open.contains(descriptor) ? fails(SendFeature) : EBADF;
    if (error) {
        errno = error;
        return -1;
    }
    return int(length);
}

int FakeHidraw::getFeatureReport(int descriptor, unsigned char* buffer, size_t length)
{
    QMutexLocker lock(&m_mutex);
    record(GetFeature, descriptor, QByteArray(1, char(buffer[0])));
    const int error = m_open.contains(descriptor) ? fails(GetFeature) : EBADF;
    if (error) {
        errno = error;
        return -1;
    }
    // The report id, then a few status bytes the bridge keeps to itself.
    const size_t reportLength = qMin<size_t>(length, 8);
    std::memset(buffer + 1, 0, reportLength - 1);
    return int(reportLength);
}

ssize_t FakeHidraw::write(int descriptor, const unsigned char* report, size_t length)
{
    QMutexLocker lock(&m_mutex);
    const QByteArray data(reinterpret_cast<const char*>(report), int(length));
    record(Write, descriptor, data);
    const int error = m_open.contains(descriptor) ? fails(Write) : EBADF;
    if (error) {
        errno = error;
        return -1;
    }
    // An I2C write report: id, address, flags, length, then the sensor command.
    if (data.size() >= 6 && quint8(data[0]) == 0xD0)
        m_lastCommand.insert(descriptor, data.mid(4, 2));
    return ssize_t(length);
}

ssize_t FakeHidraw::read(int descriptor, unsigned char* buffer, size_t length)
{
    QMutexLocker lock(&m_mutex);
    int error = m_open.contains(descriptor) ? fails(Read) : EBADF;
    QByteArray reply;
    const QByteArray command = m_lastCommand.take(descriptor);
    if (command == QByteArray(statusCommand, 2))
        reply = m_statusReply;
    else if (command == QByteArray(measureCommand, 2))
        reply = m_measurementReply;
    else if (!error)
        error = EAGAIN; // nothing asked of the sensor
    if (error) {
        record(Read, descriptor, QByteArray());
        errno = error;
        return -1;
    }
    const int count = qMin(reply.size(), int(length));
    std::memcpy(buffer, reply.constData(), size_t(count));
    record(Read, descriptor, reply.left(count));
    return count;
}

} // namespace KT7Test
