/*
 * Wraps V4L2 and media-controller calls for one capture pipeline: a capture video node plus two
 * sub-device nodes, indexed by cam and ipu, each held as a descriptor that is -1 while closed.
 * Every system call goes through the VideoDevice given to the constructor; instance() binds the
 * kernel one. The expected order is devInitCtls to link the pipeline and open nodes, then the
 * format and crop calls, then devConfigStream followed by the burst or stream captures over the
 * shared mapped buffers in sbuffers, ending with devCloseStream. devCaptureSingle instead sets up
 * and tears down buffers of its own.
 */
#include "camera/v4l2dev.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <QByteArray>
#include <QFile>

#include <linux/v4l2-subdev.h>
#include <linux/videodev2.h>

#include "camera/linuxvideodevice.h"
#include "camera/mediadevice.h"
#include "camera/v4l2ioctl.h"
#include "camera/videodevice.h"
#include "common/systempath.h"

namespace Camera {

namespace {

const char mediaPath[] = "/dev/media0";
const char captureEntity[] = "ipu1_csi0 capture";
// Two mmap buffers are requested; a driver that grants fewer makes stream setup fail with ENOMEM.
const unsigned requestedBuffers = 2;
// Indices into subdev_fds for the sensor and the IPU sub-device.
const int cam = 0;
const int ipu = 1;

v4l2_buffer captureBuffer()
{
    // Brace-initialised so every field the driver reads starts at zero before VIDIOC_DQBUF fills
    // in index and bytesused.
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    return buffer;
}

// The bytes the driver filled, never more than the mapping holds.
size_t filledLength(const CaptureBuffers::Buffer& mapped, const v4l2_buffer& buffer)
{
    // bytesused comes from the driver, so it is clamped to the mapping: bytesused 5000 with a
    // 4096-byte mapping yields 4096.
    return buffer.bytesused < mapped.length ? buffer.bytesused : mapped.length;
}

// A malloc copy of a frame's bytes.
unsigned char* copyFrame(const void* bytes, size_t length)
{
    // malloc(0) may return null, so an empty frame still asks for one byte and a null result then
    // means only an allocation failure.
    auto* data = static_cast<unsigned char*>(std::malloc(length > 0 ? length : 1));
    if (data && length > 0)
        std::memcpy(data, bytes, length);
    return data;
}

// The format attribute lets the compiler check the arguments against the printf-style format
// string.
QByteArray printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
QByteArray printed(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf consumes its va_list, so a copy is kept for the second, writing pass; the first
    // pass with a null buffer only measures.
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    QByteArray text;
    // A negative length means a formatting error; the empty result is what callers test to report
    // LinkTextFailed or SizeChanged.
    if (length >= 0) {
        text.resize(length);
        // QByteArray keeps a terminating null past its size, so writing length + 1 bytes fits the
        // resized buffer.
        std::vsnprintf(text.data(), static_cast<size_t>(length) + 1, format, again);
    }
    va_end(again);
    return text;
}

} // namespace

// Diagnostics go to stdout and stderr until setStreams redirects them.
V4l2Dev::V4l2Dev(VideoDevice& calls)
    : m_calls(calls)
    , m_out(stdout)
    , m_err(stderr)
{
}

V4l2Dev::~V4l2Dev()
{
    // Only a configured stream owns mapped buffers; it is stopped before unmapping so the driver
    // no longer fills them.
    if (!sbuffers.isEmpty()) {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        xioctl(m_calls, video_fd, VIDIOC_STREAMOFF, &type);
        sbuffers.release(m_calls);
    }
    // Every descriptor still open is closed; -1 marks a slot never opened or already closed.
    for (int descriptor : {video_fd, subdev_fds[cam], subdev_fds[ipu]}) {
        if (descriptor != -1)
            m_calls.close(descriptor);
    }
}

V4l2Dev& V4l2Dev::instance()
{
    // kernel is constructed first, so it is destroyed after device, whose destructor still calls
    // through it.
    static LinuxVideoDevice kernel;
    static V4l2Dev device(kernel);
    return device;
}

void V4l2Dev::setStreams(FILE* out, FILE* err)
{
    m_out = out;
    m_err = err;
}

int V4l2Dev::report(const char* what)
{
    // errno is saved before fprintf can change it, and the saved value is returned as the error
    // code.
    const int error = errno;
    std::fprintf(m_err, "%s: %s\n", what, std::strerror(error));
    return error;
}

int V4l2Dev::errno_exit(const char* what)
{
    const int error = errno;
    // The message is also kept in last_error_str, and errno is put back afterwards so callers
    // still see the original error.
    std::snprintf(last_error_str, sizeof(last_error_str), "%s error %d, %s\\n", what, error, std::strerror(error));
    std::fputs(last_error_str, m_err);
    errno = error;
    return error;
}

int V4l2Dev::fail(const char* what, int error)
{
    // Lets a caller report an error code that no system call set, through the same path as
    // errno_exit.
    errno = error;
    return errno_exit(what);
}

// Device nodes

int V4l2Dev::openNode(int* slot, const char* path, const char* busyText, const char* failureText)
{
    if (!path)
        return EINVAL;
    // An occupied slot is refused with EBUSY rather than overwritten, so the open descriptor is
    // not lost.
    if (*slot != -1) {
        if (busyText)
            std::fputs(busyText, m_err);
        return EBUSY;
    }
    // The path is resolved through SystemPath first; O_NONBLOCK makes VIDIOC_DQBUF return EAGAIN
    // instead of blocking, which the capture loops retry.
    const QByteArray resolved = QFile::encodeName(Kt7Util::SystemPath::resolve(QFile::decodeName(path)));
    const int descriptor = m_calls.open(resolved, O_RDWR | O_NONBLOCK);
    // Without failureText nothing is printed and the raw errno is returned.
    if (descriptor == -1)
        return failureText ? report(failureText) : errno;
    *slot = descriptor;
    return 0;
}

int V4l2Dev::devInit(const char* path)
{
    return openNode(&video_fd, path, "video device is currently in use\n", "videodev_init: open");
}

int V4l2Dev::devDelete()
{
    // Closing a node that is not open is reported but still counts as success.
    if (video_fd == -1) {
        std::fputs("videodevice is not in use\n", m_err);
        return 0;
    }
    if (m_calls.close(video_fd) == -1)
        return report("videodev_delete: close");
    // The slot is cleared only after a successful close, so a failed close leaves it marked open.
    video_fd = -1;
    return 0;
}

int V4l2Dev::devInitCam(const char* path)
{
    return openNode(&subdev_fds[cam], path, nullptr, nullptr);
}

int V4l2Dev::devInitIpu(const char* path)
{
    return openNode(&subdev_fds[ipu], path, nullptr, nullptr);
}

int V4l2Dev::closeSubdev(int slot)
{
    // Returns -1 both for a slot already closed and for a failed close, leaving the slot as it
    // was.
    if (subdev_fds[slot] == -1 || m_calls.close(subdev_fds[slot]) == -1)
        return -1;
    subdev_fds[slot] = -1;
    return 0;
}

int V4l2Dev::devDeleteCam()
{
    return closeSubdev(cam);
}

int V4l2Dev::devDeleteIpu()
{
    return closeSubdev(ipu);
}

// Media pipeline

int V4l2Dev::devInitCtls(const char* entity)
{
    if (!entity)
        return EINVAL;
    // Each stage returns its own code, so the caller can tell where pipeline setup stopped.
    MediaDevice media(m_calls);
    if (media.open(QString::fromLatin1(mediaPath)) < 0)
        return MediaMissing;
    if (media.enumerate() < 0)
        return EnumerateFailed;
    // The sensor entity is named by the caller while the capture entity is fixed.
    const MediaDevice::Entity* sensor = media.entityByName(entity);
    const MediaDevice::Entity* capture = media.entityByName(captureEntity);
    if (!sensor || !capture)
        return EntityMissing;
    const QByteArray sensorNode = media.deviceNode(*sensor);
    const QByteArray captureNode = media.deviceNode(*capture);
    // All existing links are reset first, so only the three links below end up enabled.
    if (media.resetLinks() < 0)
        return ResetLinksFailed;

    // Links sensor pad 0 to the CSI mux, the mux to the CSI, and the CSI source pad to the capture
    // node, each marked enabled by [1].
    const QByteArray links = printed("'%s':0->'ipu1_csi0_mux':4[1], 'ipu1_csi0_mux':5->'ipu1_csi0':0[1], "
                                     "'ipu1_csi0':2->'ipu1_csi0 capture':0[1]",
                                     entity);
    if (links.isEmpty())
        return LinkTextFailed;
    const int refused = media.setupLinks(links);
    // The link text is logged before the result is checked, so it appears even when the links are
    // refused.
    std::fprintf(m_out, "mctl_links: %s", links.constData());
    std::fflush(m_out);
    if (refused < 0)
        return LinksRefused;

    if (devInit(captureNode.constData()) != 0)
        return NodesFailed;
    // If the sensor node cannot be opened, the capture node opened just before is closed again.
    if (devInitCam(sensorNode.constData()) != 0) {
        // Leave nothing half open, so that a later attempt can start over.
        devDelete();
        return NodesFailed;
    }
    return 0;
}

int V4l2Dev::devSetFormatIpuCSI(const char* entity, unsigned left, unsigned top, unsigned width, unsigned height,
                                const char* formatName)
{
    // Zero sizes or missing names are refused before the media device is opened.
    if (!entity || !formatName || width == 0 || height == 0)
        return EINVAL;
    MediaDevice media(m_calls);
    if (media.open(QString::fromLatin1(mediaPath)) < 0)
        return FormatMediaMissing;
    if (media.enumerate() != 0)
        return EnumerateFailed;
    // Builds one format text and applies it to the sensor pad (with its crop rectangle), the mux
    // output and the CSI output; for 2592 by 1944 it ends in /2592x1944.
    const QByteArray format = printed("fmt:%s/%ux%u", formatName, width, height);
    const QByteArray pads[] = {
        printed("'%s':0 [%s (%u,%u)/%ux%u]", entity, format.constData(), left, top, width, height),
        printed("'ipu1_csi0_mux':5 [%s]", format.constData()),
        printed("'ipu1_csi0':2 [%s]", format.constData()),
    };
    for (const QByteArray& pad : pads) {
        // The first pad that fails stops the rest, and any such failure is reported as
        // SizeChanged.
        if (pad.isEmpty() || media.setupFormats(pad) < 0)
            return SizeChanged;
    }
    return 0;
}

// Sub-devices

int V4l2Dev::setSubdevFormat(int descriptor, unsigned pad, unsigned* width, unsigned* height, uint32_t* code)
{
    // Sets the active format; the driver may round the size and change the code, and both are
    // written back to the caller.
    v4l2_subdev_format format{};
    format.which = V4L2_SUBDEV_FORMAT_ACTIVE;
    format.pad = pad;
    format.format.width = *width;
    format.format.height = *height;
    format.format.code = *code;
    if (xioctl(m_calls, descriptor, VIDIOC_SUBDEV_S_FMT, &format) == -1)
        return errno;
    *code = format.format.code;
    // An adjusted size is not an error: width and height are updated and SizeChanged is returned.
    if (format.format.width == *width && format.format.height == *height)
        return 0;
    std::fprintf(m_err,
                 "Warning: pixel format does not support width and height. Pixel width and hight is changed "
                 "from:\n  width = %u\nheight= %u\nto:\nwidth = %u\nheight = %u\n",
                 *width, *height, format.format.width, format.format.height);
    *width = format.format.width;
    *height = format.format.height;
    return SizeChanged;
}

int V4l2Dev::devSetCamFormat(unsigned pad, unsigned* width, unsigned* height, uint32_t code)
{
    if (!width || !height || code == 0)
        return EINVAL;
    // code is passed by value here, so the driver's chosen code is not returned, unlike
    // devSetFormatIpu.
    return setSubdevFormat(subdev_fds[cam], pad, width, height, &code);
}

int V4l2Dev::devSetFormatIpu(unsigned pad, unsigned* width, unsigned* height, uint32_t* code)
{
    if (!width || !height || !code)
        return EINVAL;
    return setSubdevFormat(subdev_fds[ipu], pad, width, height, code);
}

int V4l2Dev::setSubdevCrop(int descriptor, unsigned pad, unsigned long request, int* left, int* top,
                           unsigned* width, unsigned* height)
{
    // The same rectangle goes through either the selection API with the crop target or the older
    // crop API, chosen by request; the driver's adjusted rectangle is copied back in both cases.
    const v4l2_rect wanted{*left, *top, *width, *height};
    v4l2_rect result{};
    if (request == VIDIOC_SUBDEV_S_SELECTION) {
        v4l2_subdev_selection selection{};
        selection.which = V4L2_SUBDEV_FORMAT_ACTIVE;
        selection.pad = pad;
        selection.target = V4L2_SEL_TGT_CROP;
        selection.r = wanted;
        if (xioctl(m_calls, descriptor, request, &selection) == -1)
            return -1;
        result = selection.r;
    } else {
        v4l2_subdev_crop crop{};
        crop.which = V4L2_SUBDEV_FORMAT_ACTIVE;
        crop.pad = pad;
        crop.rect = wanted;
        if (xioctl(m_calls, descriptor, request, &crop) == -1) {
            std::fprintf(m_err, "Error: Cannot set crop for dev: %s\n", std::strerror(errno));
            return -1;
        }
        result = crop.rect;
    }
    // Each changed field is warned about on its own, then all four are written back whether
    // changed or not.
    if (result.left != wanted.left)
        std::fprintf(m_err, "Warning: Adjust 'crop left' from %d to %d!\n", wanted.left, result.left);
    if (result.top != wanted.top)
        std::fprintf(m_err, "Warning: Adjust 'crop top' from %d to %d!\n", wanted.top, result.top);
    if (result.width != wanted.width)
        std::fprintf(m_err, "Warning: Adjust 'crop width' from %u to %u!\n", wanted.width, result.width);
    if (result.height != wanted.height)
        std::fprintf(m_err, "Warning: Adjust 'crop height' from %u to %u!\n", wanted.height, result.height);
    *left = result.left;
    *top = result.top;
    *width = result.width;
    *height = result.height;
    return 0;
}

int V4l2Dev::devSelectCropCam(unsigned pad, int* left, int* top, unsigned* width, unsigned* height)
{
    if (!left || !top || !width || !height)
        return EINVAL;
    return setSubdevCrop(subdev_fds[cam], pad, VIDIOC_SUBDEV_S_SELECTION, left, top, width, height);
}

int V4l2Dev::devSetCropCamFormat(unsigned pad, int* left, int* top, unsigned* width, unsigned* height)
{
    if (!left || !top || !width || !height)
        return EINVAL;
    return setSubdevCrop(subdev_fds[cam], pad, VIDIOC_SUBDEV_S_CROP, left, top, width, height);
}

int V4l2Dev::setControl(int descriptor, uint32_t id, int32_t value)
{
    v4l2_control control{id, value};
    // On failure report prints the error and returns errno.
    return xioctl(m_calls, descriptor, VIDIOC_S_CTRL, &control) == -1 ? report("VIDIOC_S_CTRL") : 0;
}

int V4l2Dev::devSetControlCam(uint32_t id, int32_t value)
{
    return setControl(subdev_fds[cam], id, value);
}

int V4l2Dev::devSetControlIpu(uint32_t id, int32_t value)
{
    return setControl(subdev_fds[ipu], id, value);
}

int V4l2Dev::setExtControl(int descriptor, uint32_t id, int64_t value)
{
    v4l2_ext_control control{};
    control.id = id;
    control.value64 = value;
    v4l2_ext_controls controls{};
    // A single control in the camera class; value64 carries the full 64-bit value.
    controls.ctrl_class = V4L2_CTRL_CLASS_CAMERA;
    controls.count = 1;
    controls.controls = &control;
    return xioctl(m_calls, descriptor, VIDIOC_S_EXT_CTRLS, &controls) == -1 ? report("VIDIOC_S_EXT_CTRLS") : 0;
}

int V4l2Dev::devSetExtControlCam(uint32_t id, int64_t value)
{
    return setExtControl(subdev_fds[cam], id, value);
}

int V4l2Dev::devSetExtControlIpu(uint32_t id, int64_t value)
{
    return setExtControl(subdev_fds[ipu], id, value);
}

namespace {

v4l2_dbg_register sensorRegister(uint32_t address, uint64_t reg)
{
    v4l2_dbg_register request{};
    // Addresses the chip by sub-device match address and uses 2-byte registers.
    request.match.type = V4L2_CHIP_MATCH_SUBDEV;
    request.match.addr = address;
    request.size = 2;
    request.reg = reg;
    return request;
}

} // namespace

int V4l2Dev::setRegister(int descriptor, uint32_t address, uint64_t reg, uint64_t value)
{
    v4l2_dbg_register request = sensorRegister(address, reg);
    request.val = value;
    return xioctl(m_calls, descriptor, VIDIOC_DBG_S_REGISTER, &request) == -1 ? report("VIDIOC_DBG_S_REGISTER")
                                                                                : 0;
}

int V4l2Dev::getRegister(int descriptor, uint32_t address, uint64_t reg, uint64_t* value)
{
    if (!value)
        return EINVAL;
    v4l2_dbg_register request = sensorRegister(address, reg);
    if (xioctl(m_calls, descriptor, VIDIOC_DBG_G_REGISTER, &request) == -1)
        return report("VIDIOC_DBG_G_REGISTER");
    *value = request.val;
    return 0;
}

int V4l2Dev::devSetCamReg(uint32_t address, uint64_t reg, uint64_t value)
{
    return setRegister(subdev_fds[cam], address, reg, value);
}

int V4l2Dev::devSetIpuReg(uint32_t address, uint64_t reg, uint64_t value)
{
    return setRegister(subdev_fds[ipu], address, reg, value);
}

int V4l2Dev::devGetCamReg(uint32_t address, uint64_t reg, uint64_t* value)
{
    return getRegister(subdev_fds[cam], address, reg, value);
}

int V4l2Dev::devGetIpuReg(uint32_t address, uint64_t reg, uint64_t* value)
{
    return getRegister(subdev_fds[ipu], address, reg, value);
}

// Capture node

int V4l2Dev::devSetPfmt(uint32_t fourcc, unsigned* width, unsigned* height)
{
    if (!width || !height)
        return EINVAL;
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = *width;
    format.fmt.pix.height = *height;
    format.fmt.pix.pixelformat = fourcc;
    format.fmt.pix.field = V4L2_FIELD_ANY;
    if (xioctl(m_calls, video_fd, VIDIOC_S_FMT, &format) == -1) {
        // EINVAL from VIDIOC_S_FMT is taken as an unsupported pixel format and becomes
        // Unsupported; any other error returns errno.
        if (errno != EINVAL)
            return report("VIDIOC_S_FMT");
        std::fputs("video does not support choosen pixel format\n", m_err);
        return Unsupported;
    }
    // As with the sub-device formats, a size the driver adjusted is written back and SizeChanged
    // returned.
    if (format.fmt.pix.width == *width && format.fmt.pix.height == *height)
        return 0;
    *width = format.fmt.pix.width;
    *height = format.fmt.pix.height;
    std::fprintf(m_err,
                 "Warning: pixel format does not support width and height. Pixel width and height is changed "
                 "to:\nres_x = %u\nres_y = %u\n",
                 *width, *height);
    return SizeChanged;
}

int V4l2Dev::devSetStd(uint64_t mask)
{
    // The requested standard must overlap the set supported by the current input; any overlap
    // passes and the whole mask is then set.
    int index = 0;
    if (xioctl(m_calls, video_fd, VIDIOC_G_INPUT, &index) == -1)
        return report("VIDIOC_G_INPUT");
    v4l2_input input{};
    input.index = static_cast<__u32>(index);
    if (xioctl(m_calls, video_fd, VIDIOC_ENUMINPUT, &input) == -1)
        return report("VIDIOC_ENUMINPUT");
    if ((input.std & mask) == 0) {
        std::fputs("unsupported video standard\n", m_err);
        return Unsupported;
    }
    v4l2_std_id standard = mask;
    return xioctl(m_calls, video_fd, VIDIOC_S_STD, &standard) == -1 ? report("VIDIOC_S_STD") : 0;
}

// Streaming

int V4l2Dev::checkCapture(const char* noDevice)
{
    v4l2_capability capability{};
    if (xioctl(m_calls, video_fd, VIDIOC_QUERYCAP, &capability) == -1)
        return errno == EINVAL ? errno_exit(noDevice) : errno_exit("VIDIOC_QUERYCAP");
    if (!(capability.capabilities & V4L2_CAP_VIDEO_CAPTURE))
        return fail("no video capture device", ENODEV);
    if (!(capability.capabilities & V4L2_CAP_STREAMING))
        return fail("capture device does not support streaming i/o", ENODEV);
    return 0;
}

int V4l2Dev::failSetUp(const char* what, int error)
{
    // What was mapped before the failure goes back at once instead of waiting for a close.
    sbuffers.release(m_calls);
    return fail(what, error);
}

int V4l2Dev::devConfigStream(unsigned drops)
{
    // devInit must have opened the capture node first.
    if (video_fd == -1)
        return fail("NOT_INITED", EBADF);
    // A stream already set up keeps its buffers; the driver would refuse new ones anyway.
    if (!sbuffers.isEmpty())
        return fail("VIDIOC_REQBUFS", EBUSY);
    if (const int error = checkCapture(" no V4L2 device"))
        return error;

    v4l2_cropcap cropcap{};
    cropcap.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // When cropping is offered it is reset to the driver's default rectangle; failures of both
    // calls are ignored so setup goes on.
    if (xioctl(m_calls, video_fd, VIDIOC_CROPCAP, &cropcap) == 0) {
        v4l2_crop crop{};
        crop.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        crop.c = cropcap.defrect;
        xioctl(m_calls, video_fd, VIDIOC_S_CROP, &crop);
    }

    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(m_calls, video_fd, VIDIOC_G_FMT, &format) == -1)
        return errno_exit("VIDIOC_G_FMT");

