/*
 * Checks that closing a studio connection during a calibration on the simulated instrument cancels
 * the work without blocking the Qt event loop. A client sends a calibration command over the
 * framed link, and FrameGate, installed as the bench's per-frame hook, stops the capturing thread
 * at a chosen frame. While that thread is held the client disconnects; the test waits until the
 * command handler, watched through QPointer, has been deleted and a 1 ms timer has still ticked.
 * After the gate is released the camera lock must become free and at most one more capture's
 * frames may follow. The factory and hook are global, so both are reset at the end.
 */
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QPointer>

#include "common/cameralock.h"
#include "imageprocessingworkflow/framework/commandtypes.h"
#include "imageprocessingworkflow/framework/jsoncommandhandlerfactory.h"
#include "imageprocessingworkflow/framework/requestlimits.h"
#include "network/commandhandlerfactory.h"
#include "network/messagetype.h"
#include "tests/network/linkfixture.h"
#include "tests/support/logcapture.h"
#include "tests/support/network/framedclient.h"
#include "tests/support/programlogcapture.h"
#include "tests/support/simcamera/instrumentbench.h"
#include "tests/support/workflow/calibrationmessage.h"

using namespace KT7ImgProcWorkflow;

namespace {

// The link's handler factory, remembering the handlers it made.
class WatchedFactory : public KT7Connectivity::IJsonCommandHandlerFactory
{
public:
    // Each handler is made by the real factory and also kept as a QPointer, which becomes null
    // once the handler is deleted.
    KT7Connectivity::IJsonCommandHandler* createJsonCommandHandlerInstance() override
    {
        KT7Connectivity::IJsonCommandHandler* handler = m_factory.createJsonCommandHandlerInstance();
        handlers.append(handler);
        return handler;
    }

    QList<QPointer<QObject>> handlers;

private:
    JsonCommandHandlerFactory m_factory;
};

// Holds the capturing thread at one frame until released, at most for the
// wait ceiling.
class FrameGate
{
public:
    explicit FrameGate(size_t heldFrame)
        : m_heldFrame(heldFrame)
    {
    }
    // Runs on the capturing thread for every drawn frame; only the chosen frame blocks, until
    // release or the wait ceiling.
    void operator()(size_t drawn)
    {
        if (drawn != m_heldFrame)
            return;
        std::unique_lock<std::mutex> guard(m_mutex);
        m_holding = true;
        // timedOut is true only when the wait ended by the ceiling without a release.
        m_timedOut = !m_changed.wait_for(guard, std::chrono::milliseconds(KT7Test::kStateWaitMs),
                                         [this] { return m_released; });
        m_holding = false;
    }
    // The flag is set under the mutex before notifying, so the waiting predicate cannot miss the
    // release.
    void release()
    {
        {
            const std::lock_guard<std::mutex> guard(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }
    bool holding() const { return m_holding; }
    bool timedOut() const { return m_timedOut; }

private:
    const size_t m_heldFrame;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
    // Read by the test thread without the mutex, hence atomic.
    std::atomic<bool> m_holding {false};
    std::atomic<bool> m_timedOut {false};
};

} // namespace

// A studio connection closed while its calibration runs on the simulated
// instrument.
class TestCalibrationClosedLink : public QObject
{
    Q_OBJECT
private slots:
    void closeCancelsTheCalibrationWithoutHoldingTheScreen();
};

void TestCalibrationClosedLink::closeCancelsTheCalibrationWithoutHoldingTheScreen()
{
    KT7Test::LogCapture log;
    KT7Test::ProgramLogCapture programLog;
    KT7Test::InstrumentBench bench;
    QVERIFY(bench.isValid());
    WatchedFactory factory;
    KT7Connectivity::CommandHandlerFactory::instance().setJsonCommandHandlerFactory(&factory);
    KT7Test::LinkFixture link;
    const quint16 port = link.start();

    // Held mid-way: a few captures done, hundreds to come.
    FrameGate gate(4 * RequestLimits::RawCaptureFrames + 1);
    // Frame counts start from this test.
    bench.clearFrameStates();
    bench.setFrameHook([&gate](size_t drawn) { gate(drawn); });
    KT7Test::FramedClient client(port);
    QVERIFY(client.waitForConnected());
    client.send(KT7Test::studioFrame(KT7Connectivity::JsonCommandMessage, KT7Test::calibrationMessage(1000)));
    QVERIFY(KT7Test::waitUntil([&gate] { return gate.holding(); }));
    // Exactly one handler was made for this connection.
    QCOMPARE(factory.handlers.size(), 1);

    // The screens' event loop turns on after the close while the message is still held.
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(1);
    client.disconnectFromServer();
    // Five or more ticks after the close show the event loop kept turning while the capture thread
    // was still held.
    const bool turned = KT7Test::waitUntil([&] { return factory.handlers.first().isNull() && ticks >= 5; });
    const bool stillHeld = gate.holding();
    // Frames are counted from the release onwards.
    const size_t framesAtRelease = bench.frameStates().size();
    gate.release();
    // The calibration has ended once the camera can be taken again.
    std::atomic<bool> cameraFree {false};
    // Taking the camera lock on another thread succeeds only once the calibration has given the
    // camera up.
    std::thread next([&cameraFree] {
        const Kt7Util::CameraLock lock;
        cameraFree = true;
    });
    const bool ended = KT7Test::waitUntil([&cameraFree] { return cameraFree.load(); });
    next.join();
    QVERIFY(ended);
    QVERIFY(turned);
    QVERIFY(stillHeld);
    // The gate was released by the test, not by its ceiling.
    QVERIFY(!gate.timedOut());

    // No capture starts after the cancel: the one that was held ends.
    QVERIFY2(bench.frameStates().size() - framesAtRelease <= size_t(RequestLimits::RawCaptureFrames),
             qPrintable(QStringLiteral("%1 frames after the close").arg(bench.frameStates().size() - framesAtRelease)));
    bench.setFrameHook(nullptr);
    // The global factory must not keep a pointer to this stack object.
    KT7Connectivity::CommandHandlerFactory::instance().setJsonCommandHandlerFactory(nullptr);
}

QTEST_GUILESS_MAIN(TestCalibrationClosedLink)
#include "tst_calibrationclosedlink.moc"
