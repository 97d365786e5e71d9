/*
 * Feeds the TCP server two thousand generated byte streams and checks the peer's replies. Each
 * stream is some valid frames followed by one damaged frame. StreamMaker builds each stream
 * together with what must come back: one answer per handled frame, then either one error-code
 * frame and a close, or nothing more when the damaged frame is only unfinished. The test sends
 * each stream, split at random points, on a fresh connection and compares answers, handler call
 * counts and the close. At the end it waits for every client to leave and every handler to be
 * released.
 */
#include <QtTest>

#include <limits>

#include <QRandomGenerator>
#include <QtEndian>

#include "network/messagetype.h"
#include "network/tcperrorcode.h"
#include "tests/network/linkfixture.h"
#include "tests/support/logcapture.h"
#include "tests/support/network/framedclient.h"
#include "tests/support/network/scriptedhandlerfactory.h"

using namespace KT7Connectivity;
using KT7Test::FramedClient;
using KT7Test::setStudioLength;
using KT7Test::studioFrame;

namespace {

// A frame is this many bytes longer than its payload. Version, type and big-endian length sit at
// offsets 0, 1 and 2, the payload starts at offset 6, and the rest follows it, so a 10-byte
// payload gives a 32-byte frame.
constexpr int FrameOverhead = 22;

// A stream of valid frames, one damaged frame and possibly more behind it,
// with the answers the peer must get.
struct Stream
{
    QByteArray bytes;
    QList<QPair<int, QByteArray>> answers; // of the valid frames before the damaged one
    // Number of frames the json and scpi handlers must be called for; IgnoredMessage frames count
    // in neither this nor answers.
    int handled = 0;
    int errorCode = 0; // 0: the damaged frame is unfinished, no answer and no close
    // Name of the damage, shown by describe when a check fails.
    QString mutation;
};

class StreamMaker
{
public:
    // A fixed seed repeats the same sequence of streams, cuts and pauses on every run.
    explicit StreamMaker(quint32 seed)
        : m_random(seed)
    {
    }

    Stream make()
    {
        Stream stream;
        // Zero to three valid frames precede the damaged one.
        const int valid = m_random.bounded(4);
        for (int i = 0; i < valid; ++i) {
            const int type = QList<int>{JsonCommandMessage, ScpiMessage, IgnoredMessage}.at(m_random.bounded(3));
            const QByteArray payload = bytes(m_random.bounded(60));
            stream.bytes += studioFrame(type, payload);
            if (type != IgnoredMessage) {
                stream.answers.append({type, payload});
                ++stream.handled;
            }
        }
        // Offset of the damaged frame, where the length check below reads its header.
        const int damagedAt = stream.bytes.size();
        const int damagedType = m_random.bounded(2) ? JsonCommandMessage : ScpiMessage;
        QByteArray damaged = studioFrame(damagedType, bytes(m_random.bounded(60)));
        bool lengthDecides = false;
        switch (m_random.bounded(9)) {
        case 0:
            stream.mutation = "version";
            // The version byte is replaced, and the server must answer ProtocolVersionError.
            damaged[0] = static_cast<char>(1 + m_random.bounded(1, 256));
            stream.errorCode = ProtocolVersionError;
            break;
        case 1:
            stream.mutation = "type";
            // XOR with a nonzero mask always changes the type byte.
            damaged[1] = static_cast<char>(damaged[1] ^ m_random.bounded(1, 256));
            stream.errorCode = DamagedFrameError;
            break;
        case 2: {
            stream.mutation = "payload or checksum";
            // Any byte from the payload start to the frame end is flipped, again with a nonzero
            // mask so it really changes.
            const int at = m_random.bounded(6, damaged.size());
            damaged[at] = static_cast<char>(damaged[at] ^ m_random.bounded(1, 256));
            stream.errorCode = DamagedFrameError;
            break;
        }
        case 3:
            stream.mutation = "huge length";
            // The stream never holds that many bytes, so the server must reject the frame from its
            // header without waiting for the payload.
            setStudioLength(damaged, m_random.bounded(MaxFramePayloadSize + 1, std::numeric_limits<qint32>::max()));
            stream.errorCode = DamagedFrameError;
            break;
        case 4:
            stream.mutation = "negative length";
            setStudioLength(damaged, -m_random.bounded(1, std::numeric_limits<qint32>::max()));
            stream.errorCode = DamagedFrameError;
            break;
        case 5:
            stream.mutation = "cut";
            // Keeps 1 to size-1 bytes and returns before any trailing frame is added, so the frame
            // stays unfinished: errorCode remains 0, and the peer must get only the earlier
            // answers and no close.
            damaged = damaged.left(m_random.bounded(1, damaged.size()));
            stream.bytes += damaged;
            return stream;
        case 6:
            stream.mutation = "splice";
            // Keeps at least the 6-byte header and appends a whole frame, so the old length field
            // now spans mixed bytes; whether that ends in an error or an unfinished frame is
            // settled below.
            damaged = damaged.left(m_random.bounded(6, damaged.size())) +
                      studioFrame(ScpiMessage, bytes(m_random.bounded(60)));
            lengthDecides = true;
            break;
        case 7:
            stream.mutation = "unsupported type";
            // An otherwise well-formed frame whose type is none of the four the server knows.
            damaged = studioFrame(unsupportedType(), bytes(m_random.bounded(60)));
            stream.errorCode = UnsupportedMessageTypeError;
            break;
        default:
            stream.mutation = "other length";
            // A length of 0 to 199 that may be shorter or longer than the payload actually
            // present.
            setStudioLength(damaged, m_random.bounded(0, 200));
            lengthDecides = true;
        }
        stream.bytes += damaged;
        // Frames behind the damaged one must never be handled.
        for (int i = m_random.bounded(3); i > 0; --i)
            stream.bytes += studioFrame(ScpiMessage, bytes(m_random.bounded(60)));
        if (lengthDecides) {
            // Reads the length the damaged header now claims; for example 10 means the frame ends
            // 32 bytes after damagedAt, counting the bytes of any trailing frames as its own.
            const qint32 length = qFromBigEndian<qint32>(stream.bytes.constData() + damagedAt + 2);
            const bool complete = stream.bytes.size() - damagedAt >= FrameOverhead + length;
            // A frame whose checksum happens to fit is valid after all.
            const QByteArray frame = stream.bytes.mid(damagedAt, FrameOverhead + length);
            // If enough bytes are present and rebuilding the frame from its type and payload gives
            // the same bytes, the change made a valid frame, so the whole stream is drawn again;
            // the generator has moved on, so the retry differs.
            if (complete && frame == studioFrame(frame.at(1), frame.mid(6, length)))
                return make();
            // A complete but wrong frame must draw DamagedFrameError; an incomplete one leaves the
            // server waiting, hence 0.
            stream.errorCode = complete ? DamagedFrameError : 0;
        }
        return stream;
    }

