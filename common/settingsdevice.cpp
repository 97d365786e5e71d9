#include "common/settingsdevice.h"

#include <QFile>

#include "common/guisettings.h"
#include "common/settingsinifile.h"
#include "common/systempath.h"

namespace {
const char kDeviceId[] = "deviceId";
const char kSerialNo[] = "serialNo";
const char kDeviceName[] = "deviceName";
const char kDeviceType[] = "deviceType";
const char kResolution[] = "resolution";
const char kMethodFolder[] = "methodFolder";
const char kMethodPath[] = "methodPath";
const char kResultPath[] = "resultPath";
const char kUserDbPath[] = "userDbPath";
const char kLanguagePath[] = "languagePath";
const char kInitCheckOnStartUp[] = "initCheckOnStartUp";
const char kMethodMaxCount[] = "Methods/maxCount";
const char kResultMaxCount[] = "Results/maxCount";
const char kMathExtNameList[] = "Results/mathExtensionNameList";
const char kMathExtEnabled[] = "Results/mathExtensionEnabled";
const char kEncryptionActive[] = "Results/encryptionActive";
const char kUserMaxCount[] = "User/maxCount";
const char kDefaultAdminPassword[] = "User/defaultAdminPassword";
const char kEventLogPath[] = "EventLog/path";
const char kEventLogMaxCount[] = "EventLog/maxCount";
const char kEventLogMaxDisplayCount[] = "EventLog/maxCountDisplay";
const char kControlledByGui[] = "Cassette/cassetteBarcodeCheckControlledByGui";
const char kCassetteBarcodeCheck[] = "Cassette/cassetteBarcodeCheckEnabled";
const char kOrientationCheck[] = "Cassette/orientationCheckEnabled";
const char kUpperSearchAreaHeight[] = "Cassette/upperSearchAreaHeight";
const char kCompareOptions[] = "Cassette/cassetteBarcodeCompareOptions";
const char kPrinterDebugEnabled[] = "Printer/PrinterDebugEnabled";

const char kLanguageVersionFile[] = "language_version.txt";

QString defaultLanguagePath()
{
    return QStringLiteral("/opt/Device/isw/resources");
}

// One line of the language version file, outer blanks gone, inner runs as one.
QString readSimplifiedLine(QFile& file)
{
    return QString::fromUtf8(file.readLine()).simplified();
}
} // namespace

SettingsDevice::SettingsDevice(QObject* parent)
    : QObject(parent)
    , m_filePath(QStringLiteral("thedevice.ini"))
{
}

void SettingsDevice::setFilePath(const QString& filePath)
{
    m_filePath = filePath;
}

QString SettingsDevice::filePath() const
{
    return m_filePath;
}

void SettingsDevice::init(const QString& sdcardFolder, const QString& version,
                          const QString& moduleId, const QString& guiSettingsFile)
{
    m_sdcardFolder = sdcardFolder;
    m_iswVersion = version;
    m_iswId = moduleId;
    m_filePathGui = guiSettingsFile;
    readLanguageVersion(m_languageVersion);
}

void SettingsDevice::readLanguageVersion(QString& version) const
{
    QFile file(QStringLiteral("%1/%2").arg(getLanguagePath(), QLatin1String(kLanguageVersionFile)));
    if (!file.open(QIODevice::ReadOnly))
        return;
    if (!file.atEnd())
        version = readSimplifiedLine(file);
    if (!file.atEnd())
        version = version + QLatin1Char(' ') + readSimplifiedLine(file);
}

QString SettingsDevice::iswId() const { return m_iswId; }
QString SettingsDevice::iswVersion() const { return m_iswVersion; }
QString SettingsDevice::languageVersion() const { return m_languageVersion; }

QString SettingsDevice::dataPath(const QString& relative) const
{
    return QStringLiteral("%1/%2").arg(m_sdcardFolder, relative);
}

QString SettingsDevice::storedPath(const char* key, const QString& defaultValue) const
{
    return Kt7Util::SystemPath::resolve(Kt7Util::SettingsIniFile(m_filePath).text(key, defaultValue));
}

void SettingsDevice::store(const char* key, const QVariant& value, const char* caller) const
{
    Kt7Util::SettingsIniFile(m_filePath).writeOrLog(QLatin1String(key), value, caller);
}

