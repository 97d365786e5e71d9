/*
 * Rejects any name that could reach outside its folder or hold a control character.
 */
#include "camera/plainfilename.h"

namespace KT7ImgProcWorkflow {

bool isPlainFileName(const QString& name)
{
    // Any ".." is refused, even inside a longer name such as "a..b".
    if (name.isEmpty() || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace KT7ImgProcWorkflow
