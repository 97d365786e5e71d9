/*
 * Tests the framed TCP protocol at three layers: the one-shot parser, the frame builder, and the
 * incremental frame reader. Frames are built both by TcpMessageCreator and by the independent
 * studioFrame/studioHeader helpers, so each side checks the other. Every frame is a 6-byte header,
 * then the payload, then a 16-byte MD5 checksum over header and payload. A one-byte payload
 * therefore gives 23 bytes. AllocationWatch measures heap use around parser construction, so a
 * forged length cannot make the parser reserve memory it never fills.
 */
#include <QtTest>

#include <malloc.h>

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QtEndian>

#include "network/messagetype.h"
#include "network/tcpframereader.h"
#include "network/tcpmessagecreator.h"
#include "network/tcpprotocolparser.h"
#include "tests/support/logcapture.h"
#include "tests/support/network/framedclient.h"
#include "tests/support/sanitizerbuild.h"

#if KT7_ADDRESS_SANITIZER
// Provided by the sanitizer runtime; once installed, the hooks are called on each allocation and
// free made through the sanitizer allocator.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

using namespace KT7Connectivity;
using KT7Test::studioFrame;
using KT7Test::studioHeader;


namespace {

// Takes the array by value, so the caller's bytes stay untouched and only the returned copy
// carries the changed byte.
QByteArray withByte(QByteArray bytes, int index, char value)
{
    bytes[index] = value;
    return bytes;
}

// The largest block taken from the heap while it lives.
class AllocationWatch
{
public:
    // Resets the shared maximum and then starts measuring. Under the sanitizer that means
    // installing hooks; otherwise it records the bytes glibc currently holds in mmap'd blocks as a
    // baseline.
    AllocationWatch()
    {
        s_largest = 0;
#if KT7_ADDRESS_SANITIZER
        __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree);
#else
        // glibc serves large requests with mmap, so a buffer of hundreds of megabytes would appear
        // as growth in hblkhd.
        m_heldAtStart = mallinfo2().hblkhd;
#endif
    }
    ~AllocationWatch()
    {
#if KT7_ADDRESS_SANITIZER
        // Unhooks before the watch dies, so later allocations no longer write to s_largest.
        __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
#endif
    }
    // Call while what was made still lives.
    size_t largest() const
    {
#if KT7_ADDRESS_SANITIZER
        return s_largest;
#else
        // Only blocks still held are counted, which is why the parser must still be alive when
        // this runs.
        const size_t held = mallinfo2().hblkhd;
        // Clamped at zero, because blocks freed since the baseline can leave hblkhd below its
        // starting value.
        return held > m_heldAtStart ? held - m_heldAtStart : 0;
#endif
    }

private:
    // Records only the size of the biggest single request; frees never lower it.
    static void onMalloc(const volatile void*, size_t size) { s_largest = qMax(s_largest, size); }
    static void onFree(const volatile void*) {}
    // Static because the hooks are plain function pointers with no object to reach.
    static size_t s_largest;
#if !KT7_ADDRESS_SANITIZER
    size_t m_heldAtStart = 0;
#endif
};
size_t AllocationWatch::s_largest = 0;

} // namespace

class TestTcpFrame : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void hugeLengthAllocatesNothing();
    void errorFrameBytes();
    void roundTrip();
    void negativeSizeGivesEmptyPayload();
    void reader_data();
    void reader();
    void readerCutsEveryWay();
};

