/*
 * Gives typed access to the device settings file, whose keys, names and defaults all come from one
 * table indexed by Key. Reads go through SettingsRange::read and writes through
 * SettingsRange::write, each on a fresh SettingsIniFile built on the current filePath(). Path keys
 * instead take the raw text, fall back to defaultPath(), and pass through SystemPath::resolve.
 * Call setFilePath, then setPathCheck, then init: init stores the SD card folder that relative
 * defaults need and reads the language version from the checked language folder. The cassette
 * check switches go to the GUI settings file whenever the controlled-by-GUI key in this file is
 * true.
 */
#include "common/settingsdevice.h"

#include <QDebug>
#include <QFile>

#include "common/guisettings.h"
#include "common/settingsinifile.h"
#include "common/settingsrange.h"
#include "common/systempath.h"

namespace {

using Kt7Util::SettingsKey;

// Indexed by SettingsDevice::Key. Path defaults that are relative lie in the
// data folder on the SD card.
const SettingsKey kDeviceKeys[] = {
    {"deviceId", QString()},
    {"serialNo", QString()},
    {"deviceName", QString()},
    {"deviceType", 1},
    {"resolution", QStringLiteral("25")},
    {"methodFolder", QStringLiteral("data/method")},
    {"methodPath", QStringLiteral("data/method/method.db")},
    {"resultPath", QStringLiteral("data/result/result.db")},
    {"userDbPath", QStringLiteral("cfg_user/user.db")},
    {"languagePath", QStringLiteral("/opt/Device/isw/resources")},
    {"initCheckOnStartUp", false},
    {"Methods/maxCount", 100},
    {"Results/maxCount", 300},
    {"Results/mathExtensionNameList", QString()},
    {"Results/mathExtensionEnabled", false},
    {"Results/encryptionActive", true},
    {"User/maxCount", 20},
    {"User/defaultAdminPassword", QStringLiteral("9517")},
    {"EventLog/path", QStringLiteral("event_log/")},
    {"EventLog/maxCount", 1000},
    {"EventLog/maxCountDisplay", 200},
    {"Cassette/cassetteBarcodeCheckControlledByGui", false},
    {"Cassette/cassetteBarcodeCheckEnabled", false},
    {"Cassette/orientationCheckEnabled", true},
    {"Cassette/upperSearchAreaHeight", 1490},
    {"Cassette/cassetteBarcodeCompareOptions", 0},
    {"Printer/PrinterDebugEnabled", false},
};

// The name of these settings on the studio link, where their ranges are kept.
const char kDeviceRangeObject[] = "device";

// Looked up in the language folder given by getLanguagePath(), once, during init.
const char kLanguageVersionFile[] = "language_version.txt";

// One line of the language version file, outer blanks gone, inner runs as one.
QString readSimplifiedLine(QFile& file)
{
    // readLine keeps the trailing newline, and simplified() removes it along with the other outer
    // blanks.
    return QString::fromUtf8(file.readLine()).simplified();
}
} // namespace

// Only the row count is checked, against the 27 Key values before KeyCount; the order is not. A
// new key therefore needs its enum value and its row at the same position, or every later getter
// reads the wrong row.
static_assert(sizeof(kDeviceKeys) / sizeof(kDeviceKeys[0]) == 27, "one row per key");

// Stays a relative name until setFilePath replaces it.
SettingsDevice::SettingsDevice(QObject* parent)
    : QObject(parent)
    , m_filePath(QStringLiteral("thedevice.ini"))
{
}

void SettingsDevice::setFilePath(const QString& filePath)
{
    m_filePath.set(filePath);
}

QString SettingsDevice::filePath() const
{
    return m_filePath.get();
}

void SettingsDevice::init(const QString& sdcardFolder, const QString& version,
                          const QString& moduleId, const QString& guiSettingsFile)
{
    m_sdcardFolder = sdcardFolder;
    m_iswVersion = version;
    m_iswId = moduleId;
    m_filePathGui = guiSettingsFile;
    // Read only here, so a later change of the language path does not change languageVersion()
    // until init runs again.
    readLanguageVersion(m_languageVersion);
}

