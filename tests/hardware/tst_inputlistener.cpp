/*
 * Tests InputListener: the hold-time arithmetic of handlePowerButtonPressedEvent, the search of
 * /dev/input under a temporary sysroot for the button by bus, name and physical path, the refusal
 * of nodes that are not character devices, and the listening loop on its own QThread. The loop
 * blocks waiting on the device, and tests drive it by writing events into the fake node, watching
 * requestToQuit and the fake's count of open descriptors. startListening() and stopListening()
 * bracket the loop, and cleanup() always calls stopListening(), so a failed test does not leave
 * the thread running.
 */
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

#include <pthread.h>
#include <sys/stat.h>
#include <sys/resource.h>

#include <QtTest>

#include "hardware/hardwareerror.h"
#include "hardware/inputlistener.h"
#include "tests/support/fakeinputdevices.h"
#include "tests/support/fiforelease.h"
#include "tests/support/statewait.h"
#include "tests/support/testsysroot.h"

Q_DECLARE_METATYPE(input_event)

using Hardware::HardwareError;
using Hardware::InputListener;
using KT7Test::FakeInputDevices;

namespace {

// Hold threshold in milliseconds; an idle listener reports this value and a hold longer than it
// gives a request.
const int threshold = 500;

// Does nothing; installing it keeps SIGUSR1 from ending the process, so the signal only interrupts
// the listener's blocked wait.
void ignoreSignal(int)
{
}

} // namespace

class TestInputListener : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void holdTime_data();
    void holdTime();
    void deviceSearch_data();
    void deviceSearch();
    void deviceThatCannotBeOpened();
    void nodeThatIsNoDeviceIsRefused_data();
    void nodeThatIsNoDeviceIsRefused();

    void shortPressGivesNoRequest_data();
    void shortPressGivesNoRequest();
    void holdGivesOneRequest();
    void longPressInOneBatch();
    void signalDoesNotEndListening();
    void stopWakesTheWait();
    void deviceGone();
    void descriptorBeyondTheSelectLimit();
    void readsGoThroughTheDeviceLayer();

private:
    QString node(const QString& name) const;
    // The listener on its own thread, listening on the button "event1".
    void startListening();
    void stopListening();
    // A press held past the threshold and its release, in one batch.
    bool writeLongPress();

    std::unique_ptr<KT7Test::TestSysroot> m_root;
    std::shared_ptr<FakeInputDevices> m_fake;
    std::unique_ptr<QThread> m_thread;
    InputListener* m_listener = nullptr;
    // Set by startListening() on the listener's own thread, so pthread_kill can aim signals at it.
    pthread_t m_listenerThread;
};

void TestInputListener::init()
{
    m_root.reset(new KT7Test::TestSysroot());
    QVERIFY(m_root->mkpath(QStringLiteral("/dev/input")));
    m_fake = std::make_shared<FakeInputDevices>();
}

void TestInputListener::cleanup()
{
    stopListening();
    m_fake.reset();
    m_root.reset();
}

QString TestInputListener::node(const QString& name) const
{
    return m_root->path(QStringLiteral("/dev/input/") + name);
}

void TestInputListener::startListening()
{
    QVERIFY(m_fake->addNode(node(QStringLiteral("event1"))));
    // Made without a parent so it can move to the thread; stopListening() deletes it once the
    // thread has finished.
    m_listener = new InputListener(m_fake);
    QVERIFY(m_listener->init(QStringLiteral("/dev/input/event1")));
    m_thread.reset(new QThread());
    m_listener->moveToThread(m_thread.get());
    m_thread->start();
    // The blocking call returns only after the lambda has run on the listener's thread, so
    // m_listenerThread is set before any test uses it.
    QMetaObject::invokeMethod(
        m_listener, [this] { m_listenerThread = ::pthread_self(); }, Qt::BlockingQueuedConnection);
    // startListen blocks the listener's thread, so stopListening() calls requestStop() directly
    // from this thread rather than queuing it.
    QMetaObject::invokeMethod(m_listener, "startListen", Qt::QueuedConnection);
    // Listening once the device is open.
    QTRY_COMPARE_WITH_TIMEOUT(m_fake->openDescriptors(), 1, KT7Test::kStateWaitMs);
}

