/*
 * Holds the mapped buffers of a V4L2 memory-mapped capture stream. map() asks the driver for each
 * buffer's length and offset and maps it, queueAll() hands every mapped buffer to the driver, and
 * release() unmaps them. All system calls go through the VideoDevice passed in.
 */
#include "camera/capturebuffers.h"

#include <sys/mman.h>

#include <cerrno>
#include <new>

#include <linux/videodev2.h>

#include "camera/v4l2ioctl.h"
#include "camera/videodevice.h"

namespace Camera {

int CaptureBuffers::map(VideoDevice& calls, int descriptor, unsigned count, const char** step)
{
    try {
        // Reserving up front means the push_back below cannot throw after a buffer is mapped, so
        // no mapping goes missing from the table.
        m_buffers.reserve(count);
    } catch (const std::bad_alloc&) {
        *step = "Out of memory";
        return ENOMEM;
    }
    for (unsigned i = 0; i < count; ++i) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        if (xioctl(calls, descriptor, VIDIOC_QUERYBUF, &buffer) == -1) {
            *step = "VIDIOC_QUERYBUF";
            return errno;
        }
        // The offset returned by VIDIOC_QUERYBUF is what selects this buffer when mmap is called
        // on the descriptor.
        void* start = calls.mmap(buffer.length, static_cast<off_t>(buffer.m.offset), descriptor);
        if (start == MAP_FAILED) {
            *step = "mmap";
            return errno;
        }
        m_buffers.push_back(Buffer{start, buffer.length});
    }
    return 0;
}

int CaptureBuffers::queueAll(VideoDevice& calls, int descriptor) const
{
    // Queues only what map() put into the table, so after a partial map only those buffers are
    // queued.
    for (unsigned i = 0; i < count(); ++i) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        if (xioctl(calls, descriptor, VIDIOC_QBUF, &buffer) == -1)
            return errno;
    }
    return 0;
}

int CaptureBuffers::release(VideoDevice& calls)
{
    int firstError = 0;
    for (const Buffer& buffer : m_buffers) {
        if (calls.munmap(buffer.start, buffer.length) == -1 && firstError == 0)
            firstError = errno;
    }
    m_buffers.clear();
    // The storage is freed as well, so a later map() starts from an empty table.
    m_buffers.shrink_to_fit();
    return firstError;
}

} // namespace Camera
