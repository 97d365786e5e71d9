#include "common/settingsinifile.h"

#include <QDebug>
#include <QMetaEnum>
#include <QStringList>

#include <boost/format.hpp>
#include <boost/log/trivial.hpp>

namespace {

const char kSourceFile[] = "settingsinifile.cpp";

QString statusName(QSettings::Status status)
{
    return QString::fromLatin1(QMetaEnum::fromType<QSettings::Status>().valueToKey(status));
}

QString keyList(const Kt7Util::SettingsIniFile::Values& values)
{
    QStringList keys;
    for (const auto& value : values)
        keys << value.first;
    return keys.join(QLatin1String(", "));
}

} // namespace

Kt7Util::SettingsIniFile::SettingsIniFile(const QString& path, FailureLog failureLog)
    : m_path(path)
    , m_failureLog(failureLog)
{
}

const QString& Kt7Util::SettingsIniFile::path() const
{
    return m_path;
}

bool Kt7Util::SettingsIniFile::contains(const QString& key) const
{
    const QSettings settings(m_path, QSettings::IniFormat);
    return settings.contains(key);
}

QVariant Kt7Util::SettingsIniFile::value(const QString& key, const QVariant& defaultValue) const
{
    const QSettings settings(m_path, QSettings::IniFormat);
    return settings.value(key, defaultValue);
}

QString Kt7Util::SettingsIniFile::text(const QString& key, const QString& defaultValue) const
{
    return value(key, defaultValue).toString();
}

int Kt7Util::SettingsIniFile::integer(const QString& key, int defaultValue) const
{
    return value(key, defaultValue).toInt();
}

bool Kt7Util::SettingsIniFile::boolean(const QString& key, bool defaultValue) const
{
    return value(key, defaultValue).toBool();
}

QSettings::Status Kt7Util::SettingsIniFile::setAndSync(const Values& values) const
{
    QSettings settings(m_path, QSettings::IniFormat);
    for (const auto& value : values)
        settings.setValue(value.first, value.second);
    settings.sync();
    return settings.status();
}

QSettings::Status Kt7Util::SettingsIniFile::write(const Values& values) const
{
    const QSettings::Status status = setAndSync(values);
    if (status != QSettings::FormatError)
        return status;
    // Qt rewrites such a file without the lines it could not parse. A
    // QSettings keeps only its first error, though, so after a parse error
    // the status cannot tell whether the rewrite reached the disk; the same
    // values once more, into the file as it is now, tell.
    logWarning(QStringLiteral("%1 has lines that could not be read; writing it drops them").arg(m_path));
    return setAndSync(values);
}

QSettings::Status Kt7Util::SettingsIniFile::write(const QString& key, const QVariant& value) const
{
    return write(Values{{key, value}});
}

bool Kt7Util::SettingsIniFile::writeOrLog(const Values& values, const char* caller) const
{
    const QSettings::Status status = write(values);
    if (status == QSettings::NoError)
        return true;

    if (m_failureLog == QtLog) {
        QDebug line = qCritical().noquote();
        line << kSourceFile << __LINE__;
        if (caller)
            line << caller;
        line << "Writing" << keyList(values) << "to" << m_path << "failed:" << statusName(status);
    } else {
        BOOST_LOG_TRIVIAL(error) << (caller ? std::string(caller) + ": " : std::string())
                                 << boost::format("Could not write %1% to the settings file %2% (status %3%)")
                                        % keyList(values).toStdString() % m_path.toStdString()
                                        % statusName(status).toStdString();
    }
    return false;
}

bool Kt7Util::SettingsIniFile::writeOrLog(const QString& key, const QVariant& value, const char* caller) const
{
    return writeOrLog(Values{{key, value}}, caller);
}

void Kt7Util::SettingsIniFile::logWarning(const QString& message) const
{
    if (m_failureLog == QtLog)
        qWarning().noquote() << kSourceFile << __LINE__ << message;
    else
        BOOST_LOG_TRIVIAL(warning) << message.toStdString();
}
