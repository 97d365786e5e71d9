/*
 * Reads and writes the GUI settings file through a fixed key table. Each accessor names a table
 * row. read opens the file anew and lets SettingsRange resolve the row under the "gui" range
 * object. store turns key-value pairs into rows and writes them in one call. The enumeration
 * getters check the stored number again and fall back to a value with a critical log. The date
 * format is checked both on read and on write. Current user and role never touch the file.
 */
#include "common/guisettings.h"

#include <QDebug>

#include "common/dateformat.h"
#include "common/settingsinifile.h"
#include "common/settingsrange.h"

namespace {

using Kt7Util::SettingsKey;

// Indexed by GuiSettings::Key.
const SettingsKey kGuiKeys[] = {
    {"WorkflowOrderMode", int(Global::FAILSAFE), Global::FAILSAFE, Global::FASTTRACK},
    {"SkipIncubationMode", int(Global::SkipIncubationPossible), Global::SkipIncubationNotPossible,
     Global::SkipIncubationPossible},
    {"DateFormat", QStringLiteral("yyyy-MM-dd")},
    {"SelectedLanguage", QStringLiteral("English")},
    {"SelectedLocale", QStringLiteral("en_GB")},
    {"UacActive", true},
    {"IdType", int(Global::PatientId), Global::PatientId, Global::SpecimenId},
    {"brightness", 80},
    {"DeviceAutoShutdownMode", 3},
    {"UserLogOutMode", true},
    {"SshServiceDisabled", true},
    {"StudioCommunicationDisabled", true},
    {"ConnectDisabled", true},
    {"ConnectIp", QStringLiteral("127.0.0.1")},
    {"ConnectPort", 55154},
    {"CassetteBarcodeCheckEnabled", true},
    {"OrientationCheckEnabled", true},
};

// The name of these settings on the studio link, where their ranges are kept.
const char kGuiRangeObject[] = "gui";

} // namespace

// Keeps the table in step with Key: 17 equals KeyCount, so a new property needs a row here in the
// same position as its Key entry, and the count raised.
static_assert(sizeof(kGuiKeys) / sizeof(kGuiKeys[0]) == 17, "one row per stored property");

// The user starts as "ADMIN" and the role empty; neither is taken from the file.
GuiSettings::GuiSettings(QObject* parent)
    : QObject(parent)
    , m_currentUser(QStringLiteral("ADMIN"))
{
}

// Only the path is kept; no file is opened until the first read or store.
void GuiSettings::init(const QString& path)
{
    m_filePath = path;
}

QString GuiSettings::filePath() const
{
    return m_filePath;
}

bool GuiSettings::containsKey(const QString& key) const
{
    // Checks the raw key name in a freshly opened file, whether or not the table has a row for it.
    return Kt7Util::SettingsIniFile(m_filePath).contains(key);
}

QVariant GuiSettings::read(Key key) const
{
    // A fresh file object on every read, so a value written through another object is seen at
    // once; the row supplies the key name and default.
    return Kt7Util::SettingsRange::read(Kt7Util::SettingsIniFile(m_filePath), kGuiRangeObject, kGuiKeys[key]);
}

bool GuiSettings::store(Key key, const QVariant& value, const Kt7Util::SourceLocation& setter) const
{
    // Wrapped as a one-pair list, so single and grouped writes take the same path.
    return store({{key, value}}, setter);
}

bool GuiSettings::store(std::initializer_list<std::pair<Key, QVariant>> values,
                        const Kt7Util::SourceLocation& setter) const
{
    // All rows are built first and handed to SettingsRange::write in one call with the caller's
    // source location; that call's result is the answer.
    Kt7Util::SettingsIniFile::KeyValues keyed;
    keyed.reserve(values.size());
    for (const auto& [key, value] : values)
        keyed.emplace_back(kGuiKeys[key], value);
    return Kt7Util::SettingsRange::write(Kt7Util::SettingsIniFile(m_filePath), kGuiRangeObject, keyed, setter);
}

