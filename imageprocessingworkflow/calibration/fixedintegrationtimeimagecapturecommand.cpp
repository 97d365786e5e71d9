/*
 * A capture command with a fixed exposure and a fixed set of lights. fromJson reads the exposure
 * and the (colour, brightness) pairs; run switches those lights on, sets the exposure, takes a raw
 * capture, puts it into the pipeline and switches the same colours off again. It is also
 * registered as the FixedTimeCapture factory, where callers fill it through setIntegrationTime,
 * setColBr or setAllBr and then call takeFrame instead of parsing a request. setSearchArea crops a
 * frame to a window clipped at the frame's edges.
 */
#include "imageprocessingworkflow/calibration/fixedintegrationtimeimagecapturecommand.h"

#include <algorithm>
#include <memory>

#include <QJsonArray>
#include <QJsonDocument>

#include <boost/log/trivial.hpp>

#include "camera/camerainterfacecontroller.h"
#include "camera/icamerainterface.h"
#include "imageprocessingworkflow/commands/commandregistrar.h"

namespace KT7ImgProcWorkflow {

KT7_REGISTER_COMMAND(fixedintegrationtimeimagecapturecommand, FixedIntegrationTimeImageCapture,
                     FixedIntegrationTimeImageCaptureCommand)

namespace {

// The barcode search's fixed-time capture, registered with this command.
const bool kRegisteredAsFixedTimeCapture = [] {
    // Runs during static initialisation; each call of the factory builds a new command.
    FixedTimeCapture::registerFactory([] { return std::make_unique<FixedIntegrationTimeImageCaptureCommand>(); });
    return true;
}();

const char kFixedCaptureLogPrefix[] = "FixedIntegrationTimeImageCaptureCommand::execute ";

// Numbers outside the range are refused; anything else reads as 0, as it always has.
bool isWithin(const QJsonValue& value, double minimum, double maximum)
{
    // Example: an Item2 of 300 is refused, while a string or a missing value passes here and
    // toInt(0) then reads it as 0.
    return !value.isDouble() || (value.toDouble() >= minimum && value.toDouble() <= maximum);
}

} // namespace

FixedIntegrationTimeImageCaptureCommand::FixedIntegrationTimeImageCaptureCommand(QObject* parent)
    : CaptureImageCommand(false, false, parent)
{
    (void)kRegisteredAsFixedTimeCapture;
}

FixedIntegrationTimeImageCaptureCommand::~FixedIntegrationTimeImageCaptureCommand() = default;

bool FixedIntegrationTimeImageCaptureCommand::setIntegrationTime(int milliseconds)
{
    // Negative values are refused before the unsigned cast, which would otherwise turn them into a
    // huge value that could pass the range test.
    if (milliseconds < 0 || static_cast<quint32>(milliseconds) > MaxIntegrationTimeMs) {
        BOOST_LOG_TRIVIAL(error) << "FixedIntegrationTimeImageCaptureCommand: integration time " << milliseconds
                                 << " ms is out of range!";
        return false;
    }
    m_integrationTime = static_cast<quint32>(milliseconds);
    return true;
}

bool FixedIntegrationTimeImageCaptureCommand::setColBr(Global::Color color, int brightness)
{
    // Entries are only appended: setting the same colour twice leaves two entries, and the result
    // is always true.
    m_lights.emplace_back(color, brightness);
    return true;
}

bool FixedIntegrationTimeImageCaptureCommand::setAllBr(int brightness)
{
    // Each call appends three entries, one per colour.
    for (const Global::Color color : {Global::Red, Global::Green, Global::Blue})
        setColBr(color, brightness);
    return true;
}

std::vector<Global::Color> FixedIntegrationTimeImageCaptureCommand::toSimpleColor() const
{
    // Keeps the order and any duplicates of m_lights, so switching off addresses exactly the
    // colours that were switched on.
    std::vector<Global::Color> colors;
    colors.reserve(m_lights.size());
    for (const auto& light : m_lights)
        colors.push_back(std::get<0>(light));
    return colors;
}

cv::Mat FixedIntegrationTimeImageCaptureCommand::setSearchArea(const cv::Mat& image, cv::Rect rectangle)
{
    // A window reaching past the frame is cut to it.
    const cv::Rect inside = rectangle & cv::Rect(0, 0, image.cols, image.rows);
    // A window that lies entirely outside the frame gives an empty Mat; otherwise the result is a
    // view that shares the frame's data.
    if (inside.empty())
        return cv::Mat();
    return image(inside);
}

bool FixedIntegrationTimeImageCaptureCommand::fromJson(const QJsonObject& request)
{
    if (!commandVersionIsCompatible(request, "1.0.0"))
        return false;
    quint32 milliseconds = 0;
    if (!readUIntJsonProperty(request, QStringLiteral("IntegrationTimeMilliseconds"), milliseconds))
        return false;
    if (milliseconds > MaxIntegrationTimeMs) {
        BOOST_LOG_TRIVIAL(error) << "FixedIntegrationTimeImageCaptureCommand: IntegrationTimeMilliseconds "
                                 << milliseconds << " does not fit the sensor's exposure!";
        return false;
    }
    m_integrationTime = milliseconds;

    const QLatin1String lightsKey("ColorToLightingBrightness");
    // The key is required, but an empty array is accepted and produces a capture with no lights
    // listed.
    if (!request.contains(lightsKey))
        return false;
    for (const QJsonValue& value : request.value(lightsKey).toArray()) {
        const QJsonObject light = value.toObject();
        const QJsonValue color = light.value(QLatin1String("Item1"));
        const QJsonValue brightness = light.value(QLatin1String("Item2"));
        // A colour the lighting does not have, or a value the driver cannot take, is refused
        // before anything is switched.
        if (!isWithin(color, 0, 2) || !isWithin(brightness, 0, 255)) {
            BOOST_LOG_TRIVIAL(error) << "FixedIntegrationTimeImageCaptureCommand: light "
                                     << QJsonDocument(light).toJson(QJsonDocument::Compact).toStdString()
                                     << " is not a colour 0 to 2 with a brightness 0 to 255!";
            // Clears every entry, including any added before this call, so a refused request
            // switches nothing on.
            m_lights.clear();
            return false;
        }
        setColBr(static_cast<Global::Color>(color.toInt(0)), brightness.toInt(0));
    }
    return true;
}

bool FixedIntegrationTimeImageCaptureCommand::takeFrame(PipelineContext& pipeline)
{
    // Runs the command through the base class's execute rather than calling run directly.
    return execute(pipeline);
}

bool FixedIntegrationTimeImageCaptureCommand::run(PipelineContext& pipeline)
{
    // A failed capture leaves no frame of an earlier one.
    setCapturedImage(pipeline, cv::Mat());
    ICameraInterface* camera = CameraInterfaceController::instance()->getCameraInterface();
    if (!camera) {
        BOOST_LOG_TRIVIAL(error) << "FixedIntegrationTimeImageCaptureCommand: No camera!";
        setError(CaptureFailed, QStringLiteral("Could not capture image!"));
        return false;
    }
    // When switching the lights on fails, no switch-off is attempted.
    if (!camera->switchLightsOn(m_lights)) {
        setError(LightsNotSwitched, QStringLiteral("Camera: Could not switch lights on!"));
        return false;
    }
    // Milliseconds to microseconds, as the camera expects: 50 ms becomes 50000.
    if (!camera->setGlobalIntegrationTime(m_integrationTime * 1000u))
        return failWithCameraError(camera, " camera->setGlobalIntegrationTime() failed: ");
    const cv::Mat image = camera->getUnmodifiedImageCapture();
    if (image.empty())
        return failWithCameraError(camera, " camera->getUnmodifiedImageCapture() failed: ");
    setCapturedImage(pipeline, image);
    // The result of switching the lights off is not checked; the capture still counts as
    // successful.
    camera->switchLightsOff(toSimpleColor());
    BOOST_LOG_TRIVIAL(trace) << kFixedCaptureLogPrefix << " rawImage " << " rows=" << image.rows << " cols=" << image.cols;
    return true;
}

bool FixedIntegrationTimeImageCaptureCommand::failWithCameraError(ICameraInterface* camera, const char* step)
{
    // The camera's own code and message become the command's error, and the lights are switched
    // off on this path too.
    setError(camera->m_errorCode, camera->m_errorMessage);
    BOOST_LOG_TRIVIAL(trace) << kFixedCaptureLogPrefix << step << camera->m_errorMessage.toStdString();
    camera->switchLightsOff(toSimpleColor());
    return false;
}

} // namespace KT7ImgProcWorkflow