    v4l2_requestbuffers request{};
    request.count = requestedBuffers;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (xioctl(m_calls, video_fd, VIDIOC_REQBUFS, &request) == -1)
        return errno == EINVAL ? errno_exit("does not support ") : errno_exit("VIDIOC_REQBUFS");
    // The driver may grant more than requested; every granted buffer is mapped.
    if (request.count < requestedBuffers)
        return fail("Insufficient buffer memory", ENOMEM);

    const char* step = nullptr;
    // map names the step that failed through step, which becomes the logged message.
    if (const int error = sbuffers.map(m_calls, video_fd, request.count, &step))
        return failSetUp(step, error);
    if (const int error = sbuffers.queueAll(m_calls, video_fd))
        return failSetUp("VIDIOC_QBUF", error);
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(m_calls, video_fd, VIDIOC_STREAMON, &type) == -1)
        return failSetUp("VIDIOC_STREAMON", errno);
    // The first drops frames after STREAMON are discarded; the result of dropping is not checked.
    devDropFrames(drops);
    return 0;
}

int V4l2Dev::devCloseStream()
{
    // Without buffers there is no stream, so a second close returns 0.
    if (sbuffers.isEmpty())
        return 0;
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(m_calls, video_fd, VIDIOC_STREAMOFF, &type) == -1)
        return errno_exit("VIDIOC_STREAMOFF");
    if (const int error = sbuffers.release(m_calls))
        return fail("munmap", error);
    return 0;
}

