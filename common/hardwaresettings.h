#ifndef HARDWARESETTINGS_H
#define HARDWARESETTINGS_H

#include <exception>

#include <QString>
#include <QStringList>

class SettingsLighting;
class SettingsImageProcessing;
class SettingsCamera;
class SettingsCalibration;

// The settings of the optical hardware and its calibration.
class HardwareSettings
{
public:
    HardwareSettings();
    ~HardwareSettings();
    HardwareSettings(const HardwareSettings&) = delete;
    HardwareSettings& operator=(const HardwareSettings&) = delete;

    // The lighting settings follow the calibration file of every call; the
    // other three are bound to the files of the first call. Runs under
    // Kt7Util::CameraLock: a later call reloads the lighting settings that
    // the measurement worker may be using.
    void init(const QString& hardwareFile, const QString& systemFile,
              const QString& calibrationFile);

    SettingsLighting* settingsLighting() const;
    SettingsImageProcessing* settingsImageProcessing() const;
    SettingsCamera* settingsCamera() const;
    SettingsCalibration* settingsCalibration() const;

    // A file with a value the settings refuse does not stop the start: that
    // value takes its default, the others are read as usual, and the reason
    // is kept here (and logged).
    QStringList loadErrors() const;

private:
    void recordLoadError(const char* what, const QString& file, const std::exception& error);

    SettingsLighting* m_lighting = nullptr;
    SettingsImageProcessing* m_imageProcessing = nullptr;
    SettingsCamera* m_camera = nullptr;
    SettingsCalibration* m_calibration = nullptr;
    QStringList m_loadErrors;
};

#endif // HARDWARESETTINGS_H
