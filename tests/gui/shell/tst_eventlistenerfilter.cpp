/*
 * Tests the idle filter that listens to a window's input and asks for a user log-off or a device
 * shutdown after enough idle minutes. Each test builds a fresh temporary sysroot, settings, stub
 * services in the ready state, a context, an owner object and a shown recording window. Cleanup
 * tears them down again, so every test gets its own shared filter instance. makeFilter writes the
 * optional GuiSettings file, gets the instance, makes it listen to the window and then calls init.
 * The tests step the idle count by calling countDownCounter directly, once per simulated minute,
 * and record at which tick each signal fires.
 */
#include <QWindow>
#include <QtTest>

#include "common/instrumentstatus.h"
#include "common/kt7settings.h"
#include "gui/shell/eventlistenerfilter.h"
#include "tests/support/logcapture.h"
#include "tests/support/stubcontext.h"
#include "tests/support/stubservicecollection.h"
#include "tests/support/testsysroot.h"

namespace {

// Written through the test sysroot, so the path is inside its temporary folder and not on the real
// card.
const char kGuiSettings[] = "/media/sdcard/kt/cfg_user/GuiSettings.cfg";
// Handed to init as the shutdown choices. The tests expect DeviceAutoShutdownMode to pick from it:
// mode 0 gives no shutdown, 1 gives 30 minutes, 2 gives 60, and the default gives 120.
const QList<int> kTimeList{-1, 30, 60, 120};
// Idle minutes before a log-off is requested; with defaults the first log-off comes at tick 10.
const int kLogOffMinutes = 10;

// A window that records what reaches it past the filter.
class RecordingWindow : public QWindow
{
public:
    // Event types in arrival order; tests clear it before the input whose delivery they check.
    QList<QEvent::Type> received;

protected:
    // Records the type first and then hands the event to QWindow, so the window still handles it
    // normally.
    bool event(QEvent* event) override
    {
        received << event->type();
        return QWindow::event(event);
    }
};

// Inclusive on both ends, e.g. range(120, 123) gives 120, 121, 122, 123; it is empty when first is
// greater than last.
QList<int> range(int first, int last)
{
    QList<int> result;
    for (int i = first; i <= last; ++i)
        result << i;
    return result;
}

} // namespace

class TestEventListenerFilter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void idleMinutes_data();
    void idleMinutes();
    void timerAndFilter();
    void instanceIsShared();

private:
    EventListenerFilter* makeFilter(const QByteArray& settings);
    void touch();
    void click();
    void wheel();
    void key();
    void move();

    // Made once for the whole run and used by every touch().
    QTouchDevice* m_touchScreen = nullptr;
    QScopedPointer<KT7Test::TestSysroot> m_root;
    QScopedPointer<KT7Settings> m_settings;
    QScopedPointer<KT7Test::StubServiceCollection> m_services;
    QScopedPointer<KT7Test::StubContext> m_context;
    // Parent handed to EventListenerFilter::instance; deleting it in cleanup deletes the filter.
    QScopedPointer<QObject> m_owner;
    QScopedPointer<RecordingWindow> m_window;
};

void TestEventListenerFilter::initTestCase()
{
    m_touchScreen = QTest::createTouchDevice();
}

void TestEventListenerFilter::init()
{
    m_root.reset(new KT7Test::TestSysroot);
    m_settings.reset(new KT7Settings);
    m_settings->init(m_root->path(QStringLiteral("/opt/Device/filepath.ini")), QString(),
                     QString(), QString());
    m_services.reset(new KT7Test::StubServiceCollection(m_settings.data()));
    // Starts in the ready state, so idle minutes count; measuring holds the count, as one data row
    // checks.
    m_services->iswStatus()->setState(InstrumentStatus::DeviceReady);
    m_context.reset(new KT7Test::StubContext(m_services.data()));
    m_owner.reset(new QObject);
    m_window.reset(new RecordingWindow);
    m_window->resize(200, 200);
    m_window->show();
    // Synthesized input only reaches a window that is exposed, so the tests wait for it here.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
}

void TestEventListenerFilter::cleanup()
{
    // Objects go in the reverse order of init, each before the objects it was built on.
    m_window.reset();
    m_owner.reset(); // takes the filter with it, so the next test makes a new one
    m_context.reset();
    m_services.reset();
    m_settings.reset();
    m_root.reset();
}

