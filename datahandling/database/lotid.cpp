/*
 * Splits version-carrying lot ids such as "L123.2" into base and version, and turns a prefix into
 * a LIKE pattern.
 */
#include "datahandling/database/lotid.h"

#include <QStringList>

namespace DataHandling {

QString LotId::base(const QString& lotId)
{
    return lotId.section(QLatin1Char('.'), 0, 0);
}

int LotId::version(const QString& lotId, bool* ok)
{
    if (ok)
        *ok = false;
    const QStringList pieces = lotId.split(QLatin1Char('.'));
    if (pieces.size() < 2)
        return 0;
    bool converted = false;
    // Only piece 1 is read: "L123.2.1" yields 2, while "L123.x" yields 0 with ok false.
    const int value = pieces.at(1).toInt(&converted, 10);
    if (ok)
        *ok = converted;
    return converted ? value : 0;
}

QString LotId::likePrefixPattern(const QString& prefix)
{
    QString pattern;
    pattern.reserve(prefix.size() + 4);
    for (const QChar c : prefix) {
        // Each of these three characters gets a backslash before it, so prefix "L1_2" becomes
        // "L1\_2%".
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            pattern.append(QLatin1Char('\\'));
        pattern.append(c);
    }
    pattern.append(QLatin1Char('%'));
    return pattern;
}

} // namespace DataHandling
