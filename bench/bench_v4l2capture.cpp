// Cost of the device layer's frame path: a burst of full sensor frames (2592 x 1944, 8-bit) copied
// out of two memory-mapped buffers, each requeued at once. The device here is memory, so the
// figures are the layer's own cost (one copy per frame), not the sensor's frame time.
#include <sys/mman.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

#include <linux/videodev2.h>

#include "camera/v4l2dev.h"
#include "camera/videodevice.h"

namespace {

// One byte per pixel: 2592 × 1944 = 5,038,848 bytes a frame.
const unsigned frameBytes = 2592 * 1944;

// A capture node that always has its queued buffers filled.
class MemoryCaptureNode : public Camera::VideoDevice
{
public:
    // The descriptor 3 is only handed back to the other calls, which ignore it.
    int open(const QByteArray&, int) override { return 3; }
    int close(int) override { return 0; }
    // The offset is the buffer index, because VIDIOC_QUERYBUF sets m.offset to the index. Mapping
    // buffer i therefore gives the storage of m_buffers[i].
    void* mmap(size_t, off_t offset, int) override { return m_buffers.at(static_cast<size_t>(offset)).data(); }
    int munmap(void*, size_t) override { return 0; }
    // Readable whenever a buffer is queued, so a wait never times out while buffers are queued.
    int waitReadable(int, int) override { return m_queued.empty() ? 0 : 1; }

    int ioctl(int, unsigned long request, void* argument) override
    {
        auto* buffer = static_cast<v4l2_buffer*>(argument);
        switch (request) {
        case VIDIOC_QUERYCAP:
            static_cast<v4l2_capability*>(argument)->capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
            return 0;
        case VIDIOC_REQBUFS:
            // Allocates the requested count of frame buffers, every byte 7.
            m_buffers.assign(static_cast<v4l2_requestbuffers*>(argument)->count,
                             std::vector<unsigned char>(frameBytes, 7));
            return 0;
        case VIDIOC_QUERYBUF:
            buffer->length = frameBytes;
            buffer->m.offset = buffer->index;
            return 0;
        // Queued indexes form a FIFO: VIDIOC_DQBUF hands out the oldest queued buffer, reported as
        // full.
        case VIDIOC_QBUF:
            m_queued.push_back(buffer->index);
            return 0;
        case VIDIOC_DQBUF:
            buffer->index = m_queued.front();
            buffer->bytesused = frameBytes;
            m_queued.pop_front();
            return 0;
        // Cropping is reported unsupported with EINVAL. Every request not listed succeeds without
        // doing anything.
        case VIDIOC_CROPCAP:
            errno = EINVAL;
            return -1;
        default:
            return 0;
        }
    }

private:
    std::vector<std::vector<unsigned char>> m_buffers;
    std::deque<unsigned> m_queued;
};

} // namespace

int main()
{
    MemoryCaptureNode node;
    Camera::V4l2Dev dev(node);
    // devInit and devConfigStream both must return 0 before capturing.
    if (dev.devInit("/dev/video0") != 0 || dev.devConfigStream(0) != 0) {
        std::fprintf(stderr, "stream set-up failed\n");
        return 1;
    }

    // 50 bursts of 4 frames: 200 frames.
    const unsigned bursts = 50;
    const unsigned count = 4;
    unsigned long check = 0;
    const auto start = std::chrono::steady_clock::now();
    for (unsigned i = 0; i < bursts; ++i) {
        Camera::pixelData_t* frames = nullptr;
        int captured = 0;
        if (dev.devCapture(count, 0, 3, &frames, &captured) != 0)
            return 1;
        for (int j = 0; j < captured; ++j) {
            // One byte of each copy is read so the copies are used. Every byte is 7, so full
            // bursts give a check of 7 × 200 = 1400. Each frame's data and the frame array are
            // released with free.
            check += frames[j].data[j];
            std::free(frames[j].data);
        }
        std::free(frames);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    dev.devCloseStream();

    // The rates count every burst as count frames: 200 × 5,038,848 bytes ≈ 961 MiB.
    const double frames = static_cast<double>(bursts) * count;
    const double megabytes = frames * frameBytes / (1024.0 * 1024.0);
    std::printf("v4l2 capture: %.0f frames of %u bytes in %.3f s = %.2f ms per frame, %.0f MiB/s (check %lu)\n",
                frames, frameBytes, elapsed.count(), 1000.0 * elapsed.count() / frames, megabytes / elapsed.count(),
                check);
    return 0;
}
