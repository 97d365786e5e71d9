/*
 * Supplies the cassette-specific parts of FlatfieldCalibration: an optional cassette id from the
 * request, where the ROI is stored and read back in the calibration settings, the image to
 * measure, and the matrix and preview file names. The image is whatever
 * FindCassetteCommand::cassette holds in the pipeline. With an empty id, the settings and file
 * names are the cassette defaults. With an id, they carry the id, and storing the ROI also adds
 * the id to the calibrated list.
 */
#include "imageprocessingworkflow/calibration/cassetteflatfieldcorrectioncommand.h"

#include <boost/log/trivial.hpp>

#include "camera/flatfieldfiles.h"
#include "common/plainfilename.h"
#include "common/settings_calibration.h"
#include "imageprocessingworkflow/commands/commandregistrar.h"
#include "imageprocessingworkflow/commands/findcassettecommand.h"

namespace KT7ImgProcWorkflow {

KT7_REGISTER_COMMAND(cassetteflatfieldcorrectioncommand, CassetteFlatfieldCorrection,
                     CassetteFlatfieldCorrectionCommand)

CassetteFlatfieldCorrectionCommand::CassetteFlatfieldCorrectionCommand(QObject* parent)
    : FlatfieldCalibration(parent)
{
}

QString CassetteFlatfieldCorrectionCommand::getFlatfieldCorrectedMatrixFilepath(const QString& colorName,
                                                                                const QString& cassetteId)
{
    return FlatfieldFiles::cassetteFilePath(colorName, cassetteId);
}

bool CassetteFlatfieldCorrectionCommand::readMore(const QJsonObject& request)
{
    // The id is optional; without one the cassette default is calibrated.
    const QLatin1String key("CassetteID");
    if (!request.contains(key))
        return true;
    if (!readStringJsonProperty(request, key, m_cassetteId))
        return false;
    // An empty id is accepted and treated like no id. Any other id must be at most
    // MaxCassetteIdLength characters and pass PlainFileName::isValid.
    if (!m_cassetteId.isEmpty()
        && (m_cassetteId.size() > MaxCassetteIdLength || !Kt7Util::PlainFileName::isValid(m_cassetteId))) {
        BOOST_LOG_TRIVIAL(error) << logName() << ": CassetteID \"" << m_cassetteId.toStdString()
                                 << "\" is no plain file name!";
        return false;
    }
    return true;
}

bool CassetteFlatfieldCorrectionCommand::storeRoi(SettingsCalibration& settings, const cv::Rect& roi)
{
    // The setters are chained with &&, so the first failing setter stops the rest and gives false.
    // The default ROI registers no id.
    if (m_cassetteId.isEmpty())
        return settings.setCassetteFlatFieldRoiXPosition(roi.x) && settings.setCassetteFlatFieldRoiYPosition(roi.y)
               && settings.setCassetteFlatFieldRoiWidth(roi.width)
               && settings.setCassetteFlatFieldRoiHeight(roi.height);
    // The id is added to the list only after all four ROI values have been stored.
    return settings.setCassetteFlatFieldRoiXPosition(m_cassetteId, roi.x)
           && settings.setCassetteFlatFieldRoiYPosition(m_cassetteId, roi.y)
           && settings.setCassetteFlatFieldRoiWidth(m_cassetteId, roi.width)
           && settings.setCassetteFlatFieldRoiHeight(m_cassetteId, roi.height) && settings.addCassetteID(m_cassetteId);
}

cv::Rect CassetteFlatfieldCorrectionCommand::storedRoi(const SettingsCalibration& settings) const
{
    return m_cassetteId.isEmpty() ? settings.cassetteFlatFieldRoi() : settings.cassetteFlatFieldRoi(m_cassetteId);
}

cv::Mat CassetteFlatfieldCorrectionCommand::image(PipelineContext& pipeline) const
{
    return FindCassetteCommand::cassette(pipeline);
}

QString CassetteFlatfieldCorrectionCommand::emptyRoiMessage() const
{
    return QStringLiteral("ROI of cassette flatfield is empty!");
}

QString CassetteFlatfieldCorrectionCommand::matrixFileName(const QString& colorName) const
{
    return FlatfieldFiles::cassetteFileName(colorName, m_cassetteId);
}

QString CassetteFlatfieldCorrectionCommand::previewFileName(const QString& colorName) const
{
    // Example: id "A1" and colour "Red" give "A1Red_CassetteFlatfieldImage.png"; an empty id gives
    // "Red_CassetteFlatfieldImage.png".
    return QStringLiteral("%1%2_CassetteFlatfieldImage.png").arg(m_cassetteId, colorName);
}

} // namespace KT7ImgProcWorkflow