Global::TestMode GuiSettings::workflowOrderMode() const
{
    // toInt of a value that is not a number gives 0, which is FAILSAFE.
    const int mode = read(WorkflowOrderModeKey).toInt();
    // e.g. a stored 7 is logged and read as FAILSAFE.
    if (mode != Global::FAILSAFE && mode != Global::FASTTRACK) {
        qCritical() << __FILE__ << __LINE__ << __func__ << "Order mode is not specified";
        return Global::FAILSAFE;
    }
    return static_cast<Global::TestMode>(mode);
}

bool GuiSettings::setWorkflowOrderMode(Global::TestMode mode)
{
    return store(WorkflowOrderModeKey, static_cast<int>(mode), KT7_SOURCE_LOCATION);
}

Global::SkipIncubationMode GuiSettings::skipIncubationMode() const
{
    const int mode = read(SkipIncubationModeKey).toInt();
    if (mode != Global::SkipIncubationNotPossible && mode != Global::SkipIncubationPossible) {
        qCritical() << __FILE__ << __LINE__ << __func__ << "Skip incubation mode is not specified";
        // An out-of-range value gives SkipIncubationPossible, the same value as the table default.
        return Global::SkipIncubationPossible;
    }
    return static_cast<Global::SkipIncubationMode>(mode);
}

bool GuiSettings::setSkipIncubationMode(Global::SkipIncubationMode mode)
{
    return store(SkipIncubationModeKey, static_cast<int>(mode), KT7_SOURCE_LOCATION);
}

Global::IdTypeMode GuiSettings::idType() const
{
    // Only 1 gives SpecimenId; any other value, e.g. 2 or text, folds to PatientId without a log
    // line.
    return read(IdTypeKey).toInt() == Global::SpecimenId ? Global::SpecimenId : Global::PatientId;
}

bool GuiSettings::setIdType(Global::IdTypeMode type)
{
    return store(IdTypeKey, static_cast<int>(type), KT7_SOURCE_LOCATION);
}

QString GuiSettings::dateFormat() const
{
    const QString format = read(DateFormatKey).toString();
    if (Kt7Util::DateFormat::isValid(format))
        return format;
    // The fallback is the table default "yyyy-MM-dd"; the file itself is not rewritten.
    const QString fallback = kGuiKeys[DateFormatKey].defaultValue.toString();
    // Quoted: the text may hold anything.
    qCritical() << "Date format" << format << "in" << m_filePath << "refused - using" << fallback;
    return fallback;
}

