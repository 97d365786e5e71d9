#include "hardware/devicenode.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Hardware {
namespace DeviceNode {

int open(const QByteArray& path, int flags)
{
    // Without O_NONBLOCK a reading open of a FIFO waits for a writer; the
    // check is made on what was opened, so nothing can swap the path between.
    const int descriptor = ::open(path.constData(), flags | O_NONBLOCK);
    if (descriptor < 0)
        return -1;
    struct stat status;
    int error = 0;
    if (::fstat(descriptor, &status) != 0)
        error = errno;
    else if (!S_ISCHR(status.st_mode))
        error = ENODEV;
    if (!error && !(flags & O_NONBLOCK)) {
        const int mode = ::fcntl(descriptor, F_GETFL);
        if (mode < 0 || ::fcntl(descriptor, F_SETFL, mode & ~O_NONBLOCK) != 0)
            error = errno;
    }
    if (error) {
        ::close(descriptor);
        errno = error;
        return -1;
    }
    return descriptor;
}

} // namespace DeviceNode
} // namespace Hardware
