/*
 * Scans a text once, copying each character and turning each well-formed backslash-u escape into
 * one code unit; nulShown makes NUL characters visible.
 */
#include "common/unicodeescape.h"

namespace Kt7Util {

namespace {

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

QString UnicodeEscape::decode(const QString& text)
{
    QString out;
    out.reserve(text.size());
    int i = 0;
    while (i < text.size()) {
        if (text.at(i) == QLatin1Char('\\') && i + 5 < text.size() && text.at(i + 1) == QLatin1Char('u')) {
            int code = 0;
            bool hex = true;
            for (int k = 2; k < 6 && hex; ++k) {
                const int digit = hexDigit(text.at(i + k));
                hex = digit >= 0;
                code = code * 16 + digit;
            }
            if (hex) {
                out.append(QChar(static_cast<ushort>(code)));
                i += 6;
                continue;
            }
        }
        out.append(text.at(i));
        ++i;
    }
    return out;
}

QString UnicodeEscape::nulShown(QString text)
{
    return text.replace(QChar(0), QLatin1String("\\0"));
}

} // namespace Kt7Util
