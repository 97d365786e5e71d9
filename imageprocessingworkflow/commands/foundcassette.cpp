/*
 * Holds a found cassette's rotated rectangle, clipped bounding box and shared image, and writes
 * all three into a reply object.
 */
#include "imageprocessingworkflow/commands/foundcassette.h"

#include <algorithm>

#include "imageprocessingworkflow/commands/recordimage.h"

namespace KT7ImgProcWorkflow {

void FoundCassette::setBoundingBox(const cv::Rect& box)
{
    m_boundingBox = box;
    // For example, (-5,10,50,40) becomes (0,10,45,40): the width loses what lay left of 0.
    if (m_boundingBox.x < 0) {
        m_boundingBox.width += m_boundingBox.x;
        m_boundingBox.x = 0;
    }
    if (m_boundingBox.y < 0) {
        m_boundingBox.height += m_boundingBox.y;
        m_boundingBox.y = 0;
    }
}

void FoundCassette::setImage(const cv::Mat& image)
{
    // The box can only shrink here. For example, a width of 200 with a 180-column image becomes
    // 180, while a larger image leaves the box as it is.
    m_boundingBox.width = std::min(m_boundingBox.width, image.cols);
    m_boundingBox.height = std::min(m_boundingBox.height, image.rows);
    m_image = image;
}

void FoundCassette::write(QJsonObject& json) const
{
    QJsonObject centre;
    centre.insert(QLatin1String("X"), static_cast<double>(m_rotatedRect.center.x));
    centre.insert(QLatin1String("Y"), static_cast<double>(m_rotatedRect.center.y));
    QJsonObject rotated;
    rotated.insert(QLatin1String("Center"), centre);
    rotated.insert(QLatin1String("Width"), static_cast<double>(m_rotatedRect.size.width));
    rotated.insert(QLatin1String("Height"), static_cast<double>(m_rotatedRect.size.height));
    rotated.insert(QLatin1String("Angle"), static_cast<double>(m_rotatedRect.angle));
    QJsonObject box;
    box.insert(QLatin1String("X"), m_boundingBox.x);
    box.insert(QLatin1String("Y"), m_boundingBox.y);
    box.insert(QLatin1String("W"), m_boundingBox.width);
    box.insert(QLatin1String("H"), m_boundingBox.height);
    writePngImage(json, m_image);
    json.insert(QLatin1String("RotatedRect"), rotated);
    json.insert(QLatin1String("BoundingBox"), box);
}

} // namespace KT7ImgProcWorkflow