int V4l2Dev::takeBuffer(v4l2_buffer* buffer)
{
    for (;;) {
        // Waits up to timeout, as set by startBurst, for the node to become readable; EINTR goes
        // back to the caller rather than being retried.
        const int ready = m_calls.waitReadable(video_fd, timeout);
        if (ready == -1) {
            if (errno == EINTR)
                return EINTR;
            return errno_exit("select");
        }
        if (ready == 0)
            return fail("select timeout\n", ETIMEDOUT);
        *buffer = captureBuffer();
        if (xioctl(m_calls, video_fd, VIDIOC_DQBUF, buffer) == 0)
            break;
        // EIO and EAGAIN loop back to wait again; with a non-blocking node, EAGAIN means no filled
        // buffer was ready yet.
        if (errno != EIO && errno != EAGAIN)
            return errno_exit("VIDIOC_DQBUF");
    }
    // An index the table does not know is never used, and cannot be queued again.
    if (buffer->index >= sbuffers.count())
        return fail("Buffers index ", EINVAL);
    return 0;
}

int V4l2Dev::requeue(v4l2_buffer* buffer)
{
    return xioctl(m_calls, video_fd, VIDIOC_QBUF, buffer) == -1 ? errno_exit("VIDIOC_QBUF") : 0;
}

