/*
 * Unit tests for Camera::V4l2Dev, run against FakeVideoDevice, a fake of the kernel video and
 * subdevice nodes that records every call. A V4l2Fixture holds the fake together with a device
 * bound to it. Each test calls a dev method, then checks three things: the return code, the text
 * in the captured error stream (f->err()), and the fake's state, such as open descriptors,
 * recorded calls, pad formats, crops, controls and registers. Failures are injected with failAt on
 * a named call, and driver rounding of sizes or crops is injected with adjust callbacks. The last
 * group checks the static pixel-format and video-standard tables row by row.
 */
#include <cerrno>
#include <cstring>
#include <memory>

#include <QtTest>

#include <linux/media-bus-format.h>
#include <linux/v4l2-controls.h>
#include <linux/videodev2.h>

#include "camera/v4l2dev.h"
#include "camera/v4l2tables.h"
#include "tests/support/videodevice/fakevideodevice.h"
#include "tests/support/videodevice/v4l2fixture.h"

using Camera::V4l2Dev;
using KT7Test::FakeVideoDevice;
using KT7Test::V4l2Fixture;

namespace {

// Entity names of the sensor and CSI nodes in the fake; hasControl, padFormat and padCrop take
// them to tell which node a setting landed on.
const QString sensor = QString::fromLatin1(FakeVideoDevice::sensorEntity);
const QString csi = QString::fromLatin1(FakeVideoDevice::csiEntity);

// Builds the strerror text the device appends to its messages, so the expected output follows the
// host's wording.
QString reason(int error)
{
    return QString::fromLatin1(std::strerror(error));
}

} // namespace

class TestV4l2Dev : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void nullPaths();
    void initTwiceIsBusy();
    void initOpenFailure();
    void deleteCaptureNode();
    void deleteCaptureNodeCloseFails();
    void subdevSlots();
    void subdevCloseFails();
    void destructionReleasesEverything();

    void camFormat_data();
    void camFormat();
    void ipuFormatReturnsCode();
    void crops_data();
    void crops();
    void controls();
    void controlFailures_data();
    void controlFailures();
    void registers();
    void registerFailures();

    void captureFormat_data();
    void captureFormat();
    void videoStandard_data();
    void videoStandard();

    void driverStamp_data();
    void driverStamp();
    void errnoExit();

    void pixelFormats_data();
    void pixelFormats();
    void videoStandards_data();
    void videoStandards();
    void rowsPastTheEnd();

private:
    // Recreated by init before every test function and dropped by cleanup, so descriptor counts,
    // recorded calls and captured error text start fresh in each test.
    std::unique_ptr<V4l2Fixture> f;
};

void TestV4l2Dev::init()
{
    f = std::make_unique<V4l2Fixture>();
    QVERIFY(f->isValid());
}

void TestV4l2Dev::cleanup()
{
    f.reset();
}

void TestV4l2Dev::nullPaths()
{
    // Null paths are rejected with EINVAL before the fake sees any call.
    QCOMPARE(f->dev.devInit(nullptr), EINVAL);
    QCOMPARE(f->dev.devInitCam(nullptr), EINVAL);
    QCOMPARE(f->dev.devInitIpu(nullptr), EINVAL);
    QCOMPARE(f->dev.devInitCtls(nullptr), EINVAL);
    QVERIFY(f->fake.calls().isEmpty());
}

void TestV4l2Dev::initTwiceIsBusy()
{
    QCOMPARE(f->dev.devInit("/dev/video0"), 0);
    const int descriptor = f->dev.videoDescriptor();

    // A second devInit on an open capture node fails with EBUSY without opening again: exactly one
    // open is recorded and the descriptor is unchanged.
    QCOMPARE(f->dev.devInit("/dev/video0"), EBUSY);

    QCOMPARE(f->err(), QStringLiteral("video device is currently in use\n"));
    QCOMPARE(f->dev.videoDescriptor(), descriptor);
    QCOMPARE(f->fake.lines(QStringLiteral("open")), QStringList{QStringLiteral("open /dev/video0")});
}

void TestV4l2Dev::initOpenFailure()
{
    // The fake has no /dev/video7, so open fails with ENOENT; the descriptor stays -1, which is
    // why the following devInit can still succeed.
    QCOMPARE(f->dev.devInit("/dev/video7"), ENOENT);

    QCOMPARE(f->err(), QStringLiteral("videodev_init: open: ") + reason(ENOENT) + QLatin1Char('\n'));
    QCOMPARE(f->dev.videoDescriptor(), -1);
    QCOMPARE(f->dev.devInit("/dev/video0"), 0);
}

