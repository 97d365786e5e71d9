/*
 * Keeps the LED lighting settings from the hardware INI file: a default colour, a stored and a
 * temporary brightness per colour, and brightness values per named profile and group. init reads
 * the file set by setFilePath and starts every temporary brightness from its stored one. The
 * per-colour setters and finalize go through the shared StagedColorValues in m_brightness. Profile
 * brightness is read and written straight to the file under "profile/colour_groupN" keys, and
 * acceptsProfile limits how many distinct profiles may exist.
 */
#include "common/settings_lighting.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>

#include <boost/format.hpp>
#include <boost/log/trivial.hpp>

#include "common/ledcolors.h"
#include "common/settingsinifile.h"
#include "common/settingsnumber.h"
#include "common/settingslog.h"

namespace {

const char kDefaultColorKey[] = "Lighting/DefaultColor";
// Both profiles are always accepted and never count toward MaxProfiles.
const char kCaptureProfile[] = "capture";
const char kDefaultProfile[] = "default";
// These bounds, limits included, are enforced only by setBrightnessByColor; the per-colour setters
// pass their value on unchecked.
const int kMinimumBrightness = 5;
const int kMaximumBrightness = 255;

int defaultBrightness(Global::Color color)
{
    // Fallback for a colour with no stored brightness: 25 for blue, 30 for the others.
    return color == Global::Blue ? 25 : 30;
}

} // namespace

// Nothing is read here. Until setFilePath and init run, the path is "Hardware.ini" and the default
// colour is green.
SettingsLighting::SettingsLighting(QObject* parent)
    : QObject(parent)
    , m_defaultColor(Global::Green)
    , m_filePath(QStringLiteral("Hardware.ini"))
    , m_brightness(QStringLiteral("Lighting/"), QStringLiteral("Lighting/tmp"))
{
}

void SettingsLighting::setFilePath(const QString& filePath)
{
    m_filePath = filePath;
}

QString SettingsLighting::filePath() const
{
    return m_filePath;
}

void SettingsLighting::init()
{
    {
        const QSettings settings(m_filePath, QSettings::IniFormat);
        // An unknown colour name is logged and gives green, so init never fails on it.
        m_defaultColor = colorFromSetting(
            QLatin1String(kDefaultColorKey),
            settings.value(QLatin1String(kDefaultColorKey), QStringLiteral("green")).toString(),
            Global::Green);
        // A colour without a stored key takes defaultBrightness.
        m_brightness.readStored(settings, defaultBrightness);
        // Temporary equals stored for every colour, so no colour starts dirty.
        for (Global::Color color : Kt7Util::LedColors::all())
            m_brightness.setTemporary(color, m_brightness.stored(color));
    }
    // The braces end the reading QSettings before recordTemporary opens the file itself.
    m_brightness.recordTemporary(m_filePath);
}

Global::Color SettingsLighting::defaultColor() const
{
    return m_defaultColor;
}

bool SettingsLighting::setDefaultColor(Global::Color color)
{
    bool ok = false;
    // An unknown colour returns false before anything is written.
    const QString name = lightingColorToText(color, ok);
    if (!ok)
        return false;
    if (!Kt7Util::SettingsIniFile(m_filePath, Kt7Util::SettingsIniFile::ProgramLog)
             .writeOrLog(QLatin1String(kDefaultColorKey), name))
        return false;
    // Memory changes only after the file holds the name.
    m_defaultColor = color;
    return true;
}

int SettingsLighting::brightnessRed() const
{
    return m_brightness.temporary(Global::Red);
}

int SettingsLighting::brightnessGreen() const
{
    return m_brightness.temporary(Global::Green);
}

int SettingsLighting::brightnessBlue() const
{
    return m_brightness.temporary(Global::Blue);
}

int SettingsLighting::getBrightnessByColor(Global::Color color) const
{
    // Throws for any colour outside LedColors; otherwise returns the temporary brightness.
    if (!Kt7Util::LedColors::contains(color))
        Kt7Util::SettingsLog::errorAndThrow(boost::format("getBrightnessByColor(): Unknown color '%1%'")
                                   % static_cast<int>(color));
    return m_brightness.temporary(color);
}

bool SettingsLighting::setBrightnessRed(int value, bool permanent)
{
    return setBrightnessOf(Global::Red, value, permanent);
}

bool SettingsLighting::setBrightnessGreen(int value, bool permanent)
{
    return setBrightnessOf(Global::Green, value, permanent);
}

bool SettingsLighting::setBrightnessBlue(int value, bool permanent)
{
    return setBrightnessOf(Global::Blue, value, permanent);
}

bool SettingsLighting::setBrightnessByColor(Global::Color color, int value)
{
    // The range is checked first, so a bad value is reported even for an unknown colour.
    if (value < kMinimumBrightness || value > kMaximumBrightness)
        Kt7Util::SettingsLog::errorAndThrow(
            boost::format("setBrightnessByColor(): Invalid value for brightness.\n"
                          "Brightness must be between %1% and %2%, but '%3%' has been set!")
            % kMinimumBrightness % kMaximumBrightness % value);
    if (!Kt7Util::LedColors::contains(color))
        Kt7Util::SettingsLog::errorAndThrow(boost::format("setBrightnessByColor(): Unknown color '%1%'")
                                   % static_cast<int>(color));
    return setBrightnessOf(color, value, false);
}

bool SettingsLighting::isDirtyRed() const
{
    return m_brightness.isDirty(Global::Red);
}

bool SettingsLighting::isDirtyGreen() const
{
    return m_brightness.isDirty(Global::Green);
}

bool SettingsLighting::isDirtyBlue() const
{
    return m_brightness.isDirty(Global::Blue);
}

