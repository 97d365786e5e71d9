/*
 * Reads and writes the calibration matrix file with Qt file classes. save writes through
 * QSaveFile, so the target is replaced only on commit; it writes either the empty marker, header
 * plus elements, or elements alone. loadWithMetadata checks the three header integers and the file
 * size, then reads the elements into a fresh float matrix. The integers are converted to and from
 * little-endian; the element bytes are written and read as they lie in memory.
 */
#include "camera/matrixfile.h"

#include <cstdint>

#include <QFile>
#include <QSaveFile>
#include <QtEndian>
#include <boost/log/trivial.hpp>

namespace KT7ImgProcWorkflow {

namespace {

// 12 bytes, one int32 each for rows, cols and type; the elements start at this offset.
constexpr qint64 HeaderSize = 3 * sizeof(std::int32_t);

bool writeInt(QSaveFile& file, std::int32_t value)
{
    // A no-op on a little-endian host; on a big-endian host the bytes are swapped, so the file
    // layout is the same on both.
    const std::int32_t stored = qToLittleEndian(value);
    return file.write(reinterpret_cast<const char*>(&stored), sizeof(stored)) == sizeof(stored);
}

bool writeElements(QSaveFile& file, const cv::Mat& matrix)
{
    // The elements as one block: a region of a larger matrix is copied first.
    const cv::Mat whole = matrix.isContinuous() ? matrix : matrix.clone();
    const qint64 size = static_cast<qint64>(whole.total() * whole.elemSize());
    return file.write(reinterpret_cast<const char*>(whole.data), size) == size;
}

bool isEmpty(const cv::Mat& matrix)
{
    return matrix.empty() || matrix.total() == 0;
}

bool save(const QString& path, const cv::Mat& matrix, bool withHeader)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        BOOST_LOG_TRIVIAL(error) << "Could not open matrix file " << path.toStdString() << ": "
                                 << file.errorString().toStdString();
        return false;
    }
    bool written;
    // An empty matrix is written as the single 0 even by saveData, so such a file holds 4 bytes in
    // either format.
    if (isEmpty(matrix))
        written = writeInt(file, 0);
    else if (withHeader)
        written = writeInt(file, matrix.rows) && writeInt(file, matrix.cols) && writeInt(file, matrix.type())
                  && writeElements(file, matrix);
    else
        written = writeElements(file, matrix);
    // Qt 5.15's commit() does not see a failure of its last buffer flush.
    written = written && file.flush();
    if (!written) {
        // Discards the temporary file, leaving any existing target untouched.
        file.cancelWriting();
        BOOST_LOG_TRIVIAL(error) << "Could not write matrix file " << path.toStdString();
        return false;
    }
    if (!file.commit()) {
        BOOST_LOG_TRIVIAL(error) << "Could not save matrix file " << path.toStdString() << ": "
                                 << file.errorString().toStdString();
        return false;
    }
    return true;
}

std::int32_t intAt(const QByteArray& bytes, int index)
{
    // index counts int32 fields: index 2 reads bytes 8 to 11, the type code.
    return qFromLittleEndian<std::int32_t>(bytes.constData() + index * sizeof(std::int32_t));
}

} // namespace

bool MatrixFile::saveWithMetadata(const QString& path, const cv::Mat& matrix)
{
    return save(path, matrix, true);
}

bool MatrixFile::saveData(const QString& path, const cv::Mat& matrix)
{
    return save(path, matrix, false);
}

bool MatrixFile::loadWithMetadata(const QString& path, cv::Mat& matrix)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(HeaderSize);
    if (header.size() != HeaderSize)
        return false;
    const std::int32_t rows = intAt(header, 0);
    const std::int32_t cols = intAt(header, 1);
    const std::int32_t type = intAt(header, 2);
    // Only CV_32FC1 passes, so every element below is the size of a float.
    if (rows <= 0 || cols <= 0 || type != CV_32FC1) {
        BOOST_LOG_TRIVIAL(error) << "Matrix file " << path.toStdString() << " holds no float matrix (rows " << rows
                                 << ", cols " << cols << ", type " << type << ")";
        return false;
    }
    // Compared in elements: rows x cols x 4 bytes may not fit in 64 bits.
    const qint64 dataSize = file.size() - HeaderSize;
    const qint64 elements = qint64(rows) * qint64(cols);
    // Example: 480 x 640 floats need a file of 12 + 1228800 bytes. One byte more or less fails
    // either the remainder check or the quotient check.
    if (dataSize % qint64(sizeof(float)) != 0 || dataSize / qint64(sizeof(float)) != elements) {
        BOOST_LOG_TRIVIAL(error) << "Matrix file " << path.toStdString() << " has " << file.size()
                                 << " bytes, not those of " << rows << " x " << cols << " floats";
        return false;
    }
    cv::Mat loaded(rows, cols, CV_32FC1);
    if (file.read(reinterpret_cast<char*>(loaded.data), dataSize) != dataSize)
        return false;
    // Assigned only after a complete read, so on every failure matrix keeps its old content.
    matrix = loaded;
    return true;
}

} // namespace KT7ImgProcWorkflow
