#ifndef KT7SETTINGS_H
#define KT7SETTINGS_H

#include <QString>

#include "common/settingsfilepath.h"

class SettingsDevice;
class SettingsSystem;
class InstrumentRunnumber;
class HardwareSettings;
class GuiSettings;

// Root of every settings object of the instrument.
class KT7Settings
{
public:
    KT7Settings();
    ~KT7Settings();
    KT7Settings(const KT7Settings&) = delete;
    KT7Settings& operator=(const KT7Settings&) = delete;

    // Loads the file-path settings (settingsFile, or "filepath.ini" in the
    // working folder) and then every settings file they name. A second call
    // keeps the objects and points them at the paths read anew.
    void init(const QString& settingsFile, const QString& version, const QString& moduleId,
              const QString& applicationFolder);
    // Decides, from init on, where the data files and the method folder lie
    // when the files name paths; without it those are used as they stand.
    void setPathCheck(const SettingsFilePath::PathCheck& check);

    SettingsDevice* settingsDevice();
    const SettingsDevice* settingsDevice() const;
    SettingsSystem* settingsSystem();
    const SettingsSystem* settingsSystem() const;
    InstrumentRunnumber* runnumber();
    const InstrumentRunnumber* runnumber() const;
    HardwareSettings* hardwareSettings();
    const HardwareSettings* hardwareSettings() const;
    GuiSettings* guiSettings();
    const GuiSettings* guiSettings() const;
    SettingsFilePath* settingsFilePath() const;

private:
    SettingsFilePath* m_filePath = nullptr;
    SettingsDevice* m_device = nullptr;
    SettingsSystem* m_system = nullptr;
    InstrumentRunnumber* m_runnumber = nullptr;
    HardwareSettings* m_hardware = nullptr;
    GuiSettings* m_gui = nullptr;
    SettingsFilePath::PathCheck m_pathCheck;
};

#endif // KT7SETTINGS_H
