#ifndef CAMERA_V4L2DEV_H
#define CAMERA_V4L2DEV_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "camera/capturebuffers.h"
#include "camera/pixeldata.h"

struct v4l2_buffer;

namespace Camera {

class VideoDevice;

// The camera's device layer: the capture node and the sensor and IPU
// sub-devices, the media pipeline, and memory-mapped streaming. Functions
// return 0, an errno value, or one of the codes below; diagnostics go to
// the error stream, the link line to the output stream.
//
// One thread at a time: the descriptors, the buffer table and the time-out
// are shared by every caller.
class V4l2Dev
{
public:
    enum Code {
        Unsupported = 1,
        MediaMissing = 19,
        SizeChanged = 309,
        FormatMediaMissing = 3011,
        EnumerateFailed = 3012,
        EntityMissing = 3013,
        ResetLinksFailed = 3014,
        LinkTextFailed = 3015,
        LinksRefused = 3016,
        NodesFailed = 3017,
    };

    // Reads a frame in its mapped buffer: 0, or an errno that ends the capture.
    // The bytes are the driver's again once it returns.
    using FrameReader = std::function<int(const unsigned char* bytes, size_t length)>;

    explicit V4l2Dev(VideoDevice& calls);
    // Stops streaming, unmaps the buffers and closes the nodes, silently.
    ~V4l2Dev();
    V4l2Dev(const V4l2Dev&) = delete;
    V4l2Dev& operator=(const V4l2Dev&) = delete;

    // The process's layer over the kernel.
    static V4l2Dev& instance();

    // Where diagnostics go (standard output and error by default).
    void setStreams(FILE* out, FILE* err);

    // Device nodes. Paths resolve under the system root.
    int devInit(const char* path);
    int devDelete();
    int devInitCam(const char* path);
    int devInitIpu(const char* path);
    int devDeleteCam();
    int devDeleteIpu();

    // Media pipeline.
    int devInitCtls(const char* entity);
    int devSetFormatIpuCSI(const char* entity, unsigned left, unsigned top, unsigned width, unsigned height,
                           const char* formatName);

    // Sub-devices: Cam is the sensor, Ipu the IPU sub-device.
    int devSetCamFormat(unsigned pad, unsigned* width, unsigned* height, uint32_t code);
    int devSetFormatIpu(unsigned pad, unsigned* width, unsigned* height, uint32_t* code);
    int devSelectCropCam(unsigned pad, int* left, int* top, unsigned* width, unsigned* height);
    int devSetCropCamFormat(unsigned pad, int* left, int* top, unsigned* width, unsigned* height);
    int devSetControlCam(uint32_t id, int32_t value);
    int devSetControlIpu(uint32_t id, int32_t value);
    int devSetExtControlCam(uint32_t id, int64_t value);
    int devSetExtControlIpu(uint32_t id, int64_t value);
    int devSetCamReg(uint32_t address, uint64_t reg, uint64_t value);
    int devSetIpuReg(uint32_t address, uint64_t reg, uint64_t value);
    int devGetCamReg(uint32_t address, uint64_t reg, uint64_t* value);
    int devGetIpuReg(uint32_t address, uint64_t reg, uint64_t* value);

    // Capture node.
    int devSetPfmt(uint32_t fourcc, unsigned* width, unsigned* height);
    int devSetStd(uint64_t mask);

    // Streaming.
    int devConfigStream(unsigned drops);
    int devCloseStream();
    int devDropFrames(unsigned n);
    // A burst: exactly `count` frames in a new malloc array, or none at all.
    int devCapture(unsigned count, unsigned drops, unsigned timeoutSeconds, pixelData_t** out, int* captured);
    // A burst read in place, without a copy: `read` sees each of `count`
    // frames before its buffer is queued again. Ends at the first failure,
    // with the frames read so far in `captured`; an exception out of `read`
    // passes on after the buffer went back.
    int devCaptureEach(unsigned count, unsigned drops, unsigned timeoutSeconds, const FrameReader& read,
                       int* captured);
    int devCaptureStream(pixelData_t* frame);
    int devCaptureSingle(unsigned timeoutSeconds, pixelData_t* frame, int* captured);

    // "<what> error <errno>, <text>\n" (a backslash and an n, no line break)
    // to the error stream and last_error_str; returns errno.
    int errno_exit(const char* what);
    const char* lastError() const { return last_error_str; }

    // "<bus>-<address>" in hexadecimal; 6 when the address is 0.
    static int devParseDriverStamp(const char* text, unsigned* bus, unsigned* address);

    int videoDescriptor() const { return video_fd; }
    unsigned bufferCount() const { return sbuffers.count(); }
    unsigned frameTimeout() const { return timeout; }

private:
    int openNode(int* slot, const char* path, const char* busyText, const char* failureText);
    int closeSubdev(int slot);
    int setSubdevFormat(int descriptor, unsigned pad, unsigned* width, unsigned* height, uint32_t* code);
    int setSubdevCrop(int descriptor, unsigned pad, unsigned long request, int* left, int* top,
                      unsigned* width, unsigned* height);
    int setControl(int descriptor, uint32_t id, int32_t value);
    int setExtControl(int descriptor, uint32_t id, int64_t value);
    int setRegister(int descriptor, uint32_t address, uint64_t reg, uint64_t value);
    int getRegister(int descriptor, uint32_t address, uint64_t reg, uint64_t* value);
    int checkCapture(const char* noDevice);
    int failSetUp(const char* what, int error);
    int takeBuffer(v4l2_buffer* buffer);
    int requeue(v4l2_buffer* buffer);
    int readFrame(const FrameReader& read);
    int capture_frame(pixelData_t* frame);
    void startBurst(unsigned drops, unsigned timeoutSeconds);
    int fail(const char* what, int error);
    int report(const char* what);
    void stopSingle(CaptureBuffers& buffers, bool streaming);

    VideoDevice& m_calls;
    FILE* m_out;
    FILE* m_err;

    int subdev_fds[2] = {-1, -1};
    int video_fd = -1;
    uint8_t timeout = 3;
    char last_error_str[256] = {};
    CaptureBuffers sbuffers;
};

} // namespace Camera

#endif // CAMERA_V4L2DEV_H