int V4l2Dev::devDropFrames(unsigned n)
{
    // Each frame is dequeued and queued straight back, so the ring keeps all its buffers.
    for (unsigned i = 0; i < n; ++i) {
        v4l2_buffer buffer;
        if (const int error = takeBuffer(&buffer))
            return error;
        if (const int error = requeue(&buffer))
            return error;
    }
    return 0;
}

int V4l2Dev::readFrame(const FrameReader& read)
{
    // Checked before a buffer is taken, so that none drops out of circulation.
    if (sbuffers.isEmpty())
        return EIO;
    v4l2_buffer buffer;
    if (const int error = takeBuffer(&buffer))
        return error;
    const CaptureBuffers::Buffer& mapped = sbuffers.at(buffer.index);
    int error = 0;
    try {
        // The reader sees the mapped bytes in place, valid only for the duration of the call.
        error = read(static_cast<const unsigned char*>(mapped.start), filledLength(mapped, buffer));
    } catch (...) {
        // Requeued before rethrowing, so a throwing reader does not take a buffer out of the ring.
        requeue(&buffer);
        throw;
    }
    if (error) {
        requeue(&buffer);
        return error;
    }
    // On success the requeue result becomes the return value.
    return requeue(&buffer);
}

int V4l2Dev::capture_frame(pixelData_t* frame)
{
    if (!frame)
        return EIO;
    unsigned char* data = nullptr;
    size_t length = 0;
    // The bytes are copied inside the reader, so the buffer goes back to the driver right after
    // the copy.
    const int error = readFrame([&](const unsigned char* bytes, size_t filled) {
        data = copyFrame(bytes, filled);
        if (!data) {
            errno = ENOMEM;
            errno_exit("Image trans., imag data alloc. fail");
            return errno_exit("IMAGE TRANS");
        }
        length = filled;
        return 0;
    });
    // free(nullptr) does nothing, so this covers both a failed copy and a requeue failure after a
    // successful copy.
    if (error) {
        std::free(data);
        return error;
    }
    frame->data = data;
    frame->length = length;
    return 0;
}

