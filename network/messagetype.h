#ifndef KT7CONNECTIVITY_MESSAGETYPE_H
#define KT7CONNECTIVITY_MESSAGETYPE_H

#include <QMetaType>

namespace KT7Connectivity {

// The type byte of a studio frame.
enum MessageType : unsigned char {
    JsonCommandMessage = 0,
    ScpiMessage = 2,
    CloseRequestMessage = 5,
    CloseAnswerMessage = 6,
    ErrorCodeMessage = 20,
    JsonCommandErrorMessage = 21,
    IgnoredMessage = 255
};

// Largest payload of a studio frame the instrument takes in. The largest
// real one is a save command carrying an IPM (at most 1 MiB, escaped twice
// inside the envelope). The link refuses longer frames before buffering
// them; the JSON command handler refuses longer messages from any source.
constexpr int MaxFramePayloadSize = 8 * 1024 * 1024;

} // namespace KT7Connectivity

Q_DECLARE_METATYPE(KT7Connectivity::MessageType)

#endif // KT7CONNECTIVITY_MESSAGETYPE_H