// Empty settings write no file, so the filter reads defaults. Returns nullptr if the write fails
// or no instance comes back, and every caller QVERIFYs the result.
EventListenerFilter* TestEventListenerFilter::makeFilter(const QByteArray& settings)
{
    if (!settings.isEmpty() && !m_root->writeFile(kGuiSettings, settings))
        return nullptr;
    EventListenerFilter* filter = EventListenerFilter::instance(m_owner.data());
    if (!filter)
        return nullptr;
    // The window is attached before init, and the settings file is written before init, so init
    // sees both.
    filter->listenTo(m_window.data());
    filter->init(kTimeList, kLogOffMinutes, m_context.data());
    return filter;
}

void TestEventListenerFilter::touch()
{
    // Touch point 0 pressed, moved and released gives TouchBegin, TouchUpdate and TouchEnd, which
    // timerAndFilter looks for on the window.
    QTest::touchEvent(m_window.data(), m_touchScreen).press(0, QPoint(50, 50), m_window.data());
    QTest::touchEvent(m_window.data(), m_touchScreen).move(0, QPoint(60, 60), m_window.data());
    QTest::touchEvent(m_window.data(), m_touchScreen).release(0, QPoint(60, 60), m_window.data());
}

void TestEventListenerFilter::click()
{
    QTest::mouseClick(m_window.data(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
}

void TestEventListenerFilter::wheel()
{
    const QPointF at(50, 50);
    // An angle delta of 120 is one vertical wheel notch; the event is sent straight to the window.
    QWheelEvent turn(at, m_window->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(m_window.data(), &turn);
}

void TestEventListenerFilter::key()
{
    QTest::keyClick(m_window.data(), Qt::Key_A);
}

void TestEventListenerFilter::move()
{
    // Moves the mouse with no button held; the data rows expect this alone not to restart the
    // count.
    QTest::mouseMove(m_window.data(), QPoint(70, 70));
}

void TestEventListenerFilter::idleMinutes_data()
{
    QTest::addColumn<QByteArray>("settings"); // GuiSettings.cfg; empty for the defaults
    QTest::addColumn<QString>("script");      // per tick, what happens before it (see below)
    QTest::addColumn<QList<int>>("logOffs");  // ticks that request the log-off
    QTest::addColumn<QList<int>>("shutdowns");

    // '.' nothing, 'T' a touch, 'C' a mouse click, 'W' a wheel turn, 'K' a key
    // typed, 'V' the mouse moved, 'M' measuring, 'E' in error, 'R' ready
    // again, 'S' the settings were changed on the shutdown screen.
    const auto idle = [](int ticks) { return QString(ticks, QLatin1Char('.')); };
    // A script of the given length with one event at a 1-based tick; at(20, 8, 'T') puts 'T' at
    // index 7.
    const auto at = [&](int ticks, int tick, char what) {
        QString script = idle(ticks);
        script[tick - 1] = QLatin1Char(what);
        return script;
    };

    // With shutdown on, the log-off comes once, while the shutdown request repeats on every tick
    // from its limit on.
    QTest::newRow("defaults: log-off at 10, shutdown from 120")
        << QByteArray() << idle(123) << QList<int>{10} << range(120, 123);
    // With user access control off no log-off is asked for; mode 1 still shuts down from tick 30.
    QTest::newRow("without user access control no log-off")
        << QByteArray("UacActive=false\nDeviceAutoShutdownMode=1\n") << idle(32) << QList<int>{}
        << range(30, 32);
    QTest::newRow("log-off off, shutdown on")
        << QByteArray("UserLogOutMode=false\nDeviceAutoShutdownMode=1\n") << idle(31)
        << QList<int>{} << range(30, 31);
    // Without shutdown the log-off repeats each time the count reaches 10 again: ticks 10, 20 and
    // 30 within 35.
    QTest::newRow("without shutdown log-off every 10 minutes")
        << QByteArray("DeviceAutoShutdownMode=0\n") << idle(35) << QList<int>{10, 20, 30}
        << QList<int>{};
    // Read as the default mode, which shuts down: one log-off only.
    QTest::newRow("shutdown mode outside the list")
        << QByteArray("DeviceAutoShutdownMode=7\n") << idle(21) << QList<int>{10}
        << QList<int>{};
    QTest::newRow("both on: one log-off, shutdown counts on")
        << QByteArray("DeviceAutoShutdownMode=1\n") << idle(31) << QList<int>{10} << range(30, 31);
    // The touch comes before tick 15 counts, so tick 15 counts 1 and tick 24 counts 10; the
    // 30-minute shutdown then starts at tick 44.
    QTest::newRow("a touch after the log-off starts a new idle period")
        << QByteArray("DeviceAutoShutdownMode=1\n") << at(45, 15, 'T') << QList<int>{10, 24}
        << range(44, 45);
    // The touch before tick 8 resets the count, so tick 8 counts 1 and tick 17 counts 10.
    QTest::newRow("touch restarts counting") << QByteArray() << at(20, 8, 'T') << QList<int>{17}
                                             << QList<int>{};
    // On the PC the user works with mouse and keyboard only.
    QTest::newRow("mouse click restarts counting") << QByteArray() << at(20, 8, 'C') << QList<int>{17}
                                                   << QList<int>{};
    QTest::newRow("wheel turn restarts counting") << QByteArray() << at(20, 8, 'W') << QList<int>{17}
                                                  << QList<int>{};
    QTest::newRow("key press restarts counting") << QByteArray() << at(20, 8, 'K') << QList<int>{17}
                                                 << QList<int>{};
    // The move is ignored, so the log-off stays at tick 10 as if nothing happened.
    QTest::newRow("a mouse move alone does not") << QByteArray() << at(20, 8, 'V') << QList<int>{10}
                                                 << QList<int>{};
    // Every fifth tick gets an input, rotating by (tick / 5) % 3: tick 5 a wheel turn, tick 10 a
    // key, tick 15 a click. No idle run reaches 10, so nothing fires in 130 ticks.
    QString working = idle(130);
    for (int tick = 5; tick <= 130; tick += 5)
        working[tick - 1] = QLatin1Char("CWK"[(tick / 5) % 3]);
    QTest::newRow("mouse and keys only keep the user in")
        << QByteArray() << working << QList<int>{} << QList<int>{};
    // setNotifyIntervals rereads the settings and, as this row expects, restarts the count.
    QTest::newRow("settings change restarts counting")
        << QByteArray() << at(20, 8, 'S') << QList<int>{17} << QList<int>{};
    // Measuring from tick 5, ready again at tick 50 (index 49). Tick 50 counts 1 and tick 59
    // counts 10, so the log-off comes at 59.
    QString measuring = at(60, 5, 'M');
    measuring[49] = QLatin1Char('R');
    QTest::newRow("measuring holds the count at 0")
        << QByteArray() << measuring << QList<int>{59} << QList<int>{};
    // The error state does not hold the count, so the log-off still comes at tick 10.
    QTest::newRow("in error counts as idle") << QByteArray() << at(12, 1, 'E') << QList<int>{10}
                                             << QList<int>{};
}

// Each script character is one minute: its action runs first, then one countDownCounter call. The
// lambdas capture tick by reference, so each signal records the tick it fired in.
void TestEventListenerFilter::idleMinutes()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, script);
    QFETCH(QList<int>, logOffs);
    QFETCH(QList<int>, shutdowns);

    KT7Test::LogCapture log;
    EventListenerFilter* filter = makeFilter(settings);
    QVERIFY(filter);
    // Exactly one critical message tells that counting was switched on.
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("switched on --> autologoff or auto shutdown active")), 1);
    QVERIFY(filter->timer().isActive());

    QList<int> seenLogOffs;
    QList<int> seenShutdowns;
    int tick = 0;
    connect(filter, &EventListenerFilter::requestUserLogoff, this, [&] { seenLogOffs << tick; });
    connect(filter, &EventListenerFilter::requestShutdown, this, [&] { seenShutdowns << tick; });
    for (tick = 1; tick <= script.size(); ++tick) {
        switch (script.at(tick - 1).toLatin1()) {
        case 'T':
            touch();
            break;
        case 'C':
            click();
            break;
        case 'W':
            wheel();
            break;
        case 'K':
            key();
            break;
        case 'V':
            move();
            break;
        case 'M':
            m_services->iswStatus()->setState(InstrumentStatus::DeviceMeasuring);
            break;
        case 'E':
            m_services->iswStatus()->setState(InstrumentStatus::DeviceError);
            break;
        case 'R':
            m_services->iswStatus()->setState(InstrumentStatus::DeviceReady);
            break;
        case 'S':
            filter->setNotifyIntervals();
            break;
        default:
            break;
        }
        // Called directly rather than through the timer, so a run of two hours of ticks takes no
        // time.
        filter->countDownCounter();
    }
    QCOMPARE(seenLogOffs, logOffs);
    QCOMPARE(seenShutdowns, shutdowns);
}