void TestInputListener::stopListening()
{
    // Returns at once when nothing was started, since cleanup() calls this after every test.
    if (!m_thread)
        return;
    m_listener->requestStop();
    m_thread->quit();
    // With a 10 s bound, a loop that never ends fails the test instead of hanging it.
    QVERIFY(m_thread->wait(10000));
    delete m_listener;
    m_listener = nullptr;
    m_thread.reset();
}

bool TestInputListener::writeLongPress()
{
    // Press at 0 ms and release at 600 ms: held 100 ms past the threshold.
    return m_fake->writeEvents(node(QStringLiteral("event1")),
                               {FakeInputDevices::powerKey(1, 0), FakeInputDevices::sync(0),
                                FakeInputDevices::powerKey(0, 600), FakeInputDevices::sync(600)});
}

void TestInputListener::holdTime_data()
{
    QTest::addColumn<QVector<int>>("values");
    QTest::addColumn<QVector<int>>("times");
    QTest::addColumn<QVector<double>>("expected");

    // Each value is the time left before the threshold: 500 when idle, threshold minus time held
    // once the hold is at or past it, and back to 500 after a release before the threshold.
    QTest::newRow("short press") << QVector<int>{1, 0} << QVector<int>{0, 300}
                                 << QVector<double>{500.0, 500.0};
    QTest::newRow("short press forgotten") << QVector<int>{1, 0, 1, 0} << QVector<int>{0, 300, 1000, 1400}
                                           << QVector<double>{500.0, 500.0, 500.0, 500.0};
    QTest::newRow("release at the threshold") << QVector<int>{1, 0} << QVector<int>{0, 500}
                                              << QVector<double>{500.0, 0.0};
    // Released at 600 ms after a press at 0: 500 - 600 = -100.
    QTest::newRow("long press") << QVector<int>{1, 0} << QVector<int>{0, 600}
                                << QVector<double>{500.0, -100.0};
    QTest::newRow("sub-millisecond cut") << QVector<int>{1, 0} << QVector<int>{0, 499}
                                         << QVector<double>{500.0, 500.0};
    // Value 2 repeats leave the count at 500; the release at 700 gives 500 - 700 = -200.
    QTest::newRow("repeats, then release") << QVector<int>{1, 2, 2, 0} << QVector<int>{0, 250, 400, 700}
                                           << QVector<double>{500.0, 500.0, 500.0, -200.0};
    // A second press with no release in between counts from the first: 500 - 300 = 200.
    QTest::newRow("second press adds") << QVector<int>{1, 1} << QVector<int>{0, 300}
                                       << QVector<double>{500.0, 200.0};
}

void TestInputListener::holdTime()
{
    QFETCH(QVector<int>, values);
    QFETCH(QVector<int>, times);
    QFETCH(QVector<double>, expected);

    InputListener listener(m_fake);
    // A null event only returns the current value and does not change it.
    QCOMPARE(listener.handlePowerButtonPressedEvent(nullptr), double(threshold));
    for (int i = 0; i < values.size(); ++i) {
        const input_event event = FakeInputDevices::powerKey(values[i], times[i]);
        QCOMPARE(listener.handlePowerButtonPressedEvent(&event), expected[i]);
    }
    // None of these events records an error.
    QCOMPARE(listener.lastError().number(), -1);
}

void TestInputListener::deviceSearch_data()
{
    QTest::addColumn<int>("bus");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("physical");
    QTest::addColumn<bool>("nameFails");
    QTest::addColumn<bool>("physicalFails");
    QTest::addColumn<bool>("found");

    const QByteArray keys = "gpio-keys/input0";
    // A match needs BUS_HOST, the exact name "gpios" and the physical path "gpio-keys/input0".
    QTest::newRow("the button") << BUS_HOST << QByteArray("gpios") << keys << false << false << true;
    QTest::newRow("name must be exact") << BUS_HOST << QByteArray("gpio-keys") << keys << false
                                        << false << false;
    // A name or physical path that cannot be read is not held against the node: it still counts as
    // the button.
    QTest::newRow("name refused") << BUS_HOST << QByteArray() << keys << true << false << true;
    QTest::newRow("physical path refused") << BUS_HOST << QByteArray("gpios") << QByteArray()
                                           << false << true << true;
    // "gpio-key" is a prefix of the wanted path and still does not match.
    QTest::newRow("other physical path") << BUS_HOST << QByteArray("gpios")
                                         << QByteArray("gpio-key") << false << false << false;
    QTest::newRow("other bus") << BUS_USB << QByteArray("gpios") << keys << false << false << false;
}

