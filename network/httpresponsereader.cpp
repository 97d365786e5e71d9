/*
 * Parses an HTTP/1.x answer incrementally as a state machine fed by read. Each call counts its
 * bytes against the limit, then walks them: takeLine gathers status, header, chunk-size, chunk-end
 * and trailer lines across calls, and deliver hands body bytes to the sink. headersEnded picks how
 * the body is framed from the status and the length or chunked header. closed ends a body that
 * runs until the close, and fail puts the reader in Failed, after which input is ignored.
 */
#include "network/httpresponsereader.h"

#include <algorithm>
#include <utility>

#include "network/replysink.h"

namespace KT7Connectivity {

namespace {

// Longer lines are no answer of the host: nothing that long is kept.
const int kMaxLineBytes = 64 * 1024;
// More digits would not fit a qint64; no answer is that long anyway.
const int kMaxLengthDigits = 15;

// Plain digits only: a sign, a prefix, blanks or a list make two readers
// of the same answer disagree on where its body ends.
bool isNumber(const QByteArray& text, int base, int maxDigits)
{
    // Example: "1a" passes in base 16 and fails in base 10; "+5" and " 5" fail in both.
    if (text.isEmpty() || text.size() > maxDigits)
        return false;
    return std::all_of(text.begin(), text.end(), [base](char c) {
        return (c >= '0' && c <= '9') || (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    });
}

} // namespace

HttpResponseReader::HttpResponseReader(qint64 maxBytes, ReplySink* sink)
    : m_maxBytes(maxBytes)
    , m_sink(sink)
{
}

void HttpResponseReader::read(const char* data, qint64 size)
{
    // Bytes after the end are neither counted nor read.
    if (m_state == State::Done || m_state == State::Failed)
        return;
    // The whole piece counts, even bytes that follow the end of the answer within it.
    m_received += size;
    if (m_received > m_maxBytes) {
        fail(Failure::TooLarge);
        return;
    }
    const char* const end = data + size;
    // Each pass either consumes bytes or changes the state; an incomplete line consumes everything
    // left, so the loop ends.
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
                // After a chunk's data the next line must be empty.
                if (std::exchange(m_line, QByteArray()).isEmpty())
                    m_state = State::ChunkSize;
                else
                    fail(Failure::Malformed);
            }
            break;
        case State::Trailers:
            // Trailer lines are read and dropped until the empty line.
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
    // A close during the headers or inside a framed body ends as Truncated.
    if (m_state == State::UntilClose)
        m_state = State::Done;
    else if (m_state != State::Done && m_state != State::Failed)
        fail(Failure::Truncated);
}

bool HttpResponseReader::isReadingBody() const
{
    switch (m_state) {
    case State::Body:
    case State::UntilClose:
    case State::ChunkSize:
    case State::ChunkData:
    case State::ChunkEnd:
    case State::Trailers:
        return true;
    case State::StatusLine:
    case State::Headers:
    case State::Done:
    case State::Failed:
        break;
    }
    return false;
}

// A partial line stays in m_line across calls; the newline is consumed but not kept.
bool HttpResponseReader::takeLine(const char*& data, const char* end)
{
    const char* const newline = std::find(data, end, '\n');
    const bool complete = newline != end;
    const char* const stop = complete ? newline : end;
    // The limit counts the line's content without its newline.
    if (m_line.size() + (stop - data) > kMaxLineBytes) {
        fail(Failure::Malformed);
        return false;
    }
    m_line.append(data, int(stop - data));
    const char* const next = complete ? newline + 1 : end;
    // Status and header bytes, newline included, are counted for the length check in headersEnded.
    if (m_state == State::StatusLine || m_state == State::Headers)
        m_headerBytes += next - data;
    data = next;
    // Only one trailing carriage return goes, so a bare newline ends a line as well.
    if (complete && m_line.endsWith('\r'))
        m_line.chop(1);
    return complete;
}

void HttpResponseReader::statusLine()
{
    // "HTTP/1.1 200 OK"
    const QByteArray line = std::exchange(m_line, QByteArray());
    // Example: "HTTP/1.1 200 OK" gives first 8, second 12 and code "200"; "HTTP/1.1 200" has no
    // second blank, so mid runs to the end and the reason is empty.
    const int first = line.indexOf(' ');
    const int second = first < 0 ? -1 : line.indexOf(' ', first + 1);
    const QByteArray code = first < 0 ? QByteArray() : line.mid(first + 1, second < 0 ? -1 : second - first - 1);
    if (!line.startsWith("HTTP/1.") || code.size() != 3 || !isNumber(code, 10, 3)) {
        fail(Failure::Malformed);
        return;
    }
    m_status = code.toInt();
    m_reason = second < 0 ? QByteArray() : line.mid(second + 1).trimmed();
    // Reset on each status line, since an interim answer's headers precede the real one.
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
    // A folded line, a name with blanks or no name at all: readers differ
    // on such lines, so none is taken.
    const int colon = line.indexOf(':');
    // Without a colon left takes the whole line, but colon then is -1 and the check below fails
    // it.
    const QByteArray name = line.left(colon).toLower();
    if (colon <= 0 || name.contains(' ') || name.contains('\t')) {
        fail(Failure::Malformed);
        return;
    }
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (name == "content-length") {
        // A second one, even the same, is refused: which one counts is not ours to guess.
        if (m_contentLength >= 0 || !isNumber(value, 10, kMaxLengthDigits)) {
            fail(Failure::Malformed);
            return;
        }
        // Fifteen decimal digits always fit a qint64.
        m_contentLength = value.toLongLong();
    } else if (name == "transfer-encoding") {
        // Chunked is the one coding read here; any other would be taken for the body.
        if (m_chunked || value.toLower() != "chunked") {
            fail(Failure::Malformed);
            return;
        }
        m_chunked = true;
    }
}

void HttpResponseReader::headersEnded()
{
    // The interim answer's bytes stay in m_headerBytes and count against the limit.
    if (m_status < 200) {
        // An interim answer: the real one follows.
        m_state = State::StatusLine;
        return;
    }
    if (m_chunked && m_contentLength >= 0) {
        fail(Failure::Malformed);
        return;
    }
    // Only a 2xx answer other than 204 goes on to a body.
    if (isErrorStatus() || m_status == 204) {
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
    // Example: limit 1,048,576 with 200 header bytes leaves 1,048,376; an announced 1,048,500
    // fails here before any body byte.
    if (m_contentLength > m_maxBytes - m_headerBytes) {
        fail(Failure::TooLarge);
        return;
    }
    m_remaining = m_contentLength;
    m_state = m_remaining == 0 ? State::Done : State::Body;
}

void HttpResponseReader::chunkSizeLine()
{
    // "1a" or "1a;name=value", blanks allowed only before the extension.
    const QByteArray line = std::exchange(m_line, QByteArray());
    const int extension = line.indexOf(';');
    QByteArray size = extension < 0 ? line : line.left(extension);
    // Blanks before the extension go; a leading blank still fails the digit check.
    while (size.endsWith(' ') || size.endsWith('\t'))
        size.chop(1);
    if (!isNumber(size, 16, kMaxLengthDigits)) {
        fail(Failure::Malformed);
        return;
    }
    // A size of 0 is the last chunk; its trailers follow.
    m_remaining = size.toLongLong(nullptr, 16);
    m_state = m_remaining == 0 ? State::Trailers : State::ChunkData;
}

void HttpResponseReader::deliver(const char*& data, const char* end)
{
    // A framed body takes at most its remaining bytes, so the next chunk line is not given to the
    // sink.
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
    // No partial line is kept after a failure.
    m_line.clear();
}

} // namespace KT7Connectivity
