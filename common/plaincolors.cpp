/*
 * Maps red, green and blue to a fixed order, an index and a settings key name; indexOf and keyName
 * follow the order of all().
 */
#include "common/plaincolors.h"

const std::array<Global::Color, 3>& PlainColors::all()
{
    static const std::array<Global::Color, 3> colors = {Global::Red, Global::Green, Global::Blue};
    return colors;
}

int PlainColors::indexOf(Global::Color color)
{
    switch (color) {
    case Global::Red:
        return 0;
    case Global::Green:
        return 1;
    case Global::Blue:
        return 2;
    default:
        return -1;
    }
}

QString PlainColors::keyName(Global::Color color)
{
    switch (color) {
    case Global::Red:
        return QStringLiteral("Red");
    case Global::Green:
        return QStringLiteral("Green");
    case Global::Blue:
        return QStringLiteral("Blue");
    default:
        return QString();
    }
}

bool PlainColors::forEach(const std::function<bool(Global::Color)>& step)
{
    bool allDone = true;
    for (Global::Color color : all())
        allDone = step(color) && allDone;
    return allDone;
}