void TestEventListenerFilter::timerAndFilter()
{
    KT7Test::LogCapture log;
    // Both log-off and shutdown off, which the filter reports as switched off.
    EventListenerFilter* filter = makeFilter("DeviceAutoShutdownMode=0\nUserLogOutMode=false\n");
    QVERIFY(filter);
    QSignalSpy logOffs(filter, &EventListenerFilter::requestUserLogoff);
    QSignalSpy shutdowns(filter, &EventListenerFilter::requestShutdown);

    // Off: no timer, touches and ticks change nothing.
    QCOMPARE(log.count(QtCriticalMsg, QStringLiteral("switched off --> autologoff and auto shutdown inactive")), 1);
    QVERIFY(!filter->timer().isActive());
    // Even when stopped, the timer keeps its one-minute interval of 60000 ms.
    QCOMPARE(filter->timer().interval(), 60000);
    touch();
    QVERIFY(!filter->timer().isActive());
    for (int i = 0; i < 200; ++i)
        filter->countDownCounter();
    // When switched off, the count stays at -1 however often it is stepped.
    QCOMPARE(filter->idleCounter(), -1);
    QCOMPARE(logOffs.count() + shutdowns.count(), 0);

    // On: the timer ticks every minute; a touch restarts the minute.
    QVERIFY(m_root->writeFile(kGuiSettings, "DeviceAutoShutdownMode=2\n"));
    // Rereads the file just written; mode 2 picks 60 minutes from kTimeList.
    filter->setNotifyIntervals();
    QCOMPARE(filter->shutdownLimit(), 60);
    QCOMPARE(filter->logOffLimit(), kLogOffMinutes);
    QVERIFY(filter->timer().isActive());
    QCOMPARE(filter->timer().interval(), 60000);
    filter->countDownCounter();
    filter->countDownCounter();
    // Two manual ticks from 0 give 2.
    QCOMPARE(filter->idleCounter(), 2);
    m_window->received.clear();
    touch();
    QCOMPARE(filter->idleCounter(), 0);
    QVERIFY(filter->timer().isActive());
    // More than half a minute left shows the touch restarted the timer, not just the count.
    QVERIFY(filter->timer().remainingTime() > 30000);

    // Every event reaches the window past the filter.
    QVERIFY(m_window->received.contains(QEvent::TouchBegin));
    QVERIFY(m_window->received.contains(QEvent::TouchUpdate));
    QVERIFY(m_window->received.contains(QEvent::TouchEnd));
    m_window->received.clear();
    click();
    QVERIFY(m_window->received.contains(QEvent::MouseButtonPress));
    QVERIFY(m_window->received.contains(QEvent::MouseButtonRelease));
    // Plain events of each type are fed straight to eventFilter, and it must return false for all
    // of them, so no event is ever swallowed.
    for (QEvent::Type type : {QEvent::TouchBegin, QEvent::TouchEnd, QEvent::MouseButtonPress,
                              QEvent::KeyPress, QEvent::Timer}) {
        QEvent event(type);
        QVERIFY(!filter->eventFilter(m_window.data(), &event));
    }
    QCOMPARE(filter->idleCounter(), 0);
}

void TestEventListenerFilter::instanceIsShared()
{
    // The first call creates the instance with m_owner as its parent.
    EventListenerFilter* first = EventListenerFilter::instance(m_owner.data());
    QVERIFY(first);
    // Later calls return the same object whatever parent they pass, and the parent stays the first
    // one.
    QCOMPARE(EventListenerFilter::instance(nullptr), first);
    QCOMPARE(first->parent(), m_owner.data());
    const QMetaObject& meta = EventListenerFilter::staticMetaObject;
    QStringList signalList;
    // Starting at methodOffset skips inherited QObject methods, so only the filter's own signals
    // are listed.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() == QMetaMethod::Signal)
            signalList << QString::fromLatin1(meta.method(i).methodSignature());
    }
    // Exactly these two signals, in declaration order.
    QCOMPARE(signalList, (QStringList{"requestUserLogoff()", "requestShutdown()"}));
    // listenTo must be reachable through the meta-object, as a slot or invokable method.
    QVERIFY(meta.indexOfMethod("listenTo(QObject*)") >= 0);
    first->listenTo(nullptr); // ignored
}

// Creates the GUI application object that the window and touch device need.
QTEST_MAIN(TestEventListenerFilter)
#include "tst_eventlistenerfilter.moc"
