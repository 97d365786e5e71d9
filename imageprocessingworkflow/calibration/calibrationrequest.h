#ifndef KT7IMGPROCWORKFLOW_CALIBRATIONREQUEST_H
#define KT7IMGPROCWORKFLOW_CALIBRATIONREQUEST_H

#include <QJsonObject>
#include <QString>
#include <opencv2/core/types.hpp>

#include "common/global.h"

namespace KT7ImgProcWorkflow {

// What the calibration commands read from a request in the same way: an
// LED colour and a region of interest.
class CalibrationRequest
{
public:
    CalibrationRequest() = delete;

    // "Color": an integer naming red, green or blue (0 to 2). Anything else
    // is logged after logName and gives false: the settings would throw on it.
    static bool readColor(const QJsonObject& request, const char* logName, Global::Color& color);
    // An object {"X", "Y", "W", "H"} of integers under key; a missing key or
    // member, or one that is not an integer, is logged and gives false.
    static bool readRoi(const QJsonObject& request, const QString& key, const char* logName, cv::Rect& roi);

    // "(x, y, width, height)" for messages.
    static QString roiText(const cv::Rect& roi);
    // Whether the region lies inside the image, at least one pixel wide and high.
    static bool liesInside(const cv::Size& image, const cv::Rect& roi);
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_CALIBRATIONREQUEST_H
