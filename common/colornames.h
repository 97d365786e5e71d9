#ifndef COLORNAMES_H
#define COLORNAMES_H

#include <QString>

#include "common/global.h"

// The LED colour names of the settings files ("red", "green", "blue"), both
// directions. Shared by every settings class that stores a colour by name;
// the callers log and react in their own words, so nothing is logged here.
class ColorNames
{
public:
    // Accepts any letter case; false for anything but the three names.
    static bool colorFromName(const QString& name, Global::Color& color);
    // The lower-case name; false (and an empty name) for anything but red, green, blue.
    static bool nameOfColor(Global::Color color, QString& name);
};

#endif // COLORNAMES_H
