/*
 * Measures how steady the lighting is over a number of iterations. In each iteration the selected
 * colours are switched on at one brightness and a set number of captures are taken at a fixed
 * exposure. Each capture's mean gray value inside the gray-value target area is logged as a
 * timestamped, semicolon-separated row. fromJson reads and bounds the request; run writes the
 * header rows, sets the exposure and calls captureImage once per iteration. captureImage switches
 * the lights on through a LightingControl, waits, and measures each capture. Captures can also be
 * kept as base64 PNGs counted against the reply size; getTcpReply returns the text, the images and
 * Success.
 */
#include "imageprocessingworkflow/calibration/lightingstabilitymeasurementcommand.h"

#include <algorithm>

#include <QDateTime>
#include <QJsonArray>
#include <QLocale>

#include <boost/log/trivial.hpp>

#include "camera/camerainterfacecontroller.h"
#include "camera/icamerainterface.h"
#include "camera/imagebounds.h"
#include "camera/lightingcontrol.h"
#include "camera/settingscontroller.h"
#include "common/settings_calibration.h"
#include "imageprocessingworkflow/calibration/fixedintegrationtimeimagecapturecommand.h"
#include "imageprocessingworkflow/commands/commandregistrar.h"
#include "imageprocessingworkflow/framework/requestlimits.h"
#include "imageprocessingworkflow/framework/utility.h"

