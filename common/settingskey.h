#ifndef SETTINGSKEY_H
#define SETTINGSKEY_H

#include <QVariant>

namespace Kt7Util {

// One key of a settings file: its name, its default (whose type is the key's
// type: text, bool or int) and, for an enumeration stored as its number, the
// range of the numbers it may take.
struct SettingsKey
{
    const char* name;
    QVariant defaultValue;
    int minimum = 0;
    int maximum = -1;

    bool isEnumeration() const { return minimum <= maximum; }
};

} // namespace Kt7Util

#endif // SETTINGSKEY_H
