/*
 * Declares the generic flat-field command, which only answers FlatfieldCalibration's hooks;
 * parsing, the run and the reply stay in the base class.
 */
#ifndef KT7IMGPROCWORKFLOW_GENERICFLATFIELDCORRECTIONCOMMAND_H
#define KT7IMGPROCWORKFLOW_GENERICFLATFIELDCORRECTIONCOMMAND_H

#include "imageprocessingworkflow/calibration/flatfieldcalibration.h"

namespace KT7ImgProcWorkflow {

// Tag 22: the generic flat-field matrix of the lighting colour from a ROI of
// the last captured image.
class GenericFlatfieldCorrectionCommand : public FlatfieldCalibration
{
    Q_OBJECT
public:
    explicit GenericFlatfieldCorrectionCommand(QObject* parent = nullptr);

    // Takes a colour name as returned by Utility::getColorName.
    static QString getFlatfieldCorrectedMatrixFilepath(const QString& colorName);

protected:
    // Its log lines use this name, not the class's own.
    const char* logName() const override { return "FlatfieldCorrectionCommand"; }
    // The base class uses this tag to send its reply.
    CommandTypes replyTag() const override { return GenericFlatfieldCorrection; }
    bool storeRoi(SettingsCalibration& settings, const cv::Rect& roi) override;
    cv::Rect storedRoi(const SettingsCalibration& settings) const override;
    cv::Mat image(PipelineContext& pipeline) const override;
    QString emptyRoiMessage() const override;
    QString matrixFileName(const QString& colorName) const override;
    QString previewFileName(const QString& colorName) const override;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_GENERICFLATFIELDCORRECTIONCOMMAND_H
