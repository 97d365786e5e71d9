#ifndef IPV4VALIDATOR_H
#define IPV4VALIDATOR_H

#include <QString>

namespace Kt7Util {

// Strict checks for what the network screen and remote commands hand in
// before it is written into a network configuration file.
class Ipv4Validator
{
public:
    // Exactly four dotted decimal numbers 0 to 255, without blanks, signs or
    // leading zeros (which some parsers read as octal).
    static bool isAddress(const QString& text);
    // A prefix length given as a plain decimal number. True and the number in
    // `prefix` when it is one; the range is the caller's business.
    static bool parsePrefix(const QString& text, int* prefix);
};

} // namespace Kt7Util

#endif // IPV4VALIDATOR_H
