#ifndef KT7IMGPROCWORKFLOW_ICAMERAINTERFACE_H
#define KT7IMGPROCWORKFLOW_ICAMERAINTERFACE_H

#include <array>
#include <tuple>
#include <vector>

#include <QMap>
#include <QString>
#include <opencv2/core.hpp>

#include "camera/whiteimagetype.h"
#include "common/global.h"
#include "hardware/lighting.h"

class ServiceCollectionBase;

namespace KT7ImgProcWorkflow {

// One camera of the instrument: the primitive operations each camera
// implements (capture, exposure, gains, lights) and the capture, exposure
// and flat-field algorithms shared by all of them.
//
// A failed operation returns false or an empty image and leaves its code
// (ImageProcessingWorkflowErrors) and text in m_errorCode and m_errorMessage;
// a successful one leaves them alone, so they always tell the last failure.
// No lock of its own: callers hold Kt7Util::CameraLock.
class ICameraInterface
{
public:
    ICameraInterface();
    virtual ~ICameraInterface();
    ICameraInterface(const ICameraInterface&) = delete;
    ICameraInterface& operator=(const ICameraInterface&) = delete;

    // Primitive operations, in slot order.
    virtual bool init();
    virtual void setLightingControl(Hardware::Lighting* lighting) = 0;
    virtual cv::Mat getMeanImageCaptureByGrayValueTarget(unsigned count, bool flatfieldCorrection,
                                                         Global::Color color, bool ignoreSaturation);
    virtual bool applyCameraParametersOnCamera() = 0;
    virtual bool setIntegrationTime(unsigned microseconds, Global::Color color) = 0;
    virtual bool setGlobalIntegrationTime(unsigned microseconds) = 0;
    virtual bool switchLightsOn(const std::vector<std::tuple<Global::Color, int>>& colorBrightness);
    virtual bool switchLightsOn(const std::vector<Global::Color>& colors, const QString& profile);
    virtual bool switchLightsOff(const std::vector<Global::Color>& colors);
    virtual void switchGroupOn(Hardware::Lighting::Group group, Global::Color color) = 0;
    virtual void switchGroupOn(Hardware::Lighting::Group group, Global::Color color, int brightness) = 0;
    virtual void resetLighting() = 0;
    virtual bool switchDefaultLightsOn() = 0;
    virtual bool switchAllLightsOff() = 0;
    virtual cv::Mat getUnmodifiedImageCapture() = 0;
    virtual bool setIntegrationTimeByGrayValueReference(cv::Mat& image, Global::Color color, const cv::Rect& roi,
                                                        float referenceValue, float tolerance, unsigned lowerTime,
                                                        unsigned upperTime, bool ignoreSaturation);
    virtual unsigned short gainBlack() = 0;
    virtual unsigned short gainRed() = 0;
    virtual unsigned short gainGreen1() = 0;
    virtual unsigned short gainGreen2() = 0;
    virtual unsigned short gainBlue() = 0;
    virtual bool setBlackLevelCorrection(unsigned short target);
    virtual void setGainBlack(unsigned short gain) = 0;
    virtual void setGainRed(unsigned short gain) = 0;
    virtual void setGainGreen1(unsigned short gain) = 0;
    virtual void setGainGreen2(unsigned short gain) = 0;
    virtual void setGainBlue(unsigned short gain) = 0;
    virtual bool setIntegrationTimeByGrayValueTarget(cv::Mat& image, Global::Color color, bool ignoreSaturation);
    virtual cv::Mat getImageCapture(Global::Color color) = 0;

    void setServiceCollectionBase(ServiceCollectionBase* serviceCollectionBase);
    ServiceCollectionBase* serviceCollectionBase() const { return m_serviceCollectionBase; }

    // Shared algorithms.
    cv::Mat getImageCapture(bool flatfieldCorrection, Global::Color color);
    cv::Mat getImageCaptureByGrayValueTarget(bool flatfieldCorrection, Global::Color color, bool ignoreSaturation);
    cv::Mat getMeanImageCapture(unsigned count, bool flatfieldCorrection, Global::Color color);
    bool setIntegrationTimeByBinarySearch(cv::Mat& image, Global::Color color, const cv::Rect& roi, float target,
                                          float tolerance);
    bool isWithinGrayValueTargetTolerance(cv::Mat& image, Global::Color color) const;
    bool applyFlatfieldCorrection(const cv::Mat& image, WhiteImageType type, Global::Color color, cv::Mat& out,
                                  const QString& cassetteId);
    bool getFlatfieldCorrectedMatrix(cv::Mat& out, WhiteImageType type, Global::Color color,
                                     const QString& cassetteId);
    bool getGenericFlatfieldCorrectedMatrix(cv::Mat& out, Global::Color color);
    bool getCassetteFlatfieldCorrectedMatrix(cv::Mat& out, Global::Color color, const QString& cassetteId);
    void resetCachedFlatfieldCorrectedMatrices();
    // 0 red, 1 first green, 2 blue, 3 second green; another value throws std::runtime_error.
    void setGainByColor(Global::Color color, unsigned short gain);

    // The bisection gives up after this many passes (a camera that ignores
    // integration times would never end it otherwise).
    static constexpr int MaxBinarySearchPasses = 32;
    // Cassette ids without a flat-field file that are remembered as such.
    static constexpr int MaxRememberedFlatfieldMisses = 8;
    // Attempts of the two-point linear search.
    static constexpr int MaxLinearSearchAttempts = 5;

    int m_errorCode;
    QString m_errorMessage;

protected:
    void setError(int code, const QString& message);
    // True with error 60 set when the cancel flag the thread runs under
    // (WorkflowControl::current()) was cancelled; asked before each frame.
    bool cancelled();
    // The image as asked for: as it is, or corrected by the generic flat
    // field; empty when the correction fails.
    cv::Mat flatfieldCorrectedIfAsked(const cv::Mat& image, bool flatfieldCorrection, Global::Color color);

    ServiceCollectionBase* m_serviceCollectionBase = nullptr;
    std::array<cv::Mat, 3> m_genericFlatfieldMatrices;
    std::array<QMap<QString, cv::Mat>, 3> m_cassetteFlatfieldMatrices;

private:
    // The averaging of getMeanImageCapture and its gray-value-target variant;
    // nextFrame returns an empty image to end the run.
    template <typename NextFrame>
    cv::Mat averageFrames(unsigned count, bool flatfieldCorrection, Global::Color color, NextFrame nextFrame);
    // Puts back the time the colour had before a search.
    void restoreIntegrationTime(unsigned initialTime, Global::Color color);
    // An empty frame in a search: time restored, error 4; false.
    bool failedCapture(const char* search, unsigned initialTime, Global::Color color);
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_ICAMERAINTERFACE_H
