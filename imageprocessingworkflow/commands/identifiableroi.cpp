/*
 * Keeps a named rectangle in float coordinates as a request gave it. It offers each coordinate
 * rounded to int, and writes the floats back to JSON unchanged.
 */
#include "imageprocessingworkflow/commands/identifiableroi.h"

#include <cmath>
#include <limits>

namespace KT7ImgProcWorkflow {

// Delegates to the five-value constructor, so both constructors fill the members the same way.
IdentifiableROI::IdentifiableROI(const QString& id, const cv::Rect_<float>& rect)
    : IdentifiableROI(id, rect.x, rect.y, rect.width, rect.height)
{
}

IdentifiableROI::IdentifiableROI(const QString& id, float x, float y, float width, float height)
    : m_x(x)
    , m_y(y)
    , m_width(width)
    , m_height(height)
    , m_id(id)
{
}

int IdentifiableROI::roundHalfAwayFromZero(float value)
{
    // Requests may carry any finite float; past the int range the value
    // only has to stay outside every image.
    const double rounded = std::round(static_cast<double>(value));
    // Negated so that NaN, which fails every comparison, also maps to the int minimum. Example:
    // -3e9 is not above the minimum and gives that minimum.
    if (!(rounded > std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    // Example: 3e9 becomes 2147483647, while 2.5 rounds to 3 and passes on unchanged.
    if (rounded > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(rounded);
}

int IdentifiableROI::roundedX() const
{
    return roundHalfAwayFromZero(m_x);
}

int IdentifiableROI::roundedY() const
{
    return roundHalfAwayFromZero(m_y);
}

int IdentifiableROI::roundedWidth() const
{
    return roundHalfAwayFromZero(m_width);
}

int IdentifiableROI::roundedHeight() const
{
    return roundHalfAwayFromZero(m_height);
}

void IdentifiableROI::write(QJsonObject& json) const
{
    json.insert(QLatin1String("ID"), m_id);
    // Widened to double because JSON numbers are doubles; the float's value is kept exactly.
    json.insert(QLatin1String("X"), static_cast<double>(m_x));
    json.insert(QLatin1String("Y"), static_cast<double>(m_y));
    json.insert(QLatin1String("W"), static_cast<double>(m_width));
    json.insert(QLatin1String("H"), static_cast<double>(m_height));
}

} // namespace KT7ImgProcWorkflow
