/*
 * Loads image-processing parameters from an INI file into members and writes selected keys back.
 * reloadSettings reads numbers through SettingsNumber, which applies the owner's OnBadValue. It
 * reads switches and colours straight from QSettings, and the barcode type and cell sizes through
 * two helpers that each open the file again. The barcode type, the smoothing width and the search
 * deadline are checked against their rules through SettingsLog::badValue. Each writing setter
 * stores the key first and updates memory only when writeKey succeeds.
 */
#include "common/settings_image_processing.h"

#include <string>

#include <QSettings>
#include <QStringList>

#include <boost/format.hpp>
#include <boost/log/trivial.hpp>

#include "common/settings_lighting.h"
#include "common/settingsinifile.h"
#include "common/settingslog.h"
#include "common/settingsnumber.h"

namespace {

// Keys are "Group/Key" paths, so QSettings stores them under the section named by the first part.
const char kMaxAbsoluteDistanceKey[] = "Cassette/MaxAbsoluteDistanceForCassetteOrientationCheck";
const char kMaxDimensionDeviationKey[] = "Cassette/MaxDimensionDeviationForCassetteOrientationCheck";
const char kFindCassetteDebugKey[] = "Cassette/FindCassetteDebugEnabled";
const char kMinimumMeanGrayKey[] = "Cassette/MinimumCassetteMeanGrayValue";
const char kSharpenBarcodeKey[] = "Barcode/SharpenBarcode";
const char kCellSizeToBeScaledKey[] = "Barcode/CellSizeToBeScaled";
const char kThresholdRetriesKey[] = "Barcode/NumberOfThresholdRetries";
const char kRescalingRetriesKey[] = "Barcode/NumberOfRescalingRetries";
const char kBarcodeTypeKey[] = "Barcode/BarcodeTypeForWorkflow";
const char kBarcodeDebugKey[] = "Barcode/BarcodeDetectionDebugEnabled";
const char kCellSizesKey[] = "Barcode/BarcodeCellSizes";
const char kSearchDeadlineKey[] = "Barcode/SearchDeadlineMilliseconds";
// Has no group part, so in the INI file it sits in QSettings' General section.
const char kFindRectanglesDebugKey[] = "FindRectanglesDebugEnabled";
const char kDrawerDetectionKey[] = "Drawer/DrawerDetectionEnabled";
const char kDrawerDebugKey[] = "Drawer/DrawerDetectionDebugEnabled";
const char kBarcodeColorKey[] = "ImageCaptureColor/Barcode";
const char kDrawerColorKey[] = "ImageCaptureColor/DrawerDetection";
const char kErrorImagesKey[] = "Logging/MaxNumberOfErrorImages";
const char kSmoothingKey[] = "Measurement/SmoothingOverNeighborPixel";
const char kMedianSmoothingKey[] = "Measurement/XYMedianSmoothingOverNeighborPixel";

// Used when a key is absent, and when a number does not parse and the owner was built with
// UseDefault.
const int kDefaultMaxAbsoluteDistance = 125;
const int kDefaultMaxDimensionDeviation = 60;
const int kDefaultMinimumMeanGray = 40;
const int kDefaultCellSizeToBeScaled = 5;
const int kDefaultThresholdRetries = 80;
const int kDefaultRescalingRetries = 4;
const char kDefaultBarcodeType[] = "DATA_MATRIX";
// parseCellSizes turns this into {20, 7, 10}.
const char kDefaultCellSizes[] = "20/7/10";
// The name is what is read when the key is absent; the colour is what colorFromSetting returns
// when the text names no known colour.
const Global::Color kDefaultCaptureColor = Global::Green;
const char kDefaultCaptureColorName[] = "green";
const int kDefaultErrorImages = 50;
const int kDefaultSmoothing = 5;
const int kDefaultMedianSmoothing = 5;

// The only two types barcodeTypeFromText returns and setBarcodeTypeForWorkflow accepts; the file
// holds the names, memory holds the numbers.
const int kAztec = 1;
const int kDataMatrix = 6;
const char kAztecName[] = "AZTEC";
const char kDataMatrixName[] = "DATA_MATRIX";

// Passed to SettingsNumber and badValue so their log lines name this class.
const char kOwner[] = "SettingsImageProcessing";

// 1 or 6 for the upper-cased name; any other name is a bad value.
int barcodeTypeFromText(const QString& text, Kt7Util::SettingsLog::OnBadValue onBadValue)
{
    // Upper-casing makes the match case-insensitive: "aztec" becomes "AZTEC" and maps to 1.
    const QString name = text.toUpper();
    if (name == QLatin1String(kDataMatrixName))
        return kDataMatrix;
    if (name == QLatin1String(kAztecName))
        return kAztec;
    // Reports the unknown name with the key and its default.
    Kt7Util::SettingsLog::badValue(onBadValue,
                          (boost::format("Invalid workflow barcode type \"%1%\"") % name.toStdString()).str(),
                          kOwner, kBarcodeTypeKey, kDefaultBarcodeType);
    // Reached only when badValue returns, which gives the default type DATA_MATRIX.
    return kDataMatrix;
}

// Integers separated by "/"; a part that is no integer is logged and skipped.
std::vector<int> parseCellSizes(const QString& text)
{
    std::vector<int> sizes;
    // SkipEmptyParts drops empty pieces without an error: "20//7/" yields {20, 7}, and an empty
    // text yields an empty vector.
    const QStringList parts = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        bool ok = false;
        const int size = part.toInt(&ok, 10);
        // A piece that is not a base-10 integer is skipped: "20/x/10" yields {20, 10}, with one
        // error line for "x".
        if (ok)
            sizes.push_back(size);
        else
            BOOST_LOG_TRIVIAL(error) << "Could not parse setting entry \"Barcode/BarcodeCellSizes\" with the value "
                                     << part.toStdString();
    }
    return sizes;
}

