#ifndef KT7IMGPROCWORKFLOW_ROIREQUEST_H
#define KT7IMGPROCWORKFLOW_ROIREQUEST_H

#include <vector>

#include <QJsonObject>
#include <QString>
#include <opencv2/core.hpp>

#include "imageprocessingworkflow/commands/identifiableroi.h"

namespace KT7ImgProcWorkflow {

// The ROIs of a request and their regions of an image, as the ROI image,
// ROI contrast and assay area commands read and cut them.
class RoiRequest
{
public:
    RoiRequest() = delete;

    // Appends the ROIs of the array at key in request order. Each needs "X",
    // "Y", "W", "H" (numbers or numeric text) and "ID"; the first that is
    // missing or wrong is logged after logName and ends the reading with
    // false. A missing array is logged as IdentifiableROIs whatever the key.
    static bool read(const QJsonObject& request, const char* logName, std::vector<IdentifiableROI>& rois,
                     const char* key = "IdentifiableROIs");

    // The region of the image (a view) when the ROI lies inside it and the
    // cut is not empty.
    static bool cut(const cv::Mat& image, const IdentifiableROI& roi, cv::Mat& region);
    // Whether the ROI, rounded halves away from zero, lies inside the image
    // with a width and height of at least 1.
    static bool liesInside(const cv::Mat& image, const IdentifiableROI& roi);
    // The rectangle a region is cut at: the float one rounded halves to even,
    // as the image library converts it. That rounding can only move it left
    // or up of the tested one, or make it smaller (even empty): it stays inside.
    static cv::Rect cutRect(const IdentifiableROI& roi);

    // "<logName>: Invalid ROI: X1: x, Y1: y, width: w, height: h" of the rounded values.
    static QString invalidRoiText(const char* logName, const IdentifiableROI& roi);
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_ROIREQUEST_H
