#ifndef SETTINGS_CALIBRATION_H
#define SETTINGS_CALIBRATION_H

#include <QSettings>
#include <QString>
#include <QStringList>

#include <opencv2/core/types.hpp>

#include <array>
#include <vector>

#include "common/global.h"
#include "common/settingsinifile.h"
#include "common/settingslog.h"
#include "common/settingsnumber.h"

class SettingsRoi;

// Results and parameters of the optical calibration, kept in the calibration
// settings file (kt7_calibration.ini): black level, gains, saturation, the
// integration-time search range, the LED target time, the drawer feature,
// the flat-field regions, the calibrated cassette types, the gray-value
// target and the linearity check.
//
// Every value is read once by the constructor and served from memory; only
// the per-cassette regions and the cassette type list are read on each call.
// A setter writes its key at once and changes the value in memory only once
// the file holds it; it returns false, the value as it was, when the file
// could not be written.
//
// No lock of its own: the measurement worker and the studio
// commands both use it, so callers hold Kt7Util::CameraLock
// (common/cameralock.h) for the whole command or run step.
class SettingsCalibration
{
public:
    // What loading does with an unknown colour in the linearity-check list.
    using OnBadValue = Kt7Util::SettingsLog::OnBadValue;

    explicit SettingsCalibration(const QString& filePath, OnBadValue onBadValue = OnBadValue::Throw);
    virtual ~SettingsCalibration();
    SettingsCalibration(const SettingsCalibration&) = delete;
    SettingsCalibration& operator=(const SettingsCalibration&) = delete;

    // The drawer check reaches these two through the virtual table.
    virtual cv::Point_<float> featureCenter() const { return m_values.featureCenter; }
    virtual float featureWidth() const { return m_values.featureWidth; }

    // Reads every held key from the file. On a bad value (OnBadValue::Throw) the exception
    // leaves the values held so far unchanged.
    void reloadSettings();
    QString filePath() const { return m_settings.fileName(); }

    int upperSearchAreaHeight() const { return m_values.upperSearchAreaHeight; }
    int cameraSaturationValue() const { return m_values.cameraSaturationValue; }
    unsigned int upperIntegrationTimeForGrayValueTargetSearch() const { return m_values.upperIntegrationTimeForGrayValueTargetSearch; }
    unsigned int lowerIntegrationTimeForGrayValueTargetSearch() const { return m_values.lowerIntegrationTimeForGrayValueTargetSearch; }
    unsigned int targetIntegrationTime() const { return m_values.targetIntegrationTime; }
    unsigned int targetIntegrationTimeAbsoluteTolerance() const { return m_values.targetIntegrationTimeAbsoluteTolerance; }
    unsigned short blackLevelCorrection() const { return m_values.blackLevelCorrection; }
    unsigned short defaultGain() const { return m_values.defaultGain; }
    unsigned short gainBlack() const { return m_values.gainBlack; }
    unsigned short gainRed() const { return m_values.gainRed; }
    unsigned short gainGreen1() const { return m_values.gainGreen1; }
    unsigned short gainGreen2() const { return m_values.gainGreen2; }
    unsigned short gainBlue() const { return m_values.gainBlue; }
    cv::Rect_<int> genericFlatFieldRoi() const { return m_values.genericFlatFieldRoi; }
    cv::Rect_<int> cassetteFlatFieldRoi() const { return m_values.cassetteFlatFieldRoi; }
    float featureWidthAbsoluteTolerance() const { return m_values.featureWidthAbsoluteTolerance; }
    float featureReferencePositionMaxAbsoluteDeviation() const { return m_values.featureReferencePositionMaxAbsoluteDeviation; }
    int lowerDrawerReferenceAreaHeight() const { return m_values.lowerDrawerReferenceAreaHeight; }

