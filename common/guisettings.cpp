#include "common/guisettings.h"

#include <QDebug>

#include "common/settingsinifile.h"

namespace {
const char kWorkflowOrderMode[] = "WorkflowOrderMode";
const char kSkipIncubationMode[] = "SkipIncubationMode";
const char kDateFormat[] = "DateFormat";
const char kSelectedLanguage[] = "SelectedLanguage";
const char kSelectedLocale[] = "SelectedLocale";
const char kUacActive[] = "UacActive";
const char kCurrentUser[] = "CurrentUser";
const char kCurrentRole[] = "CurrentRole";
const char kIdType[] = "IdType";
const char kBrightness[] = "brightness";
const char kDeviceAutoShutdownMode[] = "DeviceAutoShutdownMode";
const char kUserLogOutMode[] = "UserLogOutMode";
const char kSshServiceDisabled[] = "SshServiceDisabled";
const char kStudioCommunicationDisabled[] = "StudioCommunicationDisabled";
const char kConnectDisabled[] = "ConnectDisabled";
const char kConnectIp[] = "ConnectIp";
const char kConnectPort[] = "ConnectPort";
const char kCassetteBarcodeCheckEnabled[] = "CassetteBarcodeCheckEnabled";
const char kOrientationCheckEnabled[] = "OrientationCheckEnabled";
} // namespace

GuiSettings::GuiSettings(QObject* parent)
    : QObject(parent)
{
}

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
    return Kt7Util::SettingsIniFile(m_filePath).contains(key);
}

void GuiSettings::store(const char* key, const QVariant& value, const char* caller) const
{
    Kt7Util::SettingsIniFile(m_filePath).writeOrLog(QLatin1String(key), value, caller);
}

Global::TestMode GuiSettings::workflowOrderMode() const
{
    const int mode = Kt7Util::SettingsIniFile(m_filePath).integer(kWorkflowOrderMode, Global::FAILSAFE);
    if (mode != Global::FAILSAFE && mode != Global::FASTTRACK) {
        qCritical() << __FILE__ << __LINE__ << __func__ << "Order mode is not specified";
        return Global::FAILSAFE;
    }
    return static_cast<Global::TestMode>(mode);
}

void GuiSettings::setWorkflowOrderMode(Global::TestMode mode)
{
    store(kWorkflowOrderMode, static_cast<int>(mode), Q_FUNC_INFO);
}

Global::SkipIncubationMode GuiSettings::skipIncubationMode() const
{
    const int mode = Kt7Util::SettingsIniFile(m_filePath).integer(kSkipIncubationMode,
                                                         Global::SkipIncubationPossible);
    if (mode != Global::SkipIncubationNotPossible && mode != Global::SkipIncubationPossible) {
        qCritical() << __FILE__ << __LINE__ << __func__ << "Skip incubation mode is not specified";
        return Global::SkipIncubationPossible;
    }
    return static_cast<Global::SkipIncubationMode>(mode);
}

void GuiSettings::setSkipIncubationMode(Global::SkipIncubationMode mode)
{
    store(kSkipIncubationMode, static_cast<int>(mode), Q_FUNC_INFO);
}

QString GuiSettings::dateFormat() const
{
    return Kt7Util::SettingsIniFile(m_filePath).text(kDateFormat, QStringLiteral("yyyy-MM-dd"));
}

void GuiSettings::setDateFormat(const QString& format)
{
    store(kDateFormat, format, Q_FUNC_INFO);
}

QString GuiSettings::selectedLanguage() const
{
    return Kt7Util::SettingsIniFile(m_filePath).text(kSelectedLanguage, QStringLiteral("English"));
}

void GuiSettings::setSelectedLanguage(const QString& language)
{
    store(kSelectedLanguage, language, Q_FUNC_INFO);
}

QString GuiSettings::selectedLocale() const
{
    return Kt7Util::SettingsIniFile(m_filePath).text(kSelectedLocale, QStringLiteral("en_GB"));
}

void GuiSettings::setSelectedLocale(const QString& locale)
{
    store(kSelectedLocale, locale, Q_FUNC_INFO);
}

bool GuiSettings::isUacActive() const
{
    return Kt7Util::SettingsIniFile(m_filePath).boolean(kUacActive, true);
}

