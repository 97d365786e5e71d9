/*
 * Exercises the streaming side of V4l2Dev against the fake video device. devConfigStream checks
 * capabilities, sets the crop, maps two buffers, queues them and starts streaming. devCapture,
 * devCaptureStream and devCaptureEach wait for frames, dequeue them, copy or read them and queue
 * them again; devCaptureSingle does a whole set-up, capture and tear-down in one call;
 * devCloseStream stops and unmaps. init opens /dev/video0 through devInit on a fresh fixture and
 * clears the call log, so each test sees only its own calls. The tests compare return codes, the
 * printed error text, the call log and whether buffers stay mapped or the stream stays on.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <QtTest>

#include <linux/videodev2.h>

#include "camera/v4l2dev.h"
#include "tests/support/videodevice/fakevideodevice.h"
#include "tests/support/videodevice/v4l2fixture.h"

using Camera::pixelData_t;
using Camera::V4l2Dev;
using KT7Test::FakeVideoDevice;
using KT7Test::V4l2Fixture;

namespace {

// The C library's text for an errno value, which the device prints with each failure.
QString reason(int error)
{
    return QString::fromLatin1(std::strerror(error));
}

// What errno_exit writes for a failure: the text ends in a backslash and an n.
QString errnoText(const QString& what, int error)
{
    // For example, errnoText("VIDIOC_QBUF", EIO) gives "VIDIOC_QBUF error ", then EIO's number, a
    // comma and strerror(EIO).
    return QStringLiteral("%1 error %2, %3\\n").arg(what).arg(error).arg(reason(error));
}

QByteArray bytesOf(const pixelData_t& frame)
{
    // length is narrowed to int for QByteArray; the test frames are a few kilobytes.
    return QByteArray(reinterpret_cast<const char*>(frame.data), static_cast<int>(frame.length));
}

// A burst's frames, released with free() as their receiver must.
struct Frames {
    pixelData_t* frames = nullptr;
    int count = 0;
    ~Frames()
    {
        // The null check covers a capture that handed nothing back; count bounds the loop, so a
        // count of 0 frees only the array.
        for (int i = 0; frames && i < count; ++i)
            std::free(frames[i].data);
        std::free(frames);
    }
};

// The calls devConfigStream makes, in order, on a device with crop support: query, crop, format, a
// request for buffers, a query and a map for each of two buffers, both queued, then stream on.
const QStringList configSequence = {
    QStringLiteral("VIDIOC_QUERYCAP"), QStringLiteral("VIDIOC_CROPCAP"), QStringLiteral("VIDIOC_S_CROP"),
    QStringLiteral("VIDIOC_G_FMT"),    QStringLiteral("VIDIOC_REQBUFS"), QStringLiteral("VIDIOC_QUERYBUF"),
    QStringLiteral("mmap"),            QStringLiteral("VIDIOC_QUERYBUF"), QStringLiteral("mmap"),
    QStringLiteral("VIDIOC_QBUF"),     QStringLiteral("VIDIOC_QBUF"),    QStringLiteral("VIDIOC_STREAMON"),
};

// One frame taken or dropped: wait until ready, dequeue, then queue the buffer again.
const QStringList oneFrame = {QStringLiteral("wait"), QStringLiteral("VIDIOC_DQBUF"), QStringLiteral("VIDIOC_QBUF")};

} // namespace

// startStream is the shared opening for tests that begin with a running stream.
class TestV4l2Stream : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void configStreamSequence();
    void configStreamFailures_data();
    void configStreamFailures();
    void configStreamWithoutCropCaps();
    void interruptedCallsAreRepeated();
    void configStreamTwiceKeepsBuffers();
    void closeStreamTwiceUnmapsOnce();
    void closeStreamUnmapsAllAfterFailure();
    void closeStreamKeepsBuffersWhenStreamOffFails();

    void burstCopiesFrames();
    void burstFromFrameSource();
    void dequeueRetried_data();
    void dequeueRetried();
    void burstFailures_data();
    void burstFailures();
    void burstCountZeroOnlyDrops();
    void burstWithoutOutDoesNothing();
    void dequeuedIndexOutOfRange();
    void captureStreamDropsTwo();
    void captureWithoutStream();

    void burstReadInPlace();
    void burstReadEnds_data();
    void burstReadEnds();
    void burstReaderThrows();

    void singleCapture();
    void singleCaptureFailures_data();
    void singleCaptureFailures();

private:
    // Configures the stream with drops frames discarded at the start and clears the log, so the
    // assertions see only the calls made afterwards.
    void startStream(unsigned drops = 0);

    std::unique_ptr<V4l2Fixture> f;
};

void TestV4l2Stream::init()
{
    f = std::make_unique<V4l2Fixture>();
    QVERIFY(f->isValid());
    // The open and queries made by devInit are kept out of every test's expected log.
    QCOMPARE(f->dev.devInit("/dev/video0"), 0);
    f->fake.clearCalls();
}

void TestV4l2Stream::cleanup()
{
    f.reset();
}

void TestV4l2Stream::startStream(unsigned drops)
{
    QCOMPARE(f->dev.devConfigStream(drops), 0);
    f->fake.clearCalls();
}

void TestV4l2Stream::configStreamSequence()
{
    // One drop, so the log is the configuration followed by exactly one wait, dequeue and requeue.
    QCOMPARE(f->dev.devConfigStream(1), 0);

    QCOMPARE(f->fake.names(), configSequence + oneFrame);
    // Two buffers are asked for; the "one buffer granted" row shows that fewer are refused.
    QCOMPARE(f->fake.lines(QStringLiteral("VIDIOC_REQBUFS")), QStringList{QStringLiteral("VIDIOC_REQBUFS count 2")});
    QCOMPARE(f->dev.bufferCount(), 2u);
    QCOMPARE(f->fake.mappedBuffers(), 2);
    QVERIFY(f->fake.isStreaming());
    QVERIFY(f->err().isEmpty());
}

void TestV4l2Stream::configStreamFailures_data()
{
    // Each row either injects an errno at a call occurrence or, with an empty call, shapes the
    // device through its capability bits or a buffer limit.
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<int>("error");
    QTest::addColumn<uint32_t>("capabilities");
    QTest::addColumn<unsigned>("bufferLimit");
    QTest::addColumn<QString>("message");

    const uint32_t both = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    // EINVAL from QUERYCAP is reported as no V4L2 device and other errors by the ioctl name;
    // REQBUFS splits the same way, with EINVAL meaning no memory mapping.
    QTest::newRow("not a V4L2 device") << "VIDIOC_QUERYCAP" << 1 << EINVAL << both << 2u << " no V4L2 device";
    QTest::newRow("capabilities unreadable") << "VIDIOC_QUERYCAP" << 1 << EIO << both << 2u << "VIDIOC_QUERYCAP";
    QTest::newRow("no capture") << QString() << 0 << 0 << uint32_t(V4L2_CAP_STREAMING) << 2u
                                << "no video capture device";
    QTest::newRow("no streaming") << QString() << 0 << 0 << uint32_t(V4L2_CAP_VIDEO_CAPTURE) << 2u
                                  << "capture device does not support streaming i/o";
    QTest::newRow("format unreadable") << "VIDIOC_G_FMT" << 1 << EIO << both << 2u << "VIDIOC_G_FMT";
    QTest::newRow("no memory mapping") << "VIDIOC_REQBUFS" << 1 << EINVAL << both << 2u << "does not support ";
    QTest::newRow("buffers refused") << "VIDIOC_REQBUFS" << 1 << EBUSY << both << 2u << "VIDIOC_REQBUFS";
    QTest::newRow("one buffer granted") << QString() << 0 << 0 << both << 1u << "Insufficient buffer memory";
    QTest::newRow("second buffer unknown") << "VIDIOC_QUERYBUF" << 2 << EINVAL << both << 2u << "VIDIOC_QUERYBUF";
    QTest::newRow("second mapping") << "mmap" << 2 << ENOMEM << both << 2u << "mmap";
    QTest::newRow("queueing") << "VIDIOC_QBUF" << 2 << EIO << both << 2u << "VIDIOC_QBUF";
    QTest::newRow("stream on") << "VIDIOC_STREAMON" << 1 << EIO << both << 2u << "VIDIOC_STREAMON";
}

void TestV4l2Stream::configStreamFailures()
{
    QFETCH(QString, call);
    QFETCH(int, occurrence);
    QFETCH(int, error);
    QFETCH(uint32_t, capabilities);
    QFETCH(unsigned, bufferLimit);
    QFETCH(QString, message);
    if (!call.isEmpty())
        f->fake.failAt(call, occurrence, error);
    f->fake.setCapabilities(capabilities);
    f->fake.setBufferLimit(bufferLimit);

    // One drop, so a set-up that succeeded would also capture a frame.
    const int result = f->dev.devConfigStream(1);

    QVERIFY(result != 0);
    // Rows without an injected errno require only a nonzero code, whatever value the layer picks.
    if (error != 0)
        QCOMPARE(result, error);
    // The message contains the returned code, and the same text is kept in lastError and written
    // to the error stream.
    const QString expected = errnoText(message, result);
    QCOMPARE(QString::fromLocal8Bit(f->dev.lastError()), expected);
    QCOMPARE(f->err(), expected);
    // A failed set-up leaves nothing mapped and does not stream.
    QCOMPARE(f->dev.bufferCount(), 0u);
    QCOMPARE(f->fake.mappedBuffers(), 0);
    QVERIFY(!f->fake.isStreaming());
}

void TestV4l2Stream::configStreamWithoutCropCaps()
{
    // A refused CROPCAP does not stop set-up; the crop is simply not set.
    f->fake.failAt(QStringLiteral("VIDIOC_CROPCAP"), 1, EINVAL);

    QCOMPARE(f->dev.devConfigStream(0), 0);
    QVERIFY(!f->fake.names().contains(QStringLiteral("VIDIOC_S_CROP")));
}

void TestV4l2Stream::interruptedCallsAreRepeated()
{
    // The fourth argument repeats the failure, so two EINTR replies to REQBUFS mean three
    // attempts.
    f->fake.failAt(QStringLiteral("VIDIOC_REQBUFS"), 1, EINTR, 2);
    f->fake.failAt(QStringLiteral("VIDIOC_DQBUF"), 1, EINTR);

    QCOMPARE(f->dev.devConfigStream(1), 0);

    QCOMPARE(f->fake.names().count(QStringLiteral("VIDIOC_REQBUFS")), 3);
    // An interrupted dequeue is repeated at once, without a second wait.
    QCOMPARE(f->fake.names().count(QStringLiteral("VIDIOC_DQBUF")), 2);
    QCOMPARE(f->fake.names().count(QStringLiteral("wait")), 1);
    QVERIFY(f->err().isEmpty());
}

void TestV4l2Stream::configStreamTwiceKeepsBuffers()
{
    startStream();

    // A second configuration while streaming returns EBUSY and keeps the two mapped buffers; a
    // close then unmaps them.
    QCOMPARE(f->dev.devConfigStream(0), EBUSY);
    QCOMPARE(f->dev.bufferCount(), 2u);
    QCOMPARE(f->dev.devCloseStream(), 0);
    QCOMPARE(f->fake.mappedBuffers(), 0);
}

void TestV4l2Stream::closeStreamTwiceUnmapsOnce()
{
    startStream();

    QCOMPARE(f->dev.devCloseStream(), 0);
    // Stream off comes before the unmapping, with one munmap for each buffer.
    QCOMPARE(f->fake.names(), QStringList({QStringLiteral("VIDIOC_STREAMOFF"), QStringLiteral("munmap"),
                                           QStringLiteral("munmap")}));
    QCOMPARE(f->fake.mappedBuffers(), 0);

    f->fake.clearCalls();
    // Once closed, a second close makes no calls and still returns 0.
    QCOMPARE(f->dev.devCloseStream(), 0);
    QVERIFY(f->fake.names().isEmpty());
}

void TestV4l2Stream::closeStreamUnmapsAllAfterFailure()
{
    startStream();
    // The first munmap fails, but the second buffer is still unmapped. The first error is returned
    // and the table is emptied, so a later close has nothing to do.
    f->fake.failAt(QStringLiteral("munmap"), 1, EINVAL);

    QCOMPARE(f->dev.devCloseStream(), EINVAL);

    QCOMPARE(f->fake.names().count(QStringLiteral("munmap")), 2);
    QCOMPARE(QString::fromLocal8Bit(f->dev.lastError()), errnoText(QStringLiteral("munmap"), EINVAL));
    QCOMPARE(f->dev.bufferCount(), 0u);
    f->fake.clearCalls();
    QCOMPARE(f->dev.devCloseStream(), 0);
    QVERIFY(f->fake.names().isEmpty());
}

void TestV4l2Stream::closeStreamKeepsBuffersWhenStreamOffFails()
{
    startStream();
    // A failed stream off keeps the buffer table, so a repeated close can finish the job and unmap
    // both buffers.
    f->fake.failAt(QStringLiteral("VIDIOC_STREAMOFF"), 1, EIO);

    QCOMPARE(f->dev.devCloseStream(), EIO);
    QCOMPARE(QString::fromLocal8Bit(f->dev.lastError()), errnoText(QStringLiteral("VIDIOC_STREAMOFF"), EIO));
    QCOMPARE(f->dev.bufferCount(), 2u);

    QCOMPARE(f->dev.devCloseStream(), 0);
    QCOMPARE(f->fake.mappedBuffers(), 0);
}

void TestV4l2Stream::burstCopiesFrames()
{
    // Grey frames of 64x48 take one byte per pixel, so each copy is 3072 bytes.
    f->fake.setCaptureFormat(64, 48, V4L2_PIX_FMT_GREY);
    startStream();
    Frames burst;

    // Asks for three frames with no drops and a wait limit of 3; the burst fills frames and count,
    // and Frames frees them.
    QCOMPARE(f->dev.devCapture(3, 0, 3, &burst.frames, &burst.count), 0);

    QCOMPARE(burst.count, 3);
    QVERIFY(burst.frames);
    const v4l2_pix_format format = f->fake.captureFormat();
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(burst.frames[i].length, size_t(64 * 48));
        // generatedFrame gives the fake's content for a sequence number; with no drops, frame i
        // must be sequence i.
        QCOMPARE(bytesOf(burst.frames[i]), FakeVideoDevice::generatedFrame(format, static_cast<unsigned>(i)));
    }
    // Every buffer was queued again: the stream goes on.
    QCOMPARE(f->fake.names(), oneFrame + oneFrame + oneFrame);
    QCOMPARE(f->dev.devDropFrames(4), 0);
}

void TestV4l2Stream::burstFromFrameSource()
{
    // A frame shorter than the buffer: only the bytes used are copied.
    f->fake.setFrameSource([](const v4l2_pix_format&, unsigned sequence) {
        return QByteArray("frame ") + QByteArray::number(sequence);
    });
    // Two frames are dropped during set-up, so the burst receives sequences 2 and 3.
    startStream(2);
    Frames burst;

    QCOMPARE(f->dev.devCapture(2, 0, 3, &burst.frames, &burst.count), 0);

    // "frame 2" is 7 bytes, so the copied length follows the bytes used and not the buffer size.
    QCOMPARE(bytesOf(burst.frames[0]), QByteArray("frame 2"));
    QCOMPARE(bytesOf(burst.frames[1]), QByteArray("frame 3"));
}

void TestV4l2Stream::dequeueRetried_data()
{
    QTest::addColumn<int>("error");

    // EIO and EAGAIN from a dequeue are both retried after another wait, whereas EINVAL in
    // burstFailures ends the burst.
    QTest::newRow("EIO") << EIO;
    QTest::newRow("EAGAIN") << EAGAIN;
}

void TestV4l2Stream::dequeueRetried()
{
    QFETCH(int, error);
    startStream();
    // Two dequeues in a row fail, so the frame arrives on the third wait.
    f->fake.failAt(QStringLiteral("VIDIOC_DQBUF"), 1, error, 2);
    Frames burst;

    QCOMPARE(f->dev.devCapture(1, 0, 3, &burst.frames, &burst.count), 0);

    QCOMPARE(burst.count, 1);
    QCOMPARE(f->fake.names(), QStringList({QStringLiteral("wait"), QStringLiteral("VIDIOC_DQBUF"),
                                           QStringLiteral("wait"), QStringLiteral("VIDIOC_DQBUF")})
                                  + oneFrame);
    QVERIFY(f->err().isEmpty());
}

void TestV4l2Stream::burstFailures_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("message");

    // Each failure ends the four-frame burst with that errno. The wait is reported as select; an
    // interrupted wait returns EINTR and prints nothing; a timeout on the third wait gives
    // ETIMEDOUT.
    QTest::newRow("dequeue refused") << "VIDIOC_DQBUF" << 1 << EINVAL << errnoText("VIDIOC_DQBUF", EINVAL);
    QTest::newRow("wait failed") << "wait" << 2 << EBADF << errnoText("select", EBADF);
    QTest::newRow("wait interrupted") << "wait" << 3 << EINTR << QString();
    QTest::newRow("requeue refused") << "VIDIOC_QBUF" << 2 << EIO << errnoText("VIDIOC_QBUF", EIO);
    QTest::newRow("third frame times out") << "timeout" << 3 << ETIMEDOUT << errnoText("select timeout\n", ETIMEDOUT);
}

void TestV4l2Stream::burstFailures()
{
    QFETCH(QString, call);
    QFETCH(int, occurrence);
    QFETCH(int, error);
    QFETCH(QString, message);
    startStream();
    if (call == QLatin1String("timeout"))
        f->fake.timeOutWaitAt(occurrence);
    else
        f->fake.failAt(call, occurrence, error);
    // out starts as a non-null dummy pointer, so the later check shows that the burst wrote null
    // and did not just leave it unchanged.
    pixelData_t* out = reinterpret_cast<pixelData_t*>(this);
    int captured = -1;

    QCOMPARE(f->dev.devCapture(4, 0, 3, &out, &captured), error);

    // No partial burst: whatever was taken is freed (the sanitizer build sees a leak).
    QVERIFY(out == nullptr);
    QCOMPARE(captured, 0);
    QCOMPARE(f->err(), message);
}

void TestV4l2Stream::burstCountZeroOnlyDrops()
{
    startStream();
    pixelData_t* out = reinterpret_cast<pixelData_t*>(this);
    int captured = -1;

    // A count of 0 with two drops dequeues and requeues two frames, allocates nothing and leaves
    // out unchanged.
    QCOMPARE(f->dev.devCapture(0, 2, 5, &out, &captured), 0);

    QCOMPARE(captured, 0);
    QVERIFY(out == reinterpret_cast<pixelData_t*>(this));
    QCOMPARE(f->fake.names(), oneFrame + oneFrame);
    // The frame limit stays for later waits.
    QCOMPARE(f->dev.frameTimeout(), 5u);
    QCOMPARE(f->fake.lines(QStringLiteral("wait")).first(), QStringLiteral("wait limit 5"));
}

void TestV4l2Stream::burstWithoutOutDoesNothing()
{
    startStream();
    int captured = -1;

    // A null out returns 0 at once: no drops, no waits, and frameTimeout stays 3 instead of taking
    // 9.
    QCOMPARE(f->dev.devCapture(2, 2, 9, nullptr, &captured), 0);

    QCOMPARE(captured, 0);
    QVERIFY(f->fake.names().isEmpty());
    QCOMPARE(f->dev.frameTimeout(), 3u);
}

void TestV4l2Stream::dequeuedIndexOutOfRange()
{
    startStream();
    // The first dequeue reports buffer index 7, outside the two-entry table.
    f->fake.dequeueIndexAt(1, 7);
    Frames burst;

    QCOMPARE(f->dev.devCapture(1, 0, 3, &burst.frames, &burst.count), EINVAL);

    QCOMPARE(f->err(), errnoText(QStringLiteral("Buffers index "), EINVAL));
    // The bad index is never queued back.
    QVERIFY(!f->fake.names().contains(QStringLiteral("VIDIOC_QBUF")));
    // The table is as it was; the other buffer still delivers frames.
    QCOMPARE(f->dev.bufferCount(), 2u);
    QCOMPARE(f->dev.devCapture(1, 0, 3, &burst.frames, &burst.count), 0);
    QCOMPARE(f->dev.devCloseStream(), 0);
    QCOMPARE(f->fake.mappedBuffers(), 0);
}

void TestV4l2Stream::captureStreamDropsTwo()
{
    // Grey frames of 32x8 are 256 bytes.
    f->fake.setCaptureFormat(32, 8, V4L2_PIX_FMT_GREY);
    startStream();
    pixelData_t frame{};

    // devCaptureStream drops two frames and returns a copy of the third, sequence 2, which the
    // caller frees.
    QCOMPARE(f->dev.devCaptureStream(&frame), 0);

    QCOMPARE(bytesOf(frame), FakeVideoDevice::generatedFrame(f->fake.captureFormat(), 2));
    QCOMPARE(f->fake.names(), oneFrame + oneFrame + oneFrame);
    std::free(frame.data);
    // A null frame pointer is refused with EINVAL.
    QCOMPARE(f->dev.devCaptureStream(nullptr), EINVAL);
}

void TestV4l2Stream::captureWithoutStream()
{
    // No buffer table: nothing is dequeued, so no buffer drops out of circulation.
    pixelData_t* out = nullptr;
    int captured = -1;

    // Without devConfigStream the burst returns EIO and leaves out null.
    QCOMPARE(f->dev.devCapture(1, 0, 3, &out, &captured), EIO);
    QVERIFY(!f->fake.names().contains(QStringLiteral("VIDIOC_DQBUF")));
    QVERIFY(out == nullptr);
}

void TestV4l2Stream::singleCapture()
{
    // Grey frames of 40x30 are 1200 bytes.
    f->fake.setCaptureFormat(40, 30, V4L2_PIX_FMT_GREY);
    pixelData_t frame{};
    int captured = 0;

    // No stream is needed beforehand. Set-up here skips the crop and format queries, captures one
    // frame, then stops the stream and unmaps.
    QCOMPARE(f->dev.devCaptureSingle(0, &frame, &captured), 0);

    QCOMPARE(captured, 1);
    QCOMPARE(bytesOf(frame), FakeVideoDevice::generatedFrame(f->fake.captureFormat(), 0));
    std::free(frame.data);
    QCOMPARE(f->fake.names(),
             QStringList({QStringLiteral("VIDIOC_QUERYCAP"), QStringLiteral("VIDIOC_REQBUFS"),
                          QStringLiteral("VIDIOC_QUERYBUF"), QStringLiteral("mmap"), QStringLiteral("VIDIOC_QUERYBUF"),
                          QStringLiteral("mmap"), QStringLiteral("VIDIOC_QBUF"), QStringLiteral("VIDIOC_QBUF"),
                          QStringLiteral("VIDIOC_STREAMON"), QStringLiteral("wait"), QStringLiteral("VIDIOC_DQBUF"),
                          QStringLiteral("VIDIOC_QBUF"), QStringLiteral("VIDIOC_STREAMOFF"),
                          QStringLiteral("munmap"), QStringLiteral("munmap")}));
    // Zero seconds waits without limit.
    QCOMPARE(f->fake.lines(QStringLiteral("wait")), QStringList{QStringLiteral("wait limit -1")});
    QCOMPARE(f->fake.mappedBuffers(), 0);
    QCOMPARE(f->dev.bufferCount(), 0u);
}

void TestV4l2Stream::singleCaptureFailures_data()
{
    // Unlike devConfigStream, this path prints "call: reason" lines. It returns 1 for missing
    // capabilities, ENOMEM when only one buffer is granted, and ETIMEDOUT for a wait that times
    // out.
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<int>("error");
    QTest::addColumn<uint32_t>("capabilities");
    QTest::addColumn<unsigned>("bufferLimit");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("message");

    const uint32_t both = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    QTest::newRow("capabilities unreadable") << "VIDIOC_QUERYCAP" << 1 << EIO << both << 2u << EIO
                                             << "VIDIOC_QUERYCAP: " + reason(EIO) + "\n";
    QTest::newRow("no capture") << QString() << 0 << 0 << uint32_t(V4L2_CAP_STREAMING) << 2u << 1
                                << "Videodevice does not support capturing\nAre you sure correct video device is "
                                   "selected?\n";
    QTest::newRow("no streaming") << QString() << 0 << 0 << uint32_t(V4L2_CAP_VIDEO_CAPTURE) << 2u << 1
                                  << "Videodevice does not support streaming\n";
    QTest::newRow("one buffer") << QString() << 0 << 0 << both << 1u << ENOMEM << "Not enough memory for buffers\n";
    QTest::newRow("second mapping") << "mmap" << 2 << ENOMEM << both << 2u << ENOMEM
                                    << "mmap: " + reason(ENOMEM) + "\n";
    QTest::newRow("stream on") << "VIDIOC_STREAMON" << 1 << EINVAL << both << 2u << EINVAL
                               << "VIDIOC_STREAMON: " + reason(EINVAL) + "\nChosen pixel-format is not supported\n";
    QTest::newRow("times out") << "timeout" << 1 << 0 << both << 2u << ETIMEDOUT << "select timeout\n";
    QTest::newRow("dequeue refused") << "VIDIOC_DQBUF" << 1 << EINVAL << both << 2u << EINVAL
                                     << "VIDIOC_DQBUF: " + reason(EINVAL) + "\n";
}

void TestV4l2Stream::singleCaptureFailures()
{
    QFETCH(QString, call);
    QFETCH(int, occurrence);
    QFETCH(int, error);
    QFETCH(uint32_t, capabilities);
    QFETCH(unsigned, bufferLimit);
    QFETCH(int, expected);
    QFETCH(QString, message);
    if (call == QLatin1String("timeout"))
        f->fake.timeOutWaitAt(occurrence);
    else if (!call.isEmpty())
        f->fake.failAt(call, occurrence, error);
    f->fake.setCapabilities(capabilities);
    f->fake.setBufferLimit(bufferLimit);
    pixelData_t frame{};
    int captured = 0;

    // A wait limit of 2. Every failure leaves no frame, no mapping and no stream.
    QCOMPARE(f->dev.devCaptureSingle(2, &frame, &captured), expected);

    QCOMPARE(f->err(), message);
    QCOMPARE(captured, 0);
    QVERIFY(frame.data == nullptr);
    QCOMPARE(f->fake.mappedBuffers(), 0);
    QVERIFY(!f->fake.isStreaming());
}

void TestV4l2Stream::burstReadInPlace()
{
    f->fake.setCaptureFormat(64, 48, V4L2_PIX_FMT_GREY);
    startStream();
    QList<QByteArray> seen;
    int captured = -1;

    // The reader gets the frame's bytes and length between dequeue and requeue. The call asks for
    // three frames with one drop and a wait limit of 7, which stays set afterwards.
    QCOMPARE(f->dev.devCaptureEach(3, 1, 7,
                                   [&](const unsigned char* bytes, size_t length) {
                                       // The bytes are copied at once, since the comparison
                                       // happens after the buffers have been used again.
                                       seen << QByteArray(reinterpret_cast<const char*>(bytes), int(length));
                                       return 0;
                                   },
                                   &captured),
             0);

    // Sequences 1 to 3 follow the dropped frame 0.
    QCOMPARE(captured, 3);
    const v4l2_pix_format format = f->fake.captureFormat();
    QCOMPARE(seen, QList<QByteArray>({FakeVideoDevice::generatedFrame(format, 1),
                                      FakeVideoDevice::generatedFrame(format, 2),
                                      FakeVideoDevice::generatedFrame(format, 3)}));
    // One drop, then each frame read between its dequeue and its requeue.
    QCOMPARE(f->fake.names(), oneFrame + oneFrame + oneFrame + oneFrame);
    QCOMPARE(f->dev.frameTimeout(), 7u);
    QCOMPARE(f->dev.devDropFrames(4), 0);
}

void TestV4l2Stream::burstReadEnds_data()
{
    QTest::addColumn<QString>("call");
    // refusedFrame is the reader call that returns error, with 0 meaning none; captured is the
    // count expected back.
    QTest::addColumn<int>("refusedFrame");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("captured");
    QTest::addColumn<QStringList>("calls");

    const QStringList taken = {QStringLiteral("wait"), QStringLiteral("VIDIOC_DQBUF")};
    // A reader that refuses still has its buffer requeued, so both frames show full cycles. A
    // refused second dequeue leaves one counted frame, and a refused first requeue counts none.
    QTest::newRow("reader refuses the second") << QString() << 2 << ENOMEM << 1 << oneFrame + oneFrame;
    QTest::newRow("second dequeue refused") << "VIDIOC_DQBUF" << 0 << EINVAL << 1 << oneFrame + taken;
    QTest::newRow("first requeue refused") << "VIDIOC_QBUF" << 0 << EIO << 0 << oneFrame;
}

void TestV4l2Stream::burstReadEnds()
{
    QFETCH(QString, call);
    QFETCH(int, refusedFrame);
    QFETCH(int, error);
    QFETCH(int, captured);
    QFETCH(QStringList, calls);
    startStream();
    if (!call.isEmpty())
        f->fake.failAt(call, call == QLatin1String("VIDIOC_DQBUF") ? 2 : 1, error);
    int read = 0;
    int taken = -1;

    // The reader counts its calls and returns error on the refused one; the burst returns that
    // same value.
    QCOMPARE(f->dev.devCaptureEach(4, 0, 3, [&](const unsigned char*, size_t) { return ++read == refusedFrame ? error : 0; },
                                   &taken),
             error);

    // The frames read before the failure stay counted; no buffer is left with the layer.
    QCOMPARE(taken, captured);
    QCOMPARE(f->fake.names(), calls);
}

void TestV4l2Stream::burstReaderThrows()
{
    startStream();
    int captured = -1;

    // Passes only if std::runtime_error leaves devCaptureEach.
    QVERIFY_EXCEPTION_THROWN(f->dev.devCaptureEach(
                                 2, 0, 3, [](const unsigned char*, size_t) -> int { throw std::runtime_error("read"); },
                                 &captured),
                             std::runtime_error);

    // The buffer went back before the exception left: both still circulate.
    QCOMPARE(f->fake.names(), oneFrame);
    // Dropping four frames needs both buffers to be back in circulation.
    QCOMPARE(f->dev.devDropFrames(4), 0);
}

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestV4l2Stream)
#include "tst_v4l2stream.moc"