bool SettingsLighting::isDirty() const
{
    return m_brightness.isDirty();
}

bool SettingsLighting::finalizeRed()
{
    return finalizeColor(Global::Red);
}

bool SettingsLighting::finalizeGreen()
{
    return finalizeColor(Global::Green);
}

bool SettingsLighting::finalizeBlue()
{
    return finalizeColor(Global::Blue);
}

bool SettingsLighting::finalize()
{
    // Runs finalizeColor over the LED colours and combines the results through LedColors::forEach.
    return Kt7Util::LedColors::forEach([this](Global::Color color) { return finalizeColor(color); });
}

bool SettingsLighting::acceptsProfile(const QString& profile) const
{
    if (profile == QLatin1String(kCaptureProfile) || profile == QLatin1String(kDefaultProfile))
        return true;
    // A name with separators is a profile in nested groups: each key's path
    // up to its last part names its profile.
    const QRegularExpression profileKey(QStringLiteral("/[a-z]+_group[0-9]+$"));
    QSet<QString> others;
    const QSettings settings(m_filePath, QSettings::IniFormat);
    // For example, keys "night/red_group0" and "night/blue_group1" both yield "night", so that
    // profile counts once in others.
    for (const QString& key : settings.allKeys()) {
        const QRegularExpressionMatch match = profileKey.match(key);
        if (!match.hasMatch())
            continue;
        const QString stored = key.left(match.capturedStart());
        if (stored == profile)
            return true;
        if (stored != QLatin1String(kCaptureProfile) && stored != QLatin1String(kDefaultProfile))
            others.insert(stored);
    }
    // A new profile is accepted only while fewer than MaxProfiles others are stored, so a profile
    // already present is always accepted.
    return others.size() < MaxProfiles;
}

bool SettingsLighting::setBrightness(Global::Color color, int group, int value, const QString& profile)
{
    // A refused profile is logged and returns false with nothing written.
    if (!acceptsProfile(profile)) {
        BOOST_LOG_TRIVIAL(error) << boost::format("SettingsLighting: Lighting profile %1% refused, %2% are stored")
                                        % profile.toStdString() % MaxProfiles;
        return false;
    }
    return Kt7Util::SettingsIniFile(m_filePath, Kt7Util::SettingsIniFile::ProgramLog)
        .writeOrLog(profileKey(color, group, profile), value);
}

int SettingsLighting::brightness(Global::Color color, int group, const QString& profile) const
{
    const QString key = profileKey(color, group, profile);
    // Only the capture profile falls back to the temporary brightness, which throws for a colour
    // not in LedColors; the other profiles fall back to 0.
    const int fallback = profile == QLatin1String(kCaptureProfile) ? getBrightnessByColor(color) : 0;

    const QSettings settings(m_filePath, QSettings::IniFormat);
    // A missing group is only logged; the read goes on and returns the fallback.
    if (!settings.childGroups().contains(profile))
        qInfo() << "group" << profile << "is not in" << m_filePath;
    // With UseDefault, a value that does not parse is logged and gives the fallback instead of
    // throwing.
    return Kt7Util::SettingsNumber(settings, Kt7Util::SettingsLog::OnBadValue::UseDefault, "SettingsLighting")
        .toInt(key, fallback);
}

Global::Color SettingsLighting::lightingTextToColor(const QString& text, bool& ok)
{
    // The returned colour means something only when ok is true.
    Global::Color color = static_cast<Global::Color>(255);
    ok = Kt7Util::LedColors::colorFromName(text, color);
    if (!ok)
        BOOST_LOG_TRIVIAL(error) << boost::format("SettingsLighting: Invalid color %1%!") % text.toStdString();
    return color;
}

QString SettingsLighting::lightingColorToText(Global::Color color, bool& ok)
{
    QString name;
    ok = Kt7Util::LedColors::nameOfColor(color, name);
    if (ok)
        return name;
    BOOST_LOG_TRIVIAL(error) << boost::format("SettingsLighting: Invalid color %1%!") % static_cast<int>(color);
    // Callers must check ok, because "undefined" is returned as an ordinary string.
    return QStringLiteral("undefined");
}

Global::Color SettingsLighting::colorFromSetting(const QString& key, const QString& text,
                                                 Global::Color fallback)
{
    bool ok = false;
    const Global::Color color = lightingTextToColor(text, ok);
    if (ok)
        return color;
    // Used only to name the fallback in the log line; an invalid colour text produces two error
    // lines, this one and the one from lightingTextToColor.
    bool fallbackOk = false;
    BOOST_LOG_TRIVIAL(error) << boost::format("SettingsLighting: %1% holds no valid color, using %2%")
                                    % key.toStdString()
                                    % lightingColorToText(fallback, fallbackOk).toStdString();
    return fallback;
}

bool SettingsLighting::setBrightnessOf(Global::Color color, int value, bool permanent)
{
    return m_brightness.set(m_filePath, color, value, permanent);
}

bool SettingsLighting::finalizeColor(Global::Color color)
{
    // A clean colour succeeds without a write; a dirty one writes its temporary brightness as the
    // stored one.
    if (!m_brightness.isDirty(color))
        return true;
    return setBrightnessOf(color, m_brightness.temporary(color), true);
}

QString SettingsLighting::profileKey(Global::Color color, int group, const QString& profile)
{
    bool ok = false;
    // An unknown colour writes under the name "undefined", after the conversion's error line.
    const QString colorName = lightingColorToText(color, ok);
    // For example, profile "capture" and group 2 give "capture/" followed by the colour name and
    // "_group2", which acceptsProfile's pattern maps back to "capture".
    return QStringLiteral("%1/%2_group%3").arg(profile, colorName, QString::number(group));
}
