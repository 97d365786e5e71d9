#ifndef KT7IMGPROCWORKFLOW_UTILITY_H
#define KT7IMGPROCWORKFLOW_UTILITY_H

#include <vector>

#include <QByteArray>
#include <QFileInfoList>
#include <QString>
#include <opencv2/core.hpp>

#include "common/global.h"

namespace KT7ImgProcWorkflow {

// Image and file helpers the commands, cameras and calibration agree on: PNG
// and Base64 of images, the binary matrix file, IPM lookup, colour names and
// bounds tests. The parts the cameras need live in camera/ and are reached
// from here.
class Utility
{
public:
    Utility() = delete;

    // PNG with the given compression level and run-length strategy (greyscale frames with the
    // Sub filter, see PngWriter); empty for an empty image.
    static std::vector<uchar> matToPng(const cv::Mat& image, int compressionLevel);
    static QByteArray matToBase64Png(const cv::Mat& image, int compressionLevel);

    static bool saveMatBinaryWithMetadata(const QString& path, const cv::Mat& matrix);
    static bool loadMatBinaryWithMetadata(const QString& path, cv::Mat& matrix);
    static bool saveMatBinary(const QString& path, const cv::Mat& matrix);

    static QString getColorName(Global::Color color);

    // The "*.ipm" files of the method folder, in name order.
    static QFileInfoList getIpmFileInfos();
    // The envelope id of an IPM file; id unchanged on failure.
    static bool getIpmID(const QString& path, QString& id);

    static bool roiIsWithinImage(const cv::Mat& image, int x, int y, int width, int height);
    // Against the sensor size.
    static bool roiIsWithinImage(int x, int y, int width, int height);

    static cv::Mat vectorTo1DMat(const std::vector<double>& values);
    // The elements of a 64-bit float matrix, row by row.
    static std::vector<double> matToVector(const cv::Mat& matrix);
    // The pixel bytes of an 8- or 16-bit single-channel image; empty otherwise.
    static QByteArray fromMatToByteArray(const cv::Mat& image);

    // Writes a PNG into a folder that keeps at most maxFiles PNG files,
    // deleting the oldest first.
    static void saveImageToFolder(const cv::Mat& image, const QString& folder, const QString& name, int maxFiles);
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_UTILITY_H