void TestV4l2Dev::deleteCaptureNode()
{
    // Deleting a capture node that was never opened returns 0, prints a notice and makes no call.
    QCOMPARE(f->dev.devDelete(), 0);
    QCOMPARE(f->err(), QStringLiteral("videodevice is not in use\n"));
    QVERIFY(f->fake.calls().isEmpty());

    QCOMPARE(f->dev.devInit("/dev/video0"), 0);
    QCOMPARE(f->dev.devDelete(), 0);
    QCOMPARE(f->dev.videoDescriptor(), -1);
    QCOMPARE(f->fake.openDescriptors(), 0);
}

void TestV4l2Dev::deleteCaptureNodeCloseFails()
{
    QCOMPARE(f->dev.devInit("/dev/video0"), 0);
    f->fake.failAt(QStringLiteral("close"), 1, EIO);

    // When close fails, its errno is returned and the descriptor is kept, so the node still counts
    // as open.
    QCOMPARE(f->dev.devDelete(), EIO);

    QCOMPARE(f->err(), QStringLiteral("videodev_delete: close: ") + reason(EIO) + QLatin1Char('\n'));
    QVERIFY(f->dev.videoDescriptor() != -1);
}

void TestV4l2Dev::subdevSlots()
{
    // Unlike devDelete, the sensor and IPU deletes return -1 when their slot is empty.
    QCOMPARE(f->dev.devDeleteCam(), -1);
    QCOMPARE(f->dev.devDeleteIpu(), -1);
    QCOMPARE(f->dev.devInitCam("/dev/v4l-subdev0"), 0);
    QCOMPARE(f->dev.devInitIpu("/dev/v4l-subdev2"), 0);
    // Each slot is busy once open, whatever path the second call names.
    QCOMPARE(f->dev.devInitCam("/dev/v4l-subdev0"), EBUSY);
    QCOMPARE(f->dev.devInitIpu("/dev/v4l-subdev9"), EBUSY);

    // Each twin works on its own node.
    QCOMPARE(f->dev.devSetControlCam(V4L2_CID_HFLIP, 1), 0);
    QCOMPARE(f->dev.devSetControlIpu(V4L2_CID_VFLIP, 1), 0);
    QVERIFY(f->fake.hasControl(sensor, V4L2_CID_HFLIP));
    QVERIFY(!f->fake.hasControl(sensor, V4L2_CID_VFLIP));
    QVERIFY(f->fake.hasControl(csi, V4L2_CID_VFLIP));

    QCOMPARE(f->dev.devDeleteCam(), 0);
    // After a successful delete the slot is empty again, so a second delete gives -1.
    QCOMPARE(f->dev.devDeleteCam(), -1);
    QCOMPARE(f->dev.devDeleteIpu(), 0);
    QCOMPARE(f->fake.openDescriptors(), 0);
    QVERIFY(f->err().isEmpty());
}

void TestV4l2Dev::subdevCloseFails()
{
    QCOMPARE(f->dev.devInitCam("/dev/v4l-subdev0"), 0);
    f->fake.failAt(QStringLiteral("close"), 1, EIO);

    // A failed close gives -1, the same code as deleting an empty slot.
    QCOMPARE(f->dev.devDeleteCam(), -1);
    // The slot stays taken until a close succeeds.
    QCOMPARE(f->dev.devInitCam("/dev/v4l-subdev0"), EBUSY);
}

void TestV4l2Dev::destructionReleasesEverything()
{
    {
        // A local V4l2Dev on the same fake shows that its destructor alone leaves no open
        // descriptor, no mapped buffer and no running stream after devConfigStream. setStreams
        // sends its messages to stdout instead of the fixture's capture.
        V4l2Dev dev(f->fake);
        dev.setStreams(stdout, stdout);
        QCOMPARE(dev.devInit("/dev/video0"), 0);
        QCOMPARE(dev.devInitCam("/dev/v4l-subdev0"), 0);
        QCOMPARE(dev.devConfigStream(0), 0);
    }
    QCOMPARE(f->fake.openDescriptors(), 0);
    QCOMPARE(f->fake.mappedBuffers(), 0);
    QVERIFY(!f->fake.isStreaming());
}

