#ifndef KT7IMGPROCWORKFLOW_BARCODESETTINGS_H
#define KT7IMGPROCWORKFLOW_BARCODESETTINGS_H

#include <vector>

#include <opencv2/core.hpp>

#include "common/settings_image_processing.h"
#include "imageanalysis/barcodereader.h"

namespace KT7ImgProcWorkflow {

// The settings of one barcode search, read at its start: the
// "CaptureBarcode" group of the system settings (re-read from the file
// first) and the "Barcode" keys of the image-processing settings. Before
// the settings are loaded each value is its file default.
struct BarcodeSettings
{
    bool fixedTimeCapture = true;
    int integrationTimeMs = 30;
    int brightnessRed = 32;
    int brightnessGreen = 32;
    int brightnessBlue = 32;
    cv::Rect barcodeWindow {180, 20, 2240, 1400};
    int preferredCellSize = 9;
    // Only sizes above 0; the others are skipped with a log line.
    std::vector<int> cellSizes {20, 7, 10};
    int thresholdRetries = 80;
    int cellSizeToBeScaled = 5;
    int rescalingRetries = 4;
    bool debug = false;
    // The whole search ends by then, found or not.
    int searchDeadlineMs = SettingsImageProcessing::DefaultBarcodeSearchDeadlineMs;
    KT7ImageProcessing::BarcodeReader::Options readerOptions;

    static BarcodeSettings read();
    // The reader's cell sizes: the preferred one, then the others.
    std::vector<int> readerCellSizes() const;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_BARCODESETTINGS_H
