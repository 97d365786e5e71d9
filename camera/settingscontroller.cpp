/*
 * Keeps one process-wide SettingsController that holds pointers to the settings objects reached
 * through a service collection. setServiceCollectionBase walks from the KT7Settings root and its
 * hardware settings once and stores each sub-object, so every getter afterwards is a plain field
 * read with no lookups.
 */
#include "camera/settingscontroller.h"

#include "common/hardwaresettings.h"
#include "common/kt7settings.h"
#include "common/servicecollectionbase.h"

namespace KT7ImgProcWorkflow {

SettingsController* SettingsController::instance()
{
    // A function-local static, so the one instance is built on the first call and the private
    // constructor is reached only from here.
    static SettingsController controller;
    return &controller;
}

void SettingsController::setServiceCollectionBase(ServiceCollectionBase* serviceCollectionBase)
{
    // A collection without settings (or a settings root not yet loaded)
    // leaves the missing objects null rather than crashing the start.
    m_serviceCollectionBase = serviceCollectionBase;
    KT7Settings* settings = serviceCollectionBase ? serviceCollectionBase->settings() : nullptr;
    const HardwareSettings* hardware = settings ? settings->hardwareSettings() : nullptr;
    m_filePathSettings = settings ? settings->settingsFilePath() : nullptr;
    m_deviceSettings = settings ? settings->settingsDevice() : nullptr;
    m_systemSettings = settings ? settings->settingsSystem() : nullptr;
    // Camera, image-processing, calibration and lighting settings come from the hardware settings,
    // the rest straight from the root; calling again with null resets every pointer, the
    // collection included, to null.
    m_cameraSettings = hardware ? hardware->settingsCamera() : nullptr;
    m_imageProcessingSettings = hardware ? hardware->settingsImageProcessing() : nullptr;
    m_calibrationSettings = hardware ? hardware->settingsCalibration() : nullptr;
    m_settingsLighting = hardware ? hardware->settingsLighting() : nullptr;
}

} // namespace KT7ImgProcWorkflow
