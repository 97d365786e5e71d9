/*
 * Loads the camera, LED, drawer, cassette and linearity calibration values from an INI file into
 * an in-memory Values set, and writes changes back to the file key by key. reloadSettings syncs
 * the QSettings object and reads every value, each with a built-in default, into a fresh Values
 * through SettingsNumber, whose bad-value handling follows the OnBadValue given at construction.
 * Only then does it replace m_values. Each setter writes first through write and changes memory
 * only if that write succeeded. Key names are built from fixed strings, LED colour words and
 * linearity level words. Per-cassette regions are never cached and are read from the settings on
 * each call.
 */
#include "common/settings_calibration.h"

#include <boost/format.hpp>
#include <boost/log/trivial.hpp>

#include <string>

#include "common/ledcolors.h"
#include "common/settingsinifile.h"
#include "common/settingslog.h"
#include "common/settingsnumber.h"
#include "common/settingsroi.h"

namespace {

// Keys are "Group/Name" paths into the INI file; reads and writes use the same constants, so
// renaming one changes both sides.
const QString keyUpperSearchAreaHeight = QStringLiteral("Cassette/UpperSearchAreaHeight");
const QString keySaturationValue = QStringLiteral("Camera/SaturationValue");
const QString keyLowerSearchTime = QStringLiteral("Camera/LowerIntegrationTimeForGrayValueTargetSearch");
const QString keyUpperSearchTime = QStringLiteral("Camera/UpperIntegrationTimeForGrayValueTargetSearch");
const QString keyTargetTime = QStringLiteral("LEDAdjustment/TargetIntegrationTime");
const QString keyTargetTimeTolerance = QStringLiteral("LEDAdjustment/TargetIntegrationTimeAbsoluteTolerance");
const QString keyBlackLevel = QStringLiteral("Camera/BLC");
const QString keyDefaultGain = QStringLiteral("Camera/DefaultGain");
const QString keyGainBlack = QStringLiteral("Camera/GainBlack");
const QString keyGainRed = QStringLiteral("Camera/GainRed");
const QString keyGainGreen1 = QStringLiteral("Camera/GainGreen1");
const QString keyGainGreen2 = QStringLiteral("Camera/GainGreen2");
const QString keyGainBlue = QStringLiteral("Camera/GainBlue");
const QString keyFeatureCenterX = QStringLiteral("Drawer/FeatureCenterX");
const QString keyFeatureCenterY = QStringLiteral("Drawer/FeatureCenterY");
const QString keyFeatureDeviation = QStringLiteral("Drawer/FeatureReferencePositionMaxAbsoluteDeviation");
const QString keyFeatureWidth = QStringLiteral("Drawer/FeatureWidth");
const QString keyFeatureWidthTolerance = QStringLiteral("Drawer/FeatureWidthAbsoluteTolerance");
const QString keyLowerDrawerAreaHeight = QStringLiteral("Drawer/LowerDrawerReferenceAreaHeight");
const QString keyCassetteIds = QStringLiteral("Cassettes/CassetteIDs");
const QString keyGrayValueTolerance = QStringLiteral("GrayValueTarget/GrayValueTargetAbsoluteTolerance");
const QString keyLinearityColors = QStringLiteral("LinearityCheck/ExecuteCheckForColors");

// Serves both as the read default and as the default named in the bad-value report.
const QString defaultLinearityColors = QStringLiteral("red/green/blue");
// Both flat-field regions share this default; the gray value target default below differs from it
// only in its y position.
const cv::Rect_<int> defaultFlatFieldRoi(946, 1659, 110, 110);
const cv::Rect_<int> defaultGrayValueTargetRoi(946, 1712, 110, 110);

// One row per linearity level: word builds that level's key names, while roi and reference are the
// defaults used when those keys are absent.
struct LinearityDefaults
{
    const char* word;
    cv::Rect_<int> roi;
    double reference;
};
// Indexed by LinearityLevel value in loops that run from FivePercent to NinetyPercent, so the rows
// must stay in that enum's order and the levels must map to indexes 0 to 2.
const LinearityDefaults linearityDefaults[3] = {
    { "FivePercent", cv::Rect_<int>(1821, 1701, 110, 110), 5 },
    { "FiftyPercent", cv::Rect_<int>(1525, 1707, 110, 110), 100 },
    { "NinetyPercent", cv::Rect_<int>(1236, 1712, 110, 110), 180 },
};
const double defaultBlockingTolerance = 5;
const double defaultWarningTolerance = 4;

// Built once on the first call and reused, so reading and writing the generic flat-field region
// address the same keys.
const SettingsRoi& genericFlatFieldKeys()
{
    static const SettingsRoi keys(QStringLiteral("FlatFieldCorrection/GenericFlatFieldRoi"), QStringLiteral("Position"));
    return keys;
}

const SettingsRoi& cassetteFlatFieldKeys()
{
    static const SettingsRoi keys(QStringLiteral("FlatFieldCorrection/CassetteFlatFieldRoi"), QStringLiteral("Position"));
    return keys;
}

// This region uses the key stem "Pos" where both flat-field regions use "Position"; each stem must
// match the keys in the file.
const SettingsRoi& grayValueTargetKeys()
{
    static const SettingsRoi keys(QStringLiteral("GrayValueTarget/GrayValueRoi"), QStringLiteral("Pos"));
    return keys;
}

// The group of a cassette type: "<id>CassetteFlatFieldCorrection".
SettingsRoi cassetteTypeKeys(const QString& cassetteId)
{
    // A new object on each call; for example, id X reads its region under
    // "XCassetteFlatFieldCorrection/FlatFieldRoi" with the stem "Position".
    return SettingsRoi(cassetteId + QLatin1String("CassetteFlatFieldCorrection/FlatFieldRoi"), QStringLiteral("Position"));
}

// The int is cast back to Global::Color, so callers pass a colour's own enum value as the index.
QString colorWord(int colorIndex)
{
    return Kt7Util::LedColors::keyName(static_cast<Global::Color>(colorIndex));
}

QString grayValueTargetKey(int colorIndex)
{
    return QStringLiteral("GrayValueTarget/%1GrayValueTarget").arg(colorWord(colorIndex));
}

// level must be one of linearityDefaults' three rows; it is used as an index without a range
// check.
SettingsRoi linearityRoiKeys(int level)
{
    return SettingsRoi(QStringLiteral("LinearityCheck/%1GrayValueRoi").arg(QLatin1String(linearityDefaults[level].word)),
                       QStringLiteral("Pos"));
}

// The colour word comes before the level word; level FivePercent gives
// "LinearityCheck/<colour>FivePercentGrayValueReference".
QString linearityReferenceKey(int level, int colorIndex)
{
    return QStringLiteral("LinearityCheck/%1%2GrayValueReference")
        .arg(colorWord(colorIndex), QLatin1String(linearityDefaults[level].word));
}

// Example: FiftyPercent with blocking true gives
// "LinearityCheck/FiftyPercentGrayValueAbsoluteBlockingLevelTolerance"; with false it gives the
// Warning form.
QString linearityToleranceKey(int level, bool blocking)
{
    return QStringLiteral("LinearityCheck/%1GrayValueAbsolute%2LevelTolerance")
        .arg(QLatin1String(linearityDefaults[level].word), QLatin1String(blocking ? "Blocking" : "Warning"));
}

// Boost format string; %1% receives the colour's int value.
const char undefinedTargetColor[] = "Undefined color for gray value target %1%";

// Index of an LED colour into the per-colour arrays; any other value is
// refused with the message, which names the accessor when one is given.
int ledColorIndex(Global::Color color, const char* accessor = nullptr)
{
    // A listed colour's enum value is itself the index into the per-colour arrays.
    if (Kt7Util::LedColors::contains(color))
        return color;
    // Example: the accessor "getFiftyPercentGrayValueReferenceByColor" with an unlisted colour of
    // value 9 gives "getFiftyPercentGrayValueReferenceByColor: Undefined color for gray value
    // target 9".
    const std::string format = accessor ? std::string(accessor) + ": " + undefinedTargetColor : undefinedTargetColor;
    Kt7Util::SettingsLog::errorAndThrow(boost::format(format) % static_cast<int>(color));
}

// Reads the value as a double and narrows it to float, so stored values keep only about seven
// significant digits.
float readFloat(const Kt7Util::SettingsNumber& number, const QString& key, double defaultValue)
{
    return static_cast<float>(number.toDouble(key, defaultValue));
}

} // namespace

