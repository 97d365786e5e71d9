/*
 * Builds the settings for one barcode search from the two settings objects reached through
 * SettingsController. The system settings are reloaded and then supply the capture, brightness,
 * window and threshold-step values. The image-processing settings supply the cell sizes, retry
 * counts, deadline, debug switch and sharpening. If either object is absent, its fields keep the
 * struct's defaults. readerCellSizes later puts the preferred size in front of the other cell
 * sizes.
 */
#include "imageprocessingworkflow/commands/barcodesettings.h"

#include <boost/log/trivial.hpp>

#include "camera/settingscontroller.h"
#include "common/settings_image_processing.h"
#include "common/settings_system.h"

namespace KT7ImgProcWorkflow {

BarcodeSettings BarcodeSettings::read()
{
    BarcodeSettings settings;
    if (SettingsSystem* system = SettingsController::instance()->systemSettings()) {
        // Reloaded before any getter runs, so every value copied below comes from the same fresh
        // read.
        system->reloadImgProcSettings();
        settings.fixedTimeCapture = system->getFixedTimeCapt();
        settings.integrationTimeMs = system->getIntegrationTime();
        settings.brightnessRed = system->getBrightnessRed();
        settings.brightnessGreen = system->getBrightnessGreen();
        settings.brightnessBlue = system->getBrightnessBlue();
        settings.barcodeWindow = cv::Rect(system->getBarcodeROI_X(), system->getBarcodeROI_Y(),
                                          system->getBarcodeROI_W(), system->getBarcodeROI_H());
        settings.preferredCellSize = system->getPrefCellSize();
        settings.readerOptions.stepThReadLower = system->getStepThReadLower();
        settings.readerOptions.stepThReadUpper = system->getStepThReadUpper();
        settings.readerOptions.findSteps.lower = system->getStepThFindLower();
        settings.readerOptions.findSteps.upper = system->getStepThFindUpper();
    }
    if (const SettingsImageProcessing* imageProcessing = SettingsController::instance()->imageProcessingSettings()) {
        // The default list {20, 7, 10} is dropped whenever these settings exist, so a configured
        // empty list leaves no extra sizes and only the preferred one is tried.
        settings.cellSizes.clear();
        for (const int size : imageProcessing->barcodeCellSizes()) {
            // A module size of 0 or less makes no morphology kernel and no scale.
            if (size > 0)
                settings.cellSizes.push_back(size);
            else
                BOOST_LOG_TRIVIAL(warning) << "BarcodeSettings: cell size " << size
                                           << " in \"Barcode/BarcodeCellSizes\" skipped";
        }
        settings.thresholdRetries = imageProcessing->barcodeNumberOfThresholdRetries();
        settings.cellSizeToBeScaled = imageProcessing->barcodeCellSizeToBeScaled();
        settings.rescalingRetries = imageProcessing->barcodeNumberOfRescalingRetries();
        settings.debug = imageProcessing->barcodeDetectionDebugEnabled();
        settings.searchDeadlineMs = imageProcessing->barcodeSearchDeadlineMs();
        settings.readerOptions.sharpen = imageProcessing->sharpenBarcode();
    }
    return settings;
}

std::vector<int> BarcodeSettings::readerCellSizes() const
{
    std::vector<int> sizes;
    // Example: a preferred size of 9 with cellSizes {20, 7, 10} gives {9, 20, 7, 10}; a preferred
    // size of 0 gives {20, 7, 10} and a warning.
    if (preferredCellSize > 0)
        sizes.push_back(preferredCellSize);
    else
        BOOST_LOG_TRIVIAL(warning) << "BarcodeSettings: preferred cell size " << preferredCellSize << " skipped";
    // Duplicates are not removed, so a preferred size that also appears among the others is listed
    // twice.
    sizes.insert(sizes.end(), cellSizes.begin(), cellSizes.end());
    return sizes;
}

} // namespace KT7ImgProcWorkflow
