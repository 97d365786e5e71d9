#ifndef KT7TEST_PACEDPEER_H
#define KT7TEST_PACEDPEER_H

#include <atomic>
#include <limits>
#include <thread>

#include <QByteArray>
#include <QtGlobal>

namespace KT7Test {

// The studio software's end of a connection to loopback that takes the
// instrument's answers at a steady rate, in a thread of its own, through a
// small receive buffer: each take frees the window at once, so the
// instrument sees it however late the caller's thread (and the server in
// it) runs. Until told to take, it takes nothing.
class PacedPeer
{
public:
    // Connected when made, unless the kernel refused.
    PacedPeer(quint16 port, int receiveBuffer);
    ~PacedPeer();
    PacedPeer(const PacedPeer&) = delete;
    PacedPeer& operator=(const PacedPeer&) = delete;

    bool isConnected() const { return m_connected; }
    // Its port on 127.0.0.1; 0 unless connected.
    quint16 localPort() const;
    // All of it, or false.
    bool send(const QByteArray& bytes);
    // Ends its sending side; it takes on.
    bool endSending();
    // What it takes is kept for takenBytes(); before startTaking.
    void keepTaken() { m_keeping = true; }
    // From now on, this many bytes a second on average, until the
    // instrument closes.
    void startTaking(qint64 bytesPerSecond);
    qint64 taken() const { return m_taken; }
    // Takes no more than this in all until resume(), as a reader the
    // scheduler leaves behind; its rate then starts afresh.
    void holdAt(qint64 taken) { m_holdAt = taken; }
    void resume() { m_holdAt = std::numeric_limits<qint64>::max(); }
    // The instrument ended its side, or the connection was reset.
    bool ended() const { return m_ended; }
    bool wasReset() const { return m_reset; }
    // What it took, once ended().
    QByteArray takenBytes() const { return m_ended ? m_takenBytes : QByteArray(); }

private:
    void take(qint64 bytesPerSecond);

    int m_fd = -1;
    bool m_connected = false;
    bool m_keeping = false;
    QByteArray m_takenBytes;
    std::atomic<qint64> m_taken{0};
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_holdAt{std::numeric_limits<qint64>::max()};
    std::atomic<bool> m_ended{false};
    std::atomic<bool> m_reset{false};
    std::thread m_taker;
};

} // namespace KT7Test

#endif // KT7TEST_PACEDPEER_H
