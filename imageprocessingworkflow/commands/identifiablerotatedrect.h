#ifndef KT7IMGPROCWORKFLOW_IDENTIFIABLEROTATEDRECT_H
#define KT7IMGPROCWORKFLOW_IDENTIFIABLEROTATEDRECT_H

#include <QJsonObject>
#include <QString>
#include <opencv2/core.hpp>

namespace KT7ImgProcWorkflow {

// A named rotated rectangle of an image.
class IdentifiableRotatedRect
{
public:
    IdentifiableRotatedRect() = default;
    IdentifiableRotatedRect(const QString& id, const cv::RotatedRect& rect);

    const QString& id() const { return m_id; }
    const cv::RotatedRect& rect() const { return m_rect; }

    // "Center" {"X", "Y"}, "Width", "Height", "Angle", "ID".
    void write(QJsonObject& json) const;

private:
    cv::RotatedRect m_rect {cv::Point2f(0.0f, 0.0f), cv::Size2f(0.0f, 0.0f), 0.0f};
    QString m_id;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_IDENTIFIABLEROTATEDRECT_H
