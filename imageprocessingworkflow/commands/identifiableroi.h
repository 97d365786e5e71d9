#ifndef KT7IMGPROCWORKFLOW_IDENTIFIABLEROI_H
#define KT7IMGPROCWORKFLOW_IDENTIFIABLEROI_H

#include <QJsonObject>
#include <QString>
#include <opencv2/core.hpp>

namespace KT7ImgProcWorkflow {

// A named rectangle as a request gave it, fractions allowed.
class IdentifiableROI
{
public:
    IdentifiableROI() = default;
    IdentifiableROI(const QString& id, const cv::Rect_<float>& rect);
    IdentifiableROI(const QString& id, float x, float y, float width, float height);

    const QString& id() const { return m_id; }
    void setId(const QString& id) { m_id = id; }
    float x() const { return m_x; }
    float y() const { return m_y; }
    float width() const { return m_width; }
    float height() const { return m_height; }
    void setX(float x) { m_x = x; }
    void setY(float y) { m_y = y; }
    void setWidth(float width) { m_width = width; }
    void setHeight(float height) { m_height = height; }

    // Nearest integer, halves away from zero (2.5 gives 3, -2.5 gives -3);
    // held to the int range.
    int roundedX() const;
    int roundedY() const;
    int roundedWidth() const;
    int roundedHeight() const;

    // "ID", "X", "Y", "W", "H", the floats as given.
    void write(QJsonObject& json) const;

    static int roundHalfAwayFromZero(float value);

private:
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_width = 0.0f;
    float m_height = 0.0f;
    QString m_id;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_IDENTIFIABLEROI_H
