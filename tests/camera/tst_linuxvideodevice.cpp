/*
 * Tests LinuxVideoDevice, the layer over open, close, ioctl, mmap, munmap and a wait for
 * readability, using /dev/null, pipes, temporary files and a temporary system root instead of
 * video hardware. Each check compares a return value and the errno the call leaves behind. The
 * last two tests stack V4l2Dev on the same layer. They show how its device set-up, stream, format,
 * register, capture and media-pipeline calls report the errors that ordinary files produce.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <QtTest>

#include <linux/videodev2.h>

#include "camera/linuxvideodevice.h"
#include "camera/v4l2dev.h"
#include "tests/support/testsysroot.h"

using Camera::LinuxVideoDevice;
using Camera::V4l2Dev;
using KT7Test::TestSysroot;

// The kernel calls against ordinary files, which are no video devices.
class TestLinuxVideoDevice : public QObject
{
    Q_OBJECT
private slots:
    void openMissingFile();
    void ioctlOnOrdinaryFiles();
    void mapping();
    void waiting();
    void layerOverOrdinaryFiles();
    void mediaPipelineOverOrdinaryFiles();
};

void TestLinuxVideoDevice::openMissingFile()
{
    TestSysroot sysroot;
    LinuxVideoDevice calls;

    // errno is zeroed before each call so that a stale value cannot satisfy the comparison that
    // follows.
    errno = 0;
    // sysroot.path places the device path inside the temporary root, where no file exists, so open
    // fails with ENOENT.
    QCOMPARE(calls.open(QFile::encodeName(sysroot.path("/dev/video0")), O_RDWR), -1);
    QCOMPARE(errno, ENOENT);
    errno = 0;
    QCOMPARE(calls.close(-1), -1);
    QCOMPARE(errno, EBADF);
}

void TestLinuxVideoDevice::ioctlOnOrdinaryFiles()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    LinuxVideoDevice calls;
    // /dev/null opens like a device but answers no V4L2 request.
    const int null = calls.open("/dev/null", O_RDWR | O_NONBLOCK);
    QVERIFY(null >= 0);
    const int temporary = calls.open(QFile::encodeName(file.fileName()), O_RDWR);
    QVERIFY(temporary >= 0);

    for (int descriptor : {null, temporary}) {
        v4l2_capability capability{};
        errno = 0;
        // ENOTTY means the file does not support the request at all.
        QCOMPARE(calls.ioctl(descriptor, VIDIOC_QUERYCAP, &capability), -1);
        QCOMPARE(errno, ENOTTY);
        QCOMPARE(calls.close(descriptor), 0);
    }
    errno = 0;
    // The descriptor was already closed in the loop, so the call fails with EBADF even with a null
    // argument.
    QCOMPARE(calls.ioctl(null, VIDIOC_QUERYCAP, nullptr), -1);
    QCOMPARE(errno, EBADF);
}

void TestLinuxVideoDevice::mapping()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    // One 4096-byte page of 'k' is written and flushed, so the mapping through the handle sees the
    // data.
    QVERIFY(file.write(QByteArray(4096, 'k')) == 4096);
    QVERIFY(file.flush());
    LinuxVideoDevice calls;

    // A file maps like a capture buffer and unmaps again.
    void* start = calls.mmap(4096, 0, file.handle());
    QVERIFY(start != MAP_FAILED);
    // The last byte of the page shows that the mapping covers the whole 4096 bytes.
    QCOMPARE(static_cast<const char*>(start)[4095], 'k');
    QCOMPARE(calls.munmap(start, 4096), 0);

    const int null = calls.open("/dev/null", O_RDWR);
    errno = 0;
    // /dev/null refuses to be mapped, which gives ENODEV.
    QVERIFY(calls.mmap(4096, 0, null) == MAP_FAILED);
    QCOMPARE(errno, ENODEV);
    calls.close(null);
    errno = 0;
    QVERIFY(calls.mmap(4096, 0, -1) == MAP_FAILED);
    QCOMPARE(errno, EBADF);
    errno = 0;
    // start is already unmapped, and start + 1 is not page aligned, so munmap fails with EINVAL.
    QCOMPARE(calls.munmap(static_cast<char*>(start) + 1, 4096), -1);
    QCOMPARE(errno, EINVAL);
}

void TestLinuxVideoDevice::waiting()
{
    LinuxVideoDevice calls;
    int ends[2];
    QCOMPARE(::pipe(ends), 0);

    // Nothing to read: only looking passes the limit at once.
    QCOMPARE(calls.waitReadable(ends[0], 0), 0);
    QCOMPARE(::write(ends[1], "x", 1), ssize_t(1));
    // Once one byte is pending, both the limit 1 and the limit -1 return 1 straight away.
    QCOMPARE(calls.waitReadable(ends[0], 1), 1);
    QCOMPARE(calls.waitReadable(ends[0], -1), 1);
    ::close(ends[0]);
    ::close(ends[1]);

    // Both the invalid descriptor -1 and the read end closed above give -1 with EBADF.
    errno = 0;
    QCOMPARE(calls.waitReadable(-1, 0), -1);
    QCOMPARE(errno, EBADF);
    errno = 0;
    QCOMPARE(calls.waitReadable(ends[0], 0), -1);
    QCOMPARE(errno, EBADF);
}

void TestLinuxVideoDevice::layerOverOrdinaryFiles()
{
    TestSysroot sysroot;
    // Empty ordinary files at the device paths let the open calls in devInit and devInitCam
    // succeed.
    QVERIFY(sysroot.writeFile("/dev/video0", QByteArray()));
    QVERIFY(sysroot.writeFile("/dev/v4l-subdev0", QByteArray()));
    LinuxVideoDevice calls;
    V4l2Dev dev(calls);
    FILE* sink = std::tmpfile();
    QVERIFY(sink);
    // Both V4l2Dev output streams go to a temporary file, and they are set back to stdout and
    // stderr before that file is closed.
    dev.setStreams(sink, sink);

    // The instrument paths land in the system root.
    QCOMPARE(dev.devInit("/dev/video0"), 0);
    QCOMPARE(dev.devInitCam("/dev/v4l-subdev0"), 0);
    // With no file at this path, the errno value itself is returned instead of -1.
    QCOMPARE(dev.devInitIpu("/dev/v4l-subdev1"), ENOENT);

    QCOMPARE(dev.devConfigStream(1), ENOTTY);
    // lastError names the failing request together with errno 25, which is ENOTTY on Linux.
    QVERIFY(QByteArray(dev.lastError()).startsWith("VIDIOC_QUERYCAP error 25, "));
    unsigned width = 2592;
    unsigned height = 1944;
    QCOMPARE(dev.devSetCamFormat(0, &width, &height, 0x2001), ENOTTY);
    QCOMPARE(dev.devSetControlCam(V4L2_CID_EXPOSURE, 10), ENOTTY);
    uint64_t value = 0;
    QCOMPARE(dev.devGetCamReg(0x48, 0, &value), ENOTTY);
    Camera::pixelData_t frame{};
    int captured = 0;
    QCOMPARE(dev.devCaptureSingle(1, &frame, &captured), ENOTTY);

    // Both teardown calls return 0 even after every request failed.
    QCOMPARE(dev.devDelete(), 0);
    QCOMPARE(dev.devDeleteCam(), 0);
    dev.setStreams(stdout, stderr);
    std::fclose(sink);
}

void TestLinuxVideoDevice::mediaPipelineOverOrdinaryFiles()
{
    TestSysroot sysroot;
    LinuxVideoDevice calls;
    V4l2Dev dev(calls);

    // Without /dev/media0, each media call returns its own "missing" code.
    QCOMPARE(dev.devInitCtls("mt9p031 2-0048"), int(V4l2Dev::MediaMissing));
    QCOMPARE(dev.devSetFormatIpuCSI("mt9p031 2-0048", 16, 54, 2592, 1944, "Y8"), int(V4l2Dev::FormatMediaMissing));

    QVERIFY(sysroot.writeFile("/dev/media0", QByteArray()));
    // An empty /dev/media0 opens, but enumerating its entities fails, and both calls report the
    // same code.
    QCOMPARE(dev.devInitCtls("mt9p031 2-0048"), int(V4l2Dev::EnumerateFailed));
    QCOMPARE(dev.devSetFormatIpuCSI("mt9p031 2-0048", 16, 54, 2592, 1944, "Y8"), int(V4l2Dev::EnumerateFailed));
}

QTEST_GUILESS_MAIN(TestLinuxVideoDevice)
#include "tst_linuxvideodevice.moc"