void TestInputListener::deviceSearch()
{
    QFETCH(int, bus);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, physical);
    QFETCH(bool, nameFails);
    QFETCH(bool, physicalFails);
    QFETCH(bool, found);

    FakeInputDevices::Identity keyboard;
    keyboard.bus = BUS_USB;
    keyboard.name = "keyboard";
    keyboard.physical = "usb-0000:00:14.0-1/input0";
    QVERIFY(m_fake->addNode(node(QStringLiteral("event0")), keyboard));
    FakeInputDevices::Identity candidate;
    candidate.bus = static_cast<unsigned short>(bus);
    candidate.name = name;
    candidate.physical = physical;
    candidate.nameFails = nameFails;
    candidate.physicalFails = physicalFails;
    // The capital E shows the search takes nodes by what they report, not by their name.
    QVERIFY(m_fake->addNode(node(QStringLiteral("Event1")), candidate));
    // A sub-folder is not entered, a plain file not tried.
    QVERIFY(m_root->mkpath(QStringLiteral("/dev/input/by-path")));
    QVERIFY(m_root->writeFile(QStringLiteral("/dev/input/event2"), "x"));

    InputListener listener(m_fake);
    QCOMPARE(listener.init(QStringLiteral("/dev/input/event1")), found);
    // When the button is found devicePath is that node; otherwise it is the given path under the
    // root.
    QCOMPARE(listener.devicePath(),
             found ? node(QStringLiteral("Event1")) : node(QStringLiteral("event1")));
    QCOMPARE(listener.lastError().number(), -1);
    // Each candidate the search opens is closed again.
    QCOMPARE(m_fake->openDescriptors(), 0);
}

void TestInputListener::deviceThatCannotBeOpened()
{
    QVERIFY(m_fake->addNode(node(QStringLiteral("event0"))));
    m_fake->failOpen(node(QStringLiteral("event0")), EACCES);

    InputListener listener(m_fake);
    // The only node cannot be opened, so init() fails with OpenDeviceFailed, and the text names
    // event0, not the requested event1.
    QVERIFY(!listener.init(QStringLiteral("/dev/input/event1")));
    const KT7ErrorInfo error = listener.lastError();
    QCOMPARE(error.number(), int(HardwareError::OpenDeviceFailed));
    QCOMPARE(error.text(), QStringLiteral("Open device %1 failed. Reason: %2 %3")
                               .arg(node(QStringLiteral("event0")))
                               .arg(EACCES)
                               .arg(QString::fromLocal8Bit(std::strerror(EACCES))));
}

void TestInputListener::nodeThatIsNoDeviceIsRefused_data()
{
    QTest::addColumn<bool>("fifo");
    // The node in the way, and whether the listener then listens on the path given.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("listen");

    QTest::newRow("FIFO found by the search") << true << QStringLiteral("event0") << false;
    QTest::newRow("FIFO listened on") << true << QStringLiteral("event1") << true;
    QTest::newRow("plain file listened on") << false << QStringLiteral("event1") << true;
}

// A FIFO that a desktop run left in a node's place (or any node that is no
// character device) is reported as a node that cannot be opened, on the
// kernel's layer, and never waited on for a writer.
void TestInputListener::nodeThatIsNoDeviceIsRefused()
{
    QFETCH(bool, fifo);
    QFETCH(QString, name);
    QFETCH(bool, listen);
    const QString path = node(name);
    if (fifo)
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(m_root->writeFile(QStringLiteral("/dev/input/") + name, QByteArray(64, '\0')));

    // Built without the fake, so the node is opened through the real device layer.
    InputListener listener;
    // Both start true, so only a false actually returned by init() or startListen() passes the
    // checks below.
    bool found = true;
    bool listened = true;
    const bool ended = KT7Test::endsWithoutFifoWriter(
        [&] {
            found = listener.init(QStringLiteral("/dev/input/event1"));
            if (listen)
                listened = listener.startListen();
        },
        fifo ? QStringList{path} : QStringList());
    QVERIFY2(ended, "the listener waited for a writer to the FIFO");
    QVERIFY(!found);
    QVERIFY(!listen || !listened);
    const KT7ErrorInfo error = listener.lastError();
    // In every row the node is refused with ENODEV, the number the listener gives for a node that
    // is not a character device.
    QCOMPARE(error.number(), int(HardwareError::OpenDeviceFailed));
    QCOMPARE(error.text(), QStringLiteral("Open device %1 failed. Reason: %2 %3")
                               .arg(path)
                               .arg(ENODEV)
                               .arg(QString::fromLocal8Bit(std::strerror(ENODEV))));
}

