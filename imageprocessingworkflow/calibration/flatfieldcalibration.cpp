/*
 * Runs the flat-field calibration that its subclasses share. fromJson reads the rectangle's four
 * integers and lets a subclass read more. It then stores the rectangle in the calibration settings
 * while parsing, so a refused settings write refuses the request. run reads the rectangle back and
 * checks it against the subclass's image. It smooths that region with SmoothingKernel and requires
 * exactly one lighting colour from the pipeline. saveFiles writes a PNG preview and the correction
 * matrix named after that colour, the camera's cached corrected matrices are dropped, and
 * getTcpReply reports m_success with the last error message.
 */
#include "imageprocessingworkflow/calibration/flatfieldcalibration.h"

#include <QDir>
#include <QSaveFile>

#include <boost/log/trivial.hpp>
#include <opencv2/imgcodecs.hpp>

#include "camera/camerainterfacecontroller.h"
#include "camera/icamerainterface.h"
#include "camera/imagebounds.h"
#include "camera/matrixfile.h"
#include "camera/settingscontroller.h"
#include "common/settings_calibration.h"
#include "common/settingsfilepath.h"
#include "imageanalysis/image_processing.h"
#include "imageprocessingworkflow/commands/captureimagecommand.h"
#include "imageprocessingworkflow/framework/utility.h"

namespace KT7ImgProcWorkflow {

namespace {

// Read in this order into values[], which becomes cv::Rect(x, y, width, height); the log line of a
// failed read names its key.
const char* const kRectangleKeys[] = {"X", "Y", "Width", "Height"};

// Without a camera interface it does nothing.
void resetCameraCache()
{
    if (ICameraInterface* camera = CameraInterfaceController::instance()->getCameraInterface())
        camera->resetCachedFlatfieldCorrectedMatrices();
}

// The preview's write is not checked: a missing preview does not make the
// matrix wrong.
void writePreview(const QString& path, const cv::Mat& image)
{
    std::vector<uchar> png;
    // A failed PNG encoding skips the preview without any error.
    if (!cv::imencode(".png", image, png))
        return;
    // QSaveFile replaces the target only on commit, so a failed or short write leaves an earlier
    // preview file in place.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)
        && file.write(reinterpret_cast<const char*>(png.data()), static_cast<qint64>(png.size()))
               == static_cast<qint64>(png.size()))
        file.commit();
}

} // namespace

FlatfieldCalibration::FlatfieldCalibration(QObject* parent)
    : AbstractCommand(parent)
{
}

bool FlatfieldCalibration::fromJson(const QJsonObject& request)
{
    if (!commandVersionIsCompatible(request, "1.0.0"))
        return false;
    // Sets JsonParseError up front, keeping the current message, so each early false below reports
    // it without a setError of its own.
    setError(JsonParseError, errorMessage());
    qint32 values[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        if (!readIntJsonProperty(request, QLatin1String(kRectangleKeys[i]), values[i])) {
            BOOST_LOG_TRIVIAL(error) << logName() << ": Could not parse " << kRectangleKeys[i] << " property!";
            return false;
        }
    }
    if (!readMore(request))
        return false;
    SettingsCalibration* settings = SettingsController::instance()->calibrationSettings();
    // A missing settings object and a failed write are refused alike; the generic subclass's
    // storeRoi stops at its first failed setter, so part of the new rectangle may already be
    // stored.
    if (!settings || !storeRoi(*settings, cv::Rect(values[0], values[1], values[2], values[3]))) {
        BOOST_LOG_TRIVIAL(error) << logName() << ": Could not store the ROI in the calibration settings!";
        return false;
    }
    return true;
}

// The default hook accepts a request with nothing more to read.
bool FlatfieldCalibration::readMore(const QJsonObject&)
{
    return true;
}

