#include "imageprocessingworkflow/commands/recordimage.h"

#include "imageprocessingworkflow/framework/utility.h"

namespace KT7ImgProcWorkflow {

void writePngImage(QJsonObject& json, const cv::Mat& image)
{
    json.insert(QLatin1String("PngImageBase64"), QString::fromLatin1(Utility::matToBase64Png(image, 9)));
}

} // namespace KT7ImgProcWorkflow