QString SettingsDevice::deviceId() const
{
    return Kt7Util::SettingsIniFile(m_filePath).text(kDeviceId, QString());
}

void SettingsDevice::setDeviceId(const QString& id)
{
    store(kDeviceId, id, Q_FUNC_INFO);
}

QString SettingsDevice::serialNo() const
{
    return Kt7Util::SettingsIniFile(m_filePath).text(kSerialNo, QString());
}

void SettingsDevice::setSerialNo(const QString& serialNo)
{
    store(kSerialNo, serialNo, Q_FUNC_INFO);
}

QString SettingsDevice::deviceName() const
{
    return Kt7Util::SettingsIniFile(m_filePath).text(kDeviceName, QString());
}

void SettingsDevice::setDeviceName(const QString& name)
{
    store(kDeviceName, name, Q_FUNC_INFO);
}

int SettingsDevice::deviceType() const
{
    return Kt7Util::SettingsIniFile(m_filePath).value(kDeviceType, QStringLiteral("1")).toInt();
}

void SettingsDevice::setDeviceType(int type)
{
    store(kDeviceType, type, Q_FUNC_INFO);
}

QString SettingsDevice::resolution() const
{
    return Kt7Util::SettingsIniFile(m_filePath).text(kResolution, QStringLiteral("25"));
}

QString SettingsDevice::folderMethod() const
{
    return storedPath(kMethodFolder, dataPath(QStringLiteral("data/method")));
}

QString SettingsDevice::methodPath() const
{
    return storedPath(kMethodPath, dataPath(QStringLiteral("data/method/method.db")));
}

void SettingsDevice::setMethodPath(const QString& path)
{
    store(kMethodPath, path, Q_FUNC_INFO);
}

QString SettingsDevice::resultPath() const
{
    return storedPath(kResultPath, dataPath(QStringLiteral("data/result/result.db")));
}

void SettingsDevice::setResultPath(const QString& path)
{
    store(kResultPath, path, Q_FUNC_INFO);
}

QString SettingsDevice::userDbPath() const
{
    return storedPath(kUserDbPath, dataPath(QStringLiteral("cfg_user/user.db")));
}

QString SettingsDevice::getLanguagePath() const
{
    return storedPath(kLanguagePath, defaultLanguagePath());
}

void SettingsDevice::setLanguagePath(const QString& path)
{
    store(kLanguagePath, path, Q_FUNC_INFO);
}

QString SettingsDevice::getEventLogPath() const
{
    return storedPath(kEventLogPath, dataPath(QStringLiteral("event_log/")));
}

void SettingsDevice::setEventLogPath(const QString& path)
{
    store(kEventLogPath, path, Q_FUNC_INFO);
}

bool SettingsDevice::getInitCheckOnStartUp() const
{
    return Kt7Util::SettingsIniFile(m_filePath).boolean(kInitCheckOnStartUp, false);
}

void SettingsDevice::setInitCheckOnStartUp(bool enabled)
{
    store(kInitCheckOnStartUp, enabled, Q_FUNC_INFO);
}

int SettingsDevice::getMethodMaxCount() const
{
    return Kt7Util::SettingsIniFile(m_filePath).integer(kMethodMaxCount, 100);
}

void SettingsDevice::setMethodMaxCount(int count)
{
    store(kMethodMaxCount, count, Q_FUNC_INFO);
}

int SettingsDevice::getResultMaxCount() const
{
    return Kt7Util::SettingsIniFile(m_filePath).integer(kResultMaxCount, 300);
}

void SettingsDevice::setResultMaxCount(int count)
{
    store(kResultMaxCount, count, Q_FUNC_INFO);
}

int SettingsDevice::getUserMaxCount() const
{
    return Kt7Util::SettingsIniFile(m_filePath).integer(kUserMaxCount, 20);
}

void SettingsDevice::setUserMaxCount(int count)
{
    store(kUserMaxCount, count, Q_FUNC_INFO);
}

QString SettingsDevice::getDefaultAdminPassword() const
{
    return Kt7Util::SettingsIniFile(m_filePath).text(kDefaultAdminPassword, QStringLiteral("9517"));
}

int SettingsDevice::getEventLogMaxCount() const
{
    return Kt7Util::SettingsIniFile(m_filePath).integer(kEventLogMaxCount, 1000);
}

