#ifndef SETTINGSNUMBER_H
#define SETTINGSNUMBER_H

#include <functional>
#include <string>

#include <QSettings>
#include <QString>

#include "common/settingslog.h"

namespace Kt7Util {

// Numbers read from a settings file held open by its owner. A missing key
// gives the default. Text that is not such a number is a bad value, one policy
// for every file: with Throw it is thrown (the owner records a load error and
// loads again with UseDefault), with UseDefault it is logged and the key's
// default is used. Never 0 for a typo.
class SettingsNumber
{
public:
    using OnBadValue = SettingsLog::OnBadValue;

    SettingsNumber(const QSettings& settings, OnBadValue onBadValue, std::string owner);

    int toInt(const QString& key, int defaultValue) const;
    unsigned int toUInt(const QString& key, unsigned int defaultValue) const;
    double toDouble(const QString& key, double defaultValue) const;

private:
    // False when the key is absent; an empty value is present, and no number.
    bool stored(const QString& key, QString& text) const;
    void bad(const QString& key, const QString& text, const std::string& used) const;
    // Hands a stored value to convert; a value it refuses is a bad value.
    void read(const QString& key, const std::string& defaultText,
              const std::function<bool(const QString&)>& convert) const;

    const QSettings& m_settings;
    OnBadValue m_onBadValue;
    std::string m_owner;
};

} // namespace Kt7Util

#endif // SETTINGSNUMBER_H
