/*
 * Splits text into characters as a reader counts them, using the boundary offsets from
 * CharacterBounds, and checks that a shortened text holds only whole characters of its source. The
 * check runs in two passes: first over UTF-16 units for lone surrogates and U+FFFD, then over
 * characters, each of which must be among the source's or be one of the single units a cut may
 * add.
 */
#include "tests/support/wholecharacters.h"

#include <QSet>

#include "common/characterbounds.h"

namespace KT7Test {

QStringList characters(const QString& text)
{
    QStringList found;
    const QVector<int> bounds = Kt7Util::CharacterBounds::of(text);
    // Each pair of neighbouring bounds delimits one character, so n bounds give n - 1 characters.
    for (int each = 1; each < bounds.size(); ++each)
        found << text.mid(bounds[each - 1], bounds[each] - bounds[each - 1]);
    return found;
}

namespace {

QString units(const QString& text)
{
    QStringList hex;
    for (const QChar unit : text)
        hex << QString::number(unit.unicode(), 16).toUpper();
    return hex.join(QLatin1Char(' '));
}

} // namespace

QString brokenCharacter(const QString& shown, const QString& source)
{
    for (int at = 0; at < shown.size(); ++at) {
        const QChar unit = shown.at(at);
        // A high surrogate needs a low one right after it and a low one needs a high one right
        // before it; one at the very end or start is lone by that rule.
        const bool lone = (unit.isHighSurrogate() && (at + 1 == shown.size() || !shown.at(at + 1).isLowSurrogate()))
                          || (unit.isLowSurrogate() && (at == 0 || !shown.at(at - 1).isHighSurrogate()));
        if (lone || unit == QChar::ReplacementCharacter)
            return QStringLiteral("%1 at %2 of \"%3\"").arg(units(unit)).arg(at).arg(shown);
    }
    const QStringList whole = characters(source);
    const QSet<QString> known(whole.cbegin(), whole.cend());
    for (const QString& character : characters(shown)) {
        // A single ASCII unit or the ellipsis U+2026 passes even when the source lacks it, because
        // shortening may add it.
        const bool added = character.size() == 1 && (character.at(0).unicode() < 0x80 || character.at(0) == QChar(0x2026));
        if (!added && !known.contains(character))
            return QStringLiteral("%1 in \"%2\" is no character of \"%3\"").arg(units(character), shown, source);
    }
    return {};
}

} // namespace KT7Test