void SettingsDevice::setEventLogMaxCount(int count)
{
    store(kEventLogMaxCount, count, Q_FUNC_INFO);
}

int SettingsDevice::getEventLogMaxDisplayCount() const
{
    return Kt7Util::SettingsIniFile(m_filePath).integer(kEventLogMaxDisplayCount, 200);
}

void SettingsDevice::setEventLogMaxDisplayCount(int count)
{
    store(kEventLogMaxDisplayCount, count, Q_FUNC_INFO);
}

QString SettingsDevice::getMathExtNameList() const
{
    return Kt7Util::SettingsIniFile(m_filePath).text(kMathExtNameList, QString());
}

void SettingsDevice::setMathExtNameList(const QString& names)
{
    store(kMathExtNameList, names, Q_FUNC_INFO);
}

bool SettingsDevice::getMathExtEnabled() const
{
    return Kt7Util::SettingsIniFile(m_filePath).boolean(kMathExtEnabled, false);
}

void SettingsDevice::setMathExtEnabled(bool enabled)
{
    store(kMathExtEnabled, enabled, Q_FUNC_INFO);
}

bool SettingsDevice::getEncryptionActive() const
{
    return Kt7Util::SettingsIniFile(m_filePath).boolean(kEncryptionActive, true);
}

void SettingsDevice::setEncryptionActive(bool active)
{
    store(kEncryptionActive, active, Q_FUNC_INFO);
}

bool SettingsDevice::getCassetteBarcodeCheckControlledByGui() const
{
    return Kt7Util::SettingsIniFile(m_filePath).boolean(kControlledByGui, false);
}

void SettingsDevice::setCassetteBarcodeCheckControlledByGui(bool controlledByGui)
{
    store(kControlledByGui, controlledByGui, Q_FUNC_INFO);
}

bool SettingsDevice::getCheckCassetteBarcode() const
{
    if (getCassetteBarcodeCheckControlledByGui()) {
        GuiSettings gui;
        gui.init(m_filePathGui);
        return gui.getCheckCassetteBarcode();
    }
    return Kt7Util::SettingsIniFile(m_filePath).boolean(kCassetteBarcodeCheck, false);
}

void SettingsDevice::setCheckCassetteBarcode(bool enabled)
{
    if (getCassetteBarcodeCheckControlledByGui()) {
        GuiSettings gui;
        gui.init(m_filePathGui);
        gui.setCheckCassetteBarcode(enabled);
        return;
    }
    store(kCassetteBarcodeCheck, enabled, Q_FUNC_INFO);
}

bool SettingsDevice::getOrientationCheckEnabled() const
{
    if (getCassetteBarcodeCheckControlledByGui()) {
        GuiSettings gui;
        gui.init(m_filePathGui);
        return gui.getOrientationCheckEnabled();
    }
    return Kt7Util::SettingsIniFile(m_filePath).boolean(kOrientationCheck, true);
}

void SettingsDevice::setOrientationCheckEnabled(bool enabled)
{
    if (getCassetteBarcodeCheckControlledByGui()) {
        GuiSettings gui;
        gui.init(m_filePathGui);
        gui.setOrientationCheckEnabled(enabled);
        return;
    }
    store(kOrientationCheck, enabled, Q_FUNC_INFO);
}

int SettingsDevice::getUpperSearchAreaHeight() const
{
    return Kt7Util::SettingsIniFile(m_filePath).integer(kUpperSearchAreaHeight, 1490);
}

void SettingsDevice::setUpperSearchAreaHeight(int height)
{
    store(kUpperSearchAreaHeight, height, Q_FUNC_INFO);
}

int SettingsDevice::getCassetteBarcodeCompareOptions() const
{
    return Kt7Util::SettingsIniFile(m_filePath).integer(kCompareOptions, 0);
}

void SettingsDevice::setCassetteBarcodeCompareOptions(int options)
{
    store(kCompareOptions, options, Q_FUNC_INFO);
}

bool SettingsDevice::getPrinterDebugEnabled() const
{
    return Kt7Util::SettingsIniFile(m_filePath).boolean(kPrinterDebugEnabled, false);
}

void SettingsDevice::setPrinterDebugEnabled(bool enabled)
{
    store(kPrinterDebugEnabled, enabled, Q_FUNC_INFO);
}
