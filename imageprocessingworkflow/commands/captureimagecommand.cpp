/*
 * Captures one frame, or the mean of several frames, through the camera interface under the
 * requested lights. The exposure can be chosen by the gray-value target, single frames get a
 * drawer check, and the result is stored as the pipeline's CapturedImage. The static helpers
 * derive crops from that stored image: the upper search area, its median-smoothed copy cached in
 * CapturedImage, and the lower drawer-reference area. The colour setters, fromJson and run share
 * m_colors, whose first entry picks the exposure colour (red when the list is empty). The reply
 * encodes m_image, which run resets before capturing.
 */
#include "imageprocessingworkflow/commands/captureimagecommand.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>

#include <QJsonArray>

#include <boost/log/trivial.hpp>
#include <opencv2/imgproc.hpp>

#include "camera/camerainterfacecontroller.h"
#include "camera/drawercheck.h"
#include "camera/icamerainterface.h"
#include "camera/lightingswitch.h"
#include "imageprocessingworkflow/commands/commandregistrar.h"
#include "imageprocessingworkflow/commands/commandsettings.h"
#include "imageprocessingworkflow/commands/durationlog.h"
#include "imageprocessingworkflow/commands/recordimage.h"
#include "imageprocessingworkflow/framework/jsonvalueconversion.h"
#include "imageprocessingworkflow/framework/pipelinecontext.h"
#include "imageprocessingworkflow/framework/requestlimits.h"

