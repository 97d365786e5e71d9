#ifndef UNICODEESCAPE_H
#define UNICODEESCAPE_H

#include <QString>

namespace Kt7Util {

// Texts that travel as ASCII write other characters as "\uXXXX" (four hex
// digits, either case).
class UnicodeEscape
{
public:
    // Replaces every escape by its UTF-16 code unit; a replaced character
    // never starts a new escape.
    static QString decode(const QString& text);
    // Shows each NUL as "\0": a log line would end at it.
    static QString nulShown(QString text);
};

} // namespace Kt7Util

#endif // UNICODEESCAPE_H