    bool setCameraSaturationValue(int value);
    bool setUpperIntegrationTimeForGrayValueTargetSearch(unsigned int value);
    bool setLowerIntegrationTimeForGrayValueTargetSearch(unsigned int value);
    bool setTargetIntegrationTime(unsigned int value);
    bool setTargetIntegrationTimeAbsoluteTolerance(unsigned int value);
    bool setBlackLevelCorrection(unsigned short value);
    bool setGainBlack(unsigned short value);
    bool setGainRed(unsigned short value);
    bool setGainGreen1(unsigned short value);
    bool setGainGreen2(unsigned short value);
    bool setGainBlue(unsigned short value);
    // Channel 0 red, 1 first green, 2 blue, 3 second green; any other value
    // throws std::runtime_error "Invalid color <n>" and nothing is written.
    bool setGainByColor(Global::Color channel, unsigned short gain);
    bool setGenericFlatFieldRoiXPosition(int value);
    bool setGenericFlatFieldRoiYPosition(int value);
    bool setGenericFlatFieldRoiWidth(int value);
    bool setGenericFlatFieldRoiHeight(int value);
    bool setCassetteFlatFieldRoiXPosition(int value);
    bool setCassetteFlatFieldRoiYPosition(int value);
    bool setCassetteFlatFieldRoiWidth(int value);
    bool setCassetteFlatFieldRoiHeight(int value);
    bool setFeatureCenter(float x, float y);
    bool setFeatureWidth(float value);
    bool setFeatureWidthAbsoluteTolerance(float value);
    bool setFeatureReferencePositionMaxAbsoluteDeviation(float value);

    // Per cassette type, read from and written to the file on every call;
    // a type that was never calibrated has the region (946, 1659, 110, 110).
    cv::Rect_<int> cassetteFlatFieldRoi(const QString& cassetteId) const;
    bool setCassetteFlatFieldRoiXPosition(const QString& cassetteId, int value);
    bool setCassetteFlatFieldRoiYPosition(const QString& cassetteId, int value);
    bool setCassetteFlatFieldRoiWidth(const QString& cassetteId, int value);
    bool setCassetteFlatFieldRoiHeight(const QString& cassetteId, int value);
    QStringList getCassetteIDs() const;
    // False for an id that would split the list or nest keys (empty, "/" or "\\"), with a log line.
    bool addCassetteID(const QString& cassetteId);

    // Gray-value target.
    cv::Rect_<int> grayValueTargetRoi() const { return m_values.grayValueTargetRoi; }
    float redGrayValueTarget() const { return m_values.grayValueTarget[Global::Red]; }
    float greenGrayValueTarget() const { return m_values.grayValueTarget[Global::Green]; }
    float blueGrayValueTarget() const { return m_values.grayValueTarget[Global::Blue]; }
    float grayValueTargetAbsoluteTolerance() const { return m_values.grayValueTargetAbsoluteTolerance; }
    bool setGrayValueTargetRoi(const cv::Rect_<int>& roi);
    bool setRedGrayValueTarget(float value);
    bool setGreenGrayValueTarget(float value);
    bool setBlueGrayValueTarget(float value);
    bool setGrayValueTargetAbsoluteTolerance(float value);

