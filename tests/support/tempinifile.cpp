/*
 * Puts a named INI file under a settings folder of a temporary directory that lives and is removed
 * with the object. Reads and writes go through the shared text-file helpers, and key lookups
 * through iniValueOnDisk, where a null result means the key is missing.
 */
#include "tests/support/tempinifile.h"

#include <QDir>
#include <QFile>

#include "tests/support/inifiletext.h"

namespace KT7Test {

TempIniFile::TempIniFile(const QString& name)
    : m_name(name)
{
    // The settings folder is made only when the temporary directory could be created.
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
    return writeTextFile(path(), content);
}

QByteArray TempIniFile::content() const
{
    return readTextFile(path());
}

bool TempIniFile::exists() const
{
    return QFile::exists(path());
}

QVariant TempIniFile::value(const QString& key) const
{
    const QByteArray text = iniValueOnDisk(path(), key);
    // A null result means a missing key and gives an invalid QVariant; a key present with an empty
    // value gives a valid empty string.
    return text.isNull() ? QVariant() : QVariant(QString::fromUtf8(text));
}

bool TempIniFile::contains(const QString& key) const
{
    return !iniValueOnDisk(path(), key).isNull();
}

} // namespace KT7Test
