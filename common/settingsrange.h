#ifndef SETTINGSRANGE_H
#define SETTINGSRANGE_H

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

#include "common/settingskey.h"
#include "common/sourcelocation.h"

class QObject;
class QSettings;

namespace Kt7Util {

class SettingsIniFile;

// The range of every number of the settings that the studio link can write,
// by the link's object name ("system", "device", "gui") and property, and by
// the key of the file: the limits of the screen that edits it, of the camera
// image for image geometry, of the hardware for device values. A client's
// value outside it is refused, so is a program's write, and a value read
// from the file outside it reads as the key's default, with an error line.
// Later code computes sizes from these numbers: none may reach it unchecked.
class SettingsRange
{
public:
    const char* object;
    const char* property;
    const char* key;
    int minimum;
    int maximum;
    // A client may not go below this: a lower count limit deletes what is
    // stored beyond it at the next store.
    int remoteMinimum;

    bool contains(qint64 value) const { return value >= minimum && value <= maximum; }

    // Null when the number has no range.
    static const SettingsRange* ofProperty(const QString& object, const QByteArray& property);
    static const SettingsRange* ofKey(const char* object, const QString& key);

    // Why a client's write of text into the property of the settings object
    // (named object on the link) is refused; empty when it is not, or when
    // the property is no number. A number without a range is refused.
    static QString remoteRefusal(const QObject* settings, const QString& object, const QByteArray& property,
                                 const QString& text);

    // The whole number of key in a file the caller holds open, or the
    // default, with an error line, for a value that is no number or out of range.
    static int read(const QSettings& settings, const char* object, const char* key, int defaultValue);
    // The key's value as SettingsIniFile::read gives it; an integer out of
    // range reads as the default, with an error line.
    static QVariant read(const SettingsIniFile& file, const char* object, const SettingsKey& key);
    // Whether a program may store value under key; an error line naming the
    // writer when not. True for a key without a range and for other types.
    static bool admits(const char* object, const char* key, const QVariant& value, const SourceLocation& writer);
    // Stores the values in the file in one save when every one is admitted
    // (each refused one has its error line); true when the file holds them.
    static bool write(const SettingsIniFile& file, const char* object,
                      const std::vector<std::pair<SettingsKey, QVariant>>& values, const SourceLocation& writer);
};

} // namespace Kt7Util

#endif // SETTINGSRANGE_H