Global::Color readColor(const QSettings& settings, const char* key)
{
    // An absent key reads as "green".
    const QString text = settings.value(QLatin1String(key), QLatin1String(kDefaultCaptureColorName)).toString();
    // An unknown name does not go through badValue. colorFromSetting logs it and returns green, so
    // a bad colour never throws, even with Throw.
    return SettingsLighting::colorFromSetting(QLatin1String(key), text, kDefaultCaptureColor);
}

bool readSwitch(const QSettings& settings, const char* key)
{
    // An absent key gives false; otherwise the stored text is converted by QVariant::toBool.
    return settings.value(QLatin1String(key), false).toBool();
}

} // namespace

// m_onBadValue is initialised before the body runs, because reloadSettings below passes it to
// every bad-value check.
SettingsImageProcessing::SettingsImageProcessing(const QString& filePath, OnBadValue onBadValue)
    : m_filePath(filePath)
    , m_onBadValue(onBadValue)
{
    // With Throw, a bad value makes the constructor throw, so no half-built object is handed out.
    reloadSettings();
}

SettingsImageProcessing::~SettingsImageProcessing() = default;

QString SettingsImageProcessing::filePath() const
{
    return m_filePath;
}

void SettingsImageProcessing::reloadSettings()
{
    // One read-only QSettings serves the numbers, switches and colours. Members are assigned in
    // order, so a throw partway leaves the members read before it already updated.
    const QSettings settings(m_filePath, QSettings::IniFormat);
    const Kt7Util::SettingsNumber number(settings, m_onBadValue, kOwner);
    m_maxAbsoluteDistanceForCassetteOrientationCheck =
        number.toInt(QLatin1String(kMaxAbsoluteDistanceKey), kDefaultMaxAbsoluteDistance);
    m_maxDimensionDeviationForCassetteOrientationCheck =
        number.toInt(QLatin1String(kMaxDimensionDeviationKey), kDefaultMaxDimensionDeviation);
    m_findCassetteDebugEnabled = readSwitch(settings, kFindCassetteDebugKey);
    m_minimumCassetteMeanGrayValue = number.toInt(QLatin1String(kMinimumMeanGrayKey), kDefaultMinimumMeanGray);
    m_sharpenBarcode = readSwitch(settings, kSharpenBarcodeKey);
    m_barcodeCellSizeToBeScaled = number.toInt(QLatin1String(kCellSizeToBeScaledKey), kDefaultCellSizeToBeScaled);
    m_barcodeNumberOfThresholdRetries = number.toInt(QLatin1String(kThresholdRetriesKey), kDefaultThresholdRetries);
    m_barcodeNumberOfRescalingRetries = number.toInt(QLatin1String(kRescalingRetriesKey), kDefaultRescalingRetries);
    // Opens the file again on its own. It is public, so it can also be called alone to fetch the
    // type without storing it.
    m_barcodeTypeForWorkflow = readBarcodeTypeForWorkflow();
    m_barcodeDetectionDebugEnabled = readSwitch(settings, kBarcodeDebugKey);
    // Replaces m_barcodeCellSizes from its own read of the file.
    readBarcodeCellSizes();
    m_barcodeSearchDeadlineMs = number.toInt(QLatin1String(kSearchDeadlineKey), DefaultBarcodeSearchDeadlineMs);
    m_findRectanglesDebugEnabled = readSwitch(settings, kFindRectanglesDebugKey);
    m_drawerDetectionEnabled = readSwitch(settings, kDrawerDetectionKey);
    m_drawerDetectionDebugEnabled = readSwitch(settings, kDrawerDebugKey);
    m_imageCaptureColorForBarcode = readColor(settings, kBarcodeColorKey);
    m_imageCaptureColorForDrawerDetection = readColor(settings, kDrawerColorKey);
    m_maxNumberOfErrorImages = number.toInt(QLatin1String(kErrorImagesKey), kDefaultErrorImages);
    m_smoothingOverNeighborPixel = number.toInt(QLatin1String(kSmoothingKey), kDefaultSmoothing);
    m_xyMedianSmoothingOverNeighborPixel = number.toInt(QLatin1String(kMedianSmoothingKey), kDefaultMedianSmoothing);

    // Valid widths are 0 or an odd positive number. For example, 0 and 3 pass, while -1 and 4 are
    // bad and take 5 under UseDefault. The check runs after all reads, on the value SettingsNumber
    // returned.
    if (m_smoothingOverNeighborPixel < 0
        || (m_smoothingOverNeighborPixel > 0 && m_smoothingOverNeighborPixel % 2 == 0)) {
        Kt7Util::SettingsLog::badValue(
            m_onBadValue,
            (boost::format("SettingsImageProcessing: The value for Measurement/SmoothingOverNeighborPixel (%1%) "
                           "must be zero or an odd positive number!")
             % m_smoothingOverNeighborPixel)
                .str(),
            kOwner, kSmoothingKey, std::to_string(kDefaultSmoothing));
        m_smoothingOverNeighborPixel = kDefaultSmoothing;
    }
    // A deadline of 0 or below is bad and becomes DefaultBarcodeSearchDeadlineMs (10000) under
    // UseDefault.
    if (m_barcodeSearchDeadlineMs < 1) {
        Kt7Util::SettingsLog::badValue(
            m_onBadValue,
            (boost::format("SettingsImageProcessing: The value for %1% (%2%) must be a positive number!")
             % kSearchDeadlineKey % m_barcodeSearchDeadlineMs)
                .str(),
            kOwner, kSearchDeadlineKey, std::to_string(DefaultBarcodeSearchDeadlineMs));
        m_barcodeSearchDeadlineMs = DefaultBarcodeSearchDeadlineMs;
    }
}

