/*
 * Puts an image into a reply object as a Base64 PNG, directly or through the reply being built.
 */
#include "imageprocessingworkflow/commands/recordimage.h"

#include "imageprocessingworkflow/framework/replyimages.h"
#include "imageprocessingworkflow/framework/utility.h"

namespace KT7ImgProcWorkflow {

void writePngImage(QJsonObject& json, const cv::Mat& image)
{
    const QLatin1String key("PngImageBase64");
    // While a reply is built, what ReplyImages::add returns goes into the object, and keepReply
    // splices the encoded image into the finished text.
    if (ReplyImages* images = ReplyImages::current())
        json.insert(key, images->add(Utility::matToPng(image, 9)));
    else
        json.insert(key, QString::fromLatin1(Utility::matToBase64Png(image, 9)));
}

} // namespace KT7ImgProcWorkflow
