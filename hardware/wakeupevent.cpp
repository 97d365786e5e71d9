/*
 * Pairs an atomic stop flag with a non-blocking eventfd so that a thread sleeping in poll wakes as
 * soon as another thread asks it to stop. requestStop sets the flag before signalling, clear
 * resets it and drains the counter, and waitFor loops until the stop or the deadline.
 */
#include "hardware/wakeupevent.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QDebug>
#include <QDeadlineTimer>

namespace Hardware {

WakeupEvent::WakeupEvent()
    : m_descriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (m_descriptor < 0)
        qCritical() << __FILE__ << __LINE__ << "eventfd failed:" << std::strerror(errno);
}

WakeupEvent::~WakeupEvent()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

void WakeupEvent::requestStop()
{
    m_stop.store(true);
    if (m_descriptor < 0)
        return;
    const std::uint64_t one = 1;
    // A full counter (EAGAIN) is already readable, which is all a waiter needs.
    while (::write(m_descriptor, &one, sizeof(one)) < 0 && errno == EINTR) {
    }
}

void WakeupEvent::clear()
{
    m_stop.store(false);
    if (m_descriptor < 0)
        return;
    std::uint64_t count = 0;
    // Reading the non-blocking counter resets it to zero, or fails at once when it already is
    // zero.
    while (::read(m_descriptor, &count, sizeof(count)) < 0 && errno == EINTR) {
    }
}

bool WakeupEvent::waitFor(int milliseconds) const
{
    const QDeadlineTimer deadline(milliseconds);
    while (!stopRequested() && !deadline.hasExpired()) {
        pollfd wakeup = {m_descriptor, POLLIN, 0};
        // Without a descriptor poll() just sleeps.
        ::poll(&wakeup, m_descriptor >= 0 ? 1 : 0, int(deadline.remainingTime()));
    }
    return stopRequested();
}

} // namespace Hardware
