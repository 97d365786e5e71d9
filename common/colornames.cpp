/*
 * Maps the three LED colour names to Global::Color values and back. The name is lower-cased first,
 * so "RED" and "Red" both give Global::Red.
 */
#include "common/colornames.h"

bool ColorNames::colorFromName(const QString& name, Global::Color& color)
{
    const QString lower = name.toLower();
    if (lower == QLatin1String("red")) {
        color = Global::Red;
    } else if (lower == QLatin1String("green")) {
        color = Global::Green;
    } else if (lower == QLatin1String("blue")) {
        color = Global::Blue;
    } else {
        // On an unknown name, color is left as the caller passed it.
        return false;
    }
    return true;
}

bool ColorNames::nameOfColor(Global::Color color, QString& name)
{
    switch (color) {
    case Global::Red:
        name = QStringLiteral("red");
        return true;
    case Global::Green:
        name = QStringLiteral("green");
        return true;
    case Global::Blue:
        name = QStringLiteral("blue");
        return true;
    default:
        // Cleared so that a false result never leaves an earlier name behind.
        name.clear();
        return false;
    }
}