void TestV4l2Dev::camFormat_data()
{
    QTest::addColumn<unsigned>("alignment");
    QTest::addColumn<uint32_t>("code");
    QTest::addColumn<int>("expected");
    QTest::addColumn<unsigned>("width");
    QTest::addColumn<unsigned>("height");

    QTest::newRow("accepted") << 1u << uint32_t(MEDIA_BUS_FMT_Y8_1X8) << 0 << 2592u << 1944u;
    // With alignment 64 the fake rounds each size down: 2592 - 2592 % 64 = 2560 and 1944 - 1944 %
    // 64 = 1920. The call therefore returns SizeChanged and writes the new size back through w and
    // h.
    QTest::newRow("size changed") << 64u << uint32_t(MEDIA_BUS_FMT_Y8_1X8) << int(V4l2Dev::SizeChanged) << 2560u
                                  << 1920u;
    // A zero bus code is refused with EINVAL and w, h keep the values passed in.
    QTest::newRow("no code") << 1u << 0u << EINVAL << 2592u << 1944u;
}

void TestV4l2Dev::camFormat()
{
    QFETCH(unsigned, alignment);
    QFETCH(uint32_t, code);
    QFETCH(int, expected);
    QFETCH(unsigned, width);
    QFETCH(unsigned, height);
    QCOMPARE(f->dev.devInitCam("/dev/v4l-subdev0"), 0);
    // The callback plays the driver rewriting the requested pad format; alignment 1 leaves it as
    // asked.
    f->fake.setFormatAdjust([alignment](const QString&, unsigned, v4l2_mbus_framefmt* format) {
        format->width -= format->width % alignment;
        format->height -= format->height % alignment;
    });
    unsigned w = 2592;
    unsigned h = 1944;

    QCOMPARE(f->dev.devSetCamFormat(0, &w, &h, code), expected);

    QCOMPARE(w, width);
    QCOMPARE(h, height);
    if (expected == int(V4l2Dev::SizeChanged)) {
        QCOMPARE(f->err(), QStringLiteral("Warning: pixel format does not support width and height. Pixel width "
                                          "and hight is changed from:\n  width = 2592\nheight= 1944\nto:\n"
                                          "width = 2560\nheight = 1920\n"));
        QCOMPARE(f->fake.padFormat(sensor, 0).width, 2560u);
    }
    // A null width pointer is rejected with EINVAL.
    QCOMPARE(f->dev.devSetCamFormat(0, nullptr, &h, code), EINVAL);

    f->fake.clearCalls();
    // A failing VIDIOC_SUBDEV_S_FMT returns its errno and adds nothing to the error text.
    f->fake.failAt(QStringLiteral("VIDIOC_SUBDEV_S_FMT"), 1, EINVAL);
    const QString before = f->err();
    QCOMPARE(f->dev.devSetCamFormat(0, &w, &h, MEDIA_BUS_FMT_Y8_1X8), EINVAL);
    QCOMPARE(f->err(), before);
}

void TestV4l2Dev::ipuFormatReturnsCode()
{
    QCOMPARE(f->dev.devInitIpu("/dev/v4l-subdev2"), 0);
    // The fake changes the bus code. devSetFormatIpu reports the code the driver chose back
    // through its pointer, whereas devSetCamFormat takes the code by value.
    f->fake.setFormatAdjust([](const QString&, unsigned, v4l2_mbus_framefmt* format) {
        format->code = MEDIA_BUS_FMT_Y10_1X10;
    });
    unsigned w = 640;
    unsigned h = 480;
    uint32_t code = MEDIA_BUS_FMT_Y8_1X8;

    QCOMPARE(f->dev.devSetFormatIpu(2, &w, &h, &code), 0);

    QCOMPARE(code, uint32_t(MEDIA_BUS_FMT_Y10_1X10));
    QCOMPARE(f->fake.padFormat(csi, 2).width, 640u);
    // A null code pointer is rejected with EINVAL.
    QCOMPARE(f->dev.devSetFormatIpu(2, &w, &h, nullptr), EINVAL);
}

void TestV4l2Dev::crops_data()
{
    QTest::addColumn<bool>("selection");
    QTest::addColumn<bool>("adjust");
    QTest::addColumn<QString>("request");

    // Both crop entry points run with and without driver rounding; the request column names the
    // call each one issues.
    QTest::newRow("selection as asked") << true << false << "VIDIOC_SUBDEV_S_SELECTION";
    QTest::newRow("selection adjusted") << true << true << "VIDIOC_SUBDEV_S_SELECTION";
    QTest::newRow("crop as asked") << false << false << "VIDIOC_SUBDEV_S_CROP";
    QTest::newRow("crop adjusted") << false << true << "VIDIOC_SUBDEV_S_CROP";
}

