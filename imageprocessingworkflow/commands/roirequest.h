#ifndef KT7IMGPROCWORKFLOW_ROIREQUEST_H
#define KT7IMGPROCWORKFLOW_ROIREQUEST_H

#include <vector>

#include <QJsonObject>
#include <QString>
#include <opencv2/core.hpp>

#include "imageprocessingworkflow/commands/identifiableroi.h"

namespace KT7ImgProcWorkflow {

// The "IdentifiableROIs" of a request and their regions of the captured
// image, as the ROI image and ROI contrast commands read and cut them.
class RoiRequest
{
public:
    RoiRequest() = delete;

    // Appends the ROIs in request order. Each needs "X", "Y", "W", "H"
    // (numbers or numeric text) and "ID"; the first that is missing or wrong
    // is logged after logName and ends the reading with false.
    static bool read(const QJsonObject& request, const char* logName, std::vector<IdentifiableROI>& rois);

    // The region of the image (a view) when the ROI, rounded halves away
    // from zero, lies inside the image with a width and height of at least
    // 1. The region itself is cut at the float rectangle rounded halves to
    // even, as the image library converts it; an empty cut is refused too.
    static bool cut(const cv::Mat& image, const IdentifiableROI& roi, cv::Mat& region);

    // "<logName>: Invalid ROI: X1: x, Y1: y, width: w, height: h" of the rounded values.
    static QString invalidRoiText(const char* logName, const IdentifiableROI& roi);
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_ROIREQUEST_H
