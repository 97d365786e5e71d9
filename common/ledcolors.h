#ifndef LEDCOLORS_H
#define LEDCOLORS_H

#include <array>
#include <functional>

#include <QString>

#include "common/global.h"

namespace Kt7Util {

// The three LED colours that carry settings of their own (red, green, blue):
// their order, their names in the settings files ("red") and the word the
// settings keys spell them with ("Red"). Nothing is logged here; the callers
// report a refused colour in their own words.
class LedColors
{
public:
    // Red, green, blue: the order in which the settings handle them.
    static const std::array<Global::Color, 3>& all();
    // 0, 1, 2 for red, green, blue; -1 for any other value.
    static int indexOf(Global::Color color);
    static bool contains(Global::Color color) { return indexOf(color) >= 0; }
    // "Red", "Green", "Blue" as the settings keys spell them; empty for other values.
    static QString keyName(Global::Color color);

    // Accepts any letter case; false (and color untouched) for anything but the three names.
    static bool colorFromName(const QString& name, Global::Color& color);
    // The lower-case name; false (and an empty name) for anything but red, green, blue.
    static bool nameOfColor(Global::Color color, QString& name);

    // Runs step for red, green and blue in this order, every step even after a
    // failed one; true when all of them succeeded.
    static bool forEach(const std::function<bool(Global::Color)>& step);
};

} // namespace Kt7Util

#endif // LEDCOLORS_H