// Loads every value during construction, so the getters can be used at once; onBadValue then
// applies to every later reload of this object.
SettingsCalibration::SettingsCalibration(const QString& filePath, OnBadValue onBadValue)
    : m_settings(filePath, QSettings::IniFormat)
    , m_onBadValue(onBadValue)
{
    reloadSettings();
}

SettingsCalibration::~SettingsCalibration() = default;

void SettingsCalibration::reloadSettings()
{
    // Picks up what other writers changed in the file since the last load.
    m_settings.sync();
    // Loaded into a copy, so a bad value leaves the values in use untouched.
    Values values;
    // A number reader over m_settings; readGrayValueTarget and readLinearityRegions each build
    // their own with the same policy.
    const Kt7Util::SettingsNumber number = numbers();

    values.upperSearchAreaHeight = number.toInt(keyUpperSearchAreaHeight, 1490);
    readGrayValueTarget(values);

    values.cameraSaturationValue = number.toInt(keySaturationValue, 240);
    values.lowerIntegrationTimeForGrayValueTargetSearch = number.toUInt(keyLowerSearchTime, 10000u);
    values.upperIntegrationTimeForGrayValueTargetSearch = number.toUInt(keyUpperSearchTime, 35000u);
    values.targetIntegrationTime = number.toUInt(keyTargetTime, 30000u);
    values.targetIntegrationTimeAbsoluteTolerance = number.toUInt(keyTargetTimeTolerance, 1000u);
    // Held values of 16 bits keep the low 16 bits of what is read.
    values.blackLevelCorrection = static_cast<unsigned short>(number.toUInt(keyBlackLevel, 10u));

    // Each colour gain falls back to the default gain, not to 8: with DefaultGain=4 and no GainRed
    // key, gainRed becomes 4; with neither key, both are 8.
    values.defaultGain = static_cast<unsigned short>(number.toInt(keyDefaultGain, 8));
    // Taken after the 16-bit cast, so a stored DefaultGain of 70000 becomes 4464, both for the
    // default gain and for every missing colour gain.
    const int gainDefault = values.defaultGain;
    values.gainBlack = static_cast<unsigned short>(number.toInt(keyGainBlack, gainDefault));
    values.gainRed = static_cast<unsigned short>(number.toInt(keyGainRed, gainDefault));
    values.gainGreen1 = static_cast<unsigned short>(number.toInt(keyGainGreen1, gainDefault));
    values.gainGreen2 = static_cast<unsigned short>(number.toInt(keyGainGreen2, gainDefault));
    values.gainBlue = static_cast<unsigned short>(number.toInt(keyGainBlue, gainDefault));

    // Reads m_settings directly rather than through number, but reports an unknown name under the
    // same OnBadValue policy.
    values.linearityColors = readLinearityColors();
    readLinearityRegions(values);

    // Per-cassette-type regions are not loaded here; cassetteFlatFieldRoi reads them on demand.
    values.genericFlatFieldRoi = genericFlatFieldKeys().read(number, defaultFlatFieldRoi);
    values.cassetteFlatFieldRoi = cassetteFlatFieldKeys().read(number, defaultFlatFieldRoi);

    values.featureCenter = cv::Point_<float>(readFloat(number, keyFeatureCenterX, 2158), readFloat(number, keyFeatureCenterY, 1760));
    values.featureReferencePositionMaxAbsoluteDeviation = readFloat(number, keyFeatureDeviation, 15);
    values.featureWidth = readFloat(number, keyFeatureWidth, 65);
    values.featureWidthAbsoluteTolerance = readFloat(number, keyFeatureWidthTolerance, 11);
    values.lowerDrawerReferenceAreaHeight = number.toInt(keyLowerDrawerAreaHeight, 1490);

    // Replaces all held values at once, including the linearity colour list, and only after every
    // read has returned.
    m_values = std::move(values);
}