    QList<int> cuts(int size)
    {
        QList<int> points;
        for (int i = m_random.bounded(4); i > 0; --i)
            points << m_random.bounded(1, qMax(2, size));
        std::sort(points.begin(), points.end());
        return points;
    }

    // A 1 ms pause between pieces for about a third of streams, otherwise none.
    int pauseMs() { return m_random.bounded(3) == 0 ? 1 : 0; }

private:
    QByteArray bytes(int size)
    {
        QByteArray result(size, Qt::Uninitialized);
        for (char& byte : result)
            byte = static_cast<char>(m_random.bounded(256));
        return result;
    }

    int unsupportedType()
    {
        for (;;) {
            // Draws until the byte is none of the four known types.
            const int type = m_random.bounded(256);
            if (!QList<int>{JsonCommandMessage, ScpiMessage, CloseRequestMessage, IgnoredMessage}.contains(type))
                return type;
        }
    }

    QRandomGenerator m_random;
};

// Builds the failure message from the index, the damage name, the answers so far, the close state
// and the whole stream in hex, enough to replay a failing case.
QString describe(int index, const Stream& stream, const FramedClient& client)
{
    return QStringLiteral("stream %1 (%2), %3 answers, closed %4: %5")
        .arg(index)
        .arg(stream.mutation)
        .arg(client.answers().size())
        .arg(client.closed())
        .arg(QString::fromLatin1(stream.bytes.toHex()));
}

} // namespace

class TestTcpServerFuzz : public QObject
{
    Q_OBJECT
private slots:
    void mutatedStreams();
};

void TestTcpServerFuzz::mutatedStreams()
{
    constexpr int streams = 2000;
    KT7Test::ScriptedHandlerFactory factory;
    factory.install();
    KT7Test::LinkFixture link;
    const quint16 port = link.start();
    KT7Test::LogCapture log;
    StreamMaker maker(3535);

    for (int index = 0; index < streams; ++index) {
        const Stream stream = maker.make();
        // Handler calls accumulate across streams, so the count before this stream is kept in
        // order to compare only the new calls.
        const int handledBefore = factory.record().calls("json") + factory.record().calls("scpi");
        FramedClient client(port);
        QVERIFY(client.waitForConnected());
        // Sends the stream in pieces at the drawn cut points, so the server must reassemble frames
        // across reads.
        client.sendSplit(stream.bytes, maker.cuts(stream.bytes.size()), maker.pauseMs());

        // One answer per handled frame, plus one error-code frame when the damaged frame must be
        // rejected.
        const int expectedFrames = stream.answers.size() + (stream.errorCode ? 1 : 0);
        QVERIFY2(client.waitForAnswers(expectedFrames), qPrintable(describe(index, stream, client)));
        // Only an error closes the link; with an unfinished frame the client idles 20 ms instead,
        // so that a stray answer or close would show up in the check below.
        if (stream.errorCode)
            QVERIFY2(client.waitForClose(), qPrintable(describe(index, stream, client)));
        else
            client.idle(20);
        QVERIFY2(client.answers().size() == expectedFrames && client.closed() == (stream.errorCode != 0),
                 qPrintable(describe(index, stream, client)));
        for (int i = 0; i < stream.answers.size(); ++i) {
            QCOMPARE(client.answers().at(i).type, stream.answers.at(i).first);
            QCOMPARE(client.answers().at(i).payload, stream.answers.at(i).second);
        }
        if (stream.errorCode) {
            // The error frame carries the error code as its single payload byte, and the close
            // must come after it.
            QCOMPARE(client.answers().last().type, int(ErrorCodeMessage));
            QCOMPARE(client.answers().last().payload, QByteArray(1, static_cast<char>(stream.errorCode)));
            QCOMPARE(client.events().last(), QStringLiteral("close"));
        }
        // Frames behind the damaged one and IgnoredMessage frames must reach no handler.
        QCOMPARE(factory.record().calls("json") + factory.record().calls("scpi") - handledBefore, stream.handled);
        client.disconnectFromServer();
        // Clearing the capture every 100 streams keeps the log from growing across all 2000.
        if (index % 100 == 0)
            log.clear();
    }
    // After the last disconnect the server must drop every client and release every handler the
    // factory made.
    QVERIFY(KT7Test::waitUntil([&] { return link.server.clientCount() == 0; }, 60000));
    QCOMPARE(factory.record().live, 0);
}

QTEST_GUILESS_MAIN(TestTcpServerFuzz)
#include "tst_tcpserver_fuzz.moc"