// Each row gives an input, the version, type, validity and payload the parser must report, and the
// critical log line expected for it.
void TestTcpFrame::parse_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("logLine"); // the one critical line, or none

    // 22 bytes of framing plus the 5-byte "*IDN?" payload gives 27 bytes; the rows below reuse
    // this frame with single changes.
    const QByteArray scpi = TcpMessageCreator::createTcpMessageVersion1(ScpiMessage, QByteArray("*IDN?"));
    QTest::newRow("close request, empty")
        << TcpMessageCreator::createTcpMessageVersion1(CloseRequestMessage, QByteArray()) << 1 << 5 << true
        << QByteArray() << QString();
    // The frame is valid even with an empty payload, but the parser still logs one critical line
    // for it.
    QTest::newRow("empty JSON message") << TcpMessageCreator::createTcpMessageVersion1(JsonCommandMessage, QByteArray())
                                        << 1 << 0 << true << QByteArray()
                                        << "TcpProtocolParser: Could not read message segment in tcp message!";
    // One byte short of the 22-byte minimum, which is an empty payload plus header and checksum.
    QTest::newRow("21 bytes") << scpi.left(21) << 0 << 0 << false << QByteArray()
                              << "TcpProtocolParser: TCP message is shorter than 22 bytes!";
    // The header claims close to 2 GiB, but only 24 bytes follow it, so the size check must reject
    // the frame.
    QTest::newRow("length 2147483647 in 30 bytes")
        << studioHeader(1, 2, 2147483647) + QByteArray(24, 'x') << 1 << 2 << false << QByteArray()
        << "TcpProtocolParser: Invalid message size!";
    QTest::newRow("negative length") << studioHeader(1, 2, -8) + QByteArray(16, 'x') << 1 << 2 << false << QByteArray()
                                     << "TcpProtocolParser: Invalid message size!";
    // The declared length has to account for the whole input, so a second frame after the first
    // one makes the size invalid.
    QTest::newRow("two frames in one input") << scpi + scpi << 1 << 2 << false << QByteArray()
                                             << "TcpProtocolParser: Invalid message size!";
    // Byte 1 is the type. The checksum no longer matches, yet the parser still reports the header
    // fields and the payload.
    QTest::newRow("type byte changed") << withByte(scpi, 1, 3) << 1 << 3 << false << QByteArray("*IDN?") << QString();
    // Index 8 is the third payload byte after the 6-byte header, turning "*IDN?" into "*IXN?".
    QTest::newRow("payload byte changed") << withByte(scpi, 8, 'X') << 1 << 2 << false << QByteArray("*IXN?")
                                          << QString();
    // XOR with 1 flips the lowest bit of the last checksum byte, so the checksum breaks and
    // nothing else changes.
    QTest::newRow("checksum byte changed") << withByte(scpi, scpi.size() - 1, scpi.at(scpi.size() - 1) ^ 1) << 1 << 2
                                           << false << QByteArray("*IDN?") << QString();
    // The parser accepts a version other than 1 when the checksum is right; the reader tests below
    // refuse version 2.
    QTest::newRow("version 2, checksum right") << studioFrame(2, "*IDN?", 2) << 2 << 2 << true << QByteArray("*IDN?")
                                               << QString();
    QTest::newRow("type 0xFF") << TcpMessageCreator::createTcpMessageVersion1(IgnoredMessage, QByteArray("x")) << 1
                               << 255 << true << QByteArray("x") << QString();
    QTest::newRow("type 128") << studioFrame(128, "x") << 1 << 128 << true << QByteArray("x") << QString();
    QTest::newRow("version 0xFE") << studioFrame(2, "x", 0xFE) << 254 << 2 << true << QByteArray("x") << QString();
}

// LogCapture is created before the parser, so it collects everything logged during construction.
void TestTcpFrame::parse()
{
    QFETCH(QByteArray, input);
    QFETCH(int, version);
    QFETCH(int, type);
    QFETCH(bool, valid);
    QFETCH(QByteArray, payload);
    QFETCH(QString, logLine);

    KT7Test::LogCapture log;
    const TcpProtocolParser parser(input);
    QCOMPARE(int(parser.getProtocolVersion()), version);
    QCOMPARE(int(parser.getMessageType()), type);
    QCOMPARE(parser.messageIsValid(), valid);
    QCOMPARE(parser.getMessage(), payload);
    const QStringList lines = log.messages(QtCriticalMsg);
    // An empty logLine means no critical line may appear at all; otherwise exactly that single
    // line is expected.
    QCOMPARE(lines, logLine.isEmpty() ? QStringList() : QStringList{logLine});
}

