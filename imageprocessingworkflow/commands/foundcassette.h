#ifndef KT7IMGPROCWORKFLOW_FOUNDCASSETTE_H
#define KT7IMGPROCWORKFLOW_FOUNDCASSETTE_H

#include <QJsonObject>
#include <opencv2/core.hpp>

namespace KT7ImgProcWorkflow {

// Where the cassette lies in the captured image and the cassette image the
// later commands work on (shared, not copied).
class FoundCassette
{
public:
    cv::RotatedRect& rotatedRect() { return m_rotatedRect; }
    const cv::RotatedRect& rotatedRect() const { return m_rotatedRect; }

    const cv::Rect& boundingBox() const { return m_boundingBox; }
    // Clips a box that starts left of or above the image to start at 0; the
    // right and bottom edges stay where they are.
    void setBoundingBox(const cv::Rect& box);

    const cv::Mat& image() const { return m_image; }
    // Limits the box's width and height to the image's size first.
    void setImage(const cv::Mat& image);

    // "PngImageBase64", "RotatedRect" and "BoundingBox".
    void write(QJsonObject& json) const;

private:
    cv::RotatedRect m_rotatedRect {cv::Point2f(0.0f, 0.0f), cv::Size2f(0.0f, 0.0f), 0.0f};
    cv::Rect m_boundingBox;
    cv::Mat m_image;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_FOUNDCASSETTE_H