void TestInputListener::shortPressGivesNoRequest_data()
{
    QTest::addColumn<QVector<input_event>>("first");
    QTest::addColumn<QVector<input_event>>("second");

    // Released 300 ms after the press, before the threshold, so no request may come.
    QTest::newRow("released after 300 ms")
        << QVector<input_event>{FakeInputDevices::powerKey(1, 0), FakeInputDevices::sync(0)}
        << QVector<input_event>{FakeInputDevices::powerKey(0, 300), FakeInputDevices::sync(300)};
    // A volume key and a later event of another type at 700 ms: only the power key starts a hold.
    QTest::newRow("other key held")
        << QVector<input_event>{FakeInputDevices::event(EV_KEY, KEY_VOLUMEDOWN, 1, 0),
                                FakeInputDevices::sync(0)}
        << QVector<input_event>{FakeInputDevices::event(EV_MSC, MSC_SCAN, 1, 700)};
}

void TestInputListener::shortPressGivesNoRequest()
{
    QFETCH(QVector<input_event>, first);
    QFETCH(QVector<input_event>, second);

    startListening();
    QSignalSpy requests(m_listener, &InputListener::requestToQuit);
    QVERIFY(m_fake->writeEvents(node(QStringLiteral("event1")), first));
    QVERIFY(m_fake->writeEvents(node(QStringLiteral("event1")), second));
    // Three times the threshold, 1500 ms, is long enough for a hold timeout to fire had a press
    // been counted.
    QVERIFY(!requests.wait(threshold * 3)); // short: nothing may come

    stopListening();
    QCOMPARE(requests.size(), 0);
}

void TestInputListener::holdGivesOneRequest()
{
    startListening();
    QSignalSpy requests(m_listener, &InputListener::requestToQuit);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(m_fake->writeEvents(node(QStringLiteral("event1")),
                                {FakeInputDevices::powerKey(1, 0), FakeInputDevices::sync(0)}));
    QVERIFY(requests.wait(KT7Test::kStateWaitMs));
    // Made by the timeout, while the button is still down.
    QVERIFY2(clock.elapsed() >= threshold - 20, qPrintable(QString::number(clock.elapsed())));

    // The release of the same press asks no second time.
    QVERIFY(m_fake->writeEvents(node(QStringLiteral("event1")),
                                {FakeInputDevices::powerKey(0, 3000), FakeInputDevices::sync(3000)}));
    // The release 3000 ms into the press asks no second time: 1 request in all.
    QVERIFY(!requests.wait(threshold * 3)); // short: nothing may come
    QCOMPARE(requests.size(), 1);

    stopListening();
}

void TestInputListener::longPressInOneBatch()
{
    startListening();
    QSignalSpy requests(m_listener, &InputListener::requestToQuit);
    QVERIFY(writeLongPress());
    // The listener thread may emit before wait() would start counting.
    QTRY_COMPARE_WITH_TIMEOUT(requests.size(), 1, KT7Test::kStateWaitMs);
    // The release that came in the same batch must not bring a second request.
    QVERIFY(!requests.wait(threshold * 2)); // short: nothing may come
    QCOMPARE(requests.size(), 1);

    stopListening();
}