int SettingsImageProcessing::readBarcodeTypeForWorkflow() const
{
    const QSettings settings(m_filePath, QSettings::IniFormat);
    return barcodeTypeFromText(
        settings.value(QLatin1String(kBarcodeTypeKey), QLatin1String(kDefaultBarcodeType)).toString(), m_onBadValue);
}

void SettingsImageProcessing::readBarcodeCellSizes()
{
    // Under the class's note that callers hold the camera lock, readers see either the old or the
    // new list, never a mixture of the two.
    m_barcodeCellSizes.clear();
    const QSettings settings(m_filePath, QSettings::IniFormat);
    m_barcodeCellSizes =
        parseCellSizes(settings.value(QLatin1String(kCellSizesKey), QLatin1String(kDefaultCellSizes)).toString());
}

bool SettingsImageProcessing::drawerDetectionDebugEnabled() const
{
    return m_drawerDetectionDebugEnabled;
}

bool SettingsImageProcessing::drawerDetectionEnabled() const
{
    return m_drawerDetectionEnabled;
}

bool SettingsImageProcessing::findRectanglesDebugEnabled() const
{
    return m_findRectanglesDebugEnabled;
}

bool SettingsImageProcessing::findCassetteDebugEnabled() const
{
    return m_findCassetteDebugEnabled;
}

