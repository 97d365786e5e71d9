#ifndef KT7IMGPROCWORKFLOW_PNGWRITER_H
#define KT7IMGPROCWORKFLOW_PNGWRITER_H

#include <vector>

#include <opencv2/core.hpp>

namespace KT7ImgProcWorkflow {

// Lossless greyscale PNG of 8- and 16-bit frames, written in a fraction of
// the time of the usual encoder: no per-row adaptive filter search (every row
// uses the Sub filter, good for camera frames) and libdeflate's fast level.
class PngWriter
{
public:
    PngWriter() = delete;

    // Single-channel 8- or 16-bit, not empty.
    static bool supports(const cv::Mat& image);
    // Empty for an image it does not support. Level 0 stores, any other level
    // compresses at the fastest level.
    static std::vector<uchar> encode(const cv::Mat& image, int compressionLevel);
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_PNGWRITER_H
