/*
 * Turns OpenCV images into PNG bytes or Base64 PNG text, moves doubles between vectors and one-row
 * matrices, and extracts raw pixel bytes. It also handles files: matrix files, the method folder's
 * IPM list and ids, and a PNG folder that drops old files as new ones arrive. Several calls
 * forward directly to the camera helpers (MatrixFile, ImageBounds, colorName), so their behaviour
 * decides the results here. Encoding and writing failures are logged and become empty output or a
 * missing file; they are not passed to the caller.
 */
#include "imageprocessingworkflow/framework/utility.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <boost/log/trivial.hpp>
#include <opencv2/imgcodecs.hpp>

#include "camera/colorname.h"
#include "camera/imagebounds.h"
#include "camera/matrixfile.h"
#include "camera/settingscontroller.h"
#include "common/settingsdevice.h"
#include "imageprocessingworkflow/framework/checksumedjsonmessages.h"
#include "imageprocessingworkflow/framework/pngwriter.h"

namespace KT7ImgProcWorkflow {

namespace {

std::vector<int> pngParameters(int compressionLevel)
{
    // Used only when PngWriter does not support the image; the level is handed to OpenCV as given.
    return {cv::IMWRITE_PNG_COMPRESSION, compressionLevel, cv::IMWRITE_PNG_STRATEGY, cv::IMWRITE_PNG_STRATEGY_RLE};
}

void writePng(const QString& path, const std::vector<uchar>& png)
{
    QFile file(path);
    const qint64 size = static_cast<qint64>(png.size());
    // The order of the checks matters. An empty buffer is refused before the file is opened, so no
    // empty file is created. A short write or a failed flush is only logged, and whatever was
    // written stays on disk.
    if (png.empty() || !file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char*>(png.data()), size) != size || !file.flush())
        BOOST_LOG_TRIVIAL(error) << "Utility: Could not write " << path.toStdString();
}

} // namespace

std::vector<uchar> Utility::matToPng(const cv::Mat& image, int compressionLevel)
{
    std::vector<uchar> png;
    if (image.empty())
        return png;
    try {
        // Images PngWriter supports go through it; every other type uses cv::imencode with the RLE
        // strategy.
        if (PngWriter::supports(image))
            png = PngWriter::encode(image, compressionLevel);
        else
            cv::imencode(".png", image, png, pngParameters(compressionLevel));
    } catch (const std::exception& e) {
        BOOST_LOG_TRIVIAL(error) << "Utility: Could not encode image as PNG: " << e.what();
        // Cleared so a partly filled buffer is never returned; callers see the same empty vector
        // for an empty image and for a failed encoding.
        png.clear();
    }
    return png;
}

QByteArray Utility::matToBase64Png(const cv::Mat& image, int compressionLevel)
{
    const std::vector<uchar> png = matToPng(image, compressionLevel);
    // An empty PNG gives an empty Base64 array. The int cast bounds the PNG size to what
    // QByteArray takes.
    return QByteArray(reinterpret_cast<const char*>(png.data()), static_cast<int>(png.size())).toBase64();
}

bool Utility::saveMatBinaryWithMetadata(const QString& path, const cv::Mat& matrix)
{
    return MatrixFile::saveWithMetadata(path, matrix);
}

bool Utility::loadMatBinaryWithMetadata(const QString& path, cv::Mat& matrix)
{
    return MatrixFile::loadWithMetadata(path, matrix);
}

bool Utility::saveMatBinary(const QString& path, const cv::Mat& matrix)
{
    return MatrixFile::saveData(path, matrix);
}

QString Utility::getColorName(Global::Color color)
{
    return colorName(color);
}

QFileInfoList Utility::getIpmFileInfos()
{
    // Without device settings there is no method folder, so the result is an empty list rather
    // than a listing of the working directory.
    const SettingsDevice* device = SettingsController::instance()->deviceSettings();
    if (!device)
        return QFileInfoList();
    return QDir(device->folderMethod())
        .entryInfoList({QStringLiteral("*.ipm")}, QDir::Files, QDir::Name);
}

