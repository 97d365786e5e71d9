/*
 * Reads int, unsigned and double values from a QSettings its owner keeps open. Each toX seeds its
 * result with the default, fetches the stored text, and lets a converter overwrite the result only
 * when it parses. A failed parse goes to SettingsLog, with the default as text for the value used.
 */
#include "common/settingsnumber.h"

#include <QStringList>

#include <boost/format.hpp>

namespace {

// A converter for SettingsNumber::read that stores what it parsed in result.
template<typename T, typename Parse>
std::function<bool(const QString&)> into(T& result, Parse parse)
{
    // The lambda holds result by reference; read() calls it before toX returns, while that local
    // still exists.
    return [&result, parse](const QString& text) {
        bool ok = false;
        const T value = parse(text, &ok);
        if (ok)
            result = value;
        return ok;
    };
}

} // namespace

Kt7Util::SettingsNumber::SettingsNumber(const QSettings& settings, OnBadValue onBadValue, std::string owner)
    : m_settings(settings)
    , m_onBadValue(onBadValue)
    , m_owner(std::move(owner))
{
}

bool Kt7Util::SettingsNumber::stored(const QString& key, QString& text) const
{
    // A value holding a comma comes back as a StringList. Rejoining it puts the text as written
    // into the message, and the parse refuses it, so "6,5" is never read as 6. Only the non-list
    // text is trimmed.
    const QVariant value = m_settings.value(key);
    if (!value.isValid())
        return false;
    // The INI format reads "6,5" as a list of two texts.
    text = value.type() == QVariant::StringList ? value.toStringList().join(QLatin1Char(','))
                                                : value.toString().trimmed();
    return true;
}

void Kt7Util::SettingsNumber::bad(const QString& key, const QString& text, const std::string& used) const
{
    SettingsLog::badValue(m_onBadValue,
                          (boost::format("%1%: the value \"%2%\" of %3% in %4% is not a number") % m_owner
                           % text.toStdString() % key.toStdString() % m_settings.fileName().toStdString())
                              .str(),
                          m_owner, key.toStdString(), used);
}

void Kt7Util::SettingsNumber::read(const QString& key, const std::string& defaultText,
                                   const std::function<bool(const QString&)>& convert) const
{
    QString text;
    // If the key is absent, result keeps its default, say 5. If the stored value is "", toInt
    // fails and bad() either throws or logs and leaves 5.
    if (stored(key, text) && !convert(text))
        bad(key, text, defaultText);
}

int Kt7Util::SettingsNumber::toInt(const QString& key, int defaultValue) const
{
    int result = defaultValue;
    read(key, std::to_string(defaultValue), into(result, [](const QString& text, bool* ok) { return text.toInt(ok); }));
    return result;
}

unsigned int Kt7Util::SettingsNumber::toUInt(const QString& key, unsigned int defaultValue) const
{
    unsigned int result = defaultValue;
    read(key, std::to_string(defaultValue), into(result, [](const QString& text, bool* ok) { return text.toUInt(ok); }));
    return result;
}

double Kt7Util::SettingsNumber::toDouble(const QString& key, double defaultValue) const
{
    double result = defaultValue;
    // std::to_string prints six decimals, so a default of 0.5 shows as 0.500000 in the log line.
    read(key, std::to_string(defaultValue), into(result, [](const QString& text, bool* ok) { return text.toDouble(ok); }));
    return result;
}