bool FlatfieldCalibration::run(PipelineContext& pipeline)
{
    // Reset first, so any early return below leaves the reply at false.
    m_success = false;
    const SettingsCalibration* settings = SettingsController::instance()->calibrationSettings();
    // Without calibration settings the rectangle is empty and the run fails as an empty ROI.
    const cv::Rect roi = settings ? storedRoi(*settings) : cv::Rect();
    const cv::Mat source = image(pipeline);
    if (roi.empty() || source.empty()) {
        setError(FlatfieldRoiEmpty, emptyRoiMessage());
        return false;
    }
    // Same error code as an empty ROI; the message adds the rectangle and the image's columns and
    // rows.
    if (!ImageBounds::roiIsWithinImage(source, roi.x, roi.y, roi.width, roi.height)) {
        setError(FlatfieldRoiEmpty, QStringLiteral("%1 ROI (%2, %3, %4, %5) lies outside the image of %6 x %7!")
                                        .arg(emptyRoiMessage())
                                        .arg(roi.x)
                                        .arg(roi.y)
                                        .arg(roi.width)
                                        .arg(roi.height)
                                        .arg(source.cols)
                                        .arg(source.rows));
        return false;
    }
    // Only the ROI is smoothed, so the preview has the ROI's size, not the image's.
    const cv::Mat smoothed = KT7ImageProcessing::ImageProcessing::GaussianBlur2D(source(roi), SmoothingKernel);
    const std::vector<Global::Color> colors = CaptureImageCommand::lightingColors(pipeline);
    // The files are named after one colour, so a pipeline with no lighting colour or with several
    // is refused.
    if (colors.size() != 1) {
        setError(NoValidLightingColors, QStringLiteral("No valid lighting colors defined!"));
        return false;
    }
    // m_success follows only the file writes; the cache is reset either way.
    m_success = saveFiles(smoothed, colors.front());
    // Also after a failed write: whatever is on disk now is what the next
    // corrected capture must read.
    resetCameraCache();
    return m_success;
}

// Writes into the calibration folder. Only the matrix write decides the result: the preview is
// written first and its failure is ignored.
bool FlatfieldCalibration::saveFiles(const cv::Mat& smoothed, Global::Color color)
{
    const SettingsFilePath* paths = SettingsController::instance()->filePathSettings();
    const QString folder = paths ? paths->calibrationFolder() : QString();
    // An empty folder also covers a missing paths object, which is why paths is dereferenced below
    // without its own check.
    if (folder.isEmpty() || !QDir(folder).exists()) {
        const QString message = QStringLiteral("Flat-field Correction Calibration folder '%1' doesn't exist!").arg(folder);
        BOOST_LOG_TRIVIAL(error) << message.toStdString();
        setError(CalibrationFileNotWritten, message);
        return false;
    }
    const QString colorName = Utility::getColorName(color);
    writePreview(paths->getCalibrationFilePath(previewFileName(colorName)), smoothed);
    const QString matrixPath = paths->getCalibrationFilePath(matrixFileName(colorName));
    // The matrix is computed from the smoothed ROI, the same data the preview shows.
    const cv::Mat matrix = KT7ImageProcessing::ImageProcessing::calculateFlatfieldCorrectionMatrix(smoothed);
    if (!MatrixFile::saveWithMetadata(matrixPath, matrix)) {
        const QString message = QStringLiteral("Could not write the flat-field matrix file '%1'!").arg(matrixPath);
        BOOST_LOG_TRIVIAL(error) << message.toStdString();
        setError(CalibrationFileNotWritten, message);
        return false;
    }
    return true;
}

// ErrorMessage is whatever message was last set, also on success.
TcpReply FlatfieldCalibration::getTcpReply()
{
    QJsonObject reply;
    reply.insert(QStringLiteral("Success"), m_success);
    reply.insert(QStringLiteral("ErrorMessage"), errorMessage());
    return keepReply(replyTag(), reply);
}

} // namespace KT7ImgProcWorkflow
