/*
 * A format passes only if every character is d, M, y or one of the four separators and at least
 * one letter appears. For example, "dd.MM.yyyy" passes, while "dd'x'" and "--" fail.
 */
#include "common/dateformat.h"

namespace Kt7Util {

bool DateFormat::isValid(const QString& format)
{
    static const QString letters = QStringLiteral("dMy");
    static const QString separators = QStringLiteral(".-/ ");
    bool letter = false;
    for (const QChar c : format) {
        if (letters.contains(c))
            letter = true;
        else if (!separators.contains(c))
            return false;
    }
    return letter;
}

} // namespace Kt7Util
