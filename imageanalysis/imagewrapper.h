#ifndef KT7IMAGEPROCESSING_IMAGEWRAPPER_H
#define KT7IMAGEPROCESSING_IMAGEWRAPPER_H

#include <string>

#include <opencv2/core.hpp>

#include <ZXing/BarcodeFormat.h>
#include <ZXing/ImageView.h>

namespace KT7ImageProcessing {

// Lets zxing-cpp read an 8-bit one-channel OpenCV image in place. zxing
// needs a quiet zone around a code, which a code cut out to its edges has
// not: the image is read with a white border of about two modules.
class ImageWrapper
{
public:
    // Copies the image once into a buffer with border white pixels on each side.
    ImageWrapper(const cv::Mat& image, int border);
    // No copy: the view lies in a buffer whose border pixels around it are
    // white (whiteBorderedBuffer). Throws std::invalid_argument when the
    // buffer has no such room.
    static ImageWrapper onWhiteBorder(const cv::Mat& view, int border);
    // A white buffer with room for border pixels around an image of the
    // size; view becomes the inner part, to be filled by the caller.
    static cv::Mat whiteBorderedBuffer(const cv::Size& size, int border, cv::Mat& view);

    // The bordered pixels as zxing sees them: luminance, the row stride of
    // the buffer.
    ZXing::ImageView view() const;
    const cv::Mat& borderedImage() const { return m_bordered; }

    // True with the text (UTF-8) of a code of one of the formats; no format
    // reads nothing.
    bool decode(ZXing::BarcodeFormats formats, std::string& text) const;

private:
    ImageWrapper() = default;

    cv::Mat m_bordered;
};

} // namespace KT7ImageProcessing

#endif // KT7IMAGEPROCESSING_IMAGEWRAPPER_H
