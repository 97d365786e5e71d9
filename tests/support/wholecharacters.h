#ifndef KT7TEST_WHOLECHARACTERS_H
#define KT7TEST_WHOLECHARACTERS_H

#include <QString>
#include <QStringList>

namespace KT7Test {

// The text's characters as a reader counts them (grapheme clusters).
QStringList characters(const QString& text);

// Empty when a shortened text shows only whole characters of its source:
// no half of a surrogate pair, no U+FFFD, and each character as a reader
// counts it (a flag, an emoji with its skin tone, a letter with its accent)
// one of the source's, but for ASCII and the ellipsis the cut adds;
// otherwise the first that is not, and where.
QString brokenCharacter(const QString& shown, const QString& source);

} // namespace KT7Test

#endif // KT7TEST_WHOLECHARACTERS_H