    // Linearity check: the 5 %, 50 % and 90 % regions.
    cv::Rect_<int> fivePercentGrayValueRoi() const { return level(FivePercent).roi; }
    cv::Rect_<int> fiftyPercentGrayValueRoi() const { return level(FiftyPercent).roi; }
    cv::Rect_<int> ninetyPercentGrayValueRoi() const { return level(NinetyPercent).roi; }
    float redFivePercentGrayValueReference() const { return level(FivePercent).reference[Global::Red]; }
    float greenFivePercentGrayValueReference() const { return level(FivePercent).reference[Global::Green]; }
    float blueFivePercentGrayValueReference() const { return level(FivePercent).reference[Global::Blue]; }
    float redFiftyPercentGrayValueReference() const { return level(FiftyPercent).reference[Global::Red]; }
    float greenFiftyPercentGrayValueReference() const { return level(FiftyPercent).reference[Global::Green]; }
    float blueFiftyPercentGrayValueReference() const { return level(FiftyPercent).reference[Global::Blue]; }
    float redNinetyPercentGrayValueReference() const { return level(NinetyPercent).reference[Global::Red]; }
    float greenNinetyPercentGrayValueReference() const { return level(NinetyPercent).reference[Global::Green]; }
    float blueNinetyPercentGrayValueReference() const { return level(NinetyPercent).reference[Global::Blue]; }
    float fivePercentGrayValueAbsoluteBlockingLevelTolerance() const { return level(FivePercent).blockingTolerance; }
    float fivePercentGrayValueAbsoluteWarningLevelTolerance() const { return level(FivePercent).warningTolerance; }
    float fiftyPercentGrayValueAbsoluteBlockingLevelTolerance() const { return level(FiftyPercent).blockingTolerance; }
    float fiftyPercentGrayValueAbsoluteWarningLevelTolerance() const { return level(FiftyPercent).warningTolerance; }
    float ninetyPercentGrayValueAbsoluteBlockingLevelTolerance() const { return level(NinetyPercent).blockingTolerance; }
    float ninetyPercentGrayValueAbsoluteWarningLevelTolerance() const { return level(NinetyPercent).warningTolerance; }

    bool setFivePercentGrayValueRoi(const cv::Rect_<int>& roi);
    bool setFiftyPercentGrayValueRoi(const cv::Rect_<int>& roi);
    bool setNinetyPercentGrayValueRoi(const cv::Rect_<int>& roi);
    bool setRedFivePercentGrayValueReference(float value);
    bool setGreenFivePercentGrayValueReference(float value);
    bool setBlueFivePercentGrayValueReference(float value);
    bool setRedFiftyPercentGrayValueReference(float value);
    bool setGreenFiftyPercentGrayValueReference(float value);
    bool setBlueFiftyPercentGrayValueReference(float value);
    bool setRedNinetyPercentGrayValueReference(float value);
    bool setGreenNinetyPercentGrayValueReference(float value);
    bool setBlueNinetyPercentGrayValueReference(float value);
    bool setFivePercentGrayValueAbsoluteBlockingLevelTolerance(float value);
    bool setFivePercentGrayValueAbsoluteWarningLevelTolerance(float value);
    bool setFiftyPercentGrayValueAbsoluteBlockingLevelTolerance(float value);
    bool setFiftyPercentGrayValueAbsoluteWarningLevelTolerance(float value);
    bool setNinetyPercentGrayValueAbsoluteBlockingLevelTolerance(float value);
    bool setNinetyPercentGrayValueAbsoluteWarningLevelTolerance(float value);

    // By LED colour (red, green, blue); any other value throws
    // std::runtime_error and nothing is stored or written.
    float getGrayValueTargetByColor(Global::Color color) const;
    bool setGrayValueTargetByColor(Global::Color color, float value);
    float getFivePercentGrayValueReferenceByColor(Global::Color color) const;
    bool setFivePercentGrayValueReferenceByColor(Global::Color color, float value);
    float getFiftyPercentGrayValueReferenceByColor(Global::Color color) const;
    bool setFiftyPercentGrayValueReferenceByColor(Global::Color color, float value);
    float getNinetyPercentGrayValueReferenceByColor(Global::Color color) const;
    bool setNinetyPercentGrayValueReferenceByColor(Global::Color color, float value);

    // One patch of the reference card: its region, the colour's value and the
    // tolerances (the gray-value target has one, the warning tolerance).
    struct GrayValuePatch
    {
        cv::Rect_<int> roi;
        float value = 0;
        float warningTolerance = 0;
        float blockingTolerance = 0;
    };
    // The gray-value target and the 5 %, 50 % and 90 % references of one
    // colour in one write of the file: all of them or, on a failure, none
    // (in memory too). An unknown colour throws as above.
    bool setGrayValueReferences(Global::Color color, const GrayValuePatch& target,
                                const std::array<GrayValuePatch, 3>& linearity);