void V4l2Dev::startBurst(unsigned drops, unsigned timeoutSeconds)
{
    // timeout is a uint8_t, so larger values are clamped: 300 becomes 255.
    timeout = static_cast<uint8_t>(timeoutSeconds < 255 ? timeoutSeconds : 255);
    devDropFrames(drops);
}

int V4l2Dev::devCaptureEach(unsigned count, unsigned drops, unsigned timeoutSeconds, const FrameReader& read,
                            int* captured)
{
    int ignored = 0;
    // taken aliases *captured when given, so the caller learns how many frames were read before an
    // error.
    int& taken = captured ? *captured : ignored;
    taken = 0;
    // Without a reader nothing happens, not even the drops.
    if (!read)
        return 0;
    startBurst(drops, timeoutSeconds);
    for (unsigned i = 0; i < count; ++i) {
        if (const int error = readFrame(read))
            return error;
        ++taken;
    }
    return 0;
}

int V4l2Dev::devCapture(unsigned count, unsigned drops, unsigned timeoutSeconds, pixelData_t** out, int* captured)
{
    int ignored = 0;
    int& taken = captured ? *captured : ignored;
    taken = 0;
    if (!out)
        return 0;
    startBurst(drops, timeoutSeconds);
    // A count of 0 still drops frames, then returns without allocating and leaves *out untouched.
    if (count == 0)
        return 0;
    // calloc zeroes each record, so every data pointer starts null.
    auto* frames = static_cast<pixelData_t*>(std::calloc(count, sizeof(pixelData_t)));
    if (!frames)
        return ENOMEM;
    for (unsigned i = 0; i < count; ++i) {
        if (const int error = capture_frame(&frames[i])) {
            // On failure every frame taken so far is freed with the array, *out is nulled and the
            // count reset, so the caller owns nothing.
            for (int j = 0; j < taken; ++j)
                std::free(frames[j].data);
            std::free(frames);
            *out = nullptr;
            taken = 0;
            return error;
        }
        ++taken;
    }
    *out = frames;
    return 0;
}

