/*
 * Works out where the instrument's settings files and data folders lie, and keeps each current
 * path next to a factory default. init reads the path file named by setFilePath once with
 * QSettings, so setFilePath must come first. Each path comes from a key in that file or from a
 * fixed or derived default. checkDataFiles then lets a caller's PathCheck replace each current
 * path, given its factory value, and files() lists the pairs. The setters write the key to the
 * path file first and change the field only if that write succeeds.
 */
#include "common/settingsfilepath.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "common/settingsinifile.h"
#include "common/systempath.h"

namespace {

const char kDeviceFile[] = "kt7_device.ini";
const char kSystemFile[] = "kt7_system.ini";
const char kHardwareFile[] = "kt7_hardware.ini";
const char kCalibrationFile[] = "kt7_calibration.ini";
const char kRunnumberFile[] = "Runnumber.cfg";
const char kCalibrationFolder[] = "images";
const char kOperationDataFolder[] = "/opt/Device/operation_data";
const char kSdcardFolder[] = "/media/sdcard/kt";
const char kSdCardTempFolder[] = "/media/sdcard/tmp";

// Example: ("/opt/Device/operation_data", "kt7_hardware.ini") gives
// "/opt/Device/operation_data/kt7_hardware.ini".
QString joined(const QString& folder, const char* name)
{
    return QStringLiteral("%1/%2").arg(folder, QLatin1String(name));
}

} // namespace

// Every path stays empty until init runs.
SettingsFilePath::SettingsFilePath() = default;

void SettingsFilePath::setFilePath(const QString& filePath)
{
    m_filePath.set(filePath);
}

void SettingsFilePath::init(const QString& applicationFolder)
{
    // The file is read only here, so later edits to it are seen only after init runs again.
    const QSettings file(m_filePath.get(), QSettings::IniFormat);
    // A path named in the file, or a fixed default, is an instrument path.
    auto instrumentPath = [&file](const char* key, const QString& defaultValue) {
        return Kt7Util::SystemPath::resolve(file.value(QLatin1String(key), defaultValue).toString());
    };
    // A default taken from where this file or the program really lies is
    // used as it is: under KT7_SYSROOT it would point somewhere else.
    auto pathOrReal = [&file](const char* key, const QString& realDefault) {
        const QString name = QLatin1String(key);
        // Only a value taken from the file is resolved; the real default is returned unchanged.
        return file.contains(name) ? Kt7Util::SystemPath::resolve(file.value(name).toString()) : realDefault;
    };

    m_operationDataFolder.set(instrumentPath("operationDataFolder", QLatin1String(kOperationDataFolder)));
    m_sdcardFolder.set(instrumentPath("sdcardFolder", QLatin1String(kSdcardFolder)));
    // Needs m_sdcardFolder from the line above, so the SD card folder must be set first. Example:
    // "/media/sdcard/kt" gives "/media/sdcard/kt/cfg_user/GuiSettings.cfg".
    const QString defaultGui = QStringLiteral("%1/cfg_user/GuiSettings.cfg").arg(m_sdcardFolder.get());

    QString device = QLatin1String(kDeviceFile);
    QString system = QLatin1String(kSystemFile);
    QString hardware = QLatin1String(kHardwareFile);
    QString calibration = QLatin1String(kCalibrationFile);
    QString runnumber = QLatin1String(kRunnumberFile);
    QString calibrationFolder = QLatin1String(kCalibrationFolder);
    // With no path file named, the bare file names stay relative. Otherwise the device and system
    // files and the calibration folder go next to the path file, and the run number, hardware and
    // calibration files go into the operation data folder.
    if (!m_filePath.get().isEmpty()) {
        const QDir folder = QFileInfo(m_filePath.get()).absoluteDir();
        device = folder.absoluteFilePath(device);
        system = folder.absoluteFilePath(system);
        calibrationFolder = folder.absoluteFilePath(calibrationFolder);
        runnumber = joined(m_operationDataFolder.get(), kRunnumberFile);
        hardware = joined(m_operationDataFolder.get(), kHardwareFile);
        calibration = joined(m_operationDataFolder.get(), kCalibrationFile);
    }

    // The device and system files and the calibration folder are kept unresolved because they are
    // derived from where the path file really lies; the others go through resolve.
    m_factoryDevice = device;
    m_factorySystem = system;
    m_factoryRunnumber = Kt7Util::SystemPath::resolve(runnumber);
    m_factoryHardware = Kt7Util::SystemPath::resolve(hardware);
    m_factoryCalibration = Kt7Util::SystemPath::resolve(calibration);
    m_factoryGui = Kt7Util::SystemPath::resolve(defaultGui);
    m_factoryCalibrationFolder = calibrationFolder;
    m_factorySdCardTempFolder = Kt7Util::SystemPath::resolve(QLatin1String(kSdCardTempFolder));
    m_filePathDevice.set(pathOrReal("filePathDevice", device));
    m_filePathSystem.set(pathOrReal("filePathSystem", system));
    m_filePathHardware.set(instrumentPath("filePathHardware", hardware));
    m_sdCardLocation.set(instrumentPath("sdCardLocation", QStringLiteral("/dev/mmcblk0p3")));
    m_sdCardMountPoint.set(instrumentPath("sdCardMountPoint", QStringLiteral("/media/sdcard")));
    m_sdCardTempFolder.set(instrumentPath("sdCardTempFolder", QLatin1String(kSdCardTempFolder)));
    // The key has the file's own name, and setFilePathRunnumber writes under that same key.
    m_filePathRunnumber.set(instrumentPath("Runnumber.cfg", runnumber));
    m_filePathCalibration.set(instrumentPath("filePathCalibration", calibration));
    m_filePathGui.set(instrumentPath("filePathGuiSettings", defaultGui));
    // With no key in the file, math extensions default to the application folder, which
    // pluginFolder compares against.
    m_folderPathMathExtension.set(pathOrReal("folderPathMathExtension", applicationFolder));
    m_installedFolder = applicationFolder;
    m_calibrationFolder.set(pathOrReal("Calibration/CalibrationFolder", calibrationFolder));
}

