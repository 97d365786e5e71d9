#include "network/httpresponsereader.h"


#include <algorithm>
#include <utility>

#include "network/replysink.h"

namespace KT7Connectivity {

namespace {

// Longer lines are no answer of the host: nothing that long is kept.
const int kMaxLineBytes = 64 * 1024;

bool isHeader(const QByteArray& line, const char* name, QByteArray* value)
{
    const int colon = line.indexOf(':');
    if (colon <= 0 || line.left(colon).trimmed().toLower() != name)
        return false;
    *value = line.mid(colon + 1).trimmed();
    return true;
}

} // namespace

HttpResponseReader::HttpResponseReader(qint64 maxBytes, ReplySink* sink)
    : m_maxBytes(maxBytes)
    , m_sink(sink)
{
}

void HttpResponseReader::read(const char* data, qint64 size)
{
    if (m_state == State::Done || m_state == State::Failed)
        return;
    m_received += size;
    if (m_received > m_maxBytes) {
        fail(Failure::TooLarge);
        return;
    }
    const char* const end = data + size;
    while (data < end && m_state != State::Done && m_state != State::Failed) {
        switch (m_state) {
        case State::StatusLine:
            if (takeLine(data, end))
                statusLine();
            break;
        case State::Headers:
            if (takeLine(data, end))
                headerLine();
            break;
        case State::ChunkSize:
            if (takeLine(data, end))
                chunkSizeLine();
            break;
        case State::ChunkEnd:
            if (takeLine(data, end)) {
                if (std::exchange(m_line, QByteArray()).isEmpty())
                    m_state = State::ChunkSize;
                else
                    fail(Failure::Malformed);
            }
            break;
        case State::Trailers:
            if (takeLine(data, end) && std::exchange(m_line, QByteArray()).isEmpty())
                m_state = State::Done;
            break;
        case State::Body:
        case State::ChunkData:
        case State::UntilClose:
            deliver(data, end);
            break;
        case State::Done:
        case State::Failed:
            break;
        }
    }
}

void HttpResponseReader::closed()
{
    if (m_state == State::UntilClose)
        m_state = State::Done;
    else if (m_state != State::Done && m_state != State::Failed)
        fail(Failure::Truncated);
}

bool HttpResponseReader::takeLine(const char*& data, const char* end)
{
    const char* const newline = std::find(data, end, '\n');
    const bool complete = newline != end;
    const char* const stop = complete ? newline : end;
    if (m_line.size() + (stop - data) > kMaxLineBytes) {
        fail(Failure::Malformed);
        return false;
    }
    m_line.append(data, int(stop - data));
    const char* const next = complete ? newline + 1 : end;
    if (m_state == State::StatusLine || m_state == State::Headers)
        m_headerBytes += next - data;
    data = next;
    if (complete && m_line.endsWith('\r'))
        m_line.chop(1);
    return complete;
}

void HttpResponseReader::statusLine()
{
    // "HTTP/1.1 200 OK"
    const QByteArray line = std::exchange(m_line, QByteArray());
    const int first = line.indexOf(' ');
    const int second = first < 0 ? -1 : line.indexOf(' ', first + 1);
    bool number = false;
    m_status = line.mid(first + 1, second < 0 ? -1 : second - first - 1).toInt(&number);
    if (!line.startsWith("HTTP/1.") || first < 0 || !number || m_status < 100 || m_status > 999) {
        fail(Failure::Malformed);
        return;
    }
    m_reason = second < 0 ? QByteArray() : line.mid(second + 1).trimmed();
    m_contentLength = -1;
    m_chunked = false;
    m_state = State::Headers;
}

void HttpResponseReader::headerLine()
{
    const QByteArray line = std::exchange(m_line, QByteArray());
    if (line.isEmpty()) {
        headersEnded();
        return;
    }
    QByteArray value;
    if (isHeader(line, "content-length", &value)) {
        bool number = false;
        m_contentLength = value.toLongLong(&number);
        if (!number || m_contentLength < 0)
            fail(Failure::Malformed);
    } else if (isHeader(line, "transfer-encoding", &value)) {
        m_chunked = value.toLower().contains("chunked");
    }
}

void HttpResponseReader::headersEnded()
{
    if (m_status < 200) {
        // An interim answer: the real one follows.
        m_state = State::StatusLine;
        return;
    }
    if (isErrorStatus() || m_status == 204 || m_status == 304) {
        m_state = State::Done;
        return;
    }
    if (m_chunked) {
        m_state = State::ChunkSize;
        return;
    }
    if (m_contentLength < 0) {
        m_state = State::UntilClose;
        return;
    }
    if (m_contentLength > m_maxBytes - m_headerBytes) {
        fail(Failure::TooLarge);
        return;
    }
    m_remaining = m_contentLength;
    m_state = m_remaining == 0 ? State::Done : State::Body;
}

void HttpResponseReader::chunkSizeLine()
{
    const QByteArray line = std::exchange(m_line, QByteArray());
    const int extension = line.indexOf(';');
    bool number = false;
    m_remaining = (extension < 0 ? line : line.left(extension)).trimmed().toLongLong(&number, 16);
    if (!number || m_remaining < 0) {
        fail(Failure::Malformed);
        return;
    }
    m_state = m_remaining == 0 ? State::Trailers : State::ChunkData;
}

void HttpResponseReader::deliver(const char*& data, const char* end)
{
    qint64 size = end - data;
    if (m_state != State::UntilClose)
        size = std::min(size, m_remaining);
    if (m_sink)
        m_sink->write(data, size);
    data += size;
    if (m_state == State::UntilClose)
        return;
    m_remaining -= size;
    if (m_remaining == 0)
        m_state = m_state == State::Body ? State::Done : State::ChunkEnd;
}

void HttpResponseReader::fail(Failure failure)
{
    m_state = State::Failed;
    m_failure = failure;
    m_line.clear();
}

} // namespace KT7Connectivity
