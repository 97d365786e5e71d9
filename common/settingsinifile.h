#ifndef SETTINGSINIFILE_H
#define SETTINGSINIFILE_H

#include <QSettings>
#include <QString>
#include <QVariant>

// One INI settings file, opened anew for every access and closed again, so
// that every reader sees at once what any writer (another object, a remote
// command, an edit of the file) stored last. Nothing is cached here.
class SettingsIniFile
{
public:
    explicit SettingsIniFile(const QString& path);

    const QString& path() const;

    bool contains(const QString& key) const;
    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const;
    QString text(const QString& key, const QString& defaultValue) const;
    // A stored text that is not a number reads as 0.
    int integer(const QString& key, int defaultValue) const;
    // Only "", "0" and "false" (any case) read as false.
    bool boolean(const QString& key, bool defaultValue) const;

    // Stores the value and flushes the file; the status after the flush tells
    // whether the value reached the disk.
    QSettings::Status write(const QString& key, const QVariant& value) const;
    // As write(), and a failed write leaves one critical log line naming the
    // caller, for setters that have no result to report it by.
    bool writeOrLog(const QString& key, const QVariant& value, const char* caller) const;

private:
    QString m_path;
};

#endif // SETTINGSINIFILE_H
