/*
 * Keeps, under one mutex, a table of nodes keyed by path, each with a reported identity and both
 * ends of a pipe, and a table from open descriptors to their paths. open() duplicates a node's
 * read end, so the caller reads and waits on a real descriptor. writeEvents() and closeWriter()
 * act on the write end. The identity requests find the node through the descriptor and answer from
 * its Identity.
 */
#include "simulation/simulatedinputdevices.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QMutexLocker>

namespace Simulation {

SimulatedInputDevices::~SimulatedInputDevices()
{
    // Closes the duplicates still open, then both pipe ends of each node.
    for (auto descriptor = m_open.keyBegin(); descriptor != m_open.keyEnd(); ++descriptor)
        ::close(*descriptor);
    for (const Node& node : qAsConst(m_nodes)) {
        if (node.readEnd >= 0)
            ::close(node.readEnd);
        if (node.writeEnd >= 0)
            ::close(node.writeEnd);
    }
}

bool SimulatedInputDevices::addNode(const QString& path)
{
    return addNode(path, Identity());
}

bool SimulatedInputDevices::addNode(const QString& path, const Identity& identity)
{
    // The FIFO only makes the path exist on disk, while events travel through the pipe. mkfifo
    // fails when the path already exists, and the call then returns false.
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
        return false;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    QMutexLocker lock(&m_mutex);
    Node node;
    node.identity = identity;
    node.readEnd = ends[0];
    node.writeEnd = ends[1];
    m_nodes.insert(path, node);
    return true;
}

bool SimulatedInputDevices::writeEvents(const QString& path, const QVector<input_event>& events)
{
    QMutexLocker lock(&m_mutex);
    // An unknown path yields a default Node whose write end is -1, so the call returns false; a
    // short write also returns false.
    const int descriptor = m_nodes.value(path).writeEnd;
    const size_t length = size_t(events.size()) * sizeof(input_event);
    return descriptor >= 0 && ::write(descriptor, events.constData(), length) == ssize_t(length);
}

void SimulatedInputDevices::closeWriter(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    const auto node = m_nodes.find(path);
    if (node == m_nodes.end() || node->writeEnd < 0)
        return;
    ::close(node->writeEnd);
    node->writeEnd = -1;
}

void SimulatedInputDevices::setLowestDescriptor(int lowest)
{
    QMutexLocker lock(&m_mutex);
    m_lowestDescriptor = lowest;
}

QString SimulatedInputDevices::pathOf(int descriptor) const
{
    QMutexLocker lock(&m_mutex);
    return m_open.value(descriptor);
}

int SimulatedInputDevices::openDescriptors() const
{
    QMutexLocker lock(&m_mutex);
    return m_open.size();
}

const SimulatedInputDevices::Node* SimulatedInputDevices::nodeOf(int descriptor) const
{
    const auto path = m_open.constFind(descriptor);
    if (path == m_open.constEnd())
        return nullptr;
    const auto node = m_nodes.constFind(*path);
    return node == m_nodes.constEnd() ? nullptr : &*node;
}

int SimulatedInputDevices::copyText(const QByteArray& text, bool fails, char* buffer, size_t length)
{
    // Fails with ENOTTY, as an unsupported ioctl would.
    if (fails) {
        errno = ENOTTY;
        return -1;
    }
    // As the kernel: at most length bytes, the terminating NUL included if it fits.
    const size_t count = qMin(size_t(text.size()) + 1, length);
    std::memcpy(buffer, text.constData(), count);
    return int(count);
}

int SimulatedInputDevices::open(const QByteArray& path, int /*flags*/)
{
    QMutexLocker lock(&m_mutex);
    const QString name = QFile::decodeName(path);
    const auto node = m_nodes.constFind(name);
    if (node == m_nodes.constEnd()) {
        errno = ENOENT;
        return -1;
    }
    // Gives the lowest free descriptor at or above m_lowestDescriptor. All descriptors of one node
    // share one pipe, so an event read through one is not seen through another. On failure, errno
    // comes from fcntl.
    const int descriptor = ::fcntl(node->readEnd, F_DUPFD_CLOEXEC, m_lowestDescriptor);
    if (descriptor >= 0)
        m_open.insert(descriptor, name);
    return descriptor;
}

int SimulatedInputDevices::close(int descriptor)
{
    QMutexLocker lock(&m_mutex);
    m_open.remove(descriptor);
    return ::close(descriptor);
}

int SimulatedInputDevices::deviceId(int descriptor, input_id* id)
{
    QMutexLocker lock(&m_mutex);
    const Node* node = nodeOf(descriptor);
    if (!node) {
        errno = EBADF;
        return -1;
    }
    // Only the bus is reported; vendor, product and version read as 0.
    std::memset(id, 0, sizeof(*id));
    id->bustype = node->identity.bus;
    return 0;
}

int SimulatedInputDevices::name(int descriptor, char* buffer, size_t length)
{
    QMutexLocker lock(&m_mutex);
    const Node* node = nodeOf(descriptor);
    if (!node) {
        errno = EBADF;
        return -1;
    }
    return copyText(node->identity.name, node->identity.nameFails, buffer, length);
}

int SimulatedInputDevices::physicalPath(int descriptor, char* buffer, size_t length)
{
    QMutexLocker lock(&m_mutex);
    const Node* node = nodeOf(descriptor);
    if (!node) {
        errno = EBADF;
        return -1;
    }
    return copyText(node->identity.physical, node->identity.physicalFails, buffer, length);
}

} // namespace Simulation