void TestV4l2Dev::crops()
{
    QFETCH(bool, selection);
    QFETCH(bool, adjust);
    QFETCH(QString, request);
    QCOMPARE(f->dev.devInitCam("/dev/v4l-subdev0"), 0);
    if (adjust) {
        // The sensor crops on even coordinates and sizes.
        f->fake.setCropAdjust([](const QString&, unsigned, v4l2_rect* r) {
            // Clearing bit 0 rounds the odd request down: 17 to 16, 55 to 54, 2591 to 2590 and
            // 1943 to 1942.
            r->left &= ~1;
            r->top &= ~1;
            r->width &= ~1u;
            r->height &= ~1u;
        });
    }
    // Picks the selection or the crop entry point for the row, so the same checks cover both.
    auto crop = [&](int* l, int* t, unsigned* w, unsigned* h) {
        return selection ? f->dev.devSelectCropCam(0, l, t, w, h) : f->dev.devSetCropCamFormat(0, l, t, w, h);
    };
    int left = 17;
    int top = 55;
    unsigned width = 2591;
    unsigned height = 1943;

    QCOMPARE(crop(&left, &top, &width, &height), 0);

    // The call is recorded with the requested values, before the fake rounds them; the rounded
    // values come back only through the pointers.
    QCOMPARE(f->fake.lines(request), QStringList{request + QStringLiteral(" pad 0 crop (17,55)/2591x1943")});
    if (adjust) {
        QCOMPARE(left, 16);
        QCOMPARE(height, 1942u);
        QCOMPARE(f->err(), QStringLiteral("Warning: Adjust 'crop left' from 17 to 16!\n"
                                          "Warning: Adjust 'crop top' from 55 to 54!\n"
                                          "Warning: Adjust 'crop width' from 2591 to 2590!\n"
                                          "Warning: Adjust 'crop height' from 1943 to 1942!\n"));
    } else {
        QCOMPARE(left, 17);
        QVERIFY(f->err().isEmpty());
    }
    QCOMPARE(f->fake.padCrop(sensor, 0).left, left);

    f->fake.clearCalls();
    f->fake.failAt(request, 1, EINVAL);
    const QString before = f->err();
    // Both paths return -1 on a failed call, but only the crop path prints an error.
    QCOMPARE(crop(&left, &top, &width, &height), -1);
    const QString message = selection ? QString()
                                      : QStringLiteral("Error: Cannot set crop for dev: ") + reason(EINVAL) + "\n";
    QCOMPARE(f->err(), before + message);
    // A null left pointer is rejected with EINVAL on either path.
    QCOMPARE(crop(nullptr, &top, &width, &height), EINVAL);
}

void TestV4l2Dev::controls()
{
    QCOMPARE(f->dev.devInitCam("/dev/v4l-subdev0"), 0);

    QCOMPARE(f->dev.devSetControlCam(V4L2_CID_EXPOSURE, 1234), 0);
    // 0x100000001 needs more than 32 bits; the logged 4294967297 shows that the extended control
    // keeps all 64 bits and is sent in the camera control class.
    QCOMPARE(f->dev.devSetExtControlCam(V4L2_CID_TEST_PATTERN, 0x100000001LL), 0);

    QCOMPARE(f->fake.control(sensor, V4L2_CID_EXPOSURE), int64_t(1234));
    QCOMPARE(f->fake.control(sensor, V4L2_CID_TEST_PATTERN), int64_t(0x100000001LL));
    QCOMPARE(f->fake.lines(QStringLiteral("VIDIOC_S_EXT_CTRLS")),
             QStringList{QStringLiteral("VIDIOC_S_EXT_CTRLS class 0x%1 0x%2 = 4294967297")
                             .arg(V4L2_CTRL_CLASS_CAMERA, 0, 16)
                             .arg(V4L2_CID_TEST_PATTERN, 0, 16)});
}

void TestV4l2Dev::controlFailures_data()
{
    QTest::addColumn<bool>("extended");
    QTest::addColumn<QString>("request");

    QTest::newRow("control") << false << "VIDIOC_S_CTRL";
    QTest::newRow("extended control") << true << "VIDIOC_S_EXT_CTRLS";
}

void TestV4l2Dev::controlFailures()
{
    QFETCH(bool, extended);
    QFETCH(QString, request);
    QCOMPARE(f->dev.devInitCam("/dev/v4l-subdev0"), 0);
    f->fake.failAt(request, 1, ERANGE);

    const int result = extended ? f->dev.devSetExtControlCam(V4L2_CID_EXPOSURE, 1)
                                : f->dev.devSetControlCam(V4L2_CID_EXPOSURE, 1);

    // A failed control call returns its errno, prints the request name with strerror, and leaves
    // the control unset on the sensor.
    QCOMPARE(result, ERANGE);
    QCOMPARE(f->err(), request + QStringLiteral(": ") + reason(ERANGE) + QLatin1Char('\n'));
    QVERIFY(!f->fake.hasControl(sensor, V4L2_CID_EXPOSURE));
}

