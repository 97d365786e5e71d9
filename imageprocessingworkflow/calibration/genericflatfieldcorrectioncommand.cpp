/*
 * Fills in FlatfieldCalibration's hooks for the generic flat field. The ROI goes into the four
 * generic fields of the calibration settings, and the image is the pipeline's last capture. Matrix
 * name and path come from FlatfieldFiles, while the preview is named
 * "<colour>_GenericFlatfieldImage.png".
 */
#include "imageprocessingworkflow/calibration/genericflatfieldcorrectioncommand.h"

#include "camera/flatfieldfiles.h"
#include "common/settings_calibration.h"
#include "imageprocessingworkflow/commands/captureimagecommand.h"
#include "imageprocessingworkflow/commands/commandregistrar.h"

namespace KT7ImgProcWorkflow {

// Registers the class for the GenericFlatfieldCorrection command type.
KT7_REGISTER_COMMAND(genericflatfieldcorrectioncommand, GenericFlatfieldCorrection, GenericFlatfieldCorrectionCommand)

GenericFlatfieldCorrectionCommand::GenericFlatfieldCorrectionCommand(QObject* parent)
    : FlatfieldCalibration(parent)
{
}

// Static, so the generic matrix's path is available without a command object.
QString GenericFlatfieldCorrectionCommand::getFlatfieldCorrectedMatrixFilepath(const QString& colorName)
{
    return FlatfieldFiles::genericFilePath(colorName);
}

bool GenericFlatfieldCorrectionCommand::storeRoi(SettingsCalibration& settings, const cv::Rect& roi)
{
    // Short-circuits at the first failed setter: fields before it hold the new values, later ones
    // the old.
    return settings.setGenericFlatFieldRoiXPosition(roi.x) && settings.setGenericFlatFieldRoiYPosition(roi.y)
           && settings.setGenericFlatFieldRoiWidth(roi.width) && settings.setGenericFlatFieldRoiHeight(roi.height);
}

cv::Rect GenericFlatfieldCorrectionCommand::storedRoi(const SettingsCalibration& settings) const
{
    return settings.genericFlatFieldRoi();
}

// The image is the one the last capture left in this pipeline; if none is there, run fails as an
// empty ROI.
cv::Mat GenericFlatfieldCorrectionCommand::image(PipelineContext& pipeline) const
{
    return CaptureImageCommand::capturedImage(pipeline);
}

QString GenericFlatfieldCorrectionCommand::emptyRoiMessage() const
{
    return QStringLiteral("ROI of flatfield is empty!");
}

QString GenericFlatfieldCorrectionCommand::matrixFileName(const QString& colorName) const
{
    return FlatfieldFiles::genericFileName(colorName);
}

QString GenericFlatfieldCorrectionCommand::previewFileName(const QString& colorName) const
{
    return QStringLiteral("%1_GenericFlatfieldImage.png").arg(colorName);
}

} // namespace KT7ImgProcWorkflow
