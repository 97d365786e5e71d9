/*
 * Finds the power button's evdev node and runs a poll loop over it and a wake-up descriptor. init
 * scans /dev/input with deviceInfo, and startListen opens the chosen node and waits. readEvents
 * turns each batch of power key events into the time still needed, and
 * handlePowerButtonPressedEvent adds up how long the key has been held against m_threshold. The
 * returned time becomes a deadline for poll. When it passes with the key still down, or an event
 * itself reaches the threshold, requestPowerOff records PowerButtonPressed, emits requestToQuit
 * and clears the press state. The loop ends on a stop request or when the node reports end of
 * input.
 */
#include "hardware/inputlistener.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>

#include "common/systempath.h"
#include "hardware/linuxinputdevice.h"
#include "hardware/wakeupevent.h"

namespace Hardware {

namespace {

// Capacity of one read; a larger batch is left for the following wake-ups.
const int maximumEvents = 64;
const unsigned short powerKeyType = EV_KEY;
const unsigned short powerKeyCode = KEY_POWER;
// Pause after a failed wait or read, so that a broken device does not spin.
const int backOffMs = 1000;
// readEvents leaves the timeout alone unless a power key event sets it.
const double timeoutUnchanged = -1.0;

} // namespace

InputListener::InputListener(QObject* parent)
    : InputListener(nullptr, parent)
{
}

// A null device falls back to LinuxInputDevice; the wake-up event exists from construction, so
// requestStop works before startListen.
InputListener::InputListener(std::shared_ptr<InputDevice> device, QObject* parent)
    : QObject(parent)
    , m_wakeup(std::make_shared<WakeupEvent>())
    , m_device(device ? std::move(device) : std::make_shared<LinuxInputDevice>())
{
}

InputListener::~InputListener()
{
    // Only a descriptor left open by startListen can remain here; deviceInfo closes its own.
    if (m_descriptor >= 0)
        m_device->close(m_descriptor);
}

KT7ErrorInfo InputListener::lastError() const
{
    return m_lastError;
}

void InputListener::requestStop()
{
    m_wakeup->requestStop();
}

void InputListener::reset()
{
    m_devicePath.clear();
    m_wakeup->clear();
}

void InputListener::clearPress()
{
    m_pressSeconds = 0;
    m_pressMicroseconds = 0;
    m_holdTime = 0.0;
    m_pressed = false;
}

bool InputListener::init(const QString& path)
{
    // The resolved given path stays in m_devicePath when no node matches; press state is cleared
    // before the scan.
    m_devicePath = Kt7Util::SystemPath::resolve(path);
    clearPress();

    // QDir::System lists device nodes, sorted case-insensitively by name. The first node in that
    // order that passes deviceInfo wins, and nodes that fail to open only record an error.
    const QFileInfoList entries =
        QDir(Kt7Util::SystemPath::resolve(QStringLiteral("/dev/input/")))
            .entryInfoList(QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        if (deviceInfo(entry.absoluteFilePath())) {
            m_devicePath = entry.absoluteFilePath();
            qCritical() << "Power Button: " << m_devicePath;
            return true;
        }
    }
    return false;
}

void InputListener::raiseOpenError(int error, const QString& path)
{
    // For a non-root user, a permission failure is recorded as NoAccess before the general
    // OpenDeviceFailed entry.
    if (error == EACCES && ::getuid() != 0)
        m_errorTable.error(&m_lastError, HardwareError::NoAccess, path);
    m_errorTable.error(&m_lastError, HardwareError::OpenDeviceFailed, error, std::strerror(error),
                       path);
    qCritical() << __FILE__ << __LINE__ << "cannot open" << path << std::strerror(error);
}

int InputListener::openDevice(const QString& path)
{
    // O_CLOEXEC keeps the node from being inherited by child processes.
    const int descriptor = m_device->open(QFile::encodeName(path), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        raiseOpenError(errno, path);
    return descriptor;
}

bool InputListener::deviceInfo(const QString& path)
{
    const int descriptor = openDevice(path);
    if (descriptor < 0)
        return false;

    input_id id;
    std::memset(&id, 0, sizeof(id));
    // All three checks must pass: host bus type, the name "gpios" and a physical path starting
    // with "gpio-keys". A name or physical-path call that fails leaves the verdict as it was.
    bool verdict = m_device->deviceId(descriptor, &id) >= 0 && id.bustype == BUS_HOST;

    char name[256] = "Unknown";
    // One byte less than the buffer is offered, so the final zero from the initializer stays as a
    // terminator.
    if (m_device->name(descriptor, name, sizeof(name) - 1) >= 0
        && std::strcmp(name, "gpios") != 0)
        verdict = false;

    char physical[256] = "Unknown";
    if (m_device->physicalPath(descriptor, physical, sizeof(physical) - 1) >= 0) {
        if (std::strncmp(physical, "gpio-keys", 9) == 0)
            qCritical() << "PowerButton is" << descriptor << physical;
        else
            verdict = false;
    }

    m_device->close(descriptor);
    return verdict;
}

void InputListener::requestPowerOff(double& timeout)
{
    qInfo() << "request to quit from power button emitted";
    m_errorTable.error(&m_lastError, HardwareError::PowerButtonPressed);
    emit requestToQuit();
    clearPress();
    // A zero timeout makes the next poll wait without limit.
    timeout = 0.0;
}

bool InputListener::startListen()
{
    // Every way out of the loop below closes the node and returns false.
    m_descriptor = openDevice(m_devicePath);
    if (m_descriptor < 0)
        return false;

    const int wakeup = m_wakeup->descriptor();
    double timeout = 0.0;
    // The timeout counts from the event that set it, not from the last wake-up.
    QDeadlineTimer deadline(QDeadlineTimer::Forever);
    while (!m_wakeup->stopRequested()) {
        pollfd watched[2] = {{m_descriptor, POLLIN, 0}, {wakeup, POLLIN, 0}};
        qInfo() << "************ start watching input device **********" << m_descriptor
                << m_devicePath;

        int limit = -1;
        // With timeout 0, poll blocks until the node or the wake-up descriptor is ready.
        if (timeout > 0.0) {
            // Rounded up, so the wait never ends before the deadline.
            const qint64 remaining = std::max<qint64>(deadline.remainingTimeNSecs(), 0);
            // Example: 1,500,001 ns left gives (1,500,001 + 999,999) / 1,000,000 = 2 ms; 0 ns left
            // gives a poll that returns at once.
            limit = int((remaining + 999999) / 1000000);
        }
        // A negative descriptor (no wake-up) is skipped by poll.
        const int ready = ::poll(watched, 2, limit);
        if (ready < 0) {
            const int error = errno;
            // A signal is no reason to stop listening; a stop is seen by the loop.
            if (error == EINTR) {
                qInfo() << "wait interrupted by a signal";
                continue;
            }
            m_errorTable.error(&m_lastError, HardwareError::SystemCallFailed, error,
                               std::strerror(error));
            // Any other poll failure is recorded and followed by a backOffMs wait on the wake-up
            // event before polling again.
            m_wakeup->waitFor(backOffMs);
            continue;
        }
        if (ready == 0) {
            qInfo() << "no data -- timeout exceeded";
            // The deadline passed. If the last power key event left the key down, it has been held
            // past the threshold; otherwise, as after a short release, the deadline is simply
            // dropped.
            if (m_pressed) {
                qInfo() << " power button pressed long enough";
                requestPowerOff(timeout);
            } else {
                timeout = 0.0;
            }
            continue;
        }
        qInfo() << "Data is available now" << ready;
        // A hang-up or error on the node is read, so that its end is seen.
        if (watched[0].revents == 0)
            continue;

        double next = timeoutUnchanged;
        // When the batch itself reaches the threshold, power-off is requested at once without
        // waiting for the deadline.
        if (readEvents(m_descriptor, &next)) {
            requestPowerOff(timeout);
            continue;
        }
        // Each power key event restarts the deadline from now with the time it returned, for
        // example 500 ms right after a first press.
        if (next != timeoutUnchanged) {
            timeout = next;
            deadline.setRemainingTime(qint64(timeout), Qt::PreciseTimer);
        }
        if (m_endOfInput) {
            qCritical() << __FILE__ << __LINE__ << "input device has gone:" << m_devicePath;
            break;
        }
        if (m_readFailed)
            m_wakeup->waitFor(backOffMs);
    }

    m_device->close(m_descriptor);
    m_descriptor = -1;
    return false;
}

bool InputListener::readEvents(int descriptor, double* timeout)
{
    // Both flags describe only this call and are reset before anything else.
    m_endOfInput = false;
    m_readFailed = false;
    if (descriptor == -1)
        return false;

    input_event events[maximumEvents];
    // errno is read right after the call; it only matters when count is negative.
    const ssize_t count = m_device->read(descriptor, events, sizeof(events));
    const int error = errno;
    // Zero bytes means the device ended, EINTR and EAGAIN count as transient, and any other
    // failure sets m_readFailed. A short positive read also lands here and is only recorded as a
    // size mismatch.
    if (count < ssize_t(sizeof(input_event))) {
        m_endOfInput = count == 0;
        m_readFailed = count < 0 && error != EINTR && error != EAGAIN;
        const int reason = count < 0 ? error : 0;
        m_errorTable.error(&m_lastError, HardwareError::ReadSizeMismatch, int(sizeof(input_event)),
                           int(count), m_devicePath, reason, std::strerror(reason));
        return false;
    }

    // Integer division ignores any trailing partial record.
    const int eventCount = int(size_t(count) / sizeof(input_event));
    qInfo("got %d input events, (%d) ", eventCount, int(count));
    for (int i = 0; i < eventCount; ++i) {
        const input_event& event = events[i];
        qInfo() << "event type" << event.type << "code" << event.code << "value" << event.value;
        // Events other than the power key, such as EV_SYN, are logged and skipped.
        if (event.type != powerKeyType || event.code != powerKeyCode)
            continue;
        const double left = handlePowerButtonPressedEvent(&event);
        // The first power key event reaching the threshold ends the batch; later events in it are
        // not handled.
        if (left <= 0.0) {
            if (timeout)
                *timeout = 0.0;
            qInfo() << "time to shut down reached requestToQuit";
            return true;
        }
        if (timeout)
            *timeout = left;
        qInfo() << "wait if power button is still pressed" << left;
    }
    return false;
}

double InputListener::handlePowerButtonPressedEvent(const input_event* event)
{
    // Without an event, the remaining time is reported and no state changes.
    if (!event)
        return m_threshold - m_holdTime;

    m_pressed = event->value == 1;
    // A stored press time marks a press in progress; zero seconds and microseconds mean none.
    const bool pending = m_pressSeconds != 0 || m_pressMicroseconds != 0;
    // Whole milliseconds between the press and this event, cut toward zero.
    const auto elapsed = [&] {
        const long long seconds = static_cast<long long>(event->input_event_sec) - m_pressSeconds;
        const long long micro = static_cast<long long>(event->input_event_usec) - m_pressMicroseconds;
        return double(seconds * 1000 + micro / 1000);
    };

    if (event->value == 1) {
        // A press while one is pending adds the time since the earlier press and restarts timing
        // from this one.
        if (pending)
            m_holdTime += elapsed();
        m_pressSeconds = event->input_event_sec;
        m_pressMicroseconds = event->input_event_usec;
        return m_threshold - m_holdTime;
    }
    // Example: a press at 10 s 900000 us and a release at 11 s 300000 us give 1 * 1000 + (-600000)
    // / 1000 = 400 ms. That is below 500, so the press is forgotten and 500 is returned, while a
    // 600 ms hold returns -100.
    if (event->value == 0) {
        if (pending)
            m_holdTime += elapsed();
        if (m_holdTime < m_threshold) {
            clearPress();
            return m_threshold;
        }
        // At or past the threshold the state is kept, so the caller sees zero or less and requests
        // power-off, which clears it.
        return m_threshold - m_holdTime;
    }
    // Other values, such as autorepeat 2, leave the hold time unchanged.
    return m_threshold - m_holdTime;
}

} // namespace Hardware
