/*
 * Builds and parses studio frames and drives one loopback socket with them. A frame is a six-byte
 * header (version, type, big-endian payload length), then the payload, then a 16-byte MD5 of
 * header and payload. Writes all go through send: at once, in cut stretches, or from a timer-fed
 * dribble buffer. Reads pass through onReadyRead, which appends to m_buffer and lets
 * takeStudioFrames move whole frames into m_answers. Every wait spins a local event loop, woken by
 * a 5 ms tick and by changed; changed is emitted on connect, on close, on each read and when a
 * dribble ends.
 */
#include "tests/support/network/framedclient.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QtEndian>

namespace KT7Test {

namespace {
constexpr int HeaderSize = 6;
constexpr int ChecksumSize = 16;
// Answers larger than this are taken as unreadable rather than waited for.
constexpr qint32 LargestAnswer = 256 * 1024 * 1024;
} // namespace

QByteArray studioHeader(int version, int type, qint32 length)
{
    // Version and type keep only their low eight bits. Bytes 2 to 5 stay uninitialised until
    // setStudioLength fills them.
    QByteArray header(HeaderSize, Qt::Uninitialized);
    header[0] = static_cast<char>(version);
    header[1] = static_cast<char>(type);
    setStudioLength(header, length);
    return header;
}

void setStudioLength(QByteArray& frame, qint32 length)
{
    // The length is written big-endian at offset 2, so 300 becomes 00 00 01 2C; the frame must
    // hold at least six bytes.
    qToBigEndian(length, frame.data() + 2);
}

QByteArray studioFrame(int type, const QByteArray& payload, int version)
{
    QByteArray frame = studioHeader(version, type, payload.size()) + payload;
    // The checksum is taken over the header as built, so a later setStudioLength on the result
    // leaves the checksum matching the old length.
    frame.append(QCryptographicHash::hash(frame, QCryptographicHash::Md5));
    return frame;
}

FramedClient::FramedClient(quint16 port, QObject* parent)
    : FramedClient(port, QHostAddress(), parent)
{
}

FramedClient::FramedClient(quint16 port, const QHostAddress& from, QObject* parent)
    : FramedClient(port, from, int(0), parent)
{
}

FramedClient::FramedClient(quint16 port, const QHostAddress& from, int receiveBuffer, QObject* parent)
    : QObject(parent)
{
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(&m_socket, &QIODevice::readyRead, this, &FramedClient::onReadyRead);
    connect(&m_socket, &QAbstractSocket::connected, this, &FramedClient::changed);
    connect(&m_socket, &QAbstractSocket::disconnected, this, [this] {
        m_closed = true;
        m_events << QStringLiteral("close");
        emit changed();
    });
    connect(&m_dribbleTimer, &QTimer::timeout, this, &FramedClient::onDribbleTick);
    if (!from.isNull())
        m_socket.bind(from);
    if (receiveBuffer > 0) {
        // The option takes effect on the bound socket, before the handshake
        // announces the window.
        if (from.isNull())
            m_socket.bind(QHostAddress::LocalHost);
        m_socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, receiveBuffer);
    }
    // From ::1 over IPv6, else over IPv4.
    const bool overIPv6 = from.protocol() == QAbstractSocket::IPv6Protocol;
    m_socket.connectToHost(overIPv6 ? QHostAddress::LocalHostIPv6 : QHostAddress::LocalHost, port);
}

FramedClient::~FramedClient()
{
    // The socket goes last and reports its close on the way.
    m_socket.disconnect(this);
}

bool FramedClient::waitForConnected(int timeoutMs)
{
    // Stopping also on the unconnected state makes a refused connection return false at once, not
    // after timeoutMs.
    return waitUntil([this] { return isConnected() || m_socket.state() == QAbstractSocket::UnconnectedState; },
                     timeoutMs) &&
           isConnected();
}

void FramedClient::send(const QByteArray& bytes)
{
    m_socket.write(bytes);
    m_socket.flush();
}

void FramedClient::sendSplit(const QByteArray& bytes, const QList<int>& cuts, int pauseMs)
{
    int start = 0;
    // The size is added as a last cut so the tail is sent too. Cuts not above the previous one are
    // skipped. For example, 10 bytes with cuts {3, 3, 7} go out as 0..3, 3..7 and 7..10, with a
    // pause before the second and third.
    for (int cut : cuts + QList<int>{bytes.size()}) {
        if (cut <= start)
            continue;
        if (start > 0)
            idle(pauseMs);
        send(bytes.mid(start, cut - start));
        start = cut;
    }
}

