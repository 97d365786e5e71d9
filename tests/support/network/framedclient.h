#ifndef KT7TEST_FRAMEDCLIENT_H
#define KT7TEST_FRAMEDCLIENT_H

#include <functional>

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>

#include "tests/support/statewait.h"

namespace KT7Test {

// A frame as the studio software reads it.
struct StudioFrame
{
    int version = 0;
    int type = 0;
    QByteArray payload;
    bool checksumOk = false;
};

// A frame of any version, type and payload; the checksum covers what is given.
QByteArray studioFrame(int type, const QByteArray& payload, int version = 1);
// The six header bytes alone, with any length.
QByteArray studioHeader(int version, int type, qint32 length);
// Writes the length field of a frame.
void setStudioLength(QByteArray& frame, qint32 length);

// Takes the whole frames from the front of the bytes, as the studio
// software reads them; what is left is an answer not yet complete or one
// that cannot be read.
QList<StudioFrame> takeStudioFrames(QByteArray& bytes);

// Runs the event loop until the predicate holds (true) or the time is up.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = kStateWaitMs);

// The studio software's end of one connection to loopback, made of its own
// frame code so that it checks the instrument's. It writes bytes as told
// (whole, cut at chosen offsets, or a byte at a time with pauses) and
// reassembles the answers. All waiting runs the caller's event loop, so a
// server in the same thread is served meanwhile.
class FramedClient : public QObject
{
    Q_OBJECT
public:
    explicit FramedClient(quint16 port, QObject* parent = nullptr);
    // From another loopback address (127.0.0.2, ..., or ::1 over IPv6).
    FramedClient(quint16 port, const QHostAddress& from, QObject* parent = nullptr);
    // Its kernel takes about receiveBuffer bytes of answers ahead of the
    // reader (0: the kernel's default); a null from is 127.0.0.1.
    FramedClient(quint16 port, const QHostAddress& from, int receiveBuffer, QObject* parent = nullptr);
    ~FramedClient() override;

    bool waitForConnected(int timeoutMs = kStateWaitMs);
    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

    // One write.
    void send(const QByteArray& bytes);
    // The stretches between the offsets, each written on its own after a pause.
    void sendSplit(const QByteArray& bytes, const QList<int>& cuts, int pauseMs = 5);
    // A byte (or the given bytes) per timer tick, in the background;
    // dribbling() until the last.
    void startDribble(const QByteArray& bytes, int pauseMs, int bytesPerTick = 1);
    bool dribbling() const { return !m_dribble.isEmpty(); }
    void sendByteByByte(const QByteArray& bytes, int pauseMs = 1);
    void disconnectFromServer();
    // Answers stay with the kernel: the socket takes a few KiB of them and
    // nothing more; socket().read() takes them from there.
    void stopReading();
    // Takes the answers again, those the kernel kept meanwhile included.
    void resumeReading();

    bool waitForAnswers(int count, int timeoutMs = kStateWaitMs);
    bool waitForClose(int timeoutMs = kStateWaitMs);
    // As the free waitUntil, and looks again at once on every change of the client.
    bool waitUntil(const std::function<bool()>& done, int timeoutMs = kStateWaitMs);
    // Runs the event loop for the time, to show that nothing more comes.
    void idle(int ms);

    const QList<StudioFrame>& answers() const { return m_answers; }
    bool closed() const { return m_closed; }
    // "frame" and "close" in arrival order.
    const QStringList& events() const { return m_events; }
    // Bytes of an answer that is not complete or cannot be read.
    const QByteArray& pending() const { return m_buffer; }
    qint64 bytesReceived() const { return m_bytesReceived; }
    QTcpSocket& socket() { return m_socket; }

signals:
    void changed();

private:
    void onReadyRead();
    void onDribbleTick();

    QTcpSocket m_socket;
    QByteArray m_buffer;
    qint64 m_bytesReceived = 0;
    QList<StudioFrame> m_answers;
    QStringList m_events;
    bool m_closed = false;
    bool m_reading = true;
    QByteArray m_dribble;
    int m_dribbleBytes = 1;
    QTimer m_dribbleTimer;
};

} // namespace KT7Test

#endif // KT7TEST_FRAMEDCLIENT_H
