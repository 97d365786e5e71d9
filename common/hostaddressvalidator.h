#ifndef HOSTADDRESSVALIDATOR_H
#define HOSTADDRESSVALIDATOR_H

#include <QString>

namespace Kt7Util {

// Checks for the laboratory host's address and port as an operator types
// them, before they are stored and put into request URLs.
class HostAddressValidator
{
public:
    // A dotted IPv4 address, an IPv6 address or a host name of letters,
    // digits and inner hyphens in dot-separated labels (the last one not
    // all digits, so that a short or wrong IPv4 address is no name).
    static bool isHost(const QString& text);
    // A plain decimal port 1 to 65535; true and the number in `port`.
    static bool parsePort(const QString& text, int* port);
};

} // namespace Kt7Util

#endif // HOSTADDRESSVALIDATOR_H