bool GuiSettings::setDateFormat(const QString& format)
{
    // Checked before storing, so an invalid format never reaches the file.
    if (!Kt7Util::DateFormat::isValid(format)) {
        qCritical() << "Date format" << format << "refused";
        return false;
    }
    return store(DateFormatKey, format, KT7_SOURCE_LOCATION);
}
QString GuiSettings::selectedLanguage() const { return read(SelectedLanguageKey).toString(); }
bool GuiSettings::setSelectedLanguage(const QString& language) { return store(SelectedLanguageKey, language, KT7_SOURCE_LOCATION); }
QString GuiSettings::selectedLocale() const { return read(SelectedLocaleKey).toString(); }
bool GuiSettings::setSelectedLocale(const QString& locale) { return store(SelectedLocaleKey, locale, KT7_SOURCE_LOCATION); }
bool GuiSettings::isUacActive() const { return read(UacActiveKey).toBool(); }
bool GuiSettings::setUacActive(bool active) { return store(UacActiveKey, active, KT7_SOURCE_LOCATION); }
// The user is read and written under the Guarded lock, since other threads read it.
QString GuiSettings::currentUser() const { return m_currentUser.get(); }
void GuiSettings::setCurrentUser(const QString& user) { m_currentUser.set(user); }
// Unlike the user, the role is a plain QString without a lock.
QString GuiSettings::currentRole() const { return m_currentRole; }
void GuiSettings::setCurrentRole(const QString& role) { m_currentRole = role; }
int GuiSettings::currentBrightness() const { return read(BrightnessKey).toInt(); }
bool GuiSettings::setBrightness(int brightness) { return store(BrightnessKey, brightness, KT7_SOURCE_LOCATION); }
int GuiSettings::deviceAutoShutdownMode() const { return read(DeviceAutoShutdownModeKey).toInt(); }
bool GuiSettings::setDeviceAutoShutdownMode(int mode) { return store(DeviceAutoShutdownModeKey, mode, KT7_SOURCE_LOCATION); }
bool GuiSettings::userLogOutMode() const { return read(UserLogOutModeKey).toBool(); }
bool GuiSettings::setUserLogOutMode(bool enabled) { return store(UserLogOutModeKey, enabled, KT7_SOURCE_LOCATION); }
bool GuiSettings::sshServiceDisabled() const { return read(SshServiceDisabledKey).toBool(); }
bool GuiSettings::setSshServiceDisabled(bool disabled) { return store(SshServiceDisabledKey, disabled, KT7_SOURCE_LOCATION); }
bool GuiSettings::studioCommunicationDisabled() const { return read(StudioCommunicationDisabledKey).toBool(); }
bool GuiSettings::setStudioCommunicationDisabled(bool disabled) { return store(StudioCommunicationDisabledKey, disabled, KT7_SOURCE_LOCATION); }
bool GuiSettings::connectDisabled() const { return read(ConnectDisabledKey).toBool(); }
bool GuiSettings::setConnectDisabled(bool disabled) { return store(ConnectDisabledKey, disabled, KT7_SOURCE_LOCATION); }
QString GuiSettings::connectIp() const { return read(ConnectIpKey).toString(); }
bool GuiSettings::setConnectIp(const QString& ip) { return store(ConnectIpKey, ip, KT7_SOURCE_LOCATION); }
int GuiSettings::connectPort() const { return read(ConnectPortKey).toInt(); }
bool GuiSettings::setConnectPort(int port) { return store(ConnectPortKey, port, KT7_SOURCE_LOCATION); }
bool GuiSettings::getCheckCassetteBarcode() const { return read(CassetteBarcodeCheckEnabledKey).toBool(); }
bool GuiSettings::setCheckCassetteBarcode(bool enabled) { return store(CassetteBarcodeCheckEnabledKey, enabled, KT7_SOURCE_LOCATION); }
bool GuiSettings::getOrientationCheckEnabled() const { return read(OrientationCheckEnabledKey).toBool(); }
bool GuiSettings::setOrientationCheckEnabled(bool enabled) { return store(OrientationCheckEnabledKey, enabled, KT7_SOURCE_LOCATION); }

bool GuiSettings::setSecurity(bool sshServiceDisabled, bool studioCommunicationDisabled)
{
    // Both keys go into one store call, so they are written together or not at all.
    return store({{SshServiceDisabledKey, sshServiceDisabled},
                  {StudioCommunicationDisabledKey, studioCommunicationDisabled}},
                 KT7_SOURCE_LOCATION);
}

bool GuiSettings::setConnect(bool disabled, const QString& ip, int port)
{
    // Switch, address and port go into one store call, so they are written together or not at all.
    return store({{ConnectDisabledKey, disabled}, {ConnectIpKey, ip}, {ConnectPortKey, port}}, KT7_SOURCE_LOCATION);
}

bool GuiSettings::setLanguage(const QString& language, const QString& locale)
{
    // Language and locale go into one store call, so they are written together or not at all.
    return store({{SelectedLanguageKey, language}, {SelectedLocaleKey, locale}}, KT7_SOURCE_LOCATION);
}

bool GuiSettings::setCassetteChecks(bool barcodeCheck, bool orientationCheck)
{
    return store({{CassetteBarcodeCheckEnabledKey, barcodeCheck}, {OrientationCheckEnabledKey, orientationCheck}},
                 KT7_SOURCE_LOCATION);
}