void TestInputListener::signalDoesNotEndListening()
{
    struct sigaction action;
    // Zeroing leaves sa_flags at 0, so SA_RESTART is not set and the signal interrupts a blocking
    // call instead of resuming it.
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = ignoreSignal;
    struct sigaction previous;
    QCOMPARE(::sigaction(SIGUSR1, &action, &previous), 0);

    startListening();
    QSignalSpy requests(m_listener, &InputListener::requestToQuit);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(::pthread_kill(m_listenerThread, SIGUSR1), 0);
        QTest::qWait(50);
    }
    // Three signals while idle have not ended the loop: the device is still held.
    QCOMPARE(m_fake->openDescriptors(), 1);
    QVERIFY(m_fake->writeEvents(node(QStringLiteral("event1")),
                                {FakeInputDevices::powerKey(1, 0), FakeInputDevices::sync(0)}));
    // A signal in the middle of the hold neither ends the wait for good nor restarts it.
    QTest::qWait(100);
    QCOMPARE(::pthread_kill(m_listenerThread, SIGUSR1), 0);
    QVERIFY(requests.wait(KT7Test::kStateWaitMs));
    QCOMPARE(requests.size(), 1);

    stopListening();
    ::sigaction(SIGUSR1, &previous, nullptr);
}

void TestInputListener::stopWakesTheWait()
{
    startListening();
    // Called from the main thread while the listener's thread is blocked waiting.
    m_listener->requestStop();
    // The loop has ended and given back the device.
    QTRY_COMPARE_WITH_TIMEOUT(m_fake->openDescriptors(), 0, KT7Test::kStateWaitMs);
    stopListening();
}

void TestInputListener::deviceGone()
{
    startListening();
    // Closing the writer makes reads return 0 bytes, which the listener takes as the device being
    // gone.
    m_fake->closeWriter(node(QStringLiteral("event1")));
    QTRY_COMPARE_WITH_TIMEOUT(m_fake->openDescriptors(), 0, KT7Test::kStateWaitMs);
    // Reported, and no spinning on a descriptor that stays readable.
    const KT7ErrorInfo error = m_listener->lastError();
    QCOMPARE(error.number(), int(HardwareError::ReadSizeMismatch));
    QVERIFY2(error.text().startsWith(QStringLiteral("Expected %1 bytes, got 0.").arg(sizeof(input_event))),
             qPrintable(error.text()));
    stopListening();
}

void TestInputListener::descriptorBeyondTheSelectLimit()
{
    // A program with many files open gets numbers past select()'s fixed set of 1024.
    const int high = 1024 + 16;
    rlimit previous;
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &previous), 0);
    // Skipped when the hard limit cannot reach 1041 descriptors.
    if (previous.rlim_max != RLIM_INFINITY && previous.rlim_max <= rlim_t(high))
        QSKIP("the descriptor limit cannot be raised past 1040");
    rlimit raised = previous;
    // Raises the soft limit to at least high + 1 so descriptor 1040 can exist: a limit of 1024
    // becomes 1041, one of 4096 stays as it is, and an unlimited one becomes 1041.
    raised.rlim_cur = std::max<rlim_t>(previous.rlim_cur == RLIM_INFINITY ? high + 1 : previous.rlim_cur,
                                       rlim_t(high + 1));
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &raised), 0);
    // From here the fake hands out descriptors numbered from 1040 up, past FD_SETSIZE, so the
    // listener must wait on a number that select() cannot hold.
    m_fake->setLowestDescriptor(high);

    startListening();
    QSignalSpy requests(m_listener, &InputListener::requestToQuit);
    QVERIFY(writeLongPress());
    QTRY_COMPARE_WITH_TIMEOUT(requests.size(), 1, KT7Test::kStateWaitMs);
    stopListening();
    ::setrlimit(RLIMIT_NOFILE, &previous);
}

void TestInputListener::readsGoThroughTheDeviceLayer()
{
    startListening();
    QSignalSpy requests(m_listener, &InputListener::requestToQuit);
    // From here reads on the node fail with EIO, while the events written next stay queued in it.
    m_fake->failReads(node(QStringLiteral("event1")), EIO);
    QVERIFY(writeLongPress());
    // The events wait in the node while its reads fail.
    QVERIFY(!requests.wait(1500)); // short: nothing may come
    // A 0 ends the failure; the queued press and release are then read and give one request.
    m_fake->failReads(node(QStringLiteral("event1")), 0);
    QTRY_COMPARE_WITH_TIMEOUT(requests.size(), 1, KT7Test::kStateWaitMs);
    stopListening();
}

QTEST_GUILESS_MAIN(TestInputListener)
#include "tst_inputlistener.moc"
