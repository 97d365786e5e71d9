/*
 * Reads the ROIs of a request and cuts their regions from an image. read turns each array element
 * into an IdentifiableROI and stops at the first bad one. liesInside tests the ROI rounded halves
 * away from zero, while cutRect rounds halves to even, so cut checks the test and then the
 * emptiness of the rectangle it really cuts. invalidRoiText formats the rounded values for a
 * refusal.
 */
#include "imageprocessingworkflow/commands/roirequest.h"

#include <QJsonArray>

#include <boost/log/trivial.hpp>

#include "imageprocessingworkflow/framework/jsonvalueconversion.h"
#include "imageprocessingworkflow/framework/requestlimits.h"
#include "imageprocessingworkflow/framework/utility.h"

namespace KT7ImgProcWorkflow {

namespace {

// Pairs the request key of a coordinate with the word used for it in the log.
struct CoordinateKey
{
    const char* key;
    const char* name; // in the log
};

// In the order of the values array, which is the order in which they are passed to the
// IdentifiableROI constructor: X, Y, width, height.
const CoordinateKey kCoordinates[] = {{"X", "X"}, {"Y", "Y"}, {"W", "Width"}, {"H", "Height"}};

} // namespace

bool RoiRequest::read(const QJsonObject& request, const char* logName, std::vector<IdentifiableROI>& rois,
                      const char* key)
{
    if (!request.contains(QLatin1String(key))) {
        BOOST_LOG_TRIVIAL(error) << logName << ": Could not find property IdentifiableROIs!";
        return false;
    }
    const QJsonArray elements = request.value(QLatin1String(key)).toArray();
    // A value that is no array also ends here, since toArray gives an empty array for it.
    if (elements.isEmpty()) {
        BOOST_LOG_TRIVIAL(error) << logName << ": Property " << key << " is empty!";
        return false;
    }
    if (elements.size() > RequestLimits::MaxRoisPerRequest) {
        BOOST_LOG_TRIVIAL(error) << logName << ": Property " << key << " has " << elements.size()
                                 << " regions; at most " << RequestLimits::MaxRoisPerRequest << " are allowed!";
        return false;
    }
    // ROIs read before a failing element stay appended, so a false result can leave rois partly
    // filled.
    for (const QJsonValue& element : elements) {
        // An element that is no object becomes an empty object and so fails at the X key.
        const QJsonObject object = element.toObject();
        float values[4] = {0, 0, 0, 0};
        for (int i = 0; i < 4; ++i) {
            const QString key = QLatin1String(kCoordinates[i].key);
            if (!object.contains(key) || !JsonValueConversion::toFloat(object.value(key), values[i])) {
                BOOST_LOG_TRIVIAL(error) << logName << ": Could not parse " << kCoordinates[i].name << " property!";
                return false;
            }
        }
        if (!object.contains(QLatin1String("ID"))) {
            BOOST_LOG_TRIVIAL(error) << logName << ": Could not parse ID property!";
            return false;
        }
        // Only the presence of the ID is checked, so an empty ID is accepted.
        const QString id = QString::fromUtf8(JsonValueConversion::bytes(object.value(QLatin1String("ID"))));
        rois.emplace_back(id, values[0], values[1], values[2], values[3]);
    }
    return true;
}

bool RoiRequest::cut(const cv::Mat& image, const IdentifiableROI& roi, cv::Mat& region)
{
    if (!liesInside(image, roi))
        return false;
    const cv::Rect rect = cutRect(roi);
    // Half-to-even rounding can shrink the tested ROI. For example, width 0.5 rounds to 1 for the
    // test but to 0 here, so that empty cut is refused.
    if (rect.width < 1 || rect.height < 1)
        return false;
    // The region shares the image's pixels; writing into it changes the image.
    region = image(rect);
    return true;
}

bool RoiRequest::liesInside(const cv::Mat& image, const IdentifiableROI& roi)
{
    // The test also wants a width and height of at least 1.
    return Utility::roiIsWithinImage(image, roi.roundedX(), roi.roundedY(), roi.roundedWidth(),
                                     roi.roundedHeight());
}

cv::Rect RoiRequest::cutRect(const IdentifiableROI& roi)
{
    // For example, x 2.5 gives 2 here but 3 in liesInside.
    return cv::Rect(cvRound(roi.x()), cvRound(roi.y()), cvRound(roi.width()), cvRound(roi.height()));
}

QString RoiRequest::invalidRoiText(const char* logName, const IdentifiableROI& roi)
{
    return QStringLiteral("%1: Invalid ROI: X1: %2, Y1: %3, width: %4, height: %5")
        .arg(QLatin1String(logName))
        .arg(roi.roundedX())
        .arg(roi.roundedY())
        .arg(roi.roundedWidth())
        .arg(roi.roundedHeight());
}

} // namespace KT7ImgProcWorkflow