Kt7Util::SettingsNumber SettingsCalibration::numbers() const
{
    return Kt7Util::SettingsNumber(m_settings, m_onBadValue, "SettingsCalibration");
}

// Fills the target of each colour in LedColors::all() with a default of 120, then reads the target
// tolerance and region that all colours share.
void SettingsCalibration::readGrayValueTarget(Values& values) const
{
    const Kt7Util::SettingsNumber number = numbers();
    for (Global::Color color : Kt7Util::LedColors::all())
        values.grayValueTarget[color] = readFloat(number, grayValueTargetKey(color), 120);
    values.grayValueTargetAbsoluteTolerance = readFloat(number, keyGrayValueTolerance, 1);
    values.grayValueTargetRoi = grayValueTargetKeys().read(number, defaultGrayValueTargetRoi);
}

// For each level it reads the region, one reference per LED colour and the two tolerances, with
// defaults from that level's row, so every colour starts equal; for example, each FiftyPercent
// reference defaults to 100.
void SettingsCalibration::readLinearityRegions(Values& values) const
{
    const Kt7Util::SettingsNumber number = numbers();
    for (int level = FivePercent; level <= NinetyPercent; ++level) {
        LinearityRegion& region = values.linearity[level];
        region.roi = linearityRoiKeys(level).read(number, linearityDefaults[level].roi);
        for (Global::Color color : Kt7Util::LedColors::all())
            region.reference[color] = readFloat(number, linearityReferenceKey(level, color), linearityDefaults[level].reference);
        region.blockingTolerance = readFloat(number, linearityToleranceKey(level, true), defaultBlockingTolerance);
        region.warningTolerance = readFloat(number, linearityToleranceKey(level, false), defaultWarningTolerance);
    }
}

