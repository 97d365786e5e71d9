#ifndef BACKLIGHTCONTROL_H
#define BACKLIGHTCONTROL_H

#include <QString>

// The display brightness as decimal text in the backlight's sysfs file,
// written and read back unscaled.
class BacklightControl
{
public:
    static constexpr int DefaultBrightness = 80;

    // False when the file cannot be opened, holds something other than a
    // number (it is left as it is), or the value is refused.
    static bool write(const QString& path, int value);
    // The first number on the first line; DefaultBrightness when there is none.
    static int read(const QString& path);
};

#endif // BACKLIGHTCONTROL_H