void FramedClient::startDribble(const QByteArray& bytes, int pauseMs, int bytesPerTick)
{
    m_dribble += bytes;
    // A count below one becomes one, so every tick sends something.
    m_dribbleBytes = qMax(1, bytesPerTick);
    m_dribbleTimer.start(pauseMs);
}

void FramedClient::onDribbleTick()
{
    if (m_dribble.isEmpty()) {
        m_dribbleTimer.stop();
        return;
    }
    send(m_dribble.left(m_dribbleBytes));
    m_dribble.remove(0, m_dribbleBytes);
    if (m_dribble.isEmpty()) {
        m_dribbleTimer.stop();
        emit changed();
    }
}

void FramedClient::sendByteByByte(const QByteArray& bytes, int pauseMs)
{
    startDribble(bytes, pauseMs);
    // After a minute the wait gives up, and the rest keeps dribbling in the background.
    waitUntil([this] { return !dribbling(); }, 60000);
}

void FramedClient::disconnectFromServer()
{
    m_socket.disconnectFromHost();
}

void FramedClient::stopReading()
{
    m_reading = false;
    // Capping QTcpSocket's buffer at 4096 stops it pulling more from the kernel, so TCP flow
    // control pushes back on the server. A size of 0 lifts the cap again.
    m_socket.setReadBufferSize(4096);
}

void FramedClient::resumeReading()
{
    m_reading = true;
    m_socket.setReadBufferSize(0);
    // Called at once because bytes already buffered while reading was off may raise no new
    // readyRead.
    onReadyRead();
}

bool FramedClient::waitForAnswers(int count, int timeoutMs)
{
    return waitUntil([this, count] { return m_answers.size() >= count; }, timeoutMs);
}

bool FramedClient::waitForClose(int timeoutMs)
{
    return waitUntil([this] { return m_closed; }, timeoutMs);
}

static bool waitUntilChanged(const std::function<bool()>& done, int timeoutMs, FramedClient* client)
{
    QElapsedTimer elapsed;
    elapsed.start();
    QEventLoop loop;
    QTimer tick;
    // The predicate may watch the server, which tells the client nothing:
    // look again now and then.
    tick.start(5);
    QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (client)
        QObject::connect(client, &FramedClient::changed, &loop, &QEventLoop::quit);
    // The predicate is checked before the first exec, so one that already holds returns at once.
    // The timeout is checked only between wakes, so a wait may overrun by about one tick.
    while (!done()) {
        if (elapsed.elapsed() > timeoutMs)
            return false;
        loop.exec();
    }
    return true;
}

QList<StudioFrame> takeStudioFrames(QByteArray& bytes)
{
    QList<StudioFrame> frames;
    int start = 0;
    while (bytes.size() - start >= HeaderSize) {
        const auto* header = reinterpret_cast<const uchar*>(bytes.constData() + start);
        const qint32 length = qFromBigEndian<qint32>(header + 2);
        // A negative length or one above 256 MiB stops parsing, and those bytes stay at the front,
        // visible through pending(). A frame that is not yet complete also stops the loop until
        // more bytes arrive.
        if (length < 0 || length > LargestAnswer || bytes.size() - start < HeaderSize + length + ChecksumSize)
            break;
        StudioFrame frame;
        frame.version = header[0];
        frame.type = header[1];
        frame.payload = bytes.mid(start + HeaderSize, length);
        // A frame with a bad checksum is still kept, with checksumOk false.
        frame.checksumOk = QCryptographicHash::hash(bytes.mid(start, HeaderSize + length), QCryptographicHash::Md5) ==
                           bytes.mid(start + HeaderSize + length, ChecksumSize);
        frames.append(frame);
        start += HeaderSize + length + ChecksumSize;
    }
    bytes.remove(0, start);
    return frames;
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    return waitUntilChanged(done, timeoutMs, nullptr);
}

bool FramedClient::waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    return waitUntilChanged(done, timeoutMs, this);
}

void FramedClient::idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void FramedClient::onReadyRead()
{
    // While stopped, readyRead is ignored and the data waits in the socket and the kernel.
    if (!m_reading)
        return;
    const QByteArray bytes = m_socket.readAll();
    m_bytesReceived += bytes.size();
    m_buffer.append(bytes);
    const QList<StudioFrame> frames = takeStudioFrames(m_buffer);
    for (const StudioFrame& frame : frames) {
        m_answers.append(frame);
        m_events << QStringLiteral("frame");
    }
    emit changed();
}

} // namespace KT7Test