void TestV4l2Dev::registers()
{
    QCOMPARE(f->dev.devInitCam("/dev/v4l-subdev0"), 0);
    f->fake.registers().setValue(0x00, 0x1801);

    // Writes 0x60 to register 0x35 of chip address 0x48; the log shows it sent with size 2.
    // Reading register 0x00 then returns the 0x1801 preset in the fake.
    QCOMPARE(f->dev.devSetCamReg(0x48, 0x35, 0x60), 0);
    uint64_t chip = 0;
    QCOMPARE(f->dev.devGetCamReg(0x48, 0x00, &chip), 0);

    QCOMPARE(f->fake.registers().value(0x35), uint64_t(0x60));
    QCOMPARE(chip, uint64_t(0x1801));
    QCOMPARE(f->fake.lines(QStringLiteral("VIDIOC_DBG_S_REGISTER")),
             QStringList{QStringLiteral("VIDIOC_DBG_S_REGISTER 0x48 reg 0x35 size 2 = 0x60")});
    // A null output pointer is rejected with EINVAL.
    QCOMPARE(f->dev.devGetCamReg(0x48, 0x00, nullptr), EINVAL);
}

void TestV4l2Dev::registerFailures()
{
    QCOMPARE(f->dev.devInitCam("/dev/v4l-subdev0"), 0);
    f->fake.failAt(QStringLiteral("VIDIOC_DBG_S_REGISTER"), 1, EIO);
    f->fake.failAt(QStringLiteral("VIDIOC_DBG_G_REGISTER"), 1, ENXIO);
    uint64_t value = 7;

    QCOMPARE(f->dev.devSetCamReg(0x48, 0x0D, 1), EIO);
    QCOMPARE(f->dev.devGetCamReg(0x48, 0x0D, &value), ENXIO);

    // A failed read leaves the output at its earlier value.
    QCOMPARE(value, uint64_t(7));
    QCOMPARE(f->err(), QStringLiteral("VIDIOC_DBG_S_REGISTER: ") + reason(EIO) + "\nVIDIOC_DBG_G_REGISTER: "
                           + reason(ENXIO) + "\n");
    // Without an open sensor node the call fails on the descriptor.
    QCOMPARE(f->dev.devDeleteCam(), 0);
    QCOMPARE(f->dev.devSetCamReg(0x48, 0x0D, 1), EBADF);
}

void TestV4l2Dev::captureFormat_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("halve");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("message");

    QTest::newRow("accepted") << 0 << false << 0 << QString();
    // Halving 2592x1944 gives 1296x972; the call returns SizeChanged, reports the new size and
    // writes it back.
    QTest::newRow("size changed") << 0 << true << int(V4l2Dev::SizeChanged)
                                  << "Warning: pixel format does not support width and height. Pixel width and "
                                     "height is changed to:\nres_x = 1296\nres_y = 972\n";
    // EINVAL from VIDIOC_S_FMT is turned into a return of 1 with its own message. Any other errno,
    // EBUSY here, is returned unchanged, prefixed by the call name.
    QTest::newRow("format refused") << EINVAL << false << 1 << "video does not support choosen pixel format\n";
    QTest::newRow("node busy") << EBUSY << false << EBUSY << "VIDIOC_S_FMT: " + reason(EBUSY) + "\n";
}

void TestV4l2Dev::captureFormat()
{
    QFETCH(int, error);
    QFETCH(bool, halve);
    QFETCH(int, expected);
    QFETCH(QString, message);
    QCOMPARE(f->dev.devInit("/dev/video0"), 0);
    if (error)
        f->fake.failAt(QStringLiteral("VIDIOC_S_FMT"), 1, error);
    if (halve) {
        f->fake.setCaptureAdjust([](v4l2_pix_format* format) {
            format->width /= 2;
            format->height /= 2;
        });
    }
    unsigned width = 2592;
    unsigned height = 1944;

    QCOMPARE(f->dev.devSetPfmt(V4L2_PIX_FMT_GREY, &width, &height), expected);

    QCOMPARE(f->err(), message);
    // On a refused format the size keeps the values passed in.
    QCOMPARE(width, halve ? 1296u : 2592u);
    if (error == 0)
        QCOMPARE(f->fake.captureFormat().width, width);
    // A null height pointer is rejected with EINVAL.
    QCOMPARE(f->dev.devSetPfmt(V4L2_PIX_FMT_GREY, &width, nullptr), EINVAL);
}