// Re-reads only the colour list, without the sync that reloadSettings performs first, and stores
// it straight into m_values.
void SettingsCalibration::parseLinearityCheckForColorSetting()
{
    m_values.linearityColors = readLinearityColors();
}

// Parts are upper-cased before LedColors::colorFromName sees them, so letter case in the file does
// not matter. Empty parts are skipped, so "red//blue" yields two names.
std::vector<Global::Color> SettingsCalibration::readLinearityColors() const
{
    const QStringList parts =
        m_settings.value(keyLinearityColors, defaultLinearityColors).toString().split(QLatin1Char('/'), Qt::SkipEmptyParts);

    std::vector<Global::Color> colors;
    for (const QString& part : parts) {
        const QString upper = part.toUpper();
        Global::Color color = Global::Red;
        if (Kt7Util::LedColors::colorFromName(upper, color)) {
            colors.push_back(color);
            continue;
        }
        // One unknown name discards any colours already parsed: "red/pink" reports PINK and
        // returns Red, Green, Blue.
        Kt7Util::SettingsLog::badValue(
            m_onBadValue,
            (boost::format("parseLinearityCheckForColorSetting: Unknown color %1%") % upper.toStdString()).str(),
            "SettingsCalibration", keyLinearityColors.toStdString(), defaultLinearityColors.toStdString());
        return { Global::Red, Global::Green, Global::Blue };
    }
    return colors;
}

// Every colour must have a name; otherwise errorAndThrow is reached before anything is written.
// The list is joined with "/", which readLinearityColors splits again. m_values.linearityColors is
// not changed here; it changes only when readLinearityColors runs again through reloadSettings or
// parseLinearityCheckForColorSetting.
bool SettingsCalibration::setColorsForLinearityCheck(const std::vector<Global::Color>& colors)
{
    QStringList names;
    for (const Global::Color color : colors) {
        QString name;
        if (!Kt7Util::LedColors::nameOfColor(color, name))
            Kt7Util::SettingsLog::errorAndThrow(boost::format("setColorsForLinearityCheck: Undefined color %1%")
                                       % static_cast<int>(color));
        names.append(name);
    }
    return write({ { keyLinearityColors, names.join(QLatin1Char('/')) } });
}

// Opens the file by name for each write instead of going through m_settings; writeOrLog's result
// is what every setter returns.
bool SettingsCalibration::write(const Kt7Util::SettingsIniFile::Values& values) const
{
    return Kt7Util::SettingsIniFile(m_settings.fileName(), Kt7Util::SettingsIniFile::ProgramLog).writeOrLog(values);
}

template<typename T>
bool SettingsCalibration::keepIfWritten(T& member, const T& value, const Kt7Util::SettingsIniFile::Values& keys)
{
    // What the workflow uses must be what a restart would read.
    if (!write(keys))
        return false;
    // Reached only after a successful write; on failure the member keeps its old value and the
    // caller gets false.
    member = value;
    return true;
}

// The float is widened to double for the file, so it is stored exactly as the float value it was.
bool SettingsCalibration::setFloat(float& member, const QString& key, float value)
{
    return keepIfWritten(member, value, { { key, static_cast<double>(value) } });
}

// Gains and the black level are written as ints from 0 to 65535.
bool SettingsCalibration::setGain(unsigned short& member, const QString& key, unsigned short value)
{
    return keepIfWritten(member, value, { { key, static_cast<int>(value) } });
}

bool SettingsCalibration::setUnsigned(unsigned int& member, const QString& key, unsigned int value)
{
    return keepIfWritten(member, value, { { key, value } });
}

