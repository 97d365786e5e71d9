/*
 * Both checks match the whole string against anchored regular expressions built once, before any
 * conversion is tried.
 */
#include "common/ipv4validator.h"

#include <QRegularExpression>

bool Kt7Util::Ipv4Validator::isAddress(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "\\A(?:(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])\\.){3}"
        "(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])\\z"));
    return pattern.match(text).hasMatch();
}

bool Kt7Util::Ipv4Validator::parsePrefix(const QString& text, int* prefix)
{
    // At most nine digits keep the value below 10^9, inside the int range, so toInt cannot
    // overflow; "007" is accepted as 7.
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9]{1,9}\\z"));
    if (!pattern.match(text).hasMatch())
        return false;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        return false;
    if (prefix)
        *prefix = value;
    return true;
}