QString SettingsFilePath::filePath() const { return m_filePath.get(); }
QString SettingsFilePath::filePathDevice() const { return m_filePathDevice.get(); }
QString SettingsFilePath::filePathSystem() const { return m_filePathSystem.get(); }
QString SettingsFilePath::filePathHardware() const { return m_filePathHardware.get(); }
QString SettingsFilePath::filePathRunnumber() const { return m_filePathRunnumber.get(); }
QString SettingsFilePath::filePathCalibration() const { return m_filePathCalibration.get(); }
QString SettingsFilePath::filePathGui() const { return m_filePathGui.get(); }
QString SettingsFilePath::calibrationFolder() const { return m_calibrationFolder.get(); }
QString SettingsFilePath::getFolderPathMathExtension() const { return m_folderPathMathExtension.get(); }
QString SettingsFilePath::sdCardLocation() const { return m_sdCardLocation.get(); }
QString SettingsFilePath::sdCardMountPoint() const { return m_sdCardMountPoint.get(); }
QString SettingsFilePath::sdcardFolderName() const { return m_sdcardFolder.get(); }

QString SettingsFilePath::pluginFolder() const
{
    const QString configured = m_folderPathMathExtension.get();
    // cleanPath makes "/opt/app/" and "/opt/app" compare equal. A mismatch is only logged, and the
    // installed folder is returned in both cases.
    if (QDir::cleanPath(configured) != QDir::cleanPath(m_installedFolder))
        qCritical().noquote() << "Plug-ins are loaded from" << m_installedFolder << "only, not from" << configured;
    return m_installedFolder;
}