void SettingsDevice::readLanguageVersion(QString& version) const
{
    // The folder comes from checkedPath, so the path check set before init decides which folder is
    // read.
    QFile file(QStringLiteral("%1/%2").arg(getLanguagePath(), QLatin1String(kLanguageVersionFile)));
    if (!file.open(QIODevice::ReadOnly))
        return;
    // An empty file leaves the argument unchanged, just as a file that fails to open does.
    if (!file.atEnd())
        version = readSimplifiedLine(file);
    // A file with a single line gives that line alone, with no blank added.
    if (!file.atEnd())
        version = version + QLatin1Char(' ') + readSimplifiedLine(file);
}

QString SettingsDevice::iswId() const { return m_iswId; }
QString SettingsDevice::iswVersion() const { return m_iswVersion; }
QString SettingsDevice::languageVersion() const { return m_languageVersion; }

QVariant SettingsDevice::read(Key key) const
{
    // A new SettingsIniFile is built on each call, so a path changed by setFilePath is used by the
    // very next read; what is returned for a missing key is left to SettingsRange::read.
    return Kt7Util::SettingsRange::read(Kt7Util::SettingsIniFile(filePath()), kDeviceRangeObject, kDeviceKeys[key]);
}

QString SettingsDevice::defaultPath(Key key) const
{
    // Example: "data/method/method.db" with m_sdcardFolder "/media/sdcard/kt" becomes
    // "/media/sdcard/kt/data/method/method.db". "/opt/Device/isw/resources" starts with '/' and is
    // returned unchanged.
    const QString fallback = kDeviceKeys[key].defaultValue.toString();
    if (fallback.startsWith(QLatin1Char('/')))
        return fallback;
    // Before init, m_sdcardFolder is empty, so a relative default comes out rooted at "/", as in
    // "/data/method/method.db".
    return QStringLiteral("%1/%2").arg(m_sdcardFolder, fallback);
}

QString SettingsDevice::storedPath(Key key) const
{
    // Unlike read(), this bypasses SettingsRange and takes the key as plain text, with defaultPath
    // as the fallback; both the stored text and the fallback go through resolve.
    return Kt7Util::SystemPath::resolve(Kt7Util::SettingsIniFile(filePath()).text(QLatin1String(kDeviceKeys[key].name), defaultPath(key)));
}

bool SettingsDevice::store(Key key, const QVariant& value, const Kt7Util::SourceLocation& setter) const
{
    // A single value is routed through the list version, so one key and many keys share the same
    // write path.
    return store({{key, value}}, setter);
}

bool SettingsDevice::store(std::initializer_list<std::pair<Key, QVariant>> values,
                           const Kt7Util::SourceLocation& setter) const
{
    Kt7Util::SettingsIniFile::KeyValues keyed;
    keyed.reserve(values.size());
    // Each key selects its table row, which supplies the file name and the default that
    // SettingsRange::write receives next to the new value.
    for (const auto& [key, value] : values)
        keyed.emplace_back(kDeviceKeys[key], value);
    return Kt7Util::SettingsRange::write(Kt7Util::SettingsIniFile(filePath()), kDeviceRangeObject, keyed, setter);
}

bool SettingsDevice::storeCount(Key key, int count, const Kt7Util::SourceLocation& setter) const
{
    if (count < 1) {
        // Example: setMethodMaxCount(0) logs "Methods/maxCount 0 refused" and returns false, and
        // the file is not opened.
        qCritical().noquote() << QStringLiteral("%1 %2 refused").arg(QLatin1String(kDeviceKeys[key].name)).arg(count);
        return false;
    }
    return store(key, count, setter);
}

QString SettingsDevice::deviceId() const { return read(DeviceIdKey).toString(); }
// These void setters drop the result of store, so a refused or failed write is not reported to the
// caller.
void SettingsDevice::setDeviceId(const QString& id) { store(DeviceIdKey, id, KT7_SOURCE_LOCATION); }
QString SettingsDevice::serialNo() const { return read(SerialNoKey).toString(); }
void SettingsDevice::setSerialNo(const QString& serialNo) { store(SerialNoKey, serialNo, KT7_SOURCE_LOCATION); }
QString SettingsDevice::deviceName() const { return read(DeviceNameKey).toString(); }
void SettingsDevice::setDeviceName(const QString& name) { store(DeviceNameKey, name, KT7_SOURCE_LOCATION); }
int SettingsDevice::deviceType() const { return read(DeviceTypeKey).toInt(); }
void SettingsDevice::setDeviceType(int type) { store(DeviceTypeKey, type, KT7_SOURCE_LOCATION); }
QString SettingsDevice::resolution() const { return read(ResolutionKey).toString(); }