namespace KT7ImgProcWorkflow {

KT7_REGISTER_COMMAND(lightingstabilitymeasurementcommand, LightingStabilityMeasurement,
                     LightingStabilityMeasurementCommand)

namespace {

const char kStabilityLogPrefix[] = "LightingStabilityMeasurementCommand: ";

// The gray-value target area without a calibration file.
const cv::Rect kDefaultRoi(946, 1712, 110, 110);
// The reply's text around the measurement and the images.
const qint64 kReplyFrameBytes = 4096;

void logUnparsed(const char* key)
{
    BOOST_LOG_TRIVIAL(error) << kStabilityLogPrefix << "Could not parse " << key << " property!";
}

// Falls back to the fixed area when there are no calibration settings.
cv::Rect grayValueTargetRoi()
{
    const SettingsCalibration* calibration = SettingsController::instance()->calibrationSettings();
    return calibration ? calibration->grayValueTargetRoi() : kDefaultRoi;
}

} // namespace

LightingStabilityMeasurementCommand::LightingStabilityMeasurementCommand(QObject* parent)
    : AbstractCommand(parent)
{
}

bool LightingStabilityMeasurementCommand::fromJson(const QJsonObject& request)
{
    if (!commandVersionIsCompatible(request, "1.0.0"))
        return false;
    // While the request is read the code is JsonParseError, with the current message kept, so a
    // refused request reports it; only a complete read resets it to CommandNotExecuted.
    setError(JsonParseError, errorMessage());
    m_lights.clear();
    if (!readRequest(request)) {
        // readRequest may have added lights before a later check failed, so a refused request
        // leaves none behind.
        m_lights.clear();
        return false;
    }
    setError(CommandNotExecuted, errorMessage());
    return true;
}

bool LightingStabilityMeasurementCommand::readRequest(const QJsonObject& request)
{
    // Tables of key and member pointer let one loop read each group of fields; the unsigned table
    // is walked again below for the pause limit.
    const struct {
        const char* key;
        quint32* value;
    } unsignedKeys[] = {{"MillisecondsOfPauseAfterIteration", &m_pauseAfterIteration},
                        {"MillisecondsToWaitAfterLightIsOn", &m_waitAfterLightOn}};
    const struct {
        const char* key;
        qint32* value;
    } intKeys[] = {{"LightingBrightness", &m_brightness},
                   {"NumberOfIterations", &m_iterations},
                   {"NumberOfCapturesPerIteration", &m_capturesPerIteration}};

    if (!readUIntJsonProperty(request, QStringLiteral("IntegrationTimeMilliseconds"), m_integrationTime)) {
        logUnparsed("IntegrationTimeMilliseconds");
        return false;
    }
    for (const auto& key : intKeys) {
        if (!readIntJsonProperty(request, QLatin1String(key.key), *key.value)) {
            logUnparsed(key.key);
            return false;
        }
    }
    for (const auto& key : unsignedKeys) {
        if (!readUIntJsonProperty(request, QLatin1String(key.key), *key.value)) {
            logUnparsed(key.key);
            return false;
        }
    }
    const struct {
        const char* key;
        Global::Color color;
    } colorKeys[] = {{"Red", Global::Red}, {"Green", Global::Green}, {"Blue", Global::Blue}};
    for (const auto& key : colorKeys) {
        bool on = false;
        if (!readBoolJsonProperty(request, QLatin1String(key.key), on)) {
            logUnparsed(key.key);
            return false;
        }
        // Each colour set true adds a light at the common brightness: Red and Blue true with
        // brightness 100 give {(Red, 100), (Blue, 100)}. The brightness is only range-checked
        // further down, which is why fromJson clears the list on failure.
        if (on)
            m_lights.emplace_back(key.color, m_brightness);
    }
    if (!readBoolJsonProperty(request, QStringLiteral("GetImages"), m_sendImages)) {
        logUnparsed("GetImages");
        return false;
    }

    // Values the sensor, the LED driver or the memory cannot take.
    if (m_integrationTime > FixedIntegrationTimeImageCaptureCommand::MaxIntegrationTimeMs) {
        BOOST_LOG_TRIVIAL(error) << kStabilityLogPrefix << "IntegrationTimeMilliseconds " << m_integrationTime
                                 << " does not fit the sensor's exposure!";
        return false;
    }
    if (m_brightness < 0 || m_brightness > 255) {
        BOOST_LOG_TRIVIAL(error) << kStabilityLogPrefix << "LightingBrightness " << m_brightness << " is not within 0 to 255!";
        return false;
    }
    // Both the pause between iterations and the wait after the lights go on share the MaxPauseMs
    // limit.
    for (const auto& key : unsignedKeys) {
        if (*key.value > MaxPauseMs) {
            BOOST_LOG_TRIVIAL(error) << kStabilityLogPrefix << key.key << ' ' << *key.value << " is more than "
                                     << MaxPauseMs << " ms!";
            return false;
        }
    }
    // A separate capture limit applies when images are returned.
    const qint64 limit = m_sendImages ? MaxCapturesWithImages : MaxCaptures;
    if (captureCount() > limit) {
        BOOST_LOG_TRIVIAL(error) << kStabilityLogPrefix << captureCount() << " captures are asked for, but at most " << limit
                                 << (m_sendImages ? " with images" : "") << " are allowed!";
        return false;
    }
    if (m_iterations > MaxIterations) {
        BOOST_LOG_TRIVIAL(error) << kStabilityLogPrefix << m_iterations << " iterations are asked for, but at most "
                                 << MaxIterations << " are allowed!";
        return false;
    }
    return true;
}

// Works from the raw request before fromJson has run, so absent fields count as 0 and iterations
// as at least one. Total work = settle time at the exposure + iterations × (command work, the wait
// after the lights go on, captures × capture) + (iterations − 1) pauses. Three iterations
// therefore have two pauses, as run pauses only before iterations 2 onward.
qint64 LightingStabilityMeasurementCommand::estimatedWork(const QJsonObject& request) const
{
    const qint64 iterations = std::max<qint64>(requestInteger(request, "NumberOfIterations", 1), 1);
    const qint64 captures = requestInteger(request, "NumberOfCapturesPerIteration", 0);
    const qint64 exposure = requestInteger(request, "IntegrationTimeMilliseconds", 0);
    // Each capture's frames and its mean, and its PNG when asked for.
    const bool images = request.value(QLatin1String("GetImages")).toBool();
    const qint64 capture = RequestLimits::addWork(
        RequestLimits::rawCaptureWork(exposure),
        (images ? RequestLimits::PngFramePasses * RequestLimits::FramePixels : 0) + RequestLimits::CommandWork);
    // Lights on, the wait, the captures and lights off; a pause between iterations.
    const qint64 iteration = RequestLimits::addWork(
        RequestLimits::addWork(RequestLimits::CommandWork,
                               RequestLimits::waitWork(requestInteger(request, "MillisecondsToWaitAfterLightIsOn", 0))),
        RequestLimits::repeatedWork(captures, capture));
    // First the sensor settles at the exposure.
    return RequestLimits::addWork(
        RequestLimits::addWork(RequestLimits::settleWork(exposure), RequestLimits::repeatedWork(iterations, iteration)),
        RequestLimits::repeatedWork(iterations - 1,
                                    RequestLimits::waitWork(requestInteger(request, "MillisecondsOfPauseAfterIteration", 0))));
}

// Mirrors run: the first iteration always happens, so 0 or negative iterations count as one, and
// negative captures count as none; 0 iterations with 5 captures gives 5. The product is taken in
// qint64 so that two large ints cannot overflow.
qint64 LightingStabilityMeasurementCommand::captureCount() const
{
    return qint64(std::max(m_iterations, 1)) * std::max(m_capturesPerIteration, 0);
}

bool LightingStabilityMeasurementCommand::run(PipelineContext&)
{
    // Outputs are reset so a failed rerun returns no stale rows or images.
    m_success = false;
    m_measurement.clear();
    m_images.clear();
    m_imageBytes = 0;
    ICameraInterface* camera = CameraInterfaceController::instance()->getCameraInterface();
    if (!camera) {
        setError(CaptureFailed, QStringLiteral("Could not capture image!"));
        BOOST_LOG_TRIVIAL(error) << kStabilityLogPrefix << "No camera!";
        return false;
    }
    QTextStream stream(&m_measurement);
    // Three blocks: a header with one row of the request's parameters, a blank line, then the
    // header of the per-capture rows.
    stream << "Color;" << "Brightness;" << "#Iterations;" << "Image Captures per Iteration;"
           << "Integeration Time (ms);" << "Ms pause after iteration (light is off);" << "Ms pause after light is on;"
           << '\n';
    stream << colorsToString(m_lights) << ';' << m_brightness << ';' << m_iterations << ';' << m_capturesPerIteration
           << ';' << m_integrationTime << ';' << m_pauseAfterIteration << ';' << m_waitAfterLightOn << "\n\n";
    stream << "Time;" << "Iteration;" << "#Captured Image;" << "mean Gray Value;" << '\n';

    // The request is in milliseconds and the camera takes microseconds: 35 becomes 35000.
    camera->setGlobalIntegrationTime(m_integrationTime * 1000u);
    // The first iteration starts at once; lights off and the pause come only before each later
    // one, so m_iterations of 0 or 1 both give a single iteration.
    if (!captureImage(stream, 1))
        return false;
    for (int iteration = 2; iteration <= m_iterations; ++iteration) {
        camera->switchAllLightsOff();
        if (!pause(static_cast<int>(m_pauseAfterIteration)) || !captureImage(stream, iteration))
            return false;
    }
    // Flushed so that m_measurement holds every row before the reply is built.
    stream.flush();
    m_success = true;
    return true;
}

bool LightingStabilityMeasurementCommand::captureImage(QTextStream& stream, int iteration)
{
    ICameraInterface* camera = CameraInterfaceController::instance()->getCameraInterface();
    if (!camera) {
        setError(CaptureFailed, QStringLiteral("Could not capture image!"));
        return false;
    }
    const cv::Rect roi = grayValueTargetRoi();
    // Switched off again when it goes, on every path.
    LightingControl lights(m_lights);
    if (!lights.switchLightOn()) {
        setError(LightsNotSwitched, QStringLiteral("Camera: Could not switch lights on!"));
        BOOST_LOG_TRIVIAL(error) << kStabilityLogPrefix << "Could not switch the lights on in iteration " << iteration << "!";
        return false;
    }
    // A wait of 0 skips the pause call; a failed pause ends the run.
    if (m_waitAfterLightOn != 0 && !pause(static_cast<int>(m_waitAfterLightOn)))
        return false;
    // Stops at the first failed capture; rows already written stay in the measurement text.
    for (int capture = 1; capture <= m_capturesPerIteration; ++capture) {
        double mean = 0;
        if (!measure(*camera, roi, iteration, capture, mean))
            return false;
        logGrayValue(stream, iteration, capture, mean);
    }
    return true;
}

// mean is set only when the capture, the area check and any image step succeed.
bool LightingStabilityMeasurementCommand::measure(ICameraInterface& camera, const cv::Rect& roi, int iteration,
                                                  int capture, double& mean)
{
    const cv::Mat image = camera.getUnmodifiedImageCapture();
    if (image.empty()) {
        setError(camera.m_errorCode, camera.m_errorMessage);
        BOOST_LOG_TRIVIAL(error) << kStabilityLogPrefix << camera.m_errorMessage.toStdString();
        return false;
    }
    // The target area must lie fully inside the image before it is cut out for the mean; otherwise
    // the run fails with FlatfieldRoiEmpty.
    if (!ImageBounds::roiIsWithinImage(image, roi.x, roi.y, roi.width, roi.height)) {
        setError(FlatfieldRoiEmpty, QStringLiteral("The gray value target area (%1, %2, %3, %4) is not inside the image "
                                                   "of %5 x %6 pixels!")
                                        .arg(roi.x).arg(roi.y).arg(roi.width).arg(roi.height)
                                        .arg(image.cols).arg(image.rows));
        BOOST_LOG_TRIVIAL(error) << kStabilityLogPrefix << errorMessage().toStdString();
        return false;
    }
    if (m_sendImages) {
        // Names such as Iteration2_ImageCapture3.png tie each image to its row.
        const QString name = QStringLiteral("Iteration%1_ImageCapture%2.png").arg(iteration).arg(capture);
        const QByteArray png = Utility::matToBase64Png(image, 3);
        // Counted as it grows: the reply must fit one frame of the link.
        m_imageBytes += png.size() + name.size();
        // The check runs before the image is kept, so the run stops at the first image that would
        // overflow the reply, and m_images holds only those that fit.
        if (m_imageBytes + m_measurement.size() + kReplyFrameBytes > RequestLimits::MaxReplyBytes) {
            setError(GenericCommandExecutionError,
                     QStringLiteral("The reply would be longer than %1 bytes").arg(RequestLimits::MaxReplyBytes));
            BOOST_LOG_TRIVIAL(error) << kStabilityLogPrefix << "The images up to " << name.toStdString()
                                     << " do not fit a reply of at most " << RequestLimits::MaxReplyBytes << " bytes!";
            return false;
        }
        m_images.emplace_back(name, png);
    }
    // Mean of the first channel over the target area.
    mean = cv::mean(image(roi))[0];
    return true;
}

void LightingStabilityMeasurementCommand::logGrayValue(QTextStream& stream, int iteration, int capture,
                                                       double meanGrayValue)
{
    // German number format gives a decimal comma and, with grouping omitted, no thousands
    // separator; 'g' with 6 digits turns 1234.56789 into 1234,57.
    QLocale german(QLocale::German);
    german.setNumberOptions(QLocale::OmitGroupSeparator);
    // Milliseconds follow a colon, as in 12:00:05:123.
    stream << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz")) << ';' << iteration
           << ';' << capture << ';' << german.toString(meanGrayValue, 'g', 6) << '\n';
}

TcpReply LightingStabilityMeasurementCommand::getTcpReply()
{
    QJsonArray images;
    // Each image becomes its own one-key object mapping the file name to the base64 text.
    for (const auto& image : m_images)
        images.append(QJsonObject{{image.first, QString::fromLatin1(image.second)}});
    QJsonObject reply;
    // Measurement is sent even after a failure, and then holds the rows written so far.
    reply.insert(QStringLiteral("Measurement"), m_measurement);
    reply.insert(QStringLiteral("FilenameToBase64PngImage"), images);
    reply.insert(QStringLiteral("Success"), m_success);
    return keepReply(LightingStabilityMeasurement, reply);
}

} // namespace KT7ImgProcWorkflow
