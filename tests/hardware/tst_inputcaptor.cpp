/*
 * Tests InputCaptor, which on init() finds the button among FakeInputDevices nodes under a
 * temporary sysroot, listens on a thread, and passes a long press on as requestToQuit. Each test
 * gets a new root with /dev/input and a new fake, whose openDescriptors() shows whether the
 * listener holds the device at that moment. Tests end the listening either through quit() or by
 * destroying the captor, and check that the descriptor is given back.
 */
#include <cerrno>
#include <memory>

#include <QtTest>

#include "hardware/hardwareerror.h"
#include "hardware/inputcaptor.h"
#include "tests/support/fakeinputdevices.h"
#include "tests/support/statewait.h"
#include "tests/support/testsysroot.h"

using Hardware::HardwareError;
using Hardware::InputCaptor;
using KT7Test::FakeInputDevices;

class TestInputCaptor : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void initTwice_data();
    void initTwice();
    void noButton_data();
    void noButton();
    void requestRelayedThenQuit();
    void destroyedWhileListening();

private:
    // Path of the button node inside the temporary root; a fresh root each test gives a fresh
    // path.
    QString button() const { return m_root->path(QStringLiteral("/dev/input/event3")); }

    std::unique_ptr<KT7Test::TestSysroot> m_root;
    std::shared_ptr<FakeInputDevices> m_fake;
};

void TestInputCaptor::init()
{
    m_root.reset(new KT7Test::TestSysroot());
    QVERIFY(m_root->mkpath(QStringLiteral("/dev/input")));
    m_fake = std::make_shared<FakeInputDevices>();
}

void TestInputCaptor::cleanup()
{
    m_fake.reset();
    m_root.reset();
}

void TestInputCaptor::initTwice_data()
{
    QTest::addColumn<bool>("buttonPresent");
    QTest::newRow("first succeeded") << true;
    QTest::newRow("first failed") << false;
}

void TestInputCaptor::initTwice()
{
    QFETCH(bool, buttonPresent);
    if (buttonPresent)
        QVERIFY(m_fake->addNode(button()));

    InputCaptor captor(m_fake);
    // init() succeeds only when the button exists, and a second init() fails either way without
    // opening a second descriptor.
    QCOMPARE(captor.init(nullptr), buttonPresent);
    QVERIFY(!captor.init(nullptr));
    // Listening starts on another thread after init() returns, so the count is polled, not read
    // once.
    QTRY_COMPARE_WITH_TIMEOUT(m_fake->openDescriptors(), buttonPresent ? 1 : 0, KT7Test::kStateWaitMs);
}

void TestInputCaptor::noButton_data()
{
    QTest::addColumn<int>("openError");
    QTest::addColumn<int>("expected");
    // A USB device named "mouse" is not the button: init() fails and the number stays -1, since no
    // error was recorded.
    QTest::newRow("only other devices") << 0 << -1;
    // When the node cannot be opened at all, the failure is recorded as OpenDeviceFailed.
    QTest::newRow("device refused") << EACCES << int(HardwareError::OpenDeviceFailed);
}

void TestInputCaptor::noButton()
{
    QFETCH(int, openError);
    QFETCH(int, expected);

    FakeInputDevices::Identity mouse;
    mouse.bus = BUS_USB;
    mouse.name = "mouse";
    QVERIFY(m_fake->addNode(button(), mouse));
    if (openError)
        m_fake->failOpen(button(), openError);

    InputCaptor captor(m_fake);
    QVERIFY(!captor.init(nullptr));
    QCOMPARE(captor.lastError().number(), expected);
    // In neither case is a descriptor left open.
    QCOMPARE(m_fake->openDescriptors(), 0);
}

void TestInputCaptor::requestRelayedThenQuit()
{
    QVERIFY(m_fake->addNode(button()));
    auto captor = std::make_unique<InputCaptor>(m_fake);
    QSignalSpy requests(captor.get(), &InputCaptor::requestToQuit);
    QVERIFY(captor->init(nullptr));
    QTRY_COMPARE_WITH_TIMEOUT(m_fake->openDescriptors(), 1, KT7Test::kStateWaitMs);

    // Only the press and its sync are written, with no release; the request comes while the button
    // is still down.
    QVERIFY(m_fake->writeEvents(button(), {FakeInputDevices::powerKey(1, 0),
                                           FakeInputDevices::sync(0)}));
    QVERIFY(requests.wait(KT7Test::kStateWaitMs));
    QCOMPARE(requests.size(), 1);

    // quit ends the blocked wait; the listener gives back its device.
    emit captor->quit();
    QTRY_COMPARE_WITH_TIMEOUT(m_fake->openDescriptors(), 0, KT7Test::kStateWaitMs);
    // The listener has already stopped, so destroying the captor now only cleans up.
    captor.reset();
}

void TestInputCaptor::destroyedWhileListening()
{
    QVERIFY(m_fake->addNode(button()));
    auto captor = std::make_unique<InputCaptor>(m_fake);
    QVERIFY(captor->init(nullptr));
    QTRY_COMPARE_WITH_TIMEOUT(m_fake->openDescriptors(), 1, KT7Test::kStateWaitMs);

    // Joins the thread that waits without limit: would hang, or abort with
    // "Destroyed while thread is still running", if it did not wake it.
    captor.reset();
    // The descriptor is back by the time reset() returns, so it is read once, not polled.
    QCOMPARE(m_fake->openDescriptors(), 0);
}

QTEST_GUILESS_MAIN(TestInputCaptor)
#include "tst_inputcaptor.moc"
