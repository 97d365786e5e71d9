#include "common/settingsnumber.h"

#include <QStringList>

#include <boost/format.hpp>

Kt7Util::SettingsNumber::SettingsNumber(const QSettings& settings, OnBadValue onBadValue, std::string owner)
    : m_settings(settings)
    , m_onBadValue(onBadValue)
    , m_owner(std::move(owner))
{
}

bool Kt7Util::SettingsNumber::stored(const QString& key, QString& text) const
{
    const QVariant value = m_settings.value(key);
    if (!value.isValid())
        return false;
    // The INI format reads "6,5" as a list of two texts.
    text = value.type() == QVariant::StringList ? value.toStringList().join(QLatin1Char(','))
                                                : value.toString().trimmed();
    return true;
}

void Kt7Util::SettingsNumber::bad(const QString& key, const QString& text, const std::string& used) const
{
    SettingsLog::badValue(m_onBadValue,
                          (boost::format("%1%: the value \"%2%\" of %3% in %4% is not a number") % m_owner
                           % text.toStdString() % key.toStdString() % m_settings.fileName().toStdString())
                              .str(),
                          m_owner, key.toStdString(), used);
}

int Kt7Util::SettingsNumber::toInt(const QString& key, int defaultValue) const
{
    QString text;
    if (!stored(key, text))
        return defaultValue;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (ok)
        return value;
    bad(key, text, std::to_string(defaultValue));
    return defaultValue;
}

unsigned int Kt7Util::SettingsNumber::toUInt(const QString& key, unsigned int defaultValue) const
{
    QString text;
    if (!stored(key, text))
        return defaultValue;
    bool ok = false;
    const unsigned int value = text.toUInt(&ok);
    if (ok)
        return value;
    bad(key, text, std::to_string(defaultValue));
    return defaultValue;
}

double Kt7Util::SettingsNumber::toDouble(const QString& key, double defaultValue) const
{
    QString text;
    if (!stored(key, text))
        return defaultValue;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (ok)
        return value;
    bad(key, text, std::to_string(defaultValue));
    return defaultValue;
}