QString SettingsDevice::checkedPath(Key key) const
{
    const QString configured = storedPath(key);
    const SettingsFilePath::PathCheck check = m_pathCheck.get();
    // With a check set, it receives the configured path and the resolved default and decides which
    // one to return; with none set, the configured path is used unchanged.
    return check ? check(configured, Kt7Util::SystemPath::resolve(defaultPath(key))) : configured;
}

QString SettingsDevice::folderMethod() const { return checkedPath(MethodFolderKey); }

// Applied on every folderMethod and getLanguagePath call rather than once, so a check set after
// init affects later calls but not the language version read during init.
void SettingsDevice::setPathCheck(const SettingsFilePath::PathCheck& check) { m_pathCheck.set(check); }
// Unlike the method folder, the database paths are returned without the path check.
QString SettingsDevice::methodPath() const { return storedPath(MethodPathKey); }
void SettingsDevice::setMethodPath(const QString& path) { store(MethodPathKey, path, KT7_SOURCE_LOCATION); }
QString SettingsDevice::resultPath() const { return storedPath(ResultPathKey); }
void SettingsDevice::setResultPath(const QString& path) { store(ResultPathKey, path, KT7_SOURCE_LOCATION); }
QString SettingsDevice::userDbPath() const { return storedPath(UserDbPathKey); }
QString SettingsDevice::getLanguagePath() const { return checkedPath(LanguagePathKey); }
void SettingsDevice::setLanguagePath(const QString& path) { store(LanguagePathKey, path, KT7_SOURCE_LOCATION); }
QString SettingsDevice::getEventLogPath() const { return storedPath(EventLogPathKey); }
// Resolved in the same way as storedPath resolves its fallback, so each of these equals what the
// getter returns when the key is absent.
QString SettingsDevice::defaultMethodPath() const { return Kt7Util::SystemPath::resolve(defaultPath(MethodPathKey)); }
QString SettingsDevice::defaultResultPath() const { return Kt7Util::SystemPath::resolve(defaultPath(ResultPathKey)); }
QString SettingsDevice::defaultUserDbPath() const { return Kt7Util::SystemPath::resolve(defaultPath(UserDbPathKey)); }
QString SettingsDevice::defaultEventLogPath() const { return Kt7Util::SystemPath::resolve(defaultPath(EventLogPathKey)); }
QString SettingsDevice::defaultMethodFolder() const { return Kt7Util::SystemPath::resolve(defaultPath(MethodFolderKey)); }
void SettingsDevice::setEventLogPath(const QString& path) { store(EventLogPathKey, path, KT7_SOURCE_LOCATION); }

bool SettingsDevice::getInitCheckOnStartUp() const { return read(InitCheckOnStartUpKey).toBool(); }
void SettingsDevice::setInitCheckOnStartUp(bool enabled) { writeInitCheckOnStartUp(enabled); }
// The one setter of this group that hands back the result of store.
bool SettingsDevice::writeInitCheckOnStartUp(bool enabled)
{
    return store(InitCheckOnStartUpKey, enabled, KT7_SOURCE_LOCATION);
}

int SettingsDevice::getMethodMaxCount() const { return read(MethodMaxCountKey).toInt(); }
// The count setters go through storeCount, so a value below 1 never reaches the file.
void SettingsDevice::setMethodMaxCount(int count) { storeCount(MethodMaxCountKey, count, KT7_SOURCE_LOCATION); }
int SettingsDevice::getResultMaxCount() const { return read(ResultMaxCountKey).toInt(); }
void SettingsDevice::setResultMaxCount(int count) { storeCount(ResultMaxCountKey, count, KT7_SOURCE_LOCATION); }
int SettingsDevice::getUserMaxCount() const { return read(UserMaxCountKey).toInt(); }
void SettingsDevice::setUserMaxCount(int count) { storeCount(UserMaxCountKey, count, KT7_SOURCE_LOCATION); }
QString SettingsDevice::getDefaultAdminPassword() const { return read(DefaultAdminPasswordKey).toString(); }
int SettingsDevice::getEventLogMaxCount() const { return read(EventLogMaxCountKey).toInt(); }
void SettingsDevice::setEventLogMaxCount(int count) { storeCount(EventLogMaxCountKey, count, KT7_SOURCE_LOCATION); }
int SettingsDevice::getEventLogMaxDisplayCount() const { return read(EventLogMaxDisplayCountKey).toInt(); }
void SettingsDevice::setEventLogMaxDisplayCount(int count) { storeCount(EventLogMaxDisplayCountKey, count, KT7_SOURCE_LOCATION); }

