#ifndef KT7IMGPROCWORKFLOW_MATRIXFILE_H
#define KT7IMGPROCWORKFLOW_MATRIXFILE_H

#include <QString>
#include <opencv2/core.hpp>

namespace KT7ImgProcWorkflow {

// The binary matrix file of the flat-field calibration: int32 rows, cols and
// OpenCV type code, then the elements row by row; an empty matrix is the
// single int32 0. Integers little-endian, as the instrument stores them.
class MatrixFile
{
public:
    // Written through a temporary file; false when it could not be written
    // or committed (an existing file then stays as it was).
    static bool saveWithMetadata(const QString& path, const cv::Mat& matrix);
    // Only the elements, without the three header fields.
    static bool saveData(const QString& path, const cv::Mat& matrix);
    // Accepts only rows > 0, cols > 0, 32-bit float single channel and a file
    // of exactly header plus data; otherwise false and matrix unchanged.
    static bool loadWithMetadata(const QString& path, cv::Mat& matrix);
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_MATRIXFILE_H
