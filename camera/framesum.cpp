#include "camera/framesum.h"

#include <cstdint>
#include <limits>

#include <opencv2/imgproc.hpp>

namespace KT7ImgProcWorkflow {

namespace {

bool fitsSixteenBits(unsigned count)
{
    return count <= std::numeric_limits<uint16_t>::max() / 255u;
}

} // namespace

FrameSum::FrameSum(int rows, int columns, unsigned count)
    : m_sum(cv::Mat::zeros(rows, columns, fitsSixteenBits(count) ? CV_16UC1 : CV_32FC1))
    , m_count(count)
{
}

void FrameSum::add(const cv::Mat& frame)
{
    CV_Assert(frame.type() == CV_8UC1 && frame.rows == m_sum.rows && frame.cols == m_sum.cols);
    // The count keeps a 16-bit sum below its limit, so the saturating add is exact.
    if (m_sum.depth() == CV_16U)
        cv::add(m_sum, frame, m_sum, cv::noArray(), CV_16U);
    else
        cv::accumulate(frame, m_sum);
}

void FrameSum::add(const unsigned char* pixels)
{
    add(cv::Mat(m_sum.rows, m_sum.cols, CV_8UC1, const_cast<unsigned char*>(pixels)));
}

cv::Mat FrameSum::mean() const
{
    // Both sums are exact in a float, and convertTo scales either in floats.
    cv::Mat mean;
    m_sum.convertTo(mean, CV_8U, 1.0 / static_cast<double>(m_count), 0.0);
    return mean;
}

} // namespace KT7ImgProcWorkflow
