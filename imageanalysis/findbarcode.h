#ifndef KT7IMAGEPROCESSING_FINDBARCODE_H
#define KT7IMAGEPROCESSING_FINDBARCODE_H

#include <functional>
#include <tuple>
#include <vector>

#include <opencv2/core.hpp>

namespace KT7ImageProcessing {

// How far the candidate search's lower threshold falls and its upper one
// rises per retry; the caller reads them from the barcode-capture settings.
struct BarcodeThresholdSteps
{
    int lower = 5;
    int upper = 5;
};

// Looks for square regions that may hold a DataMatrix code of a given module
// size, shifting the binarisation threshold away from Otsu's on each retry.
class FindBarcode
{
public:
    // The code's minimum-area rectangle as found, and the same rectangle
    // grown by the margin on each axis where the margin fits in the image.
    using Candidate = std::tuple<cv::RotatedRect, cv::RotatedRect>;

    using ThresholdSteps = BarcodeThresholdSteps;

    FindBarcode() = default;

    // Candidates of the first retry that gives any, in contour order. Throws
    // std::runtime_error for an image of more than one channel and
    // std::bad_function_call for an empty continueFunction.
    std::vector<Candidate> findPossibleBarcodeROIs(const cv::Mat& image, int cellSize,
                                                   const std::function<bool()>& continueFunction, int margin,
                                                   int maxRetries, int minSide, int maxSide,
                                                   const ThresholdSteps& steps = ThresholdSteps()) const;

    // The squareness and size test of one contour's upright box.
    static bool hasCandidateBox(const cv::Rect& box, int minSide, int maxSide);
    // The rectangle grown by 2 * margin along each axis whose margin fits.
    static cv::RotatedRect enlarged(const cv::RotatedRect& rect, const cv::Rect& box, const cv::Size& imageSize,
                                    int margin);
};

} // namespace KT7ImageProcessing

#endif // KT7IMAGEPROCESSING_FINDBARCODE_H
