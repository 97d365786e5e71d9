#include "common/settingsinifile.h"

#include <QDebug>

SettingsIniFile::SettingsIniFile(const QString& path)
    : m_path(path)
{
}

const QString& SettingsIniFile::path() const
{
    return m_path;
}

bool SettingsIniFile::contains(const QString& key) const
{
    const QSettings settings(m_path, QSettings::IniFormat);
    return settings.contains(key);
}

QVariant SettingsIniFile::value(const QString& key, const QVariant& defaultValue) const
{
    const QSettings settings(m_path, QSettings::IniFormat);
    return settings.value(key, defaultValue);
}

QString SettingsIniFile::text(const QString& key, const QString& defaultValue) const
{
    return value(key, defaultValue).toString();
}

int SettingsIniFile::integer(const QString& key, int defaultValue) const
{
    return value(key, defaultValue).toInt();
}

bool SettingsIniFile::boolean(const QString& key, bool defaultValue) const
{
    return value(key, defaultValue).toBool();
}

QSettings::Status SettingsIniFile::write(const QString& key, const QVariant& value) const
{
    QSettings settings(m_path, QSettings::IniFormat);
    settings.setValue(key, value);
    settings.sync();
    return settings.status();
}

bool SettingsIniFile::writeOrLog(const QString& key, const QVariant& value,
                                 const char* caller) const
{
    const QSettings::Status status = write(key, value);
    if (status == QSettings::NoError)
        return true;
    qCritical() << __FILE__ << __LINE__ << caller << status << key << m_path;
    return false;
}
