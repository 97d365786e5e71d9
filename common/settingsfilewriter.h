#ifndef SETTINGSFILEWRITER_H
#define SETTINGSFILEWRITER_H

#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

// Checked writes into an INI settings file. Each write opens its own QSettings,
// syncs and looks at the status: a QSettings keeps the first error it met for
// its whole life, so a long-lived handle could not tell a later write apart.
// Other QSettings objects of the process on the same file see the change at once.
class SettingsFileWriter
{
public:
    using Entry = QPair<QString, QVariant>;

    // True when every value reached the file; a failure is logged.
    static bool write(const QString& filePath, const QString& key, const QVariant& value);
    static bool write(const QString& filePath, const QVector<Entry>& entries);
};

#endif // SETTINGSFILEWRITER_H
