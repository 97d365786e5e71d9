#ifndef SETTINGS_IMAGE_PROCESSING_H
#define SETTINGS_IMAGE_PROCESSING_H

#include <vector>

#include <QString>

#include "common/global.h"

// Image-processing parameters in the system settings file: cassette detection
// and orientation-check limits, barcode reading, drawer detection, the LED
// colours of the barcode and drawer images, smoothing widths, the number of
// error images and the debug switches. Everything is read once, at
// construction; every write is synced and checked.
// No lock: callers serialise access (the camera lock).
class SettingsImageProcessing
{
public:
    struct DefaultValues {};

    // Reads the file; throws std::runtime_error for a barcode type other than
    // AZTEC or DATA_MATRIX and for a smoothing width that is negative or even
    // and positive.
    explicit SettingsImageProcessing(const QString& filePath);
    // Holds the defaults without reading the file (setters still write to it):
    // what an owner falls back on when the reading constructor threw.
    SettingsImageProcessing(const QString& filePath, DefaultValues);
    virtual ~SettingsImageProcessing();
    SettingsImageProcessing(const SettingsImageProcessing&) = delete;
    SettingsImageProcessing& operator=(const SettingsImageProcessing&) = delete;

    QString filePath() const;
    void reloadSettings();
    int readBarcodeTypeForWorkflow() const;
    void readBarcodeCellSizes();

    virtual bool drawerDetectionDebugEnabled() const;
    virtual bool drawerDetectionEnabled() const;

    bool findRectanglesDebugEnabled() const;
    bool findCassetteDebugEnabled() const;
    bool barcodeDetectionDebugEnabled() const;
    bool sharpenBarcode() const;

    int smoothingOverNeighborPixel() const;
    int xyMedianSmoothingOverNeighborPixel() const;
    int maxAbsoluteDistanceForCassetteOrientationCheck() const;
    int maxDimensionDeviationForCassetteOrientationCheck() const;
    int minimumCassetteMeanGrayValue() const;
    int barcodeCellSizeToBeScaled() const;
    int barcodeNumberOfRescalingRetries() const;
    int barcodeNumberOfThresholdRetries() const;
    // The zxing format number: 1 Aztec, 6 DataMatrix.
    int barcodeTypeForWorkflow() const;
    int maxNumberOfErrorImages() const;

    Global::Color imageCaptureColorForBarcode() const;
    Global::Color imageCaptureColorForDrawerDetection() const;

    const std::vector<int>& barcodeCellSizes() const;

    // The setters that write return false when the file could not be written;
    // the value in memory is changed all the same.
    bool enableDrawerDetection(bool enabled);
    // Memory only; the next start reads the file again.
    void setTemporaryDrawerDetectionState(bool enabled);
    bool setMaxAbsoluteDistanceForCassetteOrientationCheck(int distance);
    // 1 or 6; throws std::runtime_error for another number and changes nothing.
    bool setBarcodeTypeForWorkflow(int type);

private:
    void applyDefaults();

    QString m_filePath;
    bool m_findRectanglesDebugEnabled;
    int m_smoothingOverNeighborPixel;
    int m_xyMedianSmoothingOverNeighborPixel;
    int m_maxAbsoluteDistanceForCassetteOrientationCheck;
    int m_maxDimensionDeviationForCassetteOrientationCheck;
    int m_minimumCassetteMeanGrayValue;
    bool m_findCassetteDebugEnabled;
    Global::Color m_imageCaptureColorForBarcode;
    Global::Color m_imageCaptureColorForDrawerDetection;
    bool m_sharpenBarcode;
    bool m_barcodeDetectionDebugEnabled;
    int m_barcodeCellSizeToBeScaled;
    int m_barcodeNumberOfRescalingRetries;
    int m_barcodeNumberOfThresholdRetries;
    std::vector<int> m_barcodeCellSizes;
    int m_barcodeTypeForWorkflow;
    bool m_drawerDetectionEnabled;
    bool m_drawerDetectionDebugEnabled;
    int m_maxNumberOfErrorImages;
};

#endif // SETTINGS_IMAGE_PROCESSING_H