bool SettingsCalibration::setRoi(cv::Rect_<int>& member, const SettingsRoi& keys, const cv::Rect_<int>& roi)
{
    return keepIfWritten(member, roi, keys.values(roi));
}

// coordinate picks one member of the rectangle and only that key is written;
// setGenericFlatFieldRoiWidth(120), for example, leaves x, y and height unchanged in both the file
// and memory.
bool SettingsCalibration::setRoiCoordinate(cv::Rect_<int>& member, const SettingsRoi& keys,
                                           int cv::Rect_<int>::*coordinate, int value)
{
    return keepIfWritten(member.*coordinate, value, { { keys.key(coordinate), value } });
}

bool SettingsCalibration::setCameraSaturationValue(int value)
{
    return keepIfWritten(m_values.cameraSaturationValue, value, { { keySaturationValue, value } });
}

bool SettingsCalibration::setUpperIntegrationTimeForGrayValueTargetSearch(unsigned int value)
{
    return setUnsigned(m_values.upperIntegrationTimeForGrayValueTargetSearch, keyUpperSearchTime, value);
}

bool SettingsCalibration::setLowerIntegrationTimeForGrayValueTargetSearch(unsigned int value)
{
    return setUnsigned(m_values.lowerIntegrationTimeForGrayValueTargetSearch, keyLowerSearchTime, value);
}

bool SettingsCalibration::setTargetIntegrationTime(unsigned int value)
{
    return setUnsigned(m_values.targetIntegrationTime, keyTargetTime, value);
}

bool SettingsCalibration::setTargetIntegrationTimeAbsoluteTolerance(unsigned int value)
{
    return setUnsigned(m_values.targetIntegrationTimeAbsoluteTolerance, keyTargetTimeTolerance, value);
}

bool SettingsCalibration::setBlackLevelCorrection(unsigned short value)
{
    return setGain(m_values.blackLevelCorrection, keyBlackLevel, value);
}

bool SettingsCalibration::setGainBlack(unsigned short value) { return setGain(m_values.gainBlack, keyGainBlack, value); }
bool SettingsCalibration::setGainRed(unsigned short value) { return setGain(m_values.gainRed, keyGainRed, value); }
bool SettingsCalibration::setGainGreen1(unsigned short value) { return setGain(m_values.gainGreen1, keyGainGreen1, value); }
bool SettingsCalibration::setGainGreen2(unsigned short value) { return setGain(m_values.gainGreen2, keyGainGreen2, value); }
bool SettingsCalibration::setGainBlue(unsigned short value) { return setGain(m_values.gainBlue, keyGainBlue, value); }

// Green maps to the Green1 gain and Green2 to the Green2 gain; the black gain has no colour here.
// Any other value falls out of the switch and reaches errorAndThrow.
bool SettingsCalibration::setGainByColor(Global::Color channel, unsigned short gain)
{
    switch (channel) {
    case Global::Red:
        return setGainRed(gain);
    case Global::Green:
        return setGainGreen1(gain);
    case Global::Blue:
        return setGainBlue(gain);
    case Global::Green2:
        return setGainGreen2(gain);
    }
    Kt7Util::SettingsLog::errorAndThrow(boost::format("Invalid color %1%") % static_cast<int>(channel));
}

bool SettingsCalibration::setGenericFlatFieldRoiXPosition(int value)
{
    return setRoiCoordinate(m_values.genericFlatFieldRoi, genericFlatFieldKeys(), &cv::Rect_<int>::x, value);
}

bool SettingsCalibration::setGenericFlatFieldRoiYPosition(int value)
{
    return setRoiCoordinate(m_values.genericFlatFieldRoi, genericFlatFieldKeys(), &cv::Rect_<int>::y, value);
}

bool SettingsCalibration::setGenericFlatFieldRoiWidth(int value)
{
    return setRoiCoordinate(m_values.genericFlatFieldRoi, genericFlatFieldKeys(), &cv::Rect_<int>::width, value);
}

bool SettingsCalibration::setGenericFlatFieldRoiHeight(int value)
{
    return setRoiCoordinate(m_values.genericFlatFieldRoi, genericFlatFieldKeys(), &cv::Rect_<int>::height, value);
}

bool SettingsCalibration::setCassetteFlatFieldRoiXPosition(int value)
{
    return setRoiCoordinate(m_values.cassetteFlatFieldRoi, cassetteFlatFieldKeys(), &cv::Rect_<int>::x, value);
}

