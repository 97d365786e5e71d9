/*
 * Measures how the sensor's signal and noise grow with integration time. fromJson reads the time
 * range, point count, wait, brightness, ROI and colours, and rejects values that would divide by
 * zero or leave the sensor's range. run does a dark pass and then a lit pass over the same times;
 * each point captures two frames, cuts out the ROI and derives one mean and one variance from the
 * pair. The lit pass subtracts the dark result of the same index, so the dark pass must fill its
 * vectors first. The lines are fitted to the points below 0.7 of the saturation index, and
 * getTcpReply sends the series, both fits and the outcome.
 */
#include "imageprocessingworkflow/calibration/cameralinearitymeasurementcommand.h"

#include <algorithm>
#include <cmath>

#include <QJsonArray>

#include <boost/log/trivial.hpp>
#include <opencv2/imgproc.hpp>

#include "camera/camerainterfacecontroller.h"
#include "camera/icamerainterface.h"
#include "camera/imagebounds.h"
#include "camera/lightingcontrol.h"
#include "imageprocessingworkflow/calibration/fixedintegrationtimeimagecapturecommand.h"
#include "imageprocessingworkflow/commands/commandregistrar.h"
#include "imageprocessingworkflow/framework/requestlimits.h"

namespace KT7ImgProcWorkflow {

KT7_REGISTER_COMMAND(cameralinearitymeasurementcommand, CameraLinearityMeasurement, CameraLinearityMeasurementCommand)

namespace {

const char kLinearityLogName[] = "CameraLinearityMeasurementCommand";

// Each value is widened to double for the JSON array; quint32 and double values pass unchanged.
template <typename Number>
QJsonArray toJsonArray(const std::vector<Number>& values)
{
    QJsonArray array;
    for (const Number value : values)
        array.append(static_cast<double>(value));
    return array;
}

} // namespace

CameraLinearityMeasurementCommand::CameraLinearityMeasurementCommand(QObject* parent)
    : AbstractCommand(parent)
{
}

bool CameraLinearityMeasurementCommand::fromJson(const QJsonObject& request)
{
    if (!commandVersionIsCompatible(request, "1.0.0"))
        return false;
    qint32 brightness = 0;
    qint32 x = 0, y = 0, width = 0, height = 0;
    bool red = false, green = false, blue = false;
    if (!readUIntJsonProperty(request, QStringLiteral("LowerIntegrationTimeMilliseconds"), m_lowerTime)
        || !readUIntJsonProperty(request, QStringLiteral("UpperIntegrationTimeMilliseconds"), m_upperTime)
        || !readUIntJsonProperty(request, QStringLiteral("NumberOfMeasuredPoints"), m_points)
        || !readUIntJsonProperty(request, QStringLiteral("MillisecondsToWaitAfterLightIsOn"), m_waitAfterLightIsOn)
        || !readIntJsonProperty(request, QStringLiteral("LightingBrightness"), brightness)
        || !readIntJsonProperty(request, QStringLiteral("RoiX"), x)
        || !readIntJsonProperty(request, QStringLiteral("RoiY"), y)
        || !readIntJsonProperty(request, QStringLiteral("RoiWidth"), width)
        || !readIntJsonProperty(request, QStringLiteral("RoiHeight"), height)
        || !readBoolJsonProperty(request, QStringLiteral("GetImages"), m_getImages)
        || !readBoolJsonProperty(request, QStringLiteral("Red"), red)
        || !readBoolJsonProperty(request, QStringLiteral("Green"), green)
        || !readBoolJsonProperty(request, QStringLiteral("Blue"), blue))
        return false;
    // The ROI is not checked here; captureRoi checks it against each captured frame.
    m_roi = cv::Rect(x, y, width, height);
    // The step divides by the number of points, and the times must not wrap.
    if (m_points == 0 || m_points > MaxMeasuredPoints) {
        BOOST_LOG_TRIVIAL(error) << kLinearityLogName << ": " << m_points << " points, not 1 to " << MaxMeasuredPoints << "!";
        return false;
    }
    // Requiring lower <= upper keeps the unsigned difference in integrationTime from going below
    // zero; the request gives the times in milliseconds.
    if (m_lowerTime > m_upperTime || m_upperTime > FixedIntegrationTimeImageCaptureCommand::MaxIntegrationTimeMs) {
        BOOST_LOG_TRIVIAL(error) << kLinearityLogName << ": integration times " << m_lowerTime << " to " << m_upperTime
                                 << " ms are no range of the sensor!";
        return false;
    }
    if (m_waitAfterLightIsOn > MaxWaitAfterLightIsOnMs || brightness < 0 || brightness > 255) {
        BOOST_LOG_TRIVIAL(error) << kLinearityLogName << ": wait " << m_waitAfterLightIsOn << " ms or brightness "
                                 << brightness << " out of range!";
        return false;
    }
    // Each colour whose flag is true adds one entry, all at the same brightness.
    if (red)
        m_lights.emplace_back(Global::Red, brightness);
    if (green)
        m_lights.emplace_back(Global::Green, brightness);
    if (blue)
        m_lights.emplace_back(Global::Blue, brightness);
    return true;
}

quint32 CameraLinearityMeasurementCommand::integrationTime(quint32 point) const
{
    // Example: 10 to 50 ms over 4 points gives step 40000 / 4 = 10000 µs and times 10000, 20000,
    // 30000, 40000 µs. The upper time itself is never measured, because point stays below
    // m_points. The division truncates, so 0 to 1 ms over 3 points gives 0, 333 and 666 µs.
    const quint32 step = ((m_upperTime - m_lowerTime) * 1000u) / m_points;
    return m_lowerTime * 1000u + point * step;
}

bool CameraLinearityMeasurementCommand::run(PipelineContext&)
{
    // Cleared first so that a reply after a failed run reports Success false.
    m_success = false;
    ICameraInterface* camera = CameraInterfaceController::instance()->getCameraInterface();
    if (!camera) {
        setError(CaptureFailed, QStringLiteral("Camera linearity measurement failed! No camera."));
        BOOST_LOG_TRIVIAL(error) << errorMessage().toStdString();
        return false;
    }
    // Because && short-circuits, the lit pass runs only after a complete dark pass.
    m_success = measureDarkValues(*camera) && executeMeasurementsWithLighting(*camera);
    return m_success;
}

qint64 CameraLinearityMeasurementCommand::estimatedWork(const QJsonObject& request) const
{
    // Each point in the dark and lit: the sensor settles at the point's time,
    // then two captures and their ROI's statistics; no time is longer than
    // the upper one.
    const qint64 points = 2 * std::max<qint64>(requestInteger(request, "NumberOfMeasuredPoints", 1), 1);
    // The upper time is the longest time measured, so each point is costed at the upper time.
    const qint64 exposure = requestInteger(request, "UpperIntegrationTimeMilliseconds", 0);
    const qint64 point = RequestLimits::addWork(
        RequestLimits::addWork(RequestLimits::settleWork(exposure), 2 * RequestLimits::rawCaptureWork(exposure)),
        RequestLimits::CommandWork);
    return RequestLimits::addWork(RequestLimits::repeatedWork(points, point),
                                  RequestLimits::waitWork(requestInteger(request, "MillisecondsToWaitAfterLightIsOn", 0)));
}

// Sets the time, grabs one unmodified frame and copies the ROI out of it. It fails with
// CaptureFailed on an empty frame, and with RoiOutsideImage when the ROI does not fit the frame's
// size.
bool CameraLinearityMeasurementCommand::captureRoi(ICameraInterface& camera, quint32 microseconds, cv::Mat& roi)
{
    // A refused time shows in the frames; the measurement goes on with them.
    camera.setGlobalIntegrationTime(microseconds);
    const cv::Mat frame = camera.getUnmodifiedImageCapture();
    if (frame.empty()) {
        setError(CaptureFailed, QStringLiteral("Camera linearity measurement failed! No image at %1 µs: %2")
                                    .arg(microseconds)
                                    .arg(camera.m_errorMessage));
        BOOST_LOG_TRIVIAL(error) << errorMessage().toStdString();
        return false;
    }
    if (!ImageBounds::roiIsWithinImage(frame, m_roi.x, m_roi.y, m_roi.width, m_roi.height)) {
        setError(RoiOutsideImage,
                 QStringLiteral("Camera linearity measurement failed! The ROI x %1, y %2, width %3, height %4 does "
                                "not lie inside the image of %5 x %6 pixels.")
                     .arg(m_roi.x)
                     .arg(m_roi.y)
                     .arg(m_roi.width)
                     .arg(m_roi.height)
                     .arg(frame.cols)
                     .arg(frame.rows));
        BOOST_LOG_TRIVIAL(error) << errorMessage().toStdString();
        return false;
    }
    // frame(m_roi) is a view into frame's pixels; clone gives roi its own copy of them.
    roi = frame(m_roi).clone();
    return true;
}

bool CameraLinearityMeasurementCommand::measurePoint(ICameraInterface& camera, quint32 point, double& mean,
                                                     double& variance)
{
    const quint32 microseconds = integrationTime(point);
    // The time is noted before capturing, so a point that fails still appears in the list. Both
    // passes note their times, so after a full run the list holds each time twice: the dark pass
    // first, then the lit pass.
    m_usedIntegrationTimes.push_back(microseconds);
    cv::Mat first, second;
    if (!captureRoi(camera, microseconds, first) || !captureRoi(camera, microseconds, second))
        return false;
    getMeanAndVarianceOfTwoImages(first, second, mean, variance);
    return true;
}

bool CameraLinearityMeasurementCommand::measureDarkValues(ICameraInterface& camera)
{
    // One entry per point, in point order, so index point matches the lit pass that reads these
    // vectors.
    for (quint32 point = 0; point < m_points; ++point) {
        double mean = 0.0, variance = 0.0;
        if (!measurePoint(camera, point, mean, variance))
            return false;
        m_darkVariances.push_back(variance);
        m_darkMeans.push_back(mean);
    }
    return true;
}

bool CameraLinearityMeasurementCommand::executeMeasurementsWithLighting(ICameraInterface& camera)
{
    // Switches the colours off again however the pass ends.
    LightingControl lights(m_lights);
    if (!lights.switchLightOn()) {
        setError(LightsNotSwitched,
                 QStringLiteral("Camera linearity measurement failed! Could not switch on %1.").arg(colorsToString(m_lights)));
        BOOST_LOG_TRIVIAL(error) << errorMessage().toStdString();
        return false;
    }
    // A zero wait skips the pause. When pause returns false the pass ends, and the lights go off
    // when lights is destroyed.
    if (m_waitAfterLightIsOn != 0 && !pause(static_cast<int>(m_waitAfterLightIsOn)))
        return false;

    std::vector<cv::Point2f> meanCurve, varianceCurve;
    for (quint32 point = 0; point < m_points; ++point) {
        double mean = 0.0, variance = 0.0;
        if (!measurePoint(camera, point, mean, variance))
            return false;
        // Subtracts the dark mean and dark variance of the same index.
        mean -= m_darkMeans[point];
        variance -= m_darkVariances[point];
        // The variance curve plots the corrected variance against the corrected mean. The mean
        // curve plots the corrected mean against the integration time in µs.
        varianceCurve.emplace_back(static_cast<float>(mean), static_cast<float>(variance));
        m_varianceValues.push_back(variance);
        meanCurve.emplace_back(static_cast<float>(integrationTime(point)), static_cast<float>(mean));
        m_meanValues.push_back(mean);
    }

    // Example: corrected variances 1, 2, 3, 5, 4, 4 give index 3, the last value above both values
    // before it. fittedPoints(3) = lround(2.1) = 2, so both fits use points 0 and 1.
    m_saturationIndex = getSaturationIndex(m_varianceValues);
    const int kept = fittedPoints(m_saturationIndex);
    // Any index of 2 or more gives at least lround(1.4) = 1 point, so this case arises only from
    // index 0.
    if (kept < 1) {
        setError(SaturationIndexNotFound,
                 QStringLiteral("Camera linearity measurement failed! The variance of the %1 points never rises above "
                                "both points before it: no point to fit.")
                     .arg(m_points));
        BOOST_LOG_TRIVIAL(error) << errorMessage().toStdString();
        return false;
    }
    // Keeps the first kept points. kept is below the index, and the index is below m_points, so it
    // is always within the curves.
    meanCurve.resize(kept);
    varianceCurve.resize(kept);
    m_meanRegression = regression(meanCurve);
    m_varianceRegression = regression(varianceCurve);
    return true;
}

void CameraLinearityMeasurementCommand::getMeanAndVarianceOfTwoImages(const cv::Mat& first, const cv::Mat& second,
                                                                      double& mean, double& variance)
{
    cv::Mat a, b;
    // Signed 16-bit lets b - a keep negative differences; unsigned arithmetic would clip them at
    // zero.
    first.convertTo(a, CV_16S);
    second.convertTo(b, CV_16S);
    cv::Scalar differenceMean, differenceStdDev;
    cv::meanStdDev(b - a, differenceMean, differenceStdDev);
    // The difference cancels what the two frames share. Its variance is the sum of both frames'
    // temporal variances, hence the half. Example: a = 10, 12 and b = 12, 10 give differences 2
    // and -2, standard deviation 2, variance 4 * 0.5 = 2, and mean 22 * 0.5 = 11. Only channel 0
    // is used.
    variance = differenceStdDev[0] * differenceStdDev[0] * 0.5;
    mean = cv::mean(a + b)[0] * 0.5;
}

int CameraLinearityMeasurementCommand::getSaturationIndex(const std::vector<double>& variances)
{
    // The scan runs from the end downwards, so the last rise wins. With fewer than three values
    // the loop never runs and the result is 0.
    for (int k = static_cast<int>(variances.size()) - 1; k >= 2; --k) {
        if (variances[k] > variances[k - 1] && variances[k] > variances[k - 2])
            return k;
    }
    return 0;
}

int CameraLinearityMeasurementCommand::fittedPoints(int saturationIndex)
{
    // Example: index 10 gives 7 points, index 2 gives 1, and index 0 gives 0.
    return static_cast<int>(std::lround(saturationIndex * 0.7));
}

cv::Vec4f CameraLinearityMeasurementCommand::regression(const std::vector<cv::Point2f>& points)
{
    cv::Vec4f line;
    // With DIST_L2 this is an ordinary least-squares fit, and param 0 lets OpenCV choose its own
    // value. The result is a unit direction (vx, vy) and a point (x0, y0) on the line.
    cv::fitLine(points, line, cv::DIST_L2, 0, 0.01, 0.01);
    return line;
}

// When a run fails before fitting, the regressions keep their initial values and the series hold
// only the points measured so far.
TcpReply CameraLinearityMeasurementCommand::getTcpReply()
{
    QJsonObject reply;
    reply.insert(QStringLiteral("MeanValues"), toJsonArray(m_meanValues));
    reply.insert(QStringLiteral("UsedIntegrationTimesMicroseconds"), toJsonArray(m_usedIntegrationTimes));
    reply.insert(QStringLiteral("VarianceValues"), toJsonArray(m_varianceValues));
    reply.insert(QStringLiteral("SaturationIndex"), m_saturationIndex);
    reply.insert(QStringLiteral("MeanRegressionUnitVectorX"), m_meanRegression[0]);
    reply.insert(QStringLiteral("MeanRegressionUnitVectorY"), m_meanRegression[1]);
    reply.insert(QStringLiteral("MeanRegressionPointX"), m_meanRegression[2]);
    reply.insert(QStringLiteral("MeanRegressionPointY"), m_meanRegression[3]);
    reply.insert(QStringLiteral("VarianceRegressionUnitVectorX"), m_varianceRegression[0]);
    reply.insert(QStringLiteral("VarianceRegressionUnitVectorY"), m_varianceRegression[1]);
    reply.insert(QStringLiteral("VarianceRegressionPointX"), m_varianceRegression[2]);
    reply.insert(QStringLiteral("VarianceRegressionPointY"), m_varianceRegression[3]);
    reply.insert(QStringLiteral("Success"), m_success);
    reply.insert(QStringLiteral("ErrorMessage"), errorMessage());
    return keepReply(CameraLinearityMeasurement, reply);
}

} // namespace KT7ImgProcWorkflow
