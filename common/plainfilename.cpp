/*
 * Checks a name character by character against the rules PlainFileName states.
 */
#include "common/plainfilename.h"

namespace Kt7Util {

bool PlainFileName::isValid(const QString& name)
{
    // This refuses two dots anywhere in the name, for example "a..b", not only "..".
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace Kt7Util