bool SettingsCalibration::setCassetteFlatFieldRoiYPosition(int value)
{
    return setRoiCoordinate(m_values.cassetteFlatFieldRoi, cassetteFlatFieldKeys(), &cv::Rect_<int>::y, value);
}

bool SettingsCalibration::setCassetteFlatFieldRoiWidth(int value)
{
    return setRoiCoordinate(m_values.cassetteFlatFieldRoi, cassetteFlatFieldKeys(), &cv::Rect_<int>::width, value);
}

bool SettingsCalibration::setCassetteFlatFieldRoiHeight(int value)
{
    return setRoiCoordinate(m_values.cassetteFlatFieldRoi, cassetteFlatFieldKeys(), &cv::Rect_<int>::height, value);
}

bool SettingsCalibration::setFeatureCenter(float x, float y)
{
    // x and y go into a single write call, and featureCenter takes both only if that call
    // succeeds.
    return keepIfWritten(m_values.featureCenter, cv::Point_<float>(x, y),
                         { { keyFeatureCenterX, static_cast<double>(x) }, { keyFeatureCenterY, static_cast<double>(y) } });
}

bool SettingsCalibration::setFeatureWidth(float value)
{
    return setFloat(m_values.featureWidth, keyFeatureWidth, value);
}

bool SettingsCalibration::setFeatureWidthAbsoluteTolerance(float value)
{
    return setFloat(m_values.featureWidthAbsoluteTolerance, keyFeatureWidthTolerance, value);
}

bool SettingsCalibration::setFeatureReferencePositionMaxAbsoluteDeviation(float value)
{
    return setFloat(m_values.featureReferencePositionMaxAbsoluteDeviation, keyFeatureDeviation, value);
}

// Read from m_settings on every call, falling back to the shared flat-field default; nothing for
// cassette types is held in m_values.
cv::Rect_<int> SettingsCalibration::cassetteFlatFieldRoi(const QString& cassetteId) const
{
    return cassetteTypeKeys(cassetteId).read(m_settings, defaultFlatFieldRoi);
}

// Writes one coordinate of a cassette type's region; there is no in-memory copy to update.
bool SettingsCalibration::setCassetteRoiCoordinate(const QString& cassetteId, int cv::Rect_<int>::*coordinate,
                                                   int value)
{
    return write({ { cassetteTypeKeys(cassetteId).key(coordinate), value } });
}

bool SettingsCalibration::setCassetteFlatFieldRoiXPosition(const QString& cassetteId, int value)
{
    return setCassetteRoiCoordinate(cassetteId, &cv::Rect_<int>::x, value);
}

bool SettingsCalibration::setCassetteFlatFieldRoiYPosition(const QString& cassetteId, int value)
{
    return setCassetteRoiCoordinate(cassetteId, &cv::Rect_<int>::y, value);
}

bool SettingsCalibration::setCassetteFlatFieldRoiWidth(const QString& cassetteId, int value)
{
    return setCassetteRoiCoordinate(cassetteId, &cv::Rect_<int>::width, value);
}

bool SettingsCalibration::setCassetteFlatFieldRoiHeight(const QString& cassetteId, int value)
{
    return setCassetteRoiCoordinate(cassetteId, &cv::Rect_<int>::height, value);
}

// Example: a stored "A/B//A" gives A, B, because empty parts are skipped and later repeats are
// dropped.
QStringList SettingsCalibration::getCassetteIDs() const
{
    QStringList ids = m_settings.value(keyCassetteIds, QString()).toString().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    ids.removeDuplicates();
    return ids;
}

bool SettingsCalibration::addCassetteID(const QString& cassetteId)
{
    // The list is stored joined by "/", and each id names a group of keys.
    if (cassetteId.isEmpty() || cassetteId.contains(QLatin1Char('/')) || cassetteId.contains(QLatin1Char('\\'))) {
        // Backslash is refused as well, because QSettings also treats it as a key separator.
        BOOST_LOG_TRIVIAL(error) << "addCassetteID: refused cassette id \"" << cassetteId.toStdString() << '"';
        return false;
    }
    // Adding an id that is already listed rewrites the same list and still returns the write's
    // result.
    QStringList ids = getCassetteIDs();
    ids.append(cassetteId);
    ids.removeDuplicates();
    return write({ { keyCassetteIds, ids.join(QLatin1Char('/')) } });
}

bool SettingsCalibration::setGrayValueTargetRoi(const cv::Rect_<int>& roi)
{
    return setRoi(m_values.grayValueTargetRoi, grayValueTargetKeys(), roi);
}

