/*
 * Owns and wires the instrument's settings objects: the file-path settings are read first, and
 * every other object gets its file from them. init() creates each object only once, so a second
 * call reuses them with fresh paths, and the destructor deletes all six. The device settings are
 * initialised twice, once before the path check may move the data files and again once the checked
 * GUI path is known.
 */
#include "common/kt7settings.h"

#include "common/guisettings.h"
#include "common/hardwaresettings.h"
#include "common/instrumentrunnumber.h"
#include "common/settings_system.h"
#include "common/settingsdevice.h"
#include "common/settingsfilepath.h"

KT7Settings::KT7Settings() = default;

KT7Settings::~KT7Settings()
{
    delete m_filePath;
    m_filePath = nullptr;
    delete m_device;
    m_device = nullptr;
    delete m_system;
    m_system = nullptr;
    delete m_runnumber;
    m_runnumber = nullptr;
    delete m_hardware;
    m_hardware = nullptr;
    delete m_gui;
    m_gui = nullptr;
}

void KT7Settings::init(const QString& settingsFile, const QString& version,
                       const QString& moduleId, const QString& applicationFolder)
{
    const QString file = settingsFile.isEmpty() ? QStringLiteral("filepath.ini") : settingsFile;
    if (!m_filePath)
        m_filePath = new SettingsFilePath();
    m_filePath->setFilePath(file);
    m_filePath->init(applicationFolder);

    if (!m_device)
        m_device = new SettingsDevice();
    // Set before the first init so that this init already reads with the check in place.
    m_device->setPathCheck(m_pathCheck);
    // The databases the device file names are among the files the check
    // knows; the device and GUI files follow once they are checked themselves.
    // Before the system file is read, its files are known where they lie from the factory.
    m_device->setFilePath(m_filePath->filePathDevice());
    m_device->init(m_filePath->sdcardFolderName(), version, moduleId, QString());
    if (!m_system)
        m_system = new SettingsSystem();
    // checkDataFiles may change where the data files lie, so the device and system paths are
    // fetched again right after it.
    if (m_pathCheck)
        m_filePath->checkDataFiles(m_pathCheck);
    m_device->setFilePath(m_filePath->filePathDevice());
    m_system->setFilePath(m_filePath->filePathSystem());
    if (!m_runnumber)
        m_runnumber = new InstrumentRunnumber();
    if (!m_hardware)
        m_hardware = new HardwareSettings();
    if (!m_gui)
        m_gui = new GuiSettings();
    m_gui->init(m_filePath->filePathGui());

    // Second pass with the same folder, version and module id, now with the checked GUI file path.
    m_device->init(m_filePath->sdcardFolderName(), version, moduleId, m_filePath->filePathGui());
    m_system->init();
    // The system paths are checked only after init() has read the system file.
    if (m_pathCheck)
        m_system->checkPaths(m_pathCheck);
    m_runnumber->init(m_filePath->filePathRunnumber());
    // The hardware settings read from three files: hardware, system and calibration.
    m_hardware->init(m_filePath->filePathHardware(), m_filePath->filePathSystem(),
                     m_filePath->filePathCalibration());
}

void KT7Settings::setPathCheck(const SettingsFilePath::PathCheck& check)
{
    m_pathCheck = check;
}

SettingsDevice* KT7Settings::settingsDevice() { return m_device; }
const SettingsDevice* KT7Settings::settingsDevice() const { return m_device; }
SettingsSystem* KT7Settings::settingsSystem() { return m_system; }
const SettingsSystem* KT7Settings::settingsSystem() const { return m_system; }
InstrumentRunnumber* KT7Settings::runnumber() { return m_runnumber; }
const InstrumentRunnumber* KT7Settings::runnumber() const { return m_runnumber; }
HardwareSettings* KT7Settings::hardwareSettings() { return m_hardware; }
const HardwareSettings* KT7Settings::hardwareSettings() const { return m_hardware; }
GuiSettings* KT7Settings::guiSettings() { return m_gui; }
const GuiSettings* KT7Settings::guiSettings() const { return m_gui; }
SettingsFilePath* KT7Settings::settingsFilePath() const { return m_filePath; }
