/*
 * Reads the values the measurement commands need from the SettingsController singleton, with one
 * static function per value. Each function asks for the settings group that holds its value. When
 * the controller has no such group yet, it returns a fixed default instead, and the two flags fall
 * back to false.
 */
#include "imageprocessingworkflow/commands/commandsettings.h"

#include "camera/settingscontroller.h"
#include "common/settings_calibration.h"
#include "common/settings_camera.h"
#include "common/settings_image_processing.h"
#include "common/settingsdevice.h"

namespace KT7ImgProcWorkflow {

namespace {

// The singleton is dereferenced without a check, so SettingsController::instance() must already
// return an object before any of these functions runs.
SettingsController& controller()
{
    return *SettingsController::instance();
}

} // namespace

int CommandSettings::upperSearchAreaHeight()
{
    const SettingsDevice* device = controller().deviceSettings();
    // Both area heights fall back to 1490 rows. For example, with no device group the search area
    // covers rows 0 to 1489.
    return device ? device->getUpperSearchAreaHeight() : 1490;
}

int CommandSettings::lowerDrawerReferenceAreaHeight()
{
    const SettingsCalibration* calibration = controller().calibrationSettings();
    return calibration ? calibration->lowerDrawerReferenceAreaHeight() : 1490;
}

int CommandSettings::medianSmoothingAperture()
{
    const SettingsImageProcessing* imageProcessing = controller().imageProcessingSettings();
    return imageProcessing ? imageProcessing->xyMedianSmoothingOverNeighborPixel() : 5;
}

int CommandSettings::curveSmoothingWidth()
{
    const SettingsImageProcessing* imageProcessing = controller().imageProcessingSettings();
    return imageProcessing ? imageProcessing->smoothingOverNeighborPixel() : 5;
}

int CommandSettings::minimumCassetteMeanGrayValue()
{
    const SettingsImageProcessing* imageProcessing = controller().imageProcessingSettings();
    return imageProcessing ? imageProcessing->minimumCassetteMeanGrayValue() : 40;
}

int CommandSettings::saturationValue()
{
    const SettingsCalibration* calibration = controller().calibrationSettings();
    return calibration ? calibration->cameraSaturationValue() : 240;
}

bool CommandSettings::captureDebugEnabled()
{
    const SettingsCamera* camera = controller().cameraSettings();
    // Short-circuits, so a missing camera group gives false without calling into it.
    return camera && camera->debugEnabled();
}

bool CommandSettings::findCassetteDebugEnabled()
{
    const SettingsImageProcessing* imageProcessing = controller().imageProcessingSettings();
    return imageProcessing && imageProcessing->findCassetteDebugEnabled();
}

} // namespace KT7ImgProcWorkflow