// colorIndex is used as given; the ByColor setters check it with ledColorIndex first.
bool SettingsCalibration::setGrayValueTarget(int colorIndex, float value)
{
    return setFloat(m_values.grayValueTarget[colorIndex], grayValueTargetKey(colorIndex), value);
}

// Only red, green and blue have named setters here; other LED colours go through
// setGrayValueTargetByColor.
bool SettingsCalibration::setRedGrayValueTarget(float value) { return setGrayValueTarget(Global::Red, value); }
bool SettingsCalibration::setGreenGrayValueTarget(float value) { return setGrayValueTarget(Global::Green, value); }
bool SettingsCalibration::setBlueGrayValueTarget(float value) { return setGrayValueTarget(Global::Blue, value); }

bool SettingsCalibration::setGrayValueTargetAbsoluteTolerance(float value)
{
    return setFloat(m_values.grayValueTargetAbsoluteTolerance, keyGrayValueTolerance, value);
}

bool SettingsCalibration::setLinearityRoi(LinearityLevel which, const cv::Rect_<int>& roi)
{
    return setRoi(m_values.linearity[which].roi, linearityRoiKeys(which), roi);
}

bool SettingsCalibration::setLinearityReference(LinearityLevel which, int colorIndex, float value)
{
    return setFloat(m_values.linearity[which].reference[colorIndex], linearityReferenceKey(which, colorIndex), value);
}

// blocking selects both the member and the key word, so the two always refer to the same
// tolerance.
bool SettingsCalibration::setLinearityTolerance(LinearityLevel which, bool blocking, float value)
{
    LinearityRegion& region = m_values.linearity[which];
    return setFloat(blocking ? region.blockingTolerance : region.warningTolerance, linearityToleranceKey(which, blocking),
                    value);
}

bool SettingsCalibration::setFivePercentGrayValueRoi(const cv::Rect_<int>& roi) { return setLinearityRoi(FivePercent, roi); }
bool SettingsCalibration::setFiftyPercentGrayValueRoi(const cv::Rect_<int>& roi) { return setLinearityRoi(FiftyPercent, roi); }
bool SettingsCalibration::setNinetyPercentGrayValueRoi(const cv::Rect_<int>& roi) { return setLinearityRoi(NinetyPercent, roi); }

bool SettingsCalibration::setRedFivePercentGrayValueReference(float value) { return setLinearityReference(FivePercent, Global::Red, value); }
bool SettingsCalibration::setGreenFivePercentGrayValueReference(float value) { return setLinearityReference(FivePercent, Global::Green, value); }
bool SettingsCalibration::setBlueFivePercentGrayValueReference(float value) { return setLinearityReference(FivePercent, Global::Blue, value); }
bool SettingsCalibration::setRedFiftyPercentGrayValueReference(float value) { return setLinearityReference(FiftyPercent, Global::Red, value); }
bool SettingsCalibration::setGreenFiftyPercentGrayValueReference(float value) { return setLinearityReference(FiftyPercent, Global::Green, value); }
bool SettingsCalibration::setBlueFiftyPercentGrayValueReference(float value) { return setLinearityReference(FiftyPercent, Global::Blue, value); }
bool SettingsCalibration::setRedNinetyPercentGrayValueReference(float value) { return setLinearityReference(NinetyPercent, Global::Red, value); }
bool SettingsCalibration::setGreenNinetyPercentGrayValueReference(float value) { return setLinearityReference(NinetyPercent, Global::Green, value); }
bool SettingsCalibration::setBlueNinetyPercentGrayValueReference(float value) { return setLinearityReference(NinetyPercent, Global::Blue, value); }

bool SettingsCalibration::setFivePercentGrayValueAbsoluteBlockingLevelTolerance(float value) { return setLinearityTolerance(FivePercent, true, value); }
bool SettingsCalibration::setFivePercentGrayValueAbsoluteWarningLevelTolerance(float value) { return setLinearityTolerance(FivePercent, false, value); }
bool SettingsCalibration::setFiftyPercentGrayValueAbsoluteBlockingLevelTolerance(float value) { return setLinearityTolerance(FiftyPercent, true, value); }
bool SettingsCalibration::setFiftyPercentGrayValueAbsoluteWarningLevelTolerance(float value) { return setLinearityTolerance(FiftyPercent, false, value); }
bool SettingsCalibration::setNinetyPercentGrayValueAbsoluteBlockingLevelTolerance(float value) { return setLinearityTolerance(NinetyPercent, true, value); }
bool SettingsCalibration::setNinetyPercentGrayValueAbsoluteWarningLevelTolerance(float value) { return setLinearityTolerance(NinetyPercent, false, value); }

