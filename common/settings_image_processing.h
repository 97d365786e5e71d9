#ifndef SETTINGS_IMAGE_PROCESSING_H
#define SETTINGS_IMAGE_PROCESSING_H

#include <vector>

#include <QString>
#include <QVariant>

#include "common/global.h"
#include "common/settingslog.h"

// Image-processing parameters in the system settings file: cassette detection
// and orientation-check limits, barcode reading, drawer detection, the LED
// colours of the barcode and drawer images, smoothing widths, the number of
// error images and the debug switches. Everything is read once, at
// construction; every write is synced and checked.
// No lock of its own: the measurement worker and the studio
// commands both use it, so callers hold Kt7Util::CameraLock
// (common/cameralock.h) for the whole command or run step.
class SettingsImageProcessing
{
public:
    // What loading does with a barcode type other than AZTEC or DATA_MATRIX
    // and with a smoothing width that is negative, or even and positive.
    using OnBadValue = Kt7Util::SettingsLog::OnBadValue;

    // Reads the file; with OnBadValue::Throw a bad value throws
    // std::runtime_error, with UseDefault only that value takes its default.
    explicit SettingsImageProcessing(const QString& filePath, OnBadValue onBadValue = OnBadValue::Throw);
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
    // How long one barcode search (the fallback decoder included) may hold
    // the camera; a value below 1 takes the default.
    int barcodeSearchDeadlineMs() const;
    static constexpr int DefaultBarcodeSearchDeadlineMs = 10000;
    int maxNumberOfErrorImages() const;

    Global::Color imageCaptureColorForBarcode() const;
    Global::Color imageCaptureColorForDrawerDetection() const;

    const std::vector<int>& barcodeCellSizes() const;

    // The setters that write return false when the file could not be written;
    // the value in memory then stays the stored one.
    bool enableDrawerDetection(bool enabled);
    // Memory only; the next start reads the file again.
    void setTemporaryDrawerDetectionState(bool enabled);
    bool setMaxAbsoluteDistanceForCassetteOrientationCheck(int distance);
    // 1 or 6; throws std::runtime_error for another number and changes nothing.
    bool setBarcodeTypeForWorkflow(int type);

private:
    // Writes one key; what is in memory changes only after it succeeded.
    bool writeKey(const char* key, const QVariant& value) const;

    QString m_filePath;
    OnBadValue m_onBadValue;
    bool m_findRectanglesDebugEnabled = false;
    int m_smoothingOverNeighborPixel = 0;
    int m_xyMedianSmoothingOverNeighborPixel = 0;
    int m_maxAbsoluteDistanceForCassetteOrientationCheck = 0;
    int m_maxDimensionDeviationForCassetteOrientationCheck = 0;
    int m_minimumCassetteMeanGrayValue = 0;
    bool m_findCassetteDebugEnabled = false;
    Global::Color m_imageCaptureColorForBarcode = Global::Green;
    Global::Color m_imageCaptureColorForDrawerDetection = Global::Green;
    bool m_sharpenBarcode = false;
    bool m_barcodeDetectionDebugEnabled = false;
    int m_barcodeCellSizeToBeScaled = 0;
    int m_barcodeNumberOfRescalingRetries = 0;
    int m_barcodeNumberOfThresholdRetries = 0;
    int m_barcodeSearchDeadlineMs = DefaultBarcodeSearchDeadlineMs;
    std::vector<int> m_barcodeCellSizes;
    int m_barcodeTypeForWorkflow = 0;
    bool m_drawerDetectionEnabled = false;
    bool m_drawerDetectionDebugEnabled = false;
    int m_maxNumberOfErrorImages = 0;
};

#endif // SETTINGS_IMAGE_PROCESSING_H
