#ifndef KT7CONNECTIVITY_TCPERRORCODE_H
#define KT7CONNECTIVITY_TCPERRORCODE_H

namespace KT7Connectivity {

// The one-byte payload of an error-code frame.
enum TcpErrorCode : unsigned char {
    ProtocolVersionError = 1,
    DamagedFrameError = 2,
    UnsupportedMessageTypeError = 3,
    // Only the JSON command handler sends this: the document or one of its
    // commands was refused.
    JsonCommandRefusedError = 31
};

} // namespace KT7Connectivity

#endif // KT7CONNECTIVITY_TCPERRORCODE_H