void TestV4l2Dev::videoStandard_data()
{
    QTest::addColumn<v4l2_std_id>("inputStandards");
    QTest::addColumn<v4l2_std_id>("mask");
    QTest::addColumn<QString>("failingCall");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("message");

    QTest::newRow("PAL") << v4l2_std_id(V4L2_STD_ALL) << v4l2_std_id(V4L2_STD_PAL) << QString() << 0 << QString();
    // An NTSC-only input cannot take a SECAM mask; the call returns 1 with no ioctl failing.
    QTest::newRow("not on this input") << v4l2_std_id(V4L2_STD_NTSC) << v4l2_std_id(V4L2_STD_SECAM) << QString()
                                       << 1 << "unsupported video standard\n";
    // A failure of any of the three calls (reading the input, enumerating it, setting the
    // standard) returns that errno under the call's name.
    QTest::newRow("input unknown") << v4l2_std_id(V4L2_STD_ALL) << v4l2_std_id(V4L2_STD_PAL) << "VIDIOC_G_INPUT"
                                   << EIO << "VIDIOC_G_INPUT: " + reason(EIO) + "\n";
    QTest::newRow("input not listed") << v4l2_std_id(V4L2_STD_ALL) << v4l2_std_id(V4L2_STD_PAL)
                                      << "VIDIOC_ENUMINPUT" << EIO << "VIDIOC_ENUMINPUT: " + reason(EIO) + "\n";
    QTest::newRow("standard refused") << v4l2_std_id(V4L2_STD_ALL) << v4l2_std_id(V4L2_STD_PAL) << "VIDIOC_S_STD"
                                      << EIO << "VIDIOC_S_STD: " + reason(EIO) + "\n";
}

void TestV4l2Dev::videoStandard()
{
    QFETCH(v4l2_std_id, inputStandards);
    QFETCH(v4l2_std_id, mask);
    QFETCH(QString, failingCall);
    QFETCH(int, expected);
    QFETCH(QString, message);
    QCOMPARE(f->dev.devInit("/dev/video0"), 0);
    f->fake.setInputStandards(inputStandards);
    if (!failingCall.isEmpty())
        f->fake.failAt(failingCall, 1, EIO);

    QCOMPARE(f->dev.devSetStd(mask), expected);

    QCOMPARE(f->err(), message);
    // The standard is stored only on success; every failing row leaves the fake at 0.
    QCOMPARE(f->fake.standard(), expected == 0 ? mask : v4l2_std_id(0));
}

void TestV4l2Dev::driverStamp_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("expected");
    QTest::addColumn<unsigned>("bus");
    QTest::addColumn<unsigned>("address");

    // Text is "<bus>-<address>", both read as hexadecimal: "1a-005d" gives bus 0x1a and address
    // 0x5d.
    QTest::newRow("instrument sensor") << QByteArray("2-0048") << 0 << 2u << 0x48u;
    QTest::newRow("hexadecimal bus") << QByteArray("1a-005d") << 0 << 0x1au << 0x5du;
    // A zero or missing address fails with ENXIO. Both outputs are still overwritten, replacing
    // the 99 set before the call: bus 3 and address 0 for "3", both 0 for the empty text.
    QTest::newRow("zero address") << QByteArray("2-0000") << int(ENXIO) << 2u << 0u;
    QTest::newRow("no separator") << QByteArray("3") << int(ENXIO) << 3u << 0u;
    QTest::newRow("empty") << QByteArray("") << int(ENXIO) << 0u << 0u;
}

void TestV4l2Dev::driverStamp()
{
    QFETCH(QByteArray, text);
    QFETCH(int, expected);
    QFETCH(unsigned, bus);
    QFETCH(unsigned, address);
    unsigned parsedBus = 99;
    unsigned parsedAddress = 99;

    QCOMPARE(V4l2Dev::devParseDriverStamp(text.constData(), &parsedBus, &parsedAddress), expected);

    QCOMPARE(parsedBus, bus);
    QCOMPARE(parsedAddress, address);
    // A null text is rejected with EINVAL.
    QCOMPARE(V4l2Dev::devParseDriverStamp(nullptr, &parsedBus, &parsedAddress), EINVAL);
}

void TestV4l2Dev::errnoExit()
{
    errno = EPIPE;
    // errno_exit returns the current errno and writes "<text> error <errno>, <strerror>" both into
    // lastError and to the error stream.
    QCOMPARE(f->dev.errno_exit("stream"), EPIPE);
    const QString expected = QStringLiteral("stream error %1, %2\\n").arg(EPIPE).arg(reason(EPIPE));
    QCOMPARE(QString::fromLocal8Bit(f->dev.lastError()), expected);
    QCOMPARE(f->err(), expected);

    // The kept text is cut to its 255 characters.
    const QByteArray longText(400, 'x');
    errno = EIO;
    QCOMPARE(f->dev.errno_exit(longText.constData()), EIO);
    QCOMPARE(std::strlen(f->dev.lastError()), size_t(255));
}

