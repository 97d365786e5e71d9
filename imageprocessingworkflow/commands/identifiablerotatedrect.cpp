/*
 * Pairs an identifier with an OpenCV rotated rectangle. It writes the centre, size, angle and
 * identifier as JSON.
 */
#include "imageprocessingworkflow/commands/identifiablerotatedrect.h"

namespace KT7ImgProcWorkflow {

IdentifiableRotatedRect::IdentifiableRotatedRect(const QString& id, const cv::RotatedRect& rect)
    : m_rect(rect)
    , m_id(id)
{
}

void IdentifiableRotatedRect::write(QJsonObject& json) const
{
    // The centre is nested as its own object, not as flat keys of the rectangle.
    QJsonObject centre;
    centre.insert(QLatin1String("X"), static_cast<double>(m_rect.center.x));
    centre.insert(QLatin1String("Y"), static_cast<double>(m_rect.center.y));
    json.insert(QLatin1String("Center"), centre);
    json.insert(QLatin1String("Width"), static_cast<double>(m_rect.size.width));
    json.insert(QLatin1String("Height"), static_cast<double>(m_rect.size.height));
    // The angle goes out as OpenCV holds it, in degrees, with no normalising.
    json.insert(QLatin1String("Angle"), static_cast<double>(m_rect.angle));
    json.insert(QLatin1String("ID"), m_id);
}

} // namespace KT7ImgProcWorkflow
