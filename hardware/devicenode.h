#ifndef HARDWARE_DEVICENODE_H
#define HARDWARE_DEVICENODE_H

#include <QByteArray>

namespace Hardware {
namespace DeviceNode {

// open() of a kernel device node with the given flags, refused (-1, errno
// ENODEV, as for a node without a device) when the path names no character
// device: a FIFO or file left in a node's place is never waited on nor
// talked to. The descriptor keeps the blocking mode the flags ask for.
int open(const QByteArray& path, int flags);

} // namespace DeviceNode
} // namespace Hardware

#endif // HARDWARE_DEVICENODE_H