bool SettingsImageProcessing::barcodeDetectionDebugEnabled() const
{
    return m_barcodeDetectionDebugEnabled;
}

bool SettingsImageProcessing::sharpenBarcode() const
{
    return m_sharpenBarcode;
}

int SettingsImageProcessing::smoothingOverNeighborPixel() const
{
    return m_smoothingOverNeighborPixel;
}

int SettingsImageProcessing::xyMedianSmoothingOverNeighborPixel() const
{
    return m_xyMedianSmoothingOverNeighborPixel;
}

int SettingsImageProcessing::maxAbsoluteDistanceForCassetteOrientationCheck() const
{
    return m_maxAbsoluteDistanceForCassetteOrientationCheck;
}

int SettingsImageProcessing::maxDimensionDeviationForCassetteOrientationCheck() const
{
    return m_maxDimensionDeviationForCassetteOrientationCheck;
}

int SettingsImageProcessing::minimumCassetteMeanGrayValue() const
{
    return m_minimumCassetteMeanGrayValue;
}

int SettingsImageProcessing::barcodeCellSizeToBeScaled() const
{
    return m_barcodeCellSizeToBeScaled;
}

int SettingsImageProcessing::barcodeNumberOfRescalingRetries() const
{
    return m_barcodeNumberOfRescalingRetries;
}

int SettingsImageProcessing::barcodeNumberOfThresholdRetries() const
{
    return m_barcodeNumberOfThresholdRetries;
}

int SettingsImageProcessing::barcodeTypeForWorkflow() const
{
    return m_barcodeTypeForWorkflow;
}

int SettingsImageProcessing::barcodeSearchDeadlineMs() const
{
    return m_barcodeSearchDeadlineMs;
}

int SettingsImageProcessing::maxNumberOfErrorImages() const
{
    return m_maxNumberOfErrorImages;
}

Global::Color SettingsImageProcessing::imageCaptureColorForBarcode() const
{
    return m_imageCaptureColorForBarcode;
}

Global::Color SettingsImageProcessing::imageCaptureColorForDrawerDetection() const
{
    return m_imageCaptureColorForDrawerDetection;
}

const std::vector<int>& SettingsImageProcessing::barcodeCellSizes() const
{
    return m_barcodeCellSizes;
}

// The stored key and memory change together, and only when the write succeeded.
bool SettingsImageProcessing::enableDrawerDetection(bool enabled)
{
    if (!writeKey(kDrawerDetectionKey, enabled))
        return false;
    m_drawerDetectionEnabled = enabled;
    return true;
}

// Changes memory only, so a later reloadSettings brings back the stored value.
void SettingsImageProcessing::setTemporaryDrawerDetectionState(bool enabled)
{
    m_drawerDetectionEnabled = enabled;
}

bool SettingsImageProcessing::setMaxAbsoluteDistanceForCassetteOrientationCheck(int distance)
{
    if (!writeKey(kMaxAbsoluteDistanceKey, distance))
        return false;
    m_maxAbsoluteDistanceForCassetteOrientationCheck = distance;
    return true;
}

// The type is checked before anything is written, so a number other than 1 or 6 throws and leaves
// both the file and memory as they were.
bool SettingsImageProcessing::setBarcodeTypeForWorkflow(int type)
{
    const char* name = nullptr;
    if (type == kDataMatrix)
        name = kDataMatrixName;
    else if (type == kAztec)
        name = kAztecName;
    else
        Kt7Util::SettingsLog::errorAndThrow(boost::format("Invalid workflow barcode type \"%1%\"") % type);

    // The name is stored: for example, 1 writes "AZTEC", which barcodeTypeFromText maps back to 1
    // on the next load.
    if (!writeKey(kBarcodeTypeKey, QLatin1String(name)))
        return false;
    m_barcodeTypeForWorkflow = type;
    return true;
}

bool SettingsImageProcessing::writeKey(const char* key, const QVariant& value) const
{
    // Builds a fresh SettingsIniFile for each write and returns whether writeOrLog succeeded; a
    // failure is logged to the program log.
    return Kt7Util::SettingsIniFile(m_filePath, Kt7Util::SettingsIniFile::ProgramLog)
        .writeOrLog(QLatin1String(key), value);
}
