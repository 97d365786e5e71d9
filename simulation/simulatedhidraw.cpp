/*
 * Stands in for the hidraw interface with three tables under one mutex: the registered node paths
 * with their USB ids, the open descriptors, and the last sensor command written on each
 * descriptor. write() records the two command bytes of an I2C write report. read() consumes that
 * command and answers with the status or measurement reply, so each read needs a write before it.
 * Failures return -1 with errno set.
 */
#include "simulation/simulatedhidraw.h"

#include <cerrno>
#include <cstring>

#include <QFile>
#include <QMutexLocker>

#include "hardware/ft260i2c.h"

namespace Simulation {

namespace {

// write() requires this report id at the front of an I2C write report, and sensorReply() puts it
// at the front of each reply.
const unsigned char inputReportId = 0xD0;
const char statusCommand[] = {'\xF3', '\x2D'};
const char measureCommand[] = {'\x24', '\x00'};

int fail(int error)
{
    errno = error;
    return -1;
}

} // namespace

SimulatedHidraw::SimulatedHidraw()
    : m_statusReply(sensorReply(0x00, 0x00))
    , m_measurementReply(sensorReply(0x66, 0x66))
{
}

// Builds five bytes: the report id, the byte 3 in the length position, the two data bytes, and the
// CRC that FT260I2C::crc8 computes over those two bytes, so the driver's own check accepts the
// reply.
QByteArray SimulatedHidraw::sensorReply(unsigned char msb, unsigned char lsb)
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

void SimulatedHidraw::addNode(const QString& path, int vendor, int product)
{
    QMutexLocker lock(&m_mutex);
    m_nodes.insert(path, Node{vendor, product});
}

void SimulatedHidraw::removeNode(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    m_nodes.remove(path);
}

void SimulatedHidraw::setStatusReply(const QByteArray& reply)
{
    QMutexLocker lock(&m_mutex);
    m_statusReply = reply;
}

void SimulatedHidraw::setMeasurementReply(const QByteArray& reply)
{
    QMutexLocker lock(&m_mutex);
    m_measurementReply = reply;
}

int SimulatedHidraw::openDescriptors() const
{
    QMutexLocker lock(&m_mutex);
    return m_open.size();
}

QString SimulatedHidraw::pathOf(int descriptor) const
{
    QMutexLocker lock(&m_mutex);
    return m_open.value(descriptor);
}

void SimulatedHidraw::dropCommand(int descriptor)
{
    QMutexLocker lock(&m_mutex);
    m_lastCommand.remove(descriptor);
}

// Flags are ignored; descriptors count up from 100 and are never handed out twice.
int SimulatedHidraw::open(const QByteArray& path, int /*flags*/)
{
    QMutexLocker lock(&m_mutex);
    const QString name = QFile::decodeName(path);
    if (!m_nodes.contains(name))
        return fail(ENOENT);
    const int descriptor = m_nextDescriptor++;
    m_open.insert(descriptor, name);
    return descriptor;
}

int SimulatedHidraw::close(int descriptor)
{
    QMutexLocker lock(&m_mutex);
    if (!m_open.remove(descriptor))
        return fail(EBADF);
    // Drops any command still waiting for its read.
    m_lastCommand.remove(descriptor);
    return 0;
}

int SimulatedHidraw::rawInfo(int descriptor, hidraw_devinfo* info)
{
    QMutexLocker lock(&m_mutex);
    if (!m_open.contains(descriptor))
        return fail(EBADF);
    const Node node = m_nodes.value(m_open.value(descriptor));
    info->bustype = 3; // BUS_USB
    info->vendor = static_cast<__s16>(node.vendor);
    info->product = static_cast<__s16>(node.product);
    return 0;
}

int SimulatedHidraw::sendFeatureReport(int descriptor, const unsigned char* /*report*/, size_t length)
{
    QMutexLocker lock(&m_mutex);
    return m_open.contains(descriptor) ? int(length) : fail(EBADF);
}

int SimulatedHidraw::getFeatureReport(int descriptor, unsigned char* buffer, size_t length)
{
    QMutexLocker lock(&m_mutex);
    if (!m_open.contains(descriptor))
        return fail(EBADF);
    // The report id, then a few status bytes the bridge keeps to itself.
    const size_t reportLength = qMin<size_t>(length, 8);
    // Byte 0 keeps whatever the caller put there, and the answer is at most 8 bytes long.
    std::memset(buffer + 1, 0, reportLength - 1);
    return int(reportLength);
}

ssize_t SimulatedHidraw::write(int descriptor, const unsigned char* report, size_t length)
{
    QMutexLocker lock(&m_mutex);
    if (!m_open.contains(descriptor))
        return fail(EBADF);
    // An I2C write report: id, address, flags, length, then the sensor command.
    const QByteArray data(reinterpret_cast<const char*>(report), int(length));
    // Only reports of at least six bytes that start with the input report id count; bytes 4 and 5
    // become the pending command and replace any earlier one. Any other report is still accepted
    // as fully written.
    if (data.size() >= 6 && quint8(data[0]) == inputReportId)
        m_lastCommand.insert(descriptor, data.mid(4, 2));
    return ssize_t(length);
}

ssize_t SimulatedHidraw::read(int descriptor, unsigned char* buffer, size_t length)
{
    QMutexLocker lock(&m_mutex);
    if (!m_open.contains(descriptor))
        return fail(EBADF);
    // take() removes the command, so a second read with no new write fails with EAGAIN.
    const QByteArray command = m_lastCommand.take(descriptor);
    QByteArray reply;
    if (command == QByteArray(statusCommand, 2))
        reply = m_statusReply;
    else if (command == QByteArray(measureCommand, 2))
        reply = m_measurementReply;
    else
        return fail(EAGAIN); // nothing asked of the sensor
    // A buffer shorter than the reply gets only the reply's first bytes.
    const int count = qMin(reply.size(), int(length));
    std::memcpy(buffer, reply.constData(), size_t(count));
    return count;
}

} // namespace Simulation
