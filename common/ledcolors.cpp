/*
 * One table maps each LED colour to its file name and key spelling. Every lookup walks it by
 * index, so all(), indexOf() and the names stay in the same red, green, blue order.
 */
#include "common/ledcolors.h"

namespace {

struct LedColor
{
    Global::Color color;
    const char* name;
    const char* keyName;
};

// In the order of Kt7Util::LedColors::all().
const LedColor kColors[] = {
    {Global::Red, "red", "Red"},
    {Global::Green, "green", "Green"},
    {Global::Blue, "blue", "Blue"},
};

} // namespace

const std::array<Global::Color, 3>& Kt7Util::LedColors::all()
{
    static const std::array<Global::Color, 3> colors = {kColors[0].color, kColors[1].color,
                                                        kColors[2].color};
    return colors;
}

int Kt7Util::LedColors::indexOf(Global::Color color)
{
    // The bound 3 is the table's length; a colour not in the table gives -1.
    for (int index = 0; index < 3; ++index) {
        if (kColors[index].color == color)
            return index;
    }
    return -1;
}

QString Kt7Util::LedColors::keyName(Global::Color color)
{
    const int index = indexOf(color);
    return index < 0 ? QString() : QLatin1String(kColors[index].keyName);
}

bool Kt7Util::LedColors::colorFromName(const QString& name, Global::Color& color)
{
    // Lower-casing first lets "RED" and "Red" match "red".
    const QString lower = name.toLower();
    for (const LedColor& entry : kColors) {
        if (lower == QLatin1String(entry.name)) {
            color = entry.color;
            return true;
        }
    }
    return false;
}

bool Kt7Util::LedColors::nameOfColor(Global::Color color, QString& name)
{
    const int index = indexOf(color);
    name = index < 0 ? QString() : QLatin1String(kColors[index].name);
    return index >= 0;
}

bool Kt7Util::LedColors::forEach(const std::function<bool(Global::Color)>& step)
{
    bool allDone = true;
    for (Global::Color color : all())
        allDone = step(color) && allDone;
    return allDone;
}
