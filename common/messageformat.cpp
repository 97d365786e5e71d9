/*
 * Each overload passes field width 0 and a space fill to QString::arg, so values are inserted
 * without padding; the const char* overload decodes its bytes as Latin-1.
 */
#include "common/messageformat.h"

QString Kt7Util::MessageFormat::arg(const QString& message, const QString& value)
{
    return message.arg(value, 0, QLatin1Char(' '));
}

QString Kt7Util::MessageFormat::arg(const QString& message, const char* value)
{
    return message.arg(QString::fromLatin1(value), 0, QLatin1Char(' '));
}

QString Kt7Util::MessageFormat::arg(const QString& message, int value)
{
    // Base 10 is given explicitly for every integer type, so the value is always written in
    // decimal.
    return message.arg(value, 0, 10, QLatin1Char(' '));
}

QString Kt7Util::MessageFormat::arg(const QString& message, unsigned int value)
{
    return message.arg(value, 0, 10, QLatin1Char(' '));
}

QString Kt7Util::MessageFormat::arg(const QString& message, unsigned short value)
{
    return message.arg(value, 0, 10, QLatin1Char(' '));
}

QString Kt7Util::MessageFormat::arg(const QString& message, unsigned long value)
{
    return message.arg(value, 0, 10, QLatin1Char(' '));
}
