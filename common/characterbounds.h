#ifndef CHARACTERBOUNDS_H
#define CHARACTERBOUNDS_H

#include <QString>
#include <QVector>

namespace Kt7Util {

// Where a text may be cut: between its characters as a reader counts them
// (an emoji with its skin tone or its joined emoji, a flag, a letter with
// its accents), never inside a surrogate pair.
class CharacterBounds
{
public:
    // The offset of each character's start, then the text's size: a text of
    // n characters has n + 1 offsets, an empty one the offset 0.
    static QVector<int> of(const QString& text);
};

} // namespace Kt7Util

#endif // CHARACTERBOUNDS_H
