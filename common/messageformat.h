#ifndef MESSAGEFORMAT_H
#define MESSAGEFORMAT_H

#include <QString>

namespace Kt7Util {

// Fills the lowest-numbered placeholder of a message with one value, the way
// the message tables expect: 8-bit texts are Latin-1, numbers decimal.
class MessageFormat
{
public:
    static QString arg(const QString& message, const QString& value);
    static QString arg(const QString& message, const char* value);
    static QString arg(const QString& message, int value);
    static QString arg(const QString& message, unsigned int value);
    static QString arg(const QString& message, unsigned short value);
    static QString arg(const QString& message, unsigned long value);

    // One arg() call per value, in order, so a placeholder inside an earlier
    // value takes part in the later substitutions.
    static QString fill(const QString& message) { return message; }

    template<typename T, typename... Rest>
    static QString fill(const QString& message, const T& value, const Rest&... rest)
    {
        return fill(arg(message, value), rest...);
    }
};

} // namespace Kt7Util

#endif // MESSAGEFORMAT_H
