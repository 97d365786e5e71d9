/*
 * Decides whether text names a host: an IPv4 address by Ipv4Validator, an IPv6 address in colon
 * form without a scope, or a dotted host name. Also parses a port from 1 to 65535.
 */
#include "common/hostaddressvalidator.h"

#include <QHostAddress>
#include <QRegularExpression>

#include "common/ipv4validator.h"

namespace {

const int kMaximumNameLength = 253;
const int kMaximumPort = 65535;

bool isHostName(const QString& text)
{
    // Each label has 1 to 63 characters: letters, digits or inner hyphens.
    static const QRegularExpression label(QStringLiteral("\\A[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?\\z"));
    static const QRegularExpression digits(QStringLiteral("\\A[0-9]+\\z"));
    if (text.isEmpty() || text.size() > kMaximumNameLength)
        return false;
    const QStringList labels = text.split(QLatin1Char('.'));
    for (const QString& part : labels) {
        if (!label.match(part).hasMatch())
            return false;
    }
    return !digits.match(labels.last()).hasMatch();
}

bool isIpv6(const QString& text)
{
    // QHostAddress also reads IPv4 forms such as "1.2.3"; only a colon form counts here.
    const QHostAddress address(text);
    // e.g. "fe80::1%eth0" carries a scope and is refused.
    return text.contains(QLatin1Char(':')) && address.protocol() == QAbstractSocket::IPv6Protocol
           && address.scopeId().isEmpty();
}

} // namespace

bool Kt7Util::HostAddressValidator::isHost(const QString& text)
{
    return Ipv4Validator::isAddress(text) || isIpv6(text) || isHostName(text);
}

bool Kt7Util::HostAddressValidator::parsePort(const QString& text, int* port)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9]{1,5}\\z"));
    // At most five digits, so no sign, space or overflow reaches toInt; "0" and "70000" still fail
    // the range check.
    if (!pattern.match(text).hasMatch())
        return false;
    const int value = text.toInt(nullptr, 10);
    if (value < 1 || value > kMaximumPort)
        return false;
    // A null port allows a check only.
    if (port)
        *port = value;
    return true;
}
