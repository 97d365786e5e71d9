#include "tests/support/tempinifile.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace KT7Test {

TempIniFile::TempIniFile(const QString& name)
    : m_name(name)
{
    if (m_dir.isValid())
        QDir(m_dir.path()).mkpath(QStringLiteral("settings"));
}

bool TempIniFile::isValid() const
{
    return m_dir.isValid();
}

QString TempIniFile::path() const
{
    return m_dir.path() + QStringLiteral("/settings/") + m_name;
}

bool TempIniFile::write(const QByteArray& content) const
{
    QFile file(path());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(content) == content.size();
}

QByteArray TempIniFile::content() const
{
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool TempIniFile::exists() const
{
    return QFile::exists(path());
}

QVariant TempIniFile::value(const QString& key) const
{
    const QSettings settings(path(), QSettings::IniFormat);
    return settings.value(key);
}

bool TempIniFile::contains(const QString& key) const
{
    const QSettings settings(path(), QSettings::IniFormat);
    return settings.contains(key);
}

bool TempIniFile::blockWrites() const
{
    const QString folder = m_dir.path() + QStringLiteral("/settings");
    if (!QDir(folder).removeRecursively())
        return false;
    QFile blocker(folder);
    return blocker.open(QIODevice::WriteOnly) && blocker.write("x") == 1;
}

} // namespace KT7Test