bool SettingsFilePath::isInDataFolders(const QString& path) const
{
    // Relative paths are refused before any comparison is made.
    if (!QDir::isAbsolutePath(path))
        return false;
    const QString clean = QDir::cleanPath(Kt7Util::SystemPath::resolve(path));
    for (const QString& folder : {m_sdcardFolder.get(), m_operationDataFolder.get()}) {
        const QString root = QDir::cleanPath(folder);
        // The '/' added to the root means "/media/sdcard/ktx/a" is not taken as inside
        // "/media/sdcard/kt", and the root folder itself does not count. An empty folder is
        // skipped so it cannot match every path.
        if (!folder.isEmpty() && clean.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}

QVector<SettingsFilePath::File> SettingsFilePath::files() const
{
    // The path file is listed as its own factory value, which gives seven pairs in all.
    const QString self = QFileInfo(m_filePath.get()).absoluteFilePath();
    return {{self, self},
            {m_filePathDevice.get(), m_factoryDevice},
            {m_filePathSystem.get(), m_factorySystem},
            {m_filePathRunnumber.get(), m_factoryRunnumber},
            {m_filePathHardware.get(), m_factoryHardware},
            {m_filePathCalibration.get(), m_factoryCalibration},
            {m_filePathGui.get(), m_factoryGui}};
}

void SettingsFilePath::checkDataFiles(const PathCheck& check)
{
    // Each current path is replaced by whatever the check returns for it and its factory value.
    // The SD card, operation data and math extension folders and the device location are not
    // passed to the check.
    m_filePathDevice.set(check(m_filePathDevice.get(), m_factoryDevice));
    m_filePathSystem.set(check(m_filePathSystem.get(), m_factorySystem));
    m_filePathRunnumber.set(check(m_filePathRunnumber.get(), m_factoryRunnumber));
    m_filePathHardware.set(check(m_filePathHardware.get(), m_factoryHardware));
    m_filePathCalibration.set(check(m_filePathCalibration.get(), m_factoryCalibration));
    m_filePathGui.set(check(m_filePathGui.get(), m_factoryGui));
    m_calibrationFolder.set(check(m_calibrationFolder.get(), m_factoryCalibrationFolder));
    m_sdCardTempFolder.set(check(m_sdCardTempFolder.get(), m_factorySdCardTempFolder));
}

QString SettingsFilePath::sdCardTempFolder() const { return m_sdCardTempFolder.get(); }

QString SettingsFilePath::getCalibrationFilePath(const QString& fileName) const
{
    // As QDir::filePath does, an absolute fileName is returned as it is, without the calibration
    // folder.
    return QDir(calibrationFolder()).filePath(fileName);
}

void SettingsFilePath::setFilePathDevice(const QString& value) { store(m_filePathDevice, "filePathDevice", value); }
void SettingsFilePath::setFilePathSystem(const QString& value) { store(m_filePathSystem, "filePathSystem", value); }
void SettingsFilePath::setFilePathHardware(const QString& value) { store(m_filePathHardware, "filePathHardware", value); }
void SettingsFilePath::setFilePathRunnumber(const QString& value) { store(m_filePathRunnumber, "Runnumber.cfg", value); }
void SettingsFilePath::setFilePathCalibration(const QString& value) { store(m_filePathCalibration, "filePathCalibration", value); }
void SettingsFilePath::setFilePathGui(const QString& value) { store(m_filePathGui, "filePathGuiSettings", value); }
void SettingsFilePath::setFolderPathMathExtension(const QString& value) { store(m_folderPathMathExtension, "folderPathMathExtension", value); }
void SettingsFilePath::setSDCardLocation(const QString& value) { store(m_sdCardLocation, "sdCardLocation", value); }
void SettingsFilePath::setSDCardMountPoint(const QString& value) { store(m_sdCardMountPoint, "sdCardMountPoint", value); }
void SettingsFilePath::setSdcardFolder(const QString& value) { store(m_sdcardFolder, "sdcardFolder", value); }
void SettingsFilePath::setOperationDataFolder(const QString& value) { store(m_operationDataFolder, "operationDataFolder", value); }
void SettingsFilePath::setCalibrationFolder(const QString& value) { store(m_calibrationFolder, "Calibration/CalibrationFolder", value); }
void SettingsFilePath::setSDCardTempFolder(const QString& value) { store(m_sdCardTempFolder, "sdCardTempFolder", value); }

// The file receives the value as given, and the field holds its resolved form, just as init
// produces from the file. Defaults derived in init, such as the GUI settings path from the SD card
// folder, change only when init runs again.
void SettingsFilePath::store(Kt7Util::Guarded<QString>& field, const char* key, const QString& value)
{
    // A path the file does not hold must not be used: a restart would not find it.
    if (Kt7Util::SettingsIniFile(m_filePath.get()).writeOrLog(QLatin1String(key), value, "SettingsFilePath"))
        field.set(Kt7Util::SystemPath::resolve(value));
}
