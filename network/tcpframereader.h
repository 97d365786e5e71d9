#ifndef KT7CONNECTIVITY_TCPFRAMEREADER_H
#define KT7CONNECTIVITY_TCPFRAMEREADER_H

#include <QByteArray>

#include "network/tcperrorcode.h"

namespace KT7Connectivity {

// Cuts the byte stream of one connection into whole frames: one read may
// hold part of a frame or several. A header is judged as soon as its six
// bytes are in, so a bad version or length is refused before its payload
// arrives, and no more than one frame of at most MaxFramePayloadSize is
// ever buffered.
class TcpFrameReader
{
public:
    enum class Status { Incomplete, Complete, Refused };

    struct Next
    {
        Status status = Status::Incomplete;
        QByteArray frame;                  // Complete: the whole frame
        TcpErrorCode error = DamagedFrameError; // Refused: the answer
    };

    void append(const QByteArray& bytes);
    // The next frame of the stream; after Refused the stream is not read further.
    Next next();
    // Bytes are buffered that do not make a whole frame yet.
    bool hasPartialFrame() const { return bufferedBytes() > 0 && !hasCompleteFrame(); }
    // next() has a frame or a refusal to give.
    bool hasCompleteFrame() const;
    int bufferedBytes() const { return m_buffer.size() - m_offset; }
    // Size of the next frame once its header is in; -1 before, or when the
    // header is refused.
    int nextFrameSize() const;
    // Room for that many bytes in all, so that a long frame is not copied
    // while it grows.
    void expect(int bytes);

private:
    QByteArray takeFrame(int frameSize);
    Next refuse(TcpErrorCode error);

    QByteArray m_buffer;
    // Start of the unread part; the front is cut once per append, not per
    // frame, so many small frames in one read cost no repeated moves.
    int m_offset = 0;
    bool m_refused = false;
    TcpErrorCode m_refusal = DamagedFrameError;
};

} // namespace KT7Connectivity

#endif // KT7CONNECTIVITY_TCPFRAMEREADER_H
