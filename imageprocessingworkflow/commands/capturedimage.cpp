#include "imageprocessingworkflow/commands/capturedimage.h"

#include "imageprocessingworkflow/commands/recordimage.h"

namespace KT7ImgProcWorkflow {

void CapturedImage::write(QJsonObject& json) const
{
    writePngImage(json, m_image);
}

} // namespace KT7ImgProcWorkflow