void GuiSettings::setUacActive(bool active)
{
    store(kUacActive, active, Q_FUNC_INFO);
}

QString GuiSettings::currentUser() const
{
    return Kt7Util::SettingsIniFile(m_filePath).text(kCurrentUser, QStringLiteral("ADMIN"));
}

void GuiSettings::setCurrentUser(const QString& user)
{
    store(kCurrentUser, user, Q_FUNC_INFO);
}

QString GuiSettings::currentRole() const
{
    return Kt7Util::SettingsIniFile(m_filePath).text(kCurrentRole, QStringLiteral("Administrator"));
}

void GuiSettings::setCurrentRole(const QString& role)
{
    store(kCurrentRole, role, Q_FUNC_INFO);
}

Global::IdTypeMode GuiSettings::idType() const
{
    const int type = Kt7Util::SettingsIniFile(m_filePath).integer(kIdType, Global::PatientId);
    return type == Global::SpecimenId ? Global::SpecimenId : Global::PatientId;
}

void GuiSettings::setIdType(Global::IdTypeMode type)
{
    store(kIdType, static_cast<int>(type), Q_FUNC_INFO);
}

int GuiSettings::currentBrightness() const
{
    return Kt7Util::SettingsIniFile(m_filePath).integer(kBrightness, 80);
}

void GuiSettings::setBrightness(int brightness)
{
    store(kBrightness, brightness, Q_FUNC_INFO);
}

int GuiSettings::deviceAutoShutdownMode() const
{
    return Kt7Util::SettingsIniFile(m_filePath).integer(kDeviceAutoShutdownMode, 3);
}

void GuiSettings::setDeviceAutoShutdownMode(int mode)
{
    store(kDeviceAutoShutdownMode, mode, Q_FUNC_INFO);
}

bool GuiSettings::userLogOutMode() const
{
    return Kt7Util::SettingsIniFile(m_filePath).boolean(kUserLogOutMode, true);
}

void GuiSettings::setUserLogOutMode(bool enabled)
{
    store(kUserLogOutMode, enabled, Q_FUNC_INFO);
}

bool GuiSettings::sshServiceDisabled() const
{
    return Kt7Util::SettingsIniFile(m_filePath).boolean(kSshServiceDisabled, true);
}

void GuiSettings::setSshServiceDisabled(bool disabled)
{
    store(kSshServiceDisabled, disabled, Q_FUNC_INFO);
}

bool GuiSettings::studioCommunicationDisabled() const
{
    return Kt7Util::SettingsIniFile(m_filePath).boolean(kStudioCommunicationDisabled, true);
}

void GuiSettings::setStudioCommunicationDisabled(bool disabled)
{
    store(kStudioCommunicationDisabled, disabled, Q_FUNC_INFO);
}

bool GuiSettings::connectDisabled() const
{
    return Kt7Util::SettingsIniFile(m_filePath).boolean(kConnectDisabled, true);
}

void GuiSettings::setConnectDisabled(bool disabled)
{
    store(kConnectDisabled, disabled, Q_FUNC_INFO);
}

QString GuiSettings::connectIp() const
{
    return Kt7Util::SettingsIniFile(m_filePath).text(kConnectIp, QStringLiteral("127.0.0.1"));
}

void GuiSettings::setConnectIp(const QString& ip)
{
    store(kConnectIp, ip, Q_FUNC_INFO);
}

int GuiSettings::connectPort() const
{
    return Kt7Util::SettingsIniFile(m_filePath).integer(kConnectPort, 55154);
}

void GuiSettings::setConnectPort(int port)
{
    store(kConnectPort, port, Q_FUNC_INFO);
}

bool GuiSettings::getCheckCassetteBarcode() const
{
    return Kt7Util::SettingsIniFile(m_filePath).boolean(kCassetteBarcodeCheckEnabled, true);
}

void GuiSettings::setCheckCassetteBarcode(bool enabled)
{
    store(kCassetteBarcodeCheckEnabled, enabled, Q_FUNC_INFO);
}

bool GuiSettings::getOrientationCheckEnabled() const
{
    return Kt7Util::SettingsIniFile(m_filePath).boolean(kOrientationCheckEnabled, true);
}

void GuiSettings::setOrientationCheckEnabled(bool enabled)
{
    store(kOrientationCheckEnabled, enabled, Q_FUNC_INFO);
}
