/*
 * Writes INI values through a QSettings that lives only for one call, then syncs and reads its
 * status to learn whether this write reached the file. On failure, the keys, the path and the
 * numeric status go to the program log.
 */
#include "common/settingsfilewriter.h"

#include <QSettings>

#include <boost/format.hpp>
#include <boost/log/trivial.hpp>

bool SettingsFileWriter::write(const QString& filePath, const QString& key, const QVariant& value)
{
    return write(filePath, {Entry(key, value)});
}

bool SettingsFileWriter::write(const QString& filePath, const QVector<Entry>& entries)
{
    QSettings settings(filePath, QSettings::IniFormat);
    for (const Entry& entry : entries)
        settings.setValue(entry.first, entry.second);
    // sync() flushes now, so status() reports this write and not a flush left to the destructor.
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;

    QStringList keys;
    for (const Entry& entry : entries)
        keys << entry.first;
    BOOST_LOG_TRIVIAL(error) << boost::format("Could not write %1% to the settings file %2% (status %3%)")
                                    % keys.join(QLatin1String(", ")).toStdString()
                                    % filePath.toStdString() % static_cast<int>(settings.status());
    return false;
}
