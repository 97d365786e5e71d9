/*
 * Encodes a single-channel 8- or 16-bit matrix as a greyscale PNG. The rows are Sub-filtered into
 * one buffer, libdeflate deflates that buffer into a zlib stream, and the stream is wrapped in the
 * PNG signature and the IHDR, IDAT and IEND chunks, each closed by a CRC from zlib.
 */
#include "imageprocessingworkflow/framework/pngwriter.h"

#include <algorithm>
#include <cstdint>
#include <libdeflate.h>
#include <zlib.h>

namespace KT7ImgProcWorkflow {

namespace {

void appendUInt32(std::vector<uchar>& out, uint32_t value)
{
    out.push_back(static_cast<uchar>(value >> 24));
    out.push_back(static_cast<uchar>(value >> 16));
    out.push_back(static_cast<uchar>(value >> 8));
    out.push_back(static_cast<uchar>(value));
}

// The layout is length, type, data, CRC, all big-endian; the CRC covers type and data but not the
// length, so its offset is taken after the length.
void appendChunk(std::vector<uchar>& out, const char type[4], const uchar* data, size_t length)
{
    appendUInt32(out, static_cast<uint32_t>(length));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    if (length > 0)
        out.insert(out.end(), data, data + length);
    // Read from out after the inserts, so a reallocation during them does not matter.
    const uLong crc = crc32_z(0L, out.data() + typeAt, length + 4);
    appendUInt32(out, static_cast<uint32_t>(crc));
}

// One row as PNG stores it: filter byte 1 (Sub), samples big-endian.
void filterRow(const cv::Mat& image, int row, uchar* out)
{
    *out++ = 1;
    const int width = image.cols;
    if (image.depth() == CV_8U) {
        const uchar* in = image.ptr<uchar>(row);
        // Each byte minus its left neighbour, modulo 256: 10, 12, 11 become 10, 2, 255.
        out[0] = in[0];
        for (int x = 1; x < width; ++x)
            out[x] = static_cast<uchar>(in[x] - in[x - 1]);
        return;
    }
    const uint16_t* in = image.ptr<uint16_t>(row);
    // For 16-bit samples the left neighbour's byte lies two bytes back, so high and low bytes are
    // differenced separately: 0x0102, 0x0305 become 01 02 02 03.
    uchar previousHigh = 0;
    uchar previousLow = 0;
    for (int x = 0; x < width; ++x) {
        const uchar high = static_cast<uchar>(in[x] >> 8);
        const uchar low = static_cast<uchar>(in[x]);
        out[2 * x] = static_cast<uchar>(high - previousHigh);
        out[2 * x + 1] = static_cast<uchar>(low - previousLow);
        previousHigh = high;
        previousLow = low;
    }
}

std::vector<uchar> filteredRows(const cv::Mat& image)
{
    // One filter byte plus the samples: 101 bytes for a 100-pixel 8-bit row, 201 for a 16-bit one.
    // Rows are read through ptr, so a matrix with padded rows still works.
    const size_t rowBytes = 1 + image.cols * image.elemSize();
    std::vector<uchar> filtered(rowBytes * static_cast<size_t>(image.rows));
    for (int row = 0; row < image.rows; ++row)
        filterRow(image, row, filtered.data() + rowBytes * static_cast<size_t>(row));
    return filtered;
}

// The zlib stream of the filtered rows; empty on failure.
std::vector<uchar> compressed(const std::vector<uchar>& filtered, int level)
{
    std::vector<uchar> out;
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
    if (!compressor)
        return out;
    out.resize(libdeflate_zlib_compress_bound(compressor, filtered.size()));
    // libdeflate returns 0 when it fails, which leaves out empty as the failure signal.
    out.resize(libdeflate_zlib_compress(compressor, filtered.data(), filtered.size(), out.data(), out.size()));
    libdeflate_free_compressor(compressor);
    return out;
}

} // namespace

bool PngWriter::supports(const cv::Mat& image)
{
    return !image.empty() && image.dims == 2 && (image.type() == CV_8UC1 || image.type() == CV_16UC1);
}

std::vector<uchar> PngWriter::encode(const cv::Mat& image, int compressionLevel)
{
    std::vector<uchar> png;
    if (!supports(image))
        return png;
    // Past level 1 the time grows several fold for a few per cent of size.
    const std::vector<uchar> idat = compressed(filteredRows(image), std::clamp(compressionLevel, 0, 1));
    if (idat.empty())
        return png;

    std::vector<uchar> header;
    appendUInt32(header, static_cast<uint32_t>(image.cols));
    appendUInt32(header, static_cast<uint32_t>(image.rows));
    header.push_back(image.depth() == CV_8U ? 8 : 16);
    header.insert(header.end(), {0, 0, 0, 0}); // greyscale, deflate, adaptive filters, not interlaced

    static const uchar signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Each chunk adds 12 bytes: length, type and CRC.
    png.reserve(sizeof signature + header.size() + idat.size() + 3 * 12);
    png.insert(png.end(), std::begin(signature), std::end(signature));
    appendChunk(png, "IHDR", header.data(), header.size());
    appendChunk(png, "IDAT", idat.data(), idat.size());
    appendChunk(png, "IEND", nullptr, 0);
    return png;
}

} // namespace KT7ImgProcWorkflow
