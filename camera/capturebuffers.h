#ifndef CAMERA_CAPTUREBUFFERS_H
#define CAMERA_CAPTUREBUFFERS_H

#include <cstddef>
#include <vector>

namespace Camera {

class VideoDevice;

// The table of memory-mapped capture buffers of one stream.
class CaptureBuffers
{
public:
    struct Buffer {
        void* start;
        size_t length;
    };

    // Maps `count` buffers of the capture node: VIDIOC_QUERYBUF and mmap each.
    // 0, or the errno of the failing step, whose request name goes to `step`;
    // the buffers mapped so far stay in the table.
    int map(VideoDevice& calls, int descriptor, unsigned count, const char** step);
    // VIDIOC_QBUF of every buffer; 0 or the errno.
    int queueAll(VideoDevice& calls, int descriptor) const;
    // Unmaps every buffer, even after a failure, and forgets the table.
    // 0, or the errno of the first munmap that failed.
    int release(VideoDevice& calls);

    bool isEmpty() const { return m_buffers.empty(); }
    unsigned count() const { return static_cast<unsigned>(m_buffers.size()); }
    const Buffer& at(unsigned index) const { return m_buffers[index]; }

private:
    std::vector<Buffer> m_buffers;
};

} // namespace Camera

#endif // CAMERA_CAPTUREBUFFERS_H
