#ifndef KT7IMGPROCWORKFLOW_RECORDIMAGE_H
#define KT7IMGPROCWORKFLOW_RECORDIMAGE_H

#include <QJsonObject>
#include <opencv2/core.hpp>

namespace KT7ImgProcWorkflow {

// "PngImageBase64": the image as PNG of level 9 in Base64, "" for an empty
// image. Encoded afresh on every call; while a reply is built (ReplyImages)
// the Base64 is written into the reply's text only at its end.
void writePngImage(QJsonObject& json, const cv::Mat& image);

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_RECORDIMAGE_H
