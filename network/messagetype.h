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

// Largest payload of one studio frame, in both directions. The link refuses
// longer frames before buffering them; the JSON command handler refuses
// longer messages from any other source the same way.
constexpr int MaxFramePayloadSize = 16 * 1024 * 1024;

} // namespace KT7Connectivity

Q_DECLARE_METATYPE(KT7Connectivity::MessageType)

#endif // KT7CONNECTIVITY_MESSAGETYPE_H
