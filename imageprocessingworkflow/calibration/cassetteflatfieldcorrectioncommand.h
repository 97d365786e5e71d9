#ifndef KT7IMGPROCWORKFLOW_CASSETTEFLATFIELDCORRECTIONCOMMAND_H
#define KT7IMGPROCWORKFLOW_CASSETTEFLATFIELDCORRECTIONCOMMAND_H

#include "imageprocessingworkflow/calibration/flatfieldcalibration.h"

namespace KT7ImgProcWorkflow {

// Tag 26: the flat-field matrix of one cassette type (or the cassette
// default without an id) from a ROI of the last found cassette image. A
// calibrated id is registered for the cassette-id list.
class CassetteFlatfieldCorrectionCommand : public FlatfieldCalibration
{
    Q_OBJECT
public:
    explicit CassetteFlatfieldCorrectionCommand(QObject* parent = nullptr);

    // The id becomes part of file and settings group names.
    static constexpr int MaxCassetteIdLength = 64;

    static QString getFlatfieldCorrectedMatrixFilepath(const QString& colorName, const QString& cassetteId);
    const QString& cassetteId() const { return m_cassetteId; }

protected:
    const char* logName() const override { return "CassetteFlatfieldCorrectionCommand"; }
    CommandTypes replyTag() const override { return CassetteFlatfieldCorrection; }
    bool readMore(const QJsonObject& request) override;
    bool storeRoi(SettingsCalibration& settings, const cv::Rect& roi) override;
    cv::Rect storedRoi(const SettingsCalibration& settings) const override;
    cv::Mat image(PipelineContext& pipeline) const override;
    QString emptyRoiMessage() const override;
    QString matrixFileName(const QString& colorName) const override;
    QString previewFileName(const QString& colorName) const override;

private:
    QString m_cassetteId;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_CASSETTEFLATFIELDCORRECTIONCOMMAND_H
