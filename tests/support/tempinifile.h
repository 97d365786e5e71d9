#ifndef KT7TEST_TEMPINIFILE_H
#define KT7TEST_TEMPINIFILE_H

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

namespace KT7Test {

// An INI settings file in a temporary folder of its own, and what the code
// under test left on disk in it.
class TempIniFile
{
public:
    explicit TempIniFile(const QString& name = QStringLiteral("settings.ini"));
    TempIniFile(const TempIniFile&) = delete;
    TempIniFile& operator=(const TempIniFile&) = delete;

    bool isValid() const;
    QString path() const;
    // Replaces the whole file.
    bool write(const QByteArray& content) const;
    QByteArray content() const;
    bool exists() const;

    // The text of a key as it stands on disk (iniValueOnDisk); invalid when
    // the key is missing.
    QVariant value(const QString& key) const;
    bool contains(const QString& key) const;

private:
    QTemporaryDir m_dir;
    QString m_name;
};

} // namespace KT7Test

#endif // KT7TEST_TEMPINIFILE_H
