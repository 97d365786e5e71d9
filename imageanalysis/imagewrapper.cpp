/*
 * Builds ImageWrapper values that give zxing-cpp 8-bit one-channel OpenCV pixels with a white
 * margin around them. The constructor copies the image into a new bordered buffer. onWhiteBorder
 * instead widens a view whose parent buffer already has room around it, as whiteBorderedBuffer
 * makes, so no pixels are copied. view() describes the bordered pixels with the buffer's row
 * stride, and decode reads them with a global-histogram binarizer limited to the requested
 * formats.
 */
#include "imageanalysis/imagewrapper.h"

#include <stdexcept>

#include <opencv2/core.hpp>

#include <ZXing/DecodeHints.h>
#include <ZXing/ReadBarcode.h>
#include <ZXing/Result.h>

namespace KT7ImageProcessing {

namespace {

const uchar kWhite = 255;

void checkType(const cv::Mat& image)
{
    if (image.type() != CV_8UC1)
        throw std::invalid_argument("ImageWrapper: the image is not 8-bit one-channel");
}

} // namespace

ImageWrapper::ImageWrapper(const cv::Mat& image, int border)
{
    checkType(image);
    // A border of 0 or less keeps a header sharing the caller's pixels, so later writes to them
    // show through.
    if (border <= 0)
        m_bordered = image;
    else
        cv::copyMakeBorder(image, m_bordered, border, border, border, border, cv::BORDER_CONSTANT,
                           cv::Scalar(kWhite));
}

ImageWrapper ImageWrapper::onWhiteBorder(const cv::Mat& view, int border)
{
    checkType(view);
    cv::Size whole;
    cv::Point offset;
    // locateROI gives the parent size and the view's offset in it; each side needs border pixels
    // of room before adjustROI widens the header.
    view.locateROI(whole, offset);
    if (border < 0 || offset.x < border || offset.y < border || whole.width - offset.x - view.cols < border
        || whole.height - offset.y - view.rows < border)
        throw std::invalid_argument("ImageWrapper: the view has no border of that width around it");
    ImageWrapper wrapper;
    wrapper.m_bordered = view;
    wrapper.m_bordered.adjustROI(border, border, border, border);
    return wrapper;
}

cv::Mat ImageWrapper::whiteBorderedBuffer(const cv::Size& size, int border, cv::Mat& view)
{
    cv::Mat buffer(size.height + 2 * border, size.width + 2 * border, CV_8UC1, cv::Scalar(kWhite));
    view = buffer(cv::Rect(border, border, size.width, size.height));
    return buffer;
}

ZXing::ImageView ImageWrapper::view() const
{
    // step[0] lets a widened view skip the parent's extra columns per row.
    return ZXing::ImageView(m_bordered.data, m_bordered.cols, m_bordered.rows, ZXing::ImageFormat::Lum,
                            static_cast<int>(m_bordered.step[0]), 1);
}

bool ImageWrapper::decode(ZXing::BarcodeFormats formats, std::string& text) const
{
    // zxing reads every format when given none.
    if (formats.empty() || m_bordered.empty())
        return false;
    const ZXing::DecodeHints hints =
        ZXing::DecodeHints().setFormats(formats).setBinarizer(ZXing::Binarizer::GlobalHistogram);
    const ZXing::Result result = ZXing::ReadBarcode(view(), hints);
    if (!result.isValid())
        return false;
    text = result.text();
    return true;
}

} // namespace KT7ImageProcessing