    // The colours the linearity check runs for ("red/green/blue" when the key
    // is absent, an empty list for an empty value).
    std::vector<Global::Color> executeLinrearityCheckForColors() const { return m_values.linearityColors; }
    void parseLinearityCheckForColorSetting();
    // Writes the list; the list in memory changes only at the next load.
    bool setColorsForLinearityCheck(const std::vector<Global::Color>& colors);

private:
    enum LinearityLevel { FivePercent = 0, FiftyPercent = 1, NinetyPercent = 2 };

    struct LinearityRegion
    {
        cv::Rect_<int> roi;
        std::array<float, 3> reference; // by LED colour
        float blockingTolerance;
        float warningTolerance;
    };

    struct Values
    {
        int upperSearchAreaHeight = 0;
        cv::Rect_<int> grayValueTargetRoi;
        std::array<float, 3> grayValueTarget {}; // by LED colour
        float grayValueTargetAbsoluteTolerance = 0;
        unsigned int upperIntegrationTimeForGrayValueTargetSearch = 0;
        unsigned int lowerIntegrationTimeForGrayValueTargetSearch = 0;
        int cameraSaturationValue = 0;
        unsigned short blackLevelCorrection = 0;
        unsigned int targetIntegrationTime = 0;
        unsigned int targetIntegrationTimeAbsoluteTolerance = 0;
        std::vector<Global::Color> linearityColors;
        std::array<LinearityRegion, 3> linearity {};
        cv::Rect_<int> genericFlatFieldRoi;
        cv::Rect_<int> cassetteFlatFieldRoi;
        float featureReferencePositionMaxAbsoluteDeviation = 0;
        cv::Point_<float> featureCenter;
        float featureWidthAbsoluteTolerance = 0;
        float featureWidth = 0;
        int lowerDrawerReferenceAreaHeight = 0;
        unsigned short defaultGain = 0;
        unsigned short gainBlack = 0;
        unsigned short gainRed = 0;
        unsigned short gainGreen1 = 0;
        unsigned short gainGreen2 = 0;
        unsigned short gainBlue = 0;
    };

    const LinearityRegion& level(LinearityLevel which) const { return m_values.linearity[which]; }

    Kt7Util::SettingsNumber numbers() const;
    void readGrayValueTarget(Values& values) const;
    void readLinearityRegions(Values& values) const;
    std::vector<Global::Color> readLinearityColors() const;

    bool write(const Kt7Util::SettingsIniFile::Values& values) const;
    // Writes the keys, then takes the value into memory; false, the member as it was, when the write failed.
    template<typename T>
    bool keepIfWritten(T& member, const T& value, const Kt7Util::SettingsIniFile::Values& keys);
    bool setFloat(float& member, const QString& key, float value);
    bool setGain(unsigned short& member, const QString& key, unsigned short value);
    bool setUnsigned(unsigned int& member, const QString& key, unsigned int value);
    bool setRoi(cv::Rect_<int>& member, const SettingsRoi& keys, const cv::Rect_<int>& roi);
    bool setRoiCoordinate(cv::Rect_<int>& member, const SettingsRoi& keys, int cv::Rect_<int>::*coordinate,
                          int value);
    bool setCassetteRoiCoordinate(const QString& cassetteId, int cv::Rect_<int>::*coordinate, int value);
    bool setGrayValueTarget(int colorIndex, float value);
    bool setLinearityReference(LinearityLevel which, int colorIndex, float value);
    bool setLinearityTolerance(LinearityLevel which, bool blocking, float value);
    bool setLinearityRoi(LinearityLevel which, const cv::Rect_<int>& roi);
    // The by-colour accessors; accessor names the public one in the message for a refused colour.
    float linearityReferenceByColor(LinearityLevel which, Global::Color color, const char* accessor) const;
    bool setLinearityReferenceByColor(LinearityLevel which, Global::Color color, float value, const char* accessor);

    QSettings m_settings;
    const OnBadValue m_onBadValue;
    Values m_values;
};

#endif // SETTINGS_CALIBRATION_H