QString SettingsDevice::getMathExtNameList() const { return read(MathExtNameListKey).toString(); }
void SettingsDevice::setMathExtNameList(const QString& names) { store(MathExtNameListKey, names, KT7_SOURCE_LOCATION); }
bool SettingsDevice::getMathExtEnabled() const { return read(MathExtEnabledKey).toBool(); }
void SettingsDevice::setMathExtEnabled(bool enabled) { store(MathExtEnabledKey, enabled, KT7_SOURCE_LOCATION); }
bool SettingsDevice::getEncryptionActive() const { return read(EncryptionActiveKey).toBool(); }
void SettingsDevice::setEncryptionActive(bool active) { store(EncryptionActiveKey, active, KT7_SOURCE_LOCATION); }

bool SettingsDevice::getCassetteBarcodeCheckControlledByGui() const { return read(ControlledByGuiKey).toBool(); }
void SettingsDevice::setCassetteBarcodeCheckControlledByGui(bool controlledByGui)
{
    store(ControlledByGuiKey, controlledByGui, KT7_SOURCE_LOCATION);
}

bool SettingsDevice::getCheckCassetteBarcode() const
{
    // The switch is read from the file on each call, so changing it takes effect on the next call.
    // The device-file values are left unchanged and are only used again once the switch is false.
    if (getCassetteBarcodeCheckControlledByGui()) {
        // A new GuiSettings is built each time on the path given to init; before init that path is
        // empty.
        GuiSettings gui;
        gui.init(m_filePathGui);
        return gui.getCheckCassetteBarcode();
    }
    return read(CassetteBarcodeCheckKey).toBool();
}

bool SettingsDevice::setCheckCassetteBarcode(bool enabled)
{
    if (getCassetteBarcodeCheckControlledByGui()) {
        GuiSettings gui;
        gui.init(m_filePathGui);
        // The result of the GUI settings file is returned as it is; the device file is not
        // touched.
        return gui.setCheckCassetteBarcode(enabled);
    }
    return store(CassetteBarcodeCheckKey, enabled, KT7_SOURCE_LOCATION);
}

bool SettingsDevice::getOrientationCheckEnabled() const
{
    if (getCassetteBarcodeCheckControlledByGui()) {
        GuiSettings gui;
        gui.init(m_filePathGui);
        return gui.getOrientationCheckEnabled();
    }
    return read(OrientationCheckKey).toBool();
}

bool SettingsDevice::setOrientationCheckEnabled(bool enabled)
{
    if (getCassetteBarcodeCheckControlledByGui()) {
        GuiSettings gui;
        gui.init(m_filePathGui);
        return gui.setOrientationCheckEnabled(enabled);
    }
    return store(OrientationCheckKey, enabled, KT7_SOURCE_LOCATION);
}

bool SettingsDevice::setCassetteChecks(bool barcodeCheck, bool orientationCheck)
{
    if (getCassetteBarcodeCheckControlledByGui()) {
        GuiSettings gui;
        gui.init(m_filePathGui);
        return gui.setCassetteChecks(barcodeCheck, orientationCheck);
    }
    // Both keys go in one store call, so they share a single write.
    return store({{CassetteBarcodeCheckKey, barcodeCheck}, {OrientationCheckKey, orientationCheck}},
                 KT7_SOURCE_LOCATION);
}

int SettingsDevice::getUpperSearchAreaHeight() const { return read(UpperSearchAreaHeightKey).toInt(); }
// These go through store directly rather than storeCount, so zero and negative values are not
// refused here; any range check is left to SettingsRange::write.
void SettingsDevice::setUpperSearchAreaHeight(int height) { store(UpperSearchAreaHeightKey, height, KT7_SOURCE_LOCATION); }
int SettingsDevice::getCassetteBarcodeCompareOptions() const { return read(CompareOptionsKey).toInt(); }
void SettingsDevice::setCassetteBarcodeCompareOptions(int options) { store(CompareOptionsKey, options, KT7_SOURCE_LOCATION); }
bool SettingsDevice::getPrinterDebugEnabled() const { return read(PrinterDebugEnabledKey).toBool(); }
void SettingsDevice::setPrinterDebugEnabled(bool enabled) { store(PrinterDebugEnabledKey, enabled, KT7_SOURCE_LOCATION); }
