/*
 * A calibration command that reads a rectangle from the request, crops it from the pipeline's last
 * capture, median-smooths it and searches it for circles. The first circle found is shifted by the
 * rectangle's corner into full-image pixels and kept for the reply. smoothed and searchCircles are
 * static so that the drawer check runs the same search with the same constants. Every failure in
 * run sets the DrawerNotInserted code.
 */
#include "imageprocessingworkflow/calibration/findfeaturecommand.h"

#include <QJsonObject>

#include <boost/log/trivial.hpp>
#include <opencv2/imgproc.hpp>

#include "camera/imagebounds.h"
#include "imageanalysis/image_processing.h"
#include "imageprocessingworkflow/commands/captureimagecommand.h"
#include "imageprocessingworkflow/commands/commandregistrar.h"

namespace KT7ImgProcWorkflow {

KT7_REGISTER_COMMAND(findfeaturecommand, FindFeature, FindFeatureCommand)

FindFeatureCommand::FindFeatureCommand(QObject* parent)
    : AbstractCommand(parent)
{
}

cv::Mat FindFeatureCommand::smoothed(const cv::Mat& region)
{
    cv::Mat result;
    cv::medianBlur(region, result, 5);
    return result;
}

std::vector<cv::Vec3f> FindFeatureCommand::searchCircles(const cv::Mat& smoothedRegion)
{
    return KT7ImageProcessing::ImageProcessing::findCircles(smoothedRegion, minCenterDistance,
                                                           upperThresholdEdgeDetector, thresholdCenterDetection);
}

bool FindFeatureCommand::fromJson(const QJsonObject& request)
{
    if (!commandVersionIsCompatible(request, "1.0.0"))
        return false;
    // The parse error is set in advance so that every early return leaves it in place; it is
    // cleared once all four values have been read.
    setError(JsonParseError, QStringLiteral("JsonCommand could not be parsed"));
    // The two arrays pair each key with its rectangle field, in the order x, y, width, height.
    int* const targets[] = {&m_rectangle.x, &m_rectangle.y, &m_rectangle.width, &m_rectangle.height};
    const char* const keys[] = {"FeaturePosX", "FeaturePosY", "FeatureWidth", "FeatureHeight"};
    for (int i = 0; i < 4; ++i) {
        qint32 value = 0;
        if (!readIntJsonProperty(request, QString::fromLatin1(keys[i]), value)) {
            BOOST_LOG_TRIVIAL(error) << "FindFeatureCommand: Could not parse " << keys[i] << " property!";
            return false;
        }
        *targets[i] = value;
    }
    setErrorMessage(QString());
    return true;
}

bool FindFeatureCommand::run(PipelineContext& pipeline)
{
    const cv::Mat image = CaptureImageCommand::capturedImage(pipeline);
    const cv::Rect& r = m_rectangle;
    const QString rectText = QStringLiteral("(%1, %2, %3, %4)").arg(r.x).arg(r.y).arg(r.width).arg(r.height);
    if (image.empty()) {
        setError(DrawerNotInserted, QStringLiteral("No image captured to search the rectangle %1 in!").arg(rectText));
        return false;
    }
    // An empty rectangle whose corner lies in the image is the studio's "no ROI".
    if ((r.width == 0 || r.height == 0) && r.x >= 0 && r.y >= 0 && r.x <= image.cols && r.y <= image.rows) {
        setError(DrawerNotInserted, QStringLiteral("No ROI defined!"));
        return false;
    }
    if (!ImageBounds::roiIsWithinImage(image, r.x, r.y, r.width, r.height)) {
        setError(DrawerNotInserted, QStringLiteral("The rectangle %1 is not inside the image!").arg(rectText));
        BOOST_LOG_TRIVIAL(error) << "FindFeatureCommand: " << errorMessage().toStdString();
        return false;
    }
    // The first circle in search order is reported, even when several are found.
    const std::vector<cv::Vec3f> circles = searchCircles(smoothed(image(r)));
    if (circles.empty()) {
        BOOST_LOG_TRIVIAL(error) << "FindFeatureCommand: No circle detected!";
        setError(DrawerNotInserted, errorMessage());
        return false;
    }
    // The area offset is added in float without truncation: a corner of (440, 440) and a circle of
    // (60.5, 59.0, 30) give (500.5, 499.0, 30).
    m_found = cv::Vec3f(static_cast<float>(r.x) + circles.front()[0], static_cast<float>(r.y) + circles.front()[1],
                        circles.front()[2]);
    return true;
}

TcpReply FindFeatureCommand::getTcpReply()
{
    QJsonObject reply;
    // cv::Vec3f default-constructs to zeros, so a reply sent before any successful run reports 0
    // for all three values.
    reply.insert(QStringLiteral("CenterPosX"), static_cast<double>(m_found[0]));
    reply.insert(QStringLiteral("CenterPosY"), static_cast<double>(m_found[1]));
    reply.insert(QStringLiteral("Radius"), static_cast<double>(m_found[2]));
    return keepReply(FindFeature, reply);
}

} // namespace KT7ImgProcWorkflow