void TestV4l2Dev::pixelFormats_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<uint32_t>("pixelFormat");
    QTest::addColumn<uint32_t>("mbusCode");

    struct Row {
        const char* name;
        uint32_t pixelFormat;
        uint32_t mbusCode;
    };
    // Rows in the order the table must hold them. The final row, with an empty name and zero pixel
    // format, ends the table and is included in pixelFormatRowCount.
    const Row rows[] = {
        {"Y8", V4L2_PIX_FMT_GREY, MEDIA_BUS_FMT_Y8_1X8},
        {"Y10", V4L2_PIX_FMT_Y10, MEDIA_BUS_FMT_Y10_1X10},
        {"Y12", V4L2_PIX_FMT_Y12, MEDIA_BUS_FMT_Y12_1X12},
        {"SGRBG8", V4L2_PIX_FMT_SGRBG8, MEDIA_BUS_FMT_SGRBG8_1X8},
        {"SGRBG10", V4L2_PIX_FMT_SGRBG10, MEDIA_BUS_FMT_SGRBG10_1X10},
        {"SGRBG12", V4L2_PIX_FMT_SGRBG12, MEDIA_BUS_FMT_SGRBG12_1X12},
        {"SBGGR8", V4L2_PIX_FMT_SBGGR8, MEDIA_BUS_FMT_SBGGR8_1X8},
        {"SBGGR10", V4L2_PIX_FMT_SBGGR10, MEDIA_BUS_FMT_SBGGR10_1X10},
        {"SBGGR12", V4L2_PIX_FMT_SBGGR12, MEDIA_BUS_FMT_SBGGR12_1X12},
        {"SGBRG8", V4L2_PIX_FMT_SGBRG8, MEDIA_BUS_FMT_SGBRG8_1X8},
        {"SGBRG10", V4L2_PIX_FMT_SGBRG10, MEDIA_BUS_FMT_SGBRG10_1X10},
        {"SGBRG12", V4L2_PIX_FMT_SGBRG12, MEDIA_BUS_FMT_SGBRG12_1X12},
        {"SRGGB8", V4L2_PIX_FMT_SRGGB8, MEDIA_BUS_FMT_SRGGB8_1X8},
        {"SRGGB10", V4L2_PIX_FMT_SRGGB10, MEDIA_BUS_FMT_SRGGB10_1X10},
        {"SRGGB12", V4L2_PIX_FMT_SRGGB12, MEDIA_BUS_FMT_SRGGB12_1X12},
        {"UYVY8", V4L2_PIX_FMT_UYVY, MEDIA_BUS_FMT_UYVY8_2X8},
        {"UYVY10", V4L2_PIX_FMT_UYVY, MEDIA_BUS_FMT_UYVY10_2X10},
        {"UYVY12", V4L2_PIX_FMT_UYVY, MEDIA_BUS_FMT_UYVY12_2X12},
        {"VYUY8", V4L2_PIX_FMT_VYUY, MEDIA_BUS_FMT_VYUY8_2X8},
        {"VYUY10", V4L2_PIX_FMT_VYUY, MEDIA_BUS_FMT_VYUY10_2X10},
        {"VYUY12", V4L2_PIX_FMT_VYUY, MEDIA_BUS_FMT_VYUY12_2X12},
        {"YUYV8", V4L2_PIX_FMT_YUYV, MEDIA_BUS_FMT_YUYV8_2X8},
        {"YUYV10", V4L2_PIX_FMT_YUYV, MEDIA_BUS_FMT_YUYV10_2X10},
        {"YUYV12", V4L2_PIX_FMT_YUYV, MEDIA_BUS_FMT_YUYV12_2X12},
        {"YVYU8", V4L2_PIX_FMT_YVYU, MEDIA_BUS_FMT_YVYU8_2X8},
        {"YVYU10", V4L2_PIX_FMT_YVYU, MEDIA_BUS_FMT_YVYU10_2X10},
        {"YVYU12", V4L2_PIX_FMT_YVYU, MEDIA_BUS_FMT_YVYU12_2X12},
        {"", 0, MEDIA_BUS_FMT_YVYU12_2X12},
    };
    QCOMPARE(Camera::pixelFormatRowCount(), sizeof(rows) / sizeof(rows[0]));
    int index = 0;
    for (const Row& row : rows) {
        // Each tag carries the index and the name, so a failing row names itself.
        QTest::addRow("%d %s", index, row.name) << index << QByteArray(row.name) << row.pixelFormat << row.mbusCode;
        ++index;
    }
}

