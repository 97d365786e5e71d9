#ifndef KT7IMGPROCWORKFLOW_FRAMESUM_H
#define KT7IMGPROCWORKFLOW_FRAMESUM_H

#include <opencv2/core.hpp>

namespace KT7ImgProcWorkflow {

// The exact sum of a fixed number of 8-bit frames and their mean, scaled by
// 1 / count and rounded as the float sum of cv::accumulate would be. While
// count times 255 fits, the sum is 16-bit, half the memory traffic of a float
// sum; a longer average sums in floats.
class FrameSum
{
public:
    FrameSum(int rows, int columns, unsigned count);

    // A frame of the sum's size, 8-bit, one channel.
    void add(const cv::Mat& frame);
    // Pixels laid out as such a frame, read in place.
    void add(const unsigned char* pixels);
    // The mean over `count` frames, however many were added.
    cv::Mat mean() const;

    int rows() const { return m_sum.rows; }
    int columns() const { return m_sum.cols; }

private:
    cv::Mat m_sum;
    unsigned m_count;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_FRAMESUM_H
