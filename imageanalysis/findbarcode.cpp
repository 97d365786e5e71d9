/*
 * Searches a gray image for square candidate regions. It binarizes at Otsu's threshold, then at
 * thresholds stepped alternately up and down. On each pass it closes and opens the binary image
 * with square kernels sized from the cell size, takes the contours, and keeps those whose
 * minimum-area rectangle passes hasCandidateBox and the rectangle test. The first pass that keeps
 * any contour ends the search.
 */
#include "imageanalysis/findbarcode.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include <boost/format.hpp>
#include <boost/log/trivial.hpp>
#include <opencv2/imgproc.hpp>

#include "imageanalysis/image_processing.h"

namespace KT7ImageProcessing {

namespace {

// Width over height may differ from 1 by at most this much: 120 by 125 gives 0.96 and passes,
// while 100 by 110 gives 0.909 and fails.
const double kMaxRatioDeviation = 0.08;

// A square kernel's side from the cell size, at least 1 (below that OpenCV
// refuses) and at most the image's longer side: the kernel is allocated at
// its full size, and a larger one closes or opens nothing more.
int kernelSide(const cv::Mat& image, std::int64_t side)
{
    // A cellSize of 1 halves to 0 and becomes 1.
    return static_cast<int>(std::min<std::int64_t>(std::max<std::int64_t>(side, 1), std::max(image.rows, image.cols)));
}

} // namespace

bool FindBarcode::hasCandidateBox(const cv::Rect& box, int minSide, int maxSide)
{
    // Only the width is held to the side range; the height only has to be positive, and the ratio
    // test then bounds it relative to the width.
    if (box.width < minSide || box.width > maxSide || box.height <= 0)
        return false;
    const double ratio = static_cast<double>(box.width) / box.height;
    return std::abs(ratio - 1.0) <= kMaxRatioDeviation;
}

cv::RotatedRect FindBarcode::enlarged(const cv::RotatedRect& rect, const cv::Rect& box, const cv::Size& imageSize,
                                      int margin)
{
    cv::RotatedRect result = rect;
    // Each axis grows only when the margin fits on both sides of the upright box: margin 10 with
    // box.x at 5 leaves the width as it was.
    if (box.x - margin >= 0 && box.x + box.width + margin <= imageSize.width)
        result.size.width += 2.0f * margin;
    if (box.y - margin >= 0 && box.y + box.height + margin <= imageSize.height)
        result.size.height += 2.0f * margin;
    return result;
}

std::vector<FindBarcode::Candidate> FindBarcode::findPossibleBarcodeROIs(
    const cv::Mat& image, int cellSize, const std::function<bool()>& continueFunction, int margin, int maxRetries,
    int minSide, int maxSide, const ThresholdSteps& steps) const
{
    if (image.channels() != 1) {
        const std::string text = (boost::format("FindBarcode::findPossibleBarcodeROIs: Image has %1% channels "
                                                "instead of 1!")
                                  % image.channels())
                                     .str();
        BOOST_LOG_TRIVIAL(error) << text;
        throw std::runtime_error(text);
    }

    std::vector<Candidate> result;
    if (image.empty()) {
        BOOST_LOG_TRIVIAL(error) << "FindPossibleBarcodeROIs: No possible barcodes found!";
        return result;
    }

    cv::Mat binary;
    // binary starts at Otsu's threshold and is rewritten only when a step is taken, so a retry
    // whose direction is blocked searches the previous binary again.
    const double otsu = cv::threshold(image, binary, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    double lower = otsu;
    double upper = otsu;

    for (int retry = 0; retry <= maxRetries; ++retry) {
        if (!continueFunction())
            break;
        const bool canLower = steps.lower <= lower;
        const bool canRaise = 255.0 - steps.upper >= upper;
        if (!canLower && !canRaise) {
            BOOST_LOG_TRIVIAL(error) << "FindBarcode::findBarcodeROIs  threshold settings "
                                     << " StepThreshLower=" << steps.lower << " StepThreshUpper=" << steps.upper
                                     << " lowerThreshold=" << lower << " upperThreshold=" << upper;
            BOOST_LOG_TRIVIAL(error) << "FindBarcode::findBarcodeROIs  threshold limits reached "
                                     << " thresholdingRetry=" << retry << " changeL=" << 0 << " changeU=" << 0;
            BOOST_LOG_TRIVIAL(error) << "";
            return result;
        }
        if (retry > 0) {
            // Odd retries raise and even ones lower: with Otsu 120 and steps of 5, the retries use
            // 120, 125, 115, 130, 110.
            if (retry % 2 == 1 && canRaise) {
                upper += steps.upper;
                cv::threshold(image, binary, upper, 255, cv::THRESH_BINARY);
            } else if (retry % 2 == 0 && canLower) {
                lower -= steps.lower;
                cv::threshold(image, binary, lower, 255, cv::THRESH_BINARY);
            }
        }

        // Kernel sides are half a cell for closing and two cells for opening, computed in 64 bits
        // so that a large cellSize clamps instead of overflowing; cellSize 10 gives 5 and 20.
        const cv::Mat closed = ImageProcessing::closeOperationWithSquareKernel(binary, kernelSide(image, cellSize / 2));
        const cv::Mat opened =
            ImageProcessing::openOperationWithSquareKernel(closed, kernelSide(image, 2 * std::int64_t(cellSize)));
        ImageProcessing::ContourList contours;
        // findContours may change its input on older OpenCV versions; the
        // opened image is ours alone.
        cv::findContours(opened, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);

        for (const ImageProcessing::Contour& contour : contours) {
            // A stop here still returns whatever candidates this pass has already kept.
            if (!continueFunction())
                break;
            const cv::RotatedRect rect = cv::minAreaRect(contour);
            const cv::Rect box = rect.boundingRect();
            if (!hasCandidateBox(box, minSide, maxSide) || !ImageProcessing::isRectangle(contour))
                continue;
            BOOST_LOG_TRIVIAL(debug) << boost::format("FindPossibleBarcodeROIs: Possible barcode with ratio %1% "
                                                      "found after %2% thresholding retries!")
                    % (static_cast<double>(box.width) / box.height) % retry;
            // The found rectangle and its enlarged copy travel together; the reader rotates by the
            // first and reports the second.
            result.emplace_back(rect, enlarged(rect, box, image.size(), margin));
        }
        if (!result.empty())
            return result;
    }
    BOOST_LOG_TRIVIAL(error) << "FindPossibleBarcodeROIs: No possible barcodes found!";
    return result;
}

} // namespace KT7ImageProcessing