void TestV4l2Dev::pixelFormats()
{
    QFETCH(int, index);
    QFETCH(QByteArray, name);
    QFETCH(uint32_t, pixelFormat);
    QFETCH(uint32_t, mbusCode);
    Camera::pixelFormatRow row;
    // Filling with 0x55 first means any byte V4L2PixelFormat fails to write stays non-zero and
    // shows up in the comparisons.
    std::memset(&row, 0x55, sizeof(row));

    Camera::V4L2PixelFormat(&row, static_cast<size_t>(index));

    QCOMPARE(QByteArray(row.name), name);
    QCOMPARE(row.pixelFormat, pixelFormat);
    QCOMPARE(row.mbusCode, mbusCode);
    // The whole name array is copied: NUL-padded after the name.
    QCOMPARE(row.name[sizeof(row.name) - 1], '\0');
}

void TestV4l2Dev::videoStandards_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<quint64>("mask");

// STD_ROW pairs each name's text with its V4L2_STD_ constant, so a row's name and mask are taken
// from one token.
#define STD_ROW(name) {#name, V4L2_STD_##name}
    struct Row {
        const char* name;
        quint64 mask;
    };
    const Row rows[] = {
        STD_ROW(PAL_B),     STD_ROW(PAL_B1),    STD_ROW(PAL_G),      STD_ROW(PAL_H),       STD_ROW(PAL_I),
        STD_ROW(PAL_D),     STD_ROW(PAL_D1),    STD_ROW(PAL_K),      STD_ROW(PAL_M),       STD_ROW(PAL_N),
        STD_ROW(PAL_Nc),    STD_ROW(PAL_60),    STD_ROW(NTSC_M),     STD_ROW(NTSC_M_JP),   STD_ROW(NTSC_443),
        STD_ROW(NTSC_M_KR), STD_ROW(SECAM_B),   STD_ROW(SECAM_D),    STD_ROW(SECAM_G),     STD_ROW(SECAM_H),
        STD_ROW(SECAM_K),   STD_ROW(SECAM_K1),  STD_ROW(SECAM_L),    STD_ROW(SECAM_LC),    STD_ROW(ATSC_8_VSB),
        STD_ROW(ATSC_16_VSB), STD_ROW(NTSC),    STD_ROW(SECAM_DK),   STD_ROW(SECAM),       STD_ROW(PAL_BG),
        STD_ROW(PAL_DK),    STD_ROW(PAL),       STD_ROW(B),          STD_ROW(G),           STD_ROW(H),
        STD_ROW(L),         STD_ROW(GH),        STD_ROW(DK),         STD_ROW(BG),          STD_ROW(MN),
        STD_ROW(MTS),       STD_ROW(525_60),    STD_ROW(625_50),     STD_ROW(ATSC),        STD_ROW(ALL),
        {"", 0},
    };
#undef STD_ROW
    // 45 named standards plus the empty terminator make 46; checking both counts ties the local
    // list to the table's length.
    QCOMPARE(Camera::videoStdRowCount(), size_t(46));
    QCOMPARE(sizeof(rows) / sizeof(rows[0]), size_t(46));
    int index = 0;
    for (const Row& row : rows) {
        QTest::addRow("%d %s", index, row.name) << index << QByteArray(row.name) << row.mask;
        ++index;
    }
}

void TestV4l2Dev::videoStandards()
{
    QFETCH(int, index);
    QFETCH(QByteArray, name);
    QFETCH(quint64, mask);
    Camera::videoStdRow row;
    std::memset(&row, 0x55, sizeof(row));

    Camera::V4L2VideoSTD(&row, static_cast<size_t>(index));

    QCOMPARE(QByteArray(row.name), name);
    QCOMPARE(quint64(row.mask), mask);
}

void TestV4l2Dev::rowsPastTheEnd()
{
    Camera::pixelFormatRow format;
    // An index far past the end yields an empty row: no name and zero pixel format.
    Camera::V4L2PixelFormat(&format, 1000);
    QCOMPARE(format.name[0], '\0');
    QCOMPARE(format.pixelFormat, 0u);

    Camera::videoStdRow standard;
    // The index equal to the row count is the first one past the terminator, and it also yields an
    // empty name and zero mask.
    Camera::V4L2VideoSTD(&standard, Camera::videoStdRowCount());
    QCOMPARE(standard.name[0], '\0');
    QCOMPARE(quint64(standard.mask), quint64(0));
}

QTEST_GUILESS_MAIN(TestV4l2Dev)
#include "tst_v4l2dev.moc"
