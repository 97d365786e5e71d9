/*
 * Reads a calibration request's Color and ROI fields from JSON and formats and checks ROIs.
 * readColor accepts an integer from 0 to 2 and casts it to Global::Color. readRoi needs an object
 * under the key with the integers X, Y, W and H, each range-checked through
 * JsonValueConversion::toInteger. Each failure logs an error prefixed with the caller's logName
 * and returns false.
 */
#include "imageprocessingworkflow/calibration/calibrationrequest.h"

#include <limits>

#include <boost/log/trivial.hpp>

#include "camera/imagebounds.h"
#include "common/ledcolors.h"
#include "imageprocessingworkflow/framework/jsonvalueconversion.h"

namespace KT7ImgProcWorkflow {

namespace {

// The int bounds make toInteger reject values outside int, so the cast cannot truncate; out stays
// unchanged on failure.
bool readInteger(const QJsonObject& object, const char* key, int& out)
{
    qint64 number = 0;
    if (!JsonValueConversion::toInteger(object.value(QLatin1String(key)), std::numeric_limits<int>::min(),
                                        std::numeric_limits<int>::max(), number))
        return false;
    out = static_cast<int>(number);
    return true;
}

} // namespace

bool CalibrationRequest::readColor(const QJsonObject& request, const char* logName, Global::Color& color)
{
    qint64 number = -1;
    const QJsonValue value = request.value(QLatin1String("Color"));
    if (!JsonValueConversion::toInteger(value, 0, 2, number)) {
        BOOST_LOG_TRIVIAL(error) << logName << ": Property Color is missing or not a colour 0 to 2!";
        return false;
    }
    color = static_cast<Global::Color>(number);
    return true;
}

bool CalibrationRequest::readRoi(const QJsonObject& request, const QString& key, const char* logName, cv::Rect& roi)
{
    if (!request.contains(key)) {
        BOOST_LOG_TRIVIAL(error) << logName << ": Could not find ROI " << key.toStdString() << "!";
        return false;
    }
    // A value that is not an object reads as an empty one and fails on "X".
    const QJsonObject object = request.value(key).toObject();
    // Member pointers let one loop fill x, y, width and height in that order; a failing member
    // leaves the earlier ones already written to roi.
    for (const auto& member : {std::make_pair("X", &cv::Rect::x), std::make_pair("Y", &cv::Rect::y),
                               std::make_pair("W", &cv::Rect::width), std::make_pair("H", &cv::Rect::height)}) {
        if (!readInteger(object, member.first, roi.*member.second)) {
            BOOST_LOG_TRIVIAL(error) << logName << ": Could not parse " << member.first << " of ROI "
                                     << key.toStdString() << "!";
            return false;
        }
    }
    return true;
}

QString CalibrationRequest::roiText(const cv::Rect& roi)
{
    // Example: Rect(10, 20, 30, 40) gives "(10, 20, 30, 40)".
    return QStringLiteral("(%1, %2, %3, %4)").arg(roi.x).arg(roi.y).arg(roi.width).arg(roi.height);
}

bool CalibrationRequest::liesInside(const cv::Size& image, const cv::Rect& roi)
{
    // The bounds rule itself belongs to ImageBounds::roiIsWithinImage.
    return ImageBounds::roiIsWithinImage(image, roi.x, roi.y, roi.width, roi.height);
}

} // namespace KT7ImgProcWorkflow