namespace KT7ImgProcWorkflow {

KT7_REGISTER_COMMAND(captureimagecommand, CaptureImage, CaptureImageCommand)

namespace {

const QString kCaptureParseError = QStringLiteral("JsonCommand could not be parsed");

bool hasPixels(const cv::Mat& image)
{
    // A header without pixel data, or a Mat with zero elements, counts as no capture.
    return image.data && image.total() > 0;
}

// The smoothed search area's pixels, kept from one capture to the next.
struct SmoothingBuffer
{
    cv::Mat pixels;
};

// The median-blurred area in the pipeline's buffer, unless a result of an
// earlier capture still shows those pixels: then in a buffer of its own.
cv::Mat medianBlurred(PipelineContext& pipeline, const cv::Mat& area, int aperture)
{
    // cv::Mat shares pixels through a reference count. If an earlier CapturedImage still holds the
    // Mat returned last time, writing in place would alter those pixels, so the buffer is detached
    // first and medianBlur allocates new pixels. Otherwise the same allocation is reused from one
    // capture to the next.
    cv::Mat& buffer = pipeline.workspace<SmoothingBuffer>().pixels;
    if (buffer.u && buffer.u->refcount > 1)
        buffer = cv::Mat();
    cv::medianBlur(area, buffer, aperture);
    // The returned header shares its pixels with the buffer, which is why the refcount check above
    // is needed on the next call.
    return buffer;
}

} // namespace

CaptureImageCommand::CaptureImageCommand(bool useGrayValueTarget, bool checkDrawer, QObject* parent)
    : AbstractCommand(parent)
    , m_useGrayValueTarget(useGrayValueTarget)
    , m_checkDrawer(checkDrawer)
{
    // Preset here, so a failure that sets no message of its own still reports this text.
    setErrorMessage(QStringLiteral("Could not capture image"));
}

CaptureImageCommand::~CaptureImageCommand() = default;

void CaptureImageCommand::setColor(Global::Color color)
{
    // Appends instead of replacing, so these calls add to any colours that fromJson reads.
    m_colors.push_back(color);
}

bool CaptureImageCommand::setColBr(Global::Color color, int)
{
    m_colors.push_back(color);
    return true;
}

bool CaptureImageCommand::setAllBr(int)
{
    // Appended in this order, so on an empty list red becomes the exposure colour.
    m_colors.insert(m_colors.end(), {Global::Red, Global::Green, Global::Blue});
    return true;
}

void CaptureImageCommand::setNumberAveragedImage(int count)
{
    // A count of 1 or less makes run capture a single frame.
    m_numberAveragedImages = count;
}

void CaptureImageCommand::ignoreGrayValueSaturationError(bool ignore)
{
    m_ignoreGrayValueSaturationError = ignore;
}

bool CaptureImageCommand::fromJson(const QJsonObject& request)
{
    if (!commandVersionIsCompatible(request, "2.0.0"))
        return false;
    qint32 count = 0;
    if (!readIntJsonProperty(request, QStringLiteral("NAI"), count)) {
        BOOST_LOG_TRIVIAL(error) << "CaptureImageCommand: Could not parse NAI property!";
        setError(JsonParseError, kCaptureParseError);
        return false;
    }
    // Every averaged frame is a full-size float accumulator pass: a peer
    // must not be able to ask for minutes of capturing.
    if (count > MaxAveragedImages) {
        BOOST_LOG_TRIVIAL(error) << "CaptureImageCommand: NAI " << count << " is above the maximum of "
                                 << MaxAveragedImages << "!";
        setError(JsonParseError, kCaptureParseError);
        return false;
    }
    // Zero and negative counts pass this check, and run then captures a single frame.
    m_numberAveragedImages = count;

    const QLatin1String colorKey("C");
    // If C is absent, the colours already set stay as they are.
    if (request.contains(colorKey)) {
        const QJsonArray colors = request.value(colorKey).toArray();
        // A C that is present but empty, or not an array (toArray then returns an empty array), is
        // refused.
        if (colors.isEmpty()) {
            BOOST_LOG_TRIVIAL(error) << "CaptureImageCommand: Property C is empty!";
            return false;
        }
        for (const QJsonValue& value : colors) {
            qint64 color = 0;
            // No range check is made here: any int is cast to Global::Color as it stands.
            if (!JsonValueConversion::toInteger(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max(), color)) {
                BOOST_LOG_TRIVIAL(error) << "CaptureImageCommand: Could not parse C property!";
                return false;
            }
            m_colors.push_back(static_cast<Global::Color>(color));
        }
    }

    if (!readBoolJsonProperty(request, QStringLiteral("FC"), m_flatfieldCorrection)) {
        BOOST_LOG_TRIVIAL(error) << "CaptureImageCommand: Could not parse FC property!";
        setError(JsonParseError, kCaptureParseError);
        return false;
    }
    const QLatin1String grayTargetKey("UseGrayValueTarget");
    // If the key is absent, the value given to the constructor is kept.
    if (request.contains(grayTargetKey))
        m_useGrayValueTarget = JsonValueConversion::toBool(request.value(grayTargetKey));
    return true;
}

qint64 CaptureImageCommand::estimatedWork(const QJsonObject& request) const
{
    // The estimate is made from the raw request: a missing NAI counts as 1 and the value is
    // clamped to 1..MaxAveragedImages, so NAI 0 counts as one frame.
    const qint64 frames = qBound<qint64>(1, requestInteger(request, "NAI", 1), MaxAveragedImages);
    const QJsonValue grayValueTarget = request.value(QLatin1String("UseGrayValueTarget"));
    // Uses the same default as fromJson, so the estimate matches the capture mode that run will
    // use.
    const bool search = grayValueTarget.isUndefined() ? m_useGrayValueTarget : JsonValueConversion::toBool(grayValueTarget);
    return RequestLimits::captureWork(frames, search);
}

bool CaptureImageCommand::run(PipelineContext& pipeline)
{
    // Reset first, so a failed capture leaves neither the old image nor the old colours for later
    // commands, and the reply shows no stale frame.
    CapturedImage& captured = pipeline.state<CapturedImage>();
    captured = CapturedImage();
    m_image = cv::Mat();
    const auto start = std::chrono::steady_clock::now();
    // Held as a local for the whole of run, across both the capture and the drawer check.
    const LightingSwitch lighting(QStringLiteral("capture"), m_colors);
    // Example: colours {Blue, Red} expose for blue, and no colours expose for red.
    const Global::Color exposureColor = m_colors.empty() ? Global::Red : m_colors.front();

    ICameraInterface* camera = CameraInterfaceController::instance()->getCameraInterface();
    if (!camera) {
        BOOST_LOG_TRIVIAL(error) << "CaptureImageCommand: No camera!";
        setError(CaptureFailed, QStringLiteral("Could not capture image!"));
        return false;
    }
    // Example: NAI 4 takes the mean path with a count of 4, while NAI 1, 0 or -3 take the
    // single-frame path.
    const bool averaged = m_numberAveragedImages > 1;
    const auto count = static_cast<unsigned>(std::max(m_numberAveragedImages, 1));
    cv::Mat image;
    if (m_useGrayValueTarget)
        image = averaged ? camera->getMeanImageCaptureByGrayValueTarget(count, m_flatfieldCorrection, exposureColor,
                                                                        m_ignoreGrayValueSaturationError)
                         : camera->getImageCaptureByGrayValueTarget(m_flatfieldCorrection, exposureColor,
                                                                    m_ignoreGrayValueSaturationError);
    else
        image = averaged ? camera->getMeanImageCapture(count, m_flatfieldCorrection, exposureColor)
                         : camera->getImageCapture(m_flatfieldCorrection, exposureColor);
    // Stored even when empty, so the pipeline image and the reply both show the same result.
    captured.setImage(image);
    m_image = image;
    // The camera's own error code and message become the command's error.
    if (!hasPixels(image)) {
        setError(camera->m_errorCode, camera->m_errorMessage);
        return false;
    }

    // Averaged captures checked every frame inside the camera.
    if (m_checkDrawer && m_numberAveragedImages == 1) {
        const std::unique_ptr<DrawerCheck> drawer = DrawerCheck::create();
        // A failed drawer check leaves the image stored but no lighting colours recorded, because
        // the colours are set only at the end.
        if (!drawer->drawerIsInserted(image)) {
            setError(drawer->errorCode(), drawer->errorMessage());
            return false;
        }
    }

    // Timing is written only when capture debugging is enabled.
    if (CommandSettings::captureDebugEnabled())
        DurationLog::append(QStringLiteral("ImageCaptureDuration.txt"),
                            QStringLiteral("CaptureImageCommand: Image captured in "), start,
                            std::chrono::steady_clock::now());
    captured.setLightingColors(m_colors);
    return true;
}

void CaptureImageCommand::toJson()
{
    QJsonObject reply;
    writePngImage(reply, m_image);
    m_tcpReply = keepReply(CaptureImage, reply);
}

TcpReply CaptureImageCommand::getTcpReply()
{
    toJson();
    return m_tcpReply;
}

// Replacing the whole CapturedImage also clears its lighting colours and any cached smoothed area.
void CaptureImageCommand::setCapturedImage(PipelineContext& pipeline, const cv::Mat& image)
{
    CapturedImage& captured = pipeline.state<CapturedImage>();
    captured = CapturedImage();
    captured.setImage(image);
    m_image = image;
}

cv::Mat CaptureImageCommand::capturedImage(PipelineContext& pipeline)
{
    // The returned header shares its pixels with the pipeline's image.
    return pipeline.state<CapturedImage>().image();
}

cv::Mat CaptureImageCommand::cropToSearchArea(const cv::Mat& image)
{
    if (image.empty())
        return cv::Mat();
    // A frame smaller than the configured band gives what it has. Bounded
    // before the subtraction, so that no stored number can make it wrap.
    const int band = std::min(std::max(CommandSettings::upperSearchAreaHeight(), 1), image.rows + 1);
    // Example: a setting of 600 on a 1000-row frame keeps 599 rows; on a 400-row frame the band
    // becomes 401 and all 400 rows are kept; a setting of 0 or below gives a band of 1 and zero
    // rows.
    const int height = band - 1;
    return image(cv::Rect(0, 0, image.cols, height));
}

cv::Mat CaptureImageCommand::searchArea(PipelineContext& pipeline)
{
    return cropToSearchArea(capturedImage(pipeline));
}

cv::Mat CaptureImageCommand::smoothedSearchArea(PipelineContext& pipeline)
{
    CapturedImage& captured = pipeline.state<CapturedImage>();
    // The smoothed area is cached per capture: setImage clears it, so the first call after a
    // capture computes it.
    if (hasPixels(captured.smoothedSearchArea()))
        return captured.smoothedSearchArea();
    const cv::Mat area = searchArea(pipeline);
    // Empty when there is no image or when the band has no rows.
    if (area.empty())
        return cv::Mat();
    const int aperture = CommandSettings::medianSmoothingAperture();
    // An aperture of 0 means no smoothing, so the crop itself is cached and shares its pixels with
    // the captured image.
    if (aperture == 0) {
        captured.setSmoothedSearchArea(area);
    } else if (aperture < 0 || aperture % 2 == 0 || aperture > std::max(area.rows, area.cols)) {
        // The median filter takes odd apertures only, and one wider than the
        // area would have the filter border it by more than the area itself;
        // no search on an image smoothed some other way than configured.
        BOOST_LOG_TRIVIAL(error) << "CaptureImageCommand: Median smoothing aperture " << aperture
                                 << " is not an odd positive number within the search area!";
        return cv::Mat();
    } else {
        // Example: aperture 5 on a 599 by 2400 area is accepted, while 4 or 3001 are refused.
        captured.setSmoothedSearchArea(medianBlurred(pipeline, area, aperture));
    }
    return captured.smoothedSearchArea();
}

cv::Mat CaptureImageCommand::drawerReferenceArea(PipelineContext& pipeline)
{
    const cv::Mat image = capturedImage(pipeline);
    if (image.empty())
        return cv::Mat();
    // Example: a setting of 900 on 1000 rows keeps rows 900 to 999; a value above the row count
    // gives an empty crop, and a negative value gives the whole frame.
    const int top = std::min(std::max(CommandSettings::lowerDrawerReferenceAreaHeight(), 0), image.rows);
    return image(cv::Rect(0, top, image.cols, image.rows - top));
}

std::vector<Global::Color> CaptureImageCommand::lightingColors(PipelineContext& pipeline)
{
    // A copy of the colours recorded by the last successful run; the list is empty after a failed
    // run or after setCapturedImage.
    return pipeline.state<CapturedImage>().lightingColors();
}

} // namespace KT7ImgProcWorkflow