bool Utility::getIpmID(const QString& path, QString& id)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        BOOST_LOG_TRIVIAL(error) << "Utility: Could not open file " << path.toStdString();
        return false;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        BOOST_LOG_TRIVIAL(error) << "Utility: Could not parse json command for checksumedJsonDocumentMessage: "
                                 << error.errorString().toStdString();
        return false;
    }
    ChecksumedJsonMessages envelope;
    // The envelope's own fromJson decides whether the file counts as an IPM; on failure id keeps
    // its old value.
    if (!envelope.fromJson(document.object()))
        return false;
    const QByteArray raw = envelope.id();
    // The id may carry NUL padding, so only the bytes before the first NUL are decoded as UTF-8;
    // for example, "M1\0\0" gives "M1".
    const int end = raw.indexOf('\0');
    id = QString::fromUtf8(end < 0 ? raw : raw.left(end));
    return true;
}

bool Utility::roiIsWithinImage(const cv::Mat& image, int x, int y, int width, int height)
{
    return ImageBounds::roiIsWithinImage(image, x, y, width, height);
}

bool Utility::roiIsWithinImage(int x, int y, int width, int height)
{
    return ImageBounds::roiIsWithinSensor(x, y, width, height);
}

cv::Mat Utility::vectorTo1DMat(const std::vector<double>& values)
{
    // Always one row, with one column per value, stored as 64-bit floats.
    cv::Mat matrix(1, static_cast<int>(values.size()), CV_64F);
    std::copy(values.begin(), values.end(), matrix.ptr<double>());
    return matrix;
}

std::vector<double> Utility::matToVector(const cv::Mat& matrix)
{
    std::vector<double> values;
    // Any other type, or an empty matrix, gives an empty vector instead of reinterpreting bytes.
    // Rows are copied one at a time because a view into a larger matrix has gaps between its rows.
    if (matrix.empty() || matrix.type() != CV_64FC1)
        return values;
    values.reserve(matrix.total());
    for (int row = 0; row < matrix.rows; ++row) {
        const double* begin = matrix.ptr<double>(row);
        values.insert(values.end(), begin, begin + matrix.cols);
    }
    return values;
}

QByteArray Utility::fromMatToByteArray(const cv::Mat& image)
{
    if (image.empty() || (image.type() != CV_8UC1 && image.type() != CV_16UC1))
        return QByteArray();
    // A non-continuous view such as an ROI is cloned, so its rows come out packed without stride
    // gaps. For example, a 4x3 CV_16UC1 image yields 24 bytes.
    const cv::Mat whole = image.isContinuous() ? image : image.clone();
    return QByteArray(reinterpret_cast<const char*>(whole.data), static_cast<int>(whole.total() * whole.elemSize()));
}

void Utility::saveImageToFolder(const cv::Mat& image, const QString& folder, const QString& name, int maxFiles)
{
    QDir dir(folder);
    // Time order reversed puts the oldest file first. The list is not updated while deleting, so
    // with 5 files and maxFiles 3 the loop runs for i 0, 1 and 2 and removes three files. Two are
    // left, and the new file makes three; a failed removal still counts.
    QFileInfoList files = dir.entryInfoList({QStringLiteral("*.png")}, QDir::Files, QDir::Time | QDir::Reversed);
    for (int i = 0; i < files.size() && files.size() - i >= maxFiles; ++i) {
        if (!QFile::remove(files.at(i).absoluteFilePath()))
            BOOST_LOG_TRIVIAL(error) << "Utility: Could not remove " << files.at(i).absoluteFilePath().toStdString();
    }
    // A name without a dot gets ".png", so "frame" becomes "frame.png"; a name with any dot is
    // kept exactly as given.
    const QString fileName = name.contains(QLatin1Char('.')) ? name : QStringLiteral("%1.png").arg(name);
    const QString path = dir.absoluteFilePath(fileName);
    // Only a png suffix, in any letter case, takes the level-9 PNG path; any other suffix lets
    // cv::imwrite choose the format from the extension.
    if (QFileInfo(fileName).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0) {
        writePng(path, matToPng(image, 9));
        return;
    }
    // imwrite signals failure either by returning false or by throwing cv::Exception; both cases
    // are only logged.
    try {
        if (!cv::imwrite(path.toStdString(), image))
            BOOST_LOG_TRIVIAL(error) << "Utility: Could not write " << path.toStdString();
    } catch (const cv::Exception& e) {
        BOOST_LOG_TRIVIAL(error) << "Utility: Could not write " << path.toStdString() << ": " << e.what();
    }
}

} // namespace KT7ImgProcWorkflow
