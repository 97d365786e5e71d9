#ifndef KT7IMGPROCWORKFLOW_SETTINGSCONTROLLER_H
#define KT7IMGPROCWORKFLOW_SETTINGSCONTROLLER_H

class ServiceCollectionBase;
class SettingsFilePath;
class SettingsCamera;
class SettingsImageProcessing;
class SettingsCalibration;
class SettingsLighting;
class SettingsDevice;
class SettingsSystem;

namespace KT7ImgProcWorkflow {

// Where camera code and commands find the settings objects without being
// handed the service collection. Filled once at start-up on the main thread,
// before any other thread reads it; every getter is null until then.
class SettingsController
{
public:
    static SettingsController* instance();

    SettingsController(const SettingsController&) = delete;
    SettingsController& operator=(const SettingsController&) = delete;

    void setServiceCollectionBase(ServiceCollectionBase* serviceCollectionBase);

    ServiceCollectionBase* serviceCollectionBase() const { return m_serviceCollectionBase; }
    SettingsFilePath* filePathSettings() const { return m_filePathSettings; }
    SettingsCamera* cameraSettings() const { return m_cameraSettings; }
    SettingsImageProcessing* imageProcessingSettings() const { return m_imageProcessingSettings; }
    SettingsCalibration* calibrationSettings() const { return m_calibrationSettings; }
    SettingsLighting* settingsLighting() const { return m_settingsLighting; }
    SettingsDevice* deviceSettings() const { return m_deviceSettings; }
    SettingsSystem* systemSettings() const { return m_systemSettings; }

private:
    SettingsController() = default;

    ServiceCollectionBase* m_serviceCollectionBase = nullptr;
    SettingsFilePath* m_filePathSettings = nullptr;
    SettingsCamera* m_cameraSettings = nullptr;
    SettingsImageProcessing* m_imageProcessingSettings = nullptr;
    SettingsCalibration* m_calibrationSettings = nullptr;
    SettingsLighting* m_settingsLighting = nullptr;
    SettingsDevice* m_deviceSettings = nullptr;
    SettingsSystem* m_systemSettings = nullptr;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_SETTINGSCONTROLLER_H