// The 2147483647 length with 24 real bytes must be refused before anything sized by the length is
// allocated. A 1 MiB ceiling leaves room for ordinary small allocations.
void TestTcpFrame::hugeLengthAllocatesNothing()
{
    const QByteArray input = studioHeader(1, 0, 2147483647) + QByteArray(24, 'x');
    KT7Test::LogCapture log;
    AllocationWatch watch;
    const TcpProtocolParser parser(input);
    QVERIFY(!parser.messageIsValid());
    // On failure, the measured size is printed as the message.
    QVERIFY2(watch.largest() < 1024 * 1024, QByteArray::number(qulonglong(watch.largest())));
}

// The expected frame is assembled by hand: the 7 covered bytes followed by their MD5, which makes
// 7 + 16 = 23 bytes.
void TestTcpFrame::errorFrameBytes()
{
    const QByteArray covered = QByteArray::fromHex("01140000000103");
    const QByteArray expected = covered + QCryptographicHash::hash(covered, QCryptographicHash::Md5);
    const char code = UnsupportedMessageTypeError;
    QCOMPARE(TcpMessageCreator::createTcpMessageVersion1(ErrorCodeMessage, &code, 1), expected);
    QCOMPARE(expected.size(), 23);
}

// A fixed seed makes the 500 rounds repeat exactly. Every type value from 0 to 255 may occur,
// including values no enum member names.
void TestTcpFrame::roundTrip()
{
    QRandomGenerator random(35);
    KT7Test::LogCapture log; // empty payloads log, which is not the point here
    for (int round = 0; round < 500; ++round) {
        const auto type = static_cast<MessageType>(random.bounded(256));
        // Rounds 0, 50, …, 450 (ten in all) use payloads of 1 to 199999 bytes; the others use 0 to
        // 299 bytes.
        const int size = round % 50 == 0 ? random.bounded(1, 200000) : random.bounded(0, 300);
        QByteArray payload(size, Qt::Uninitialized);
        for (char& byte : payload)
            byte = static_cast<char>(random.bounded(256));
        const QByteArray frame = TcpMessageCreator::createTcpMessageVersion1(type, payload);
        // Comparing against studioFrame first checks the creator against the helper, before the
        // parser reads the frame back.
        QCOMPARE(frame, studioFrame(type, payload));
        const TcpProtocolParser parser(frame);
        QVERIFY(parser.messageIsValid());
        QCOMPARE(int(parser.getProtocolVersion()), 1);
        QCOMPARE(parser.getMessageType(), quint8(type));
        QCOMPARE(parser.getMessage(), payload);
    }
}

// A negative size and a null pointer must each produce the same frame as an empty payload.
void TestTcpFrame::negativeSizeGivesEmptyPayload()
{
    const char* text = "abc";
    const QByteArray empty = studioFrame(ScpiMessage, QByteArray());
    QCOMPARE(TcpMessageCreator::createTcpMessageVersion1(ScpiMessage, text, -1), empty);
    QCOMPARE(TcpMessageCreator::createTcpMessageVersion1(ScpiMessage, nullptr, 3), empty);
}

