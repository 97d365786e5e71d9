#ifndef HTTPRESPONSEREADER_H
#define HTTPRESPONSEREADER_H

#include <QByteArray>

namespace KT7Connectivity {

class ReplySink;

// Reads an HTTP/1.1 answer as its bytes arrive: status line, header lines
// and the body by its length, in chunks or up to the close. Every byte that
// arrives counts toward the limit, the header lines as much as the body; an
// announced length over it is refused before the body comes. Only a 2xx
// answer is an answer: only its body reaches the sink, any other status
// ends the reading at its headers. An answer whose length could be read
// two ways (folded lines, a second or signed length, a length beside
// chunks, a coding other than chunked, chunk sizes other than plain hex
// digits) is refused as malformed. No header line is kept beyond the one
// being read.
class HttpResponseReader
{
public:
    enum class Failure { None, TooLarge, Malformed, Truncated };

    HttpResponseReader(qint64 maxBytes, ReplySink* sink);

    // The next bytes from the peer.
    void read(const char* data, qint64 size);
    // The peer closed the connection: ends a body that runs until then.
    void closed();

    bool isDone() const { return m_state == State::Done; }
    // Past the header lines of the answer, in its body.
    bool isReadingBody() const;
    // The announced length of the body; -1 without one (chunks or up to the close).
    qint64 bodyLength() const { return m_chunked ? -1 : m_contentLength; }
    Failure failure() const { return m_failure; }
    qint64 receivedBytes() const { return m_received; }
    qint64 maxBytes() const { return m_maxBytes; }
    // Of the last status line read; 0 before.
    int status() const { return m_status; }
    QByteArray reason() const { return m_reason; }
    bool isErrorStatus() const { return m_status < 200 || m_status > 299; }

private:
    enum class State { StatusLine, Headers, Body, UntilClose, ChunkSize, ChunkData, ChunkEnd, Trailers, Done, Failed };

    // Takes bytes into the current line; true once it is complete.
    bool takeLine(const char*& data, const char* end);
    void statusLine();
    void headerLine();
    void headersEnded();
    void chunkSizeLine();
    void deliver(const char*& data, const char* end);
    void fail(Failure failure);

    const qint64 m_maxBytes;
    ReplySink* const m_sink;
    State m_state = State::StatusLine;
    Failure m_failure = Failure::None;
    qint64 m_received = 0;
    qint64 m_headerBytes = 0;
    QByteArray m_line;
    int m_status = 0;
    QByteArray m_reason;
    qint64 m_contentLength = -1;
    bool m_chunked = false;
    qint64 m_remaining = 0;
};

} // namespace KT7Connectivity

#endif // HTTPRESPONSEREADER_H
