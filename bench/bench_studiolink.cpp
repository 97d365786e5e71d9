// The studio link on the main thread: how fast frames are cut from a byte
// stream and checked, and how long a JSON frame takes to an echoing handler
// and back over loopback.
#include <chrono>
#include <cstdio>
#include <vector>

#include <QCoreApplication>

#include "bench/benchtiming.h"
#include "network/messagetype.h"
#include "network/tcpframereader.h"
#include "network/tcpmessagecreator.h"
#include "network/tcpprotocolparser.h"
#include "network/tcpserver.h"
#include "tests/support/network/framedclient.h"
#include "tests/support/network/scriptedhandlerfactory.h"
#include "tests/support/network/switchedonlinestate.h"

using namespace KT7Connectivity;

namespace {

// Only QtDebugMsg is dropped. Warnings, critical and fatal messages still reach stderr one per
// line, so the figures on stdout are not buried under debug output.
void quietDebug(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Frames cut from 64 KiB reads, as the socket delivers them, and each checked.
void framing(int payloadSize, int frames)
{
    // One frame is built once and copied back to back, so the stream holds frames identical
    // frames. For example, 300000 frames with 100-byte payloads.
    const QByteArray one = TcpMessageCreator::createTcpMessageVersion1(ScpiMessage, QByteArray(payloadSize, 'p'));
    QByteArray stream;
    stream.reserve(one.size() * frames);
    for (int i = 0; i < frames; ++i)
        stream += one;

    qint64 builtBytes = 0;
    const auto buildStart = std::chrono::steady_clock::now();
    // The build loop reuses the payload bytes that sit after the header of the frame built above,
    // so no payload buffer is made per round. The summed sizes give the bytes for the build rate.
    const char* payload = one.constData() + TcpMessageCreator::HeaderSize;
    for (int i = 0; i < frames; ++i)
        builtBytes += TcpMessageCreator::createTcpMessageVersion1(ScpiMessage, payload, payloadSize).size();
    const std::chrono::duration<double> built = std::chrono::steady_clock::now() - buildStart;

    constexpr int ReadSize = 64 * 1024;
    int valid = 0;
    const auto start = std::chrono::steady_clock::now();
    TcpFrameReader reader;
    // The stream is handed over in 64 KiB slices, so a 1 MiB payload frame spans at least 16
    // appends. After each append the inner loop takes every frame reported Complete and stops at
    // the first other status.
    for (int offset = 0; offset < stream.size(); offset += ReadSize) {
        reader.append(stream.mid(offset, ReadSize));
        for (TcpFrameReader::Next next = reader.next(); next.status == TcpFrameReader::Status::Complete;
             next = reader.next())
            valid += TcpProtocolParser(next.frame).messageIsValid() ? 1 : 0;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // Both rates count the whole frames, headers included, in MiB per second of wall time.
    const double megabytes = stream.size() / (1024.0 * 1024.0);
    const double builtMegabytes = builtBytes / (1024.0 * 1024.0);
    std::printf("framing %7d-byte payloads: reassemble and check %.0f MB/s, build %.0f MB/s (%d/%d valid)\n",
                payloadSize, megabytes / elapsed.count(), builtMegabytes / built.count(), valid, frames);
}

// Each round sends one frame and waits until i + 1 answers have come in all told. Each time
// therefore covers one frame out and its answer back.
void roundTrip(quint16 port, int documentSize, int rounds)
{
    KT7Test::FramedClient client(port);
    if (!client.waitForConnected()) {
        std::printf("round trip: no connection\n");
        return;
    }
    const QByteArray frame = KT7Test::studioFrame(JsonCommandMessage, QByteArray(documentSize, 'j'));
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        client.send(frame);
        if (!client.waitForAnswers(i + 1)) {
            std::printf("round trip: answer %d missing\n", i);
            return;
        }
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("JSON frame round trip, %7d-byte document: median %.3f ms, 99th percentile %.3f ms (%d rounds)\n",
                documentSize, KT7Bench::percentileMs(times, 0.5), KT7Bench::percentileMs(times, 0.99), rounds);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(&quietDebug);

    // Many small frames stress the per-frame work; few 1 MiB frames stress the copying.
    framing(100, 300000);
    framing(1024 * 1024, 48);

    // The scripted handlers are installed before the server is made and before any frame is sent.
    KT7Test::ScriptedHandlerFactory factory;
    factory.install();
    TcpServer server(nullptr, 0, new KT7Test::SwitchedOnlineState(true));
    server.initialize(false);
    // Both round trips connect to the port the server reports: 1 KiB documents 3000 times, then 64
    // KiB documents 1000 times.
    roundTrip(server.serverPort(), 1024, 3000);
    roundTrip(server.serverPort(), 64 * 1024, 1000);
    return 0;
}