// No accessor is passed, so the message for a refused colour carries no method name.
float SettingsCalibration::getGrayValueTargetByColor(Global::Color color) const
{
    return m_values.grayValueTarget[ledColorIndex(color)];
}

bool SettingsCalibration::setGrayValueTargetByColor(Global::Color color, float value)
{
    return setGrayValueTarget(ledColorIndex(color), value);
}

// Builds the complete next Values and one key list, writes them in a single call, and moves them
// into m_values only if that write succeeded.
bool SettingsCalibration::setGrayValueReferences(Global::Color color, const GrayValuePatch& target,
                                                 const std::array<GrayValuePatch, 3>& linearity)
{
    const int colorIndex = ledColorIndex(color, __func__);
    // Starts from the current values, so entries this call does not touch, such as the other
    // colours' references, carry over.
    Values next = m_values;
    // The region and tolerance are shared by all colours, so calibrating one colour replaces them
    // for every colour, while only that colour's target value changes.
    Kt7Util::SettingsIniFile::Values keys = grayValueTargetKeys().values(target.roi);
    next.grayValueTargetRoi = target.roi;
    next.grayValueTarget[colorIndex] = target.value;
    next.grayValueTargetAbsoluteTolerance = target.warningTolerance;
    keys.push_back({grayValueTargetKey(colorIndex), static_cast<double>(target.value)});
    keys.push_back({keyGrayValueTolerance, static_cast<double>(target.warningTolerance)});
    // The same holds per level: the region and both tolerances are replaced for all colours, the
    // reference only for colorIndex.
    for (int which = FivePercent; which <= NinetyPercent; ++which) {
        const GrayValuePatch& patch = linearity[which];
        LinearityRegion& region = next.linearity[which];
        region.roi = patch.roi;
        region.reference[colorIndex] = patch.value;
        region.warningTolerance = patch.warningTolerance;
        region.blockingTolerance = patch.blockingTolerance;
        const Kt7Util::SettingsIniFile::Values roiKeys = linearityRoiKeys(which).values(patch.roi);
        keys.insert(keys.end(), roiKeys.begin(), roiKeys.end());
        keys.push_back({linearityReferenceKey(which, colorIndex), static_cast<double>(patch.value)});
        keys.push_back({linearityToleranceKey(which, false), static_cast<double>(patch.warningTolerance)});
        keys.push_back({linearityToleranceKey(which, true), static_cast<double>(patch.blockingTolerance)});
    }
    if (!write(keys))
        return false;
    m_values = next;
    return true;
}

// Checks the colour before reading through level(which); accessor names the public caller in the
// refusal message.
float SettingsCalibration::linearityReferenceByColor(LinearityLevel which, Global::Color color,
                                                     const char* accessor) const
{
    return level(which).reference[ledColorIndex(color, accessor)];
}

bool SettingsCalibration::setLinearityReferenceByColor(LinearityLevel which, Global::Color color, float value,
                                                       const char* accessor)
{
    return setLinearityReference(which, ledColorIndex(color, accessor), value);
}

// __func__ passes this method's own name, so a refused colour's message names the public accessor.
float SettingsCalibration::getFivePercentGrayValueReferenceByColor(Global::Color color) const
{
    return linearityReferenceByColor(FivePercent, color, __func__);
}

bool SettingsCalibration::setFivePercentGrayValueReferenceByColor(Global::Color color, float value)
{
    return setLinearityReferenceByColor(FivePercent, color, value, __func__);
}

float SettingsCalibration::getFiftyPercentGrayValueReferenceByColor(Global::Color color) const
{
    return linearityReferenceByColor(FiftyPercent, color, __func__);
}

bool SettingsCalibration::setFiftyPercentGrayValueReferenceByColor(Global::Color color, float value)
{
    return setLinearityReferenceByColor(FiftyPercent, color, value, __func__);
}

float SettingsCalibration::getNinetyPercentGrayValueReferenceByColor(Global::Color color) const
{
    return linearityReferenceByColor(NinetyPercent, color, __func__);
}

bool SettingsCalibration::setNinetyPercentGrayValueReferenceByColor(Global::Color color, float value)
{
    return setLinearityReferenceByColor(NinetyPercent, color, value, __func__);
}
