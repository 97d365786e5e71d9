#ifndef KT7TEST_TEMPINIFILE_H
#define KT7TEST_TEMPINIFILE_H

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

namespace KT7Test {

// An INI settings file in a temporary folder of its own, with fresh reads of
// what the code under test wrote and a way to make later writes fail.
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

    // Reads through a new QSettings, as another part of the program would.
    QVariant value(const QString& key) const;
    bool contains(const QString& key) const;

    // Puts a plain file where the settings file's folder was, so that every
    // later write fails, even for root.
    bool blockWrites() const;

private:
    QTemporaryDir m_dir;
    QString m_name;
};

} // namespace KT7Test

#endif // KT7TEST_TEMPINIFILE_H
