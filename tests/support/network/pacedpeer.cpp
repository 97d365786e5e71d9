/*
 * Connects a raw POSIX socket to a loopback port; the caller's thread writes to it and a taker
 * thread reads from it. The threads share progress through atomics. m_taken counts the bytes read
 * and m_holdAt caps that count. m_stop ends the thread from the destructor, and m_ended and
 * m_reset tell how the connection finished. Reads are paced by comparing the bytes taken since the
 * clock last started with the rate times the time elapsed.
 */
#include "tests/support/network/pacedpeer.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

namespace KT7Test {

PacedPeer::PacedPeer(quint16 port, int receiveBuffer)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Without a socket, m_connected stays false, so send, endSending, localPort and startTaking
    // all do nothing.
    if (m_fd < 0)
        return;
    // Before the handshake, so that the window announced is the small one.
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    // A send the instrument never reads fails instead of hanging the test.
    const timeval bound{60, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The kernel completes the handshake; the server accepts when it runs.
    m_connected = ::connect(m_fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
}

PacedPeer::~PacedPeer()
{
    m_stop = true;
    // The thread is joined before the descriptor is closed. It sees m_stop within about one 10 ms
    // poll.
    if (m_taker.joinable())
        m_taker.join();
    if (m_fd >= 0)
        ::close(m_fd);
}

quint16 PacedPeer::localPort() const
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (!m_connected || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    return ntohs(local.sin_port);
}

bool PacedPeer::send(const QByteArray& bytes)
{
    qint64 sent = 0;
    while (m_connected && sent < bytes.size()) {
        // With MSG_NOSIGNAL, a write to a closed peer fails instead of raising SIGPIPE. Under
        // SO_SNDTIMEO, a send blocked for 60 s fails too, so send returns false.
        const ssize_t written = ::send(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        sent += written;
    }
    return m_connected;
}

bool PacedPeer::endSending()
{
    return m_connected && ::shutdown(m_fd, SHUT_WR) == 0;
}

void PacedPeer::startTaking(qint64 bytesPerSecond)
{
    if (m_connected && !m_taker.joinable())
        m_taker = std::thread([this, bytesPerSecond] { take(bytesPerSecond); });
}

void PacedPeer::take(qint64 bytesPerSecond)
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point start = Clock::now();
    qint64 takenAtStart = 0;
    bool held = false;
    std::vector<char> bytes(64 * 1024);
    while (!m_stop) {
        const qint64 holdAt = m_holdAt;
        if (m_taken >= holdAt) {
            held = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (held) {
            held = false;
            // Restarting the clock on release keeps held time from counting as credit, which would
            // otherwise let a burst through.
            start = Clock::now();
            takenAtStart = m_taken;
        }
        const qint64 dueUs = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        // The allowance so far, less what has been taken since start, capped by what is left under
        // holdAt. For example, at 1000 bytes/s, 250 ms in with 200 taken, room is 250 - 200 = 50.
        const qint64 room = qMin(bytesPerSecond * dueUs / 1000000 - (m_taken - takenAtStart), holdAt - m_taken);
        if (room <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        pollfd readable{m_fd, POLLIN, 0};
        // The 10 ms poll bound makes the loop look at m_stop and m_holdAt again regularly.
        if (::poll(&readable, 1, 10) <= 0)
            continue;
        const ssize_t read = ::recv(m_fd, bytes.data(), size_t(qMin<qint64>(room, qint64(bytes.size()))),
                                    MSG_DONTWAIT);
        if (read > 0) {
            if (m_keeping)
                m_takenBytes.append(bytes.data(), int(read));
            m_taken += read;
        } else if (read == 0 || (errno != EAGAIN && errno != EINTR)) {
            // A zero read is an orderly close; any error other than EAGAIN or EINTR counts as a
            // reset. m_reset is stored before m_ended, so a caller that sees ended() also reads
            // the right wasReset().
            m_reset = read < 0;
            m_ended = true;
            return;
        }
    }
}

} // namespace KT7Test
