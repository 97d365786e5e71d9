#ifndef PLAINCOLORS_H
#define PLAINCOLORS_H

#include <array>
#include <functional>

#include <QString>

#include "common/global.h"

// The three LED colours that carry settings of their own (red, green, blue),
// in the order in which the settings handle them.
class PlainColors
{
public:
    static const std::array<Global::Color, 3>& all();
    // 0, 1, 2 for red, green, blue; -1 for any other value.
    static int indexOf(Global::Color color);
    static bool contains(Global::Color color) { return indexOf(color) >= 0; }
    // "Red", "Green", "Blue" as the settings keys spell them; empty for other values.
    static QString keyName(Global::Color color);
    // Runs step for red, green and blue in this order, every step even after a
    // failed one; true when all of them succeeded.
    static bool forEach(const std::function<bool(Global::Color)>& step);
};

#endif // PLAINCOLORS_H