// Expected sizes follow from 22 bytes of framing: 23 for payload "a" and 322 for 300 bytes of 'b'.
void TestTcpFrame::reader_data()
{
    // Bytes appended one read at a time; what next() gives after all reads,
    // as "frame <size>", "refused <code>" or "incomplete", until it stops.
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QStringList>("results");

    const QByteArray a = studioFrame(2, "a");
    const QByteArray b = studioFrame(0, QByteArray(300, 'b'));
    QTest::newRow("one frame") << QList<QByteArray>{a} << QStringList{"frame 23", "incomplete"};
    QTest::newRow("three frames in one read")
        << QList<QByteArray>{a + b + a} << QStringList{"frame 23", "frame 322", "frame 23", "incomplete"};
    QTest::newRow("header only") << QList<QByteArray>{b.left(6)} << QStringList{"incomplete"};
    // Five bytes are not yet a whole header, so the reader waits rather than judging the version.
    QTest::newRow("five bytes of a bad version") << QList<QByteArray>{studioFrame(2, "a", 2).left(5)}
                                                 << QStringList{"incomplete"};
    QTest::newRow("bad version at six bytes") << QList<QByteArray>{studioFrame(2, "a", 2).left(6)}
                                              << QStringList{"refused 1"};
    QTest::newRow("length above the maximum at once")
        << QList<QByteArray>{studioHeader(1, 0, MaxFramePayloadSize + 1)} << QStringList{"refused 2"};
    // Exactly MaxFramePayloadSize is allowed, so the reader keeps waiting for the payload.
    QTest::newRow("largest length waits") << QList<QByteArray>{studioHeader(1, 0, MaxFramePayloadSize)}
                                          << QStringList{"incomplete"};
    QTest::newRow("negative length") << QList<QByteArray>{studioHeader(1, 2, -1)} << QStringList{"refused 2"};
    // Both reads are appended before next() runs. Once refused, the reader keeps reporting the
    // refusal, and the valid frame after it is never returned.
    QTest::newRow("frame, then a bad one, then more")
        << QList<QByteArray>{a + studioHeader(3, 2, 1), a} << QStringList{"frame 23", "refused 1", "refused 1"};
    QTest::newRow("rest kept for the next read")
        << QList<QByteArray>{a + b.left(100), b.mid(100)} << QStringList{"frame 23", "frame 322", "incomplete"};
}

// The loop ends at the first Incomplete, or once it has as many results as the row expects. A
// refusal does not stop it, so repeated refusals are counted too.
void TestTcpFrame::reader()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QStringList, results);

    TcpFrameReader reader;
    for (const QByteArray& read : reads)
        reader.append(read);
    QStringList seen;
    while (seen.size() < results.size()) {
        const TcpFrameReader::Next next = reader.next();
        if (next.status == TcpFrameReader::Status::Complete)
            seen << QStringLiteral("frame %1").arg(next.frame.size());
        else if (next.status == TcpFrameReader::Status::Refused)
            seen << QStringLiteral("refused %1").arg(int(next.error));
        else
            seen << QStringLiteral("incomplete");
        if (next.status == TcpFrameReader::Status::Incomplete)
            break;
    }
    QCOMPARE(seen, results);
}

void TestTcpFrame::readerCutsEveryWay()
{
    // Every pair of cut points through two frames gives both, unchanged.
    const QByteArray first = studioFrame(2, "first");
    const QByteArray second = studioFrame(0, "second");
    const QByteArray stream = first + second;
    // The stream is 27 + 28 = 55 bytes, so the two loops try 56 × 57 / 2 = 1596 cut pairs. Pairs
    // at the ends or equal to each other give empty chunks.
    for (int cut1 = 0; cut1 <= stream.size(); ++cut1) {
        for (int cut2 = cut1; cut2 <= stream.size(); ++cut2) {
            TcpFrameReader reader;
            QList<QByteArray> frames;
            // An empty chunk is appended as well, and it must not disturb the reader.
            for (const QByteArray& chunk : {stream.left(cut1), stream.mid(cut1, cut2 - cut1), stream.mid(cut2)}) {
                reader.append(chunk);
                // After each append, every complete frame is drained, so a frame that spans chunks
                // is only returned once its last byte arrives.
                for (TcpFrameReader::Next next = reader.next(); next.status == TcpFrameReader::Status::Complete;
                     next = reader.next())
                    frames << next.frame;
            }
            QCOMPARE(frames, (QList<QByteArray>{first, second}));
            // No bytes may be left behind once both frames have been returned.
            QVERIFY(!reader.hasPartialFrame());
        }
    }
}

QTEST_GUILESS_MAIN(TestTcpFrame)
#include "tst_tcpframe.moc"