int V4l2Dev::devCaptureStream(pixelData_t* frame)
{
    if (!frame)
        return EINVAL;
    // Two frames are discarded before the one that is kept.
    if (const int error = devDropFrames(2))
        return error;
    return capture_frame(frame);
}

void V4l2Dev::stopSingle(CaptureBuffers& buffers, bool streaming)
{
    // Errors are only printed, so teardown always goes on to unmap the buffers.
    if (streaming) {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(m_calls, video_fd, VIDIOC_STREAMOFF, &type) == -1)
            report("VIDIOC_STREAMOFF");
    }
    if (buffers.release(m_calls) != 0)
        report("munmap");
}

int V4l2Dev::devCaptureSingle(unsigned timeoutSeconds, pixelData_t* frame, int* captured)
{
    // Uses a local buffer set instead of sbuffers, streaming on and off around a single frame.
    if (!frame || !captured)
        return EINVAL;
    v4l2_capability capability{};
    if (xioctl(m_calls, video_fd, VIDIOC_QUERYCAP, &capability) == -1)
        return report("VIDIOC_QUERYCAP");
    if (!(capability.capabilities & V4L2_CAP_VIDEO_CAPTURE)) {
        std::fputs("Videodevice does not support capturing\nAre you sure correct video device is selected?\n",
                   m_err);
        return Unsupported;
    }
    if (!(capability.capabilities & V4L2_CAP_STREAMING)) {
        std::fputs("Videodevice does not support streaming\n", m_err);
        return Unsupported;
    }

    v4l2_requestbuffers request{};
    request.count = requestedBuffers;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (xioctl(m_calls, video_fd, VIDIOC_REQBUFS, &request) == -1)
        return report("VIDIOC_REQBUFS");
    if (request.count < requestedBuffers) {
        std::fputs("Not enough memory for buffers\n", m_err);
        return ENOMEM;
    }

    CaptureBuffers buffers;
    const char* step = nullptr;
    int error = buffers.map(m_calls, video_fd, request.count, &step);
    // Queueing is tried only after a successful map; step names whichever of the two failed.
    if (error == 0 && (error = buffers.queueAll(m_calls, video_fd)) != 0)
        step = "VIDIOC_QBUF";
    if (error != 0) {
        errno = error;
        report(step);
        stopSingle(buffers, false);
        return error;
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(m_calls, video_fd, VIDIOC_STREAMON, &type) == -1) {
        error = report("VIDIOC_STREAMON");
        std::fputs("Chosen pixel-format is not supported\n", m_err);
        stopSingle(buffers, false);
        return error;
    }

    // No limit for 0; beyond what the wait can take, the longest it can.
    const unsigned longest = static_cast<unsigned>(std::numeric_limits<int>::max());
    // 0 waits without limit (-1); other values are clamped to the largest int, so 4000000000
    // becomes 2147483647.
    const int limit = timeoutSeconds == 0 ? -1 : static_cast<int>(timeoutSeconds < longest ? timeoutSeconds : longest);
    v4l2_buffer buffer = captureBuffer();
    for (;;) {
        const int ready = m_calls.waitReadable(video_fd, limit);
        // Unlike takeBuffer, an interrupted wait is retried here.
        if (ready == -1 && errno == EINTR)
            continue;
        if (ready == -1) {
            error = report("select");
            break;
        }
        if (ready == 0) {
            std::fputs("select timeout\n", m_err);
            error = ETIMEDOUT;
            break;
        }
        buffer = captureBuffer();
        if (xioctl(m_calls, video_fd, VIDIOC_DQBUF, &buffer) == 0)
            break;
        // Only EAGAIN retries; EIO ends the capture here, unlike in takeBuffer.
        if (errno != EAGAIN) {
            error = report("VIDIOC_DQBUF");
            break;
        }
    }
    if (error == 0 && buffer.index >= buffers.count()) {
        std::fputs("Buffers index out of range\n", m_err);
        error = EINVAL;
    }
    if (error == 0) {
        const size_t length = filledLength(buffers.at(buffer.index), buffer);
        frame->data = copyFrame(buffers.at(buffer.index).start, length);
        frame->length = frame->data ? length : 0;
        // captured is set only when the copy exists; a requeue failure is just printed, since
        // streaming stops right after.
        if (frame->data) {
            *captured = 1;
            if (xioctl(m_calls, video_fd, VIDIOC_QBUF, &buffer) == -1)
                report("VIDIOC_QBUF");
        } else {
            error = ENOMEM;
        }
    }
    // Streaming is stopped and the local buffers unmapped on every path that reached STREAMON.
    stopSingle(buffers, true);
    return error;
}

// Utilities

int V4l2Dev::devParseDriverStamp(const char* text, unsigned* bus, unsigned* address)
{
    if (!text || !bus || !address)
        return EINVAL;
    // Reads two hex numbers with one separator between them: "2-0048" gives bus 2 and address
    // 0x48; an address of 0, as when no second number follows, yields ENXIO.
    char* end = nullptr;
    *bus = static_cast<unsigned>(std::strtoul(text, &end, 16));
    // Skip the one separator, but never past the end of the text.
    if (*end != '\0')
        ++end;
    *address = static_cast<unsigned>(std::strtoul(end, nullptr, 16));
    return *address == 0 ? ENXIO : 0;
}

} // namespace Camera
