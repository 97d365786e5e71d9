/*
 * Reads and writes one INI file, opening a fresh QSettings on the path for each call. Reads come
 * back as text, int or bool, and an int that does not parse gives a warning. Writes pass through
 * three layers. write(KeyValues) checks enumeration ranges first. writeOrLog reports a failed save
 * in the log the file was built with. write(Values) hands the values to SettingsSave and maps its
 * result onto a QSettings status, noting each failed save with SettingsWriteWatch.
 */
#include "common/settingsinifile.h"

#include "common/settingssave.h"
#include "common/settingswritewatch.h"

#include <QDebug>
#include <QFileInfo>
#include <QMetaEnum>
#include <QStringList>

#include <boost/format.hpp>
#include <boost/log/trivial.hpp>

namespace {

// This name is printed in Qt-log lines that have no writer location of their own: those from
// logWarning and from the char* writeOrLog overloads.
const char kSourceFile[] = "settingsinifile.cpp";

QString statusName(QSettings::Status status)
{
    // Looks up the enumerator's name through Qt's meta-object data, for the program-log error
    // line.
    return QString::fromLatin1(QMetaEnum::fromType<QSettings::Status>().valueToKey(status));
}

QString keyList(const Kt7Util::SettingsIniFile::Values& values)
{
    // Gives only the keys, comma-separated; error lines never print the values.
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
    const QSettings settings(m_path, QSettings::IniFormat);
    return integer(settings, key, defaultValue, m_failureLog);
}

int Kt7Util::SettingsIniFile::integer(const QSettings& settings, const QString& key, int defaultValue,
                                      FailureLog failureLog)
{
    // An absent key gives an invalid QVariant and returns the default silently. Only a present
    // value that does not parse warns: "12abc" fails toInt, so it warns and returns the default.
    const QVariant stored = settings.value(key);
    if (!stored.isValid())
        return defaultValue;
    bool ok = false;
    const int result = stored.toInt(&ok);
    if (ok)
        return result;
    logWarning(failureLog, QStringLiteral("Invalid value %1 for %2 in %3 - using %4")
                               .arg(stored.toString(), key, settings.fileName())
                               .arg(defaultValue));
    return defaultValue;
}

bool Kt7Util::SettingsIniFile::boolean(const QString& key, bool defaultValue) const
{
    return value(key, defaultValue).toBool();
}

QVariant Kt7Util::SettingsIniFile::read(const SettingsKey& key) const
{
    const QString name = QLatin1String(key.name);
    // Dispatches on the default's type. A key whose default is 5 reads through integer() and gets
    // its warning on bad text; any type other than Bool or Int reads as a string.
    switch (key.defaultValue.type()) {
    case QVariant::Bool:
        return boolean(name, key.defaultValue.toBool());
    case QVariant::Int:
        return integer(name, key.defaultValue.toInt());
    default:
        return text(name, key.defaultValue.toString());
    }
}

bool Kt7Util::SettingsIniFile::write(const SettingsKey& key, const QVariant& value,
                                     const SourceLocation& writer) const
{
    return write(KeyValues{{key, value}}, writer);
}

bool Kt7Util::SettingsIniFile::write(const KeyValues& values, const SourceLocation& writer) const
{
    bool admitted = true;
    Values named;
    named.reserve(values.size());
    // The loop does not stop at the first refusal, so every out-of-range value is reported. named
    // collects all the values, but it is saved only when none was refused.
    for (const auto& [key, value] : values) {
        named.emplace_back(QLatin1String(key.name), value);
        if (!key.isEnumeration())
            continue;
        bool ok = false;
        const int number = value.toInt(&ok);
        // With minimum 0 and maximum 3, the values 0 to 3 pass. "4" is refused, and so is "two",
        // because toInt sets ok to false.
        if (!ok || number < key.minimum || number > key.maximum) {
            qCritical().noquote() << QFileInfo(QString::fromLocal8Bit(writer.file)).fileName() << writer.line
                                  << writer.function << "Refused" << value.toString() << "for" << key.name
                                  << "- allowed are" << key.minimum << "to" << key.maximum;
            SettingsWriteWatch::noteFailure();
            admitted = false;
        }
    }
    // The && short-circuits, so a single refusal skips the save entirely.
    return admitted && writeOrLog(named, writer);
}

QSettings::Status Kt7Util::SettingsIniFile::write(const Values& values) const
{
    const SettingsSave::Result saved = SettingsSave::save(m_path, [&values](QSettings& settings) {
        for (const auto& value : values)
            settings.setValue(value.first, value.second);
    });
    // Unreadable lines are reported only after a real save, since only then were they dropped from
    // the rewritten file.
    if (saved.outcome == SettingsSave::Outcome::Saved && !saved.unreadLines.isEmpty())
        logWarning(m_failureLog, QStringLiteral("%1 had lines that could not be read; the save left them out: %2")
                                     .arg(m_path, saved.unreadLines.join(QLatin1String(", "))));
    // Any failed save maps to AccessError, whatever its cause; the cause itself goes only into the
    // warning below.
    if (saved.ok())
        return QSettings::NoError;
    logWarning(m_failureLog, saved.error);
    SettingsWriteWatch::noteFailure();
    return QSettings::AccessError;
}

QSettings::Status Kt7Util::SettingsIniFile::write(const QString& key, const QVariant& value) const
{
    return write(Values{{key, value}});
}

bool Kt7Util::SettingsIniFile::writeOrLog(const Values& values, const char* caller) const
{
    return writeOrLog(values, SourceLocation{kSourceFile, 0, caller});
}

bool Kt7Util::SettingsIniFile::writeOrLog(const QString& key, const QVariant& value, const char* caller) const
{
    return writeOrLog(Values{{key, value}}, caller);
}

bool Kt7Util::SettingsIniFile::writeOrLog(const Values& values, const SourceLocation& writer) const
{
    const QSettings::Status status = write(values);
    if (status == QSettings::NoError)
        return true;

    const QString file = QFileInfo(QString::fromLocal8Bit(writer.file)).fileName();
    // The Qt log gets the writer's file, then the line and the function when present, then the
    // status through QDebug. The program log gets a function prefix and the status name from
    // statusName.
    if (m_failureLog == QtLog) {
        QDebug line = qCritical().noquote();
        line << file;
        // A line of 0 marks a location without one, as the char* overloads build it.
        if (writer.line > 0)
            line << writer.line;
        if (writer.function)
            line << writer.function;
        // Qt's notation for enumerations: "QSettings::AccessError".
        line << "Writing" << keyList(values) << "to" << m_path << "failed:" << status;
    } else {
        BOOST_LOG_TRIVIAL(error) << (writer.function ? std::string(writer.function) + ": " : std::string())
                                 << boost::format("Could not write %1% to the settings file %2% (status %3%)")
                                        % keyList(values).toStdString() % m_path.toStdString()
                                        % statusName(status).toStdString();
    }
    return false;
}

bool Kt7Util::SettingsIniFile::writeOrLog(const QString& key, const QVariant& value,
                                          const SourceLocation& writer) const
{
    return writeOrLog(Values{{key, value}}, writer);
}

void Kt7Util::SettingsIniFile::logWarning(FailureLog failureLog, const QString& message)
{
    // __LINE__ here is this line of this file, never the caller's.
    if (failureLog == QtLog)
        qWarning().noquote() << kSourceFile << __LINE__ << message;
    else
        BOOST_LOG_TRIVIAL(warning) << message.toStdString();
}
