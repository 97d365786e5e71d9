#ifndef IMAGE_PROCESSING_H
#define IMAGE_PROCESSING_H

#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace KT7ImageProcessing {

// Stateless image arithmetic under the cameras, the barcode readers and the
// image commands: pixel statistics, lane curves, flat field, filters,
// geometry, file loading, and the contour-based searches (cassette, biggest
// object, rectangles, area of interest, circles).
//
// Every routine is reentrant. Results are new matrices unless called a view:
// a view shares its input's pixels. Wrong input is answered by the result
// plus a log line; OpenCV's own argument errors propagate as cv::Exception.
class ImageProcessing
{
public:
    using Contour = std::vector<cv::Point>;
    using ContourList = std::vector<Contour>;

    // Mean of the first channel; -1.0 for an empty image.
    static double Mean(const cv::Mat& image);
    // Largest value of the image's depth; throws std::runtime_error for an unknown depth.
    static double getMaxValueByBitDepth(const cv::Mat& image);

    // At least 99 % of the pixels at or below the threshold.
    static bool imageIsDark(const cv::Mat& image, int darkThreshold);
    // At most 0.27 % of the pixels below the threshold; false for threshold 0.
    static bool imageHasSignal(const cv::Mat& image, int signalThreshold);
    // At least 1 + 0.27 % of the pixel count at or above the saturation value.
    static bool imageIsSaturated(const cv::Mat& image, int saturationValue);

    // Append one population standard deviation per row (column); false for an empty image.
    static bool getStandardDeviationPerRow(const cv::Mat& image, std::vector<double>& deviations);
    static bool getStandardDeviationPerColumn(const cv::Mat& image, std::vector<double>& deviations);

    // One value per column, left to right, of an 8-bit one-channel lane
    // image. The sequences are cleared first; false for another image type.
    static bool CalculateCurve(const cv::Mat& image, std::vector<double>& mean, std::vector<double>& median,
                               std::vector<double>& minimum, std::vector<double>& maximum,
                               std::vector<double>& sum);

    // 32-bit float factors mean(white) / white, 0 where the white pixel is 0.
    static cv::Mat calculateFlatfieldCorrectionMatrix(const cv::Mat& white);
    // image * matrix converted to outputType; throws std::runtime_error when
    // the matrix differs from the image in size or is not 32-bit float per channel.
    static cv::Mat applyFlatfieldCorrection(const cv::Mat& image, const cv::Mat& matrix, int outputType);

    static cv::Mat GaussianBlur2D(const cv::Mat& image, int kernelSize);
    static cv::Mat sharpenImage(const cv::Mat& image, double sigma, double amount);
    static cv::Mat openOperationWithSquareKernel(const cv::Mat& image, int kernelSize);
    static cv::Mat closeOperationWithSquareKernel(const cv::Mat& image, int kernelSize);

    // Counter-clockwise about the image centre, same size, Lanczos; below
    // 0.001 degrees the input itself is returned.
    static cv::Mat rotateMat(const cv::Mat& image, double angle, const cv::Scalar& border);
    // View without a frame of margin pixels on each side.
    static cv::Mat cropSurroundingPixels(const cv::Mat& image, int margin);
    // Upright bounding box of the rotated rectangle, moved to start inside
    // the image and cut at its right and bottom edges (never negative).
    static cv::Rect getValidBoundingRect(const cv::RotatedRect& rotated, const cv::Mat& image);
    // The file as stored (bit depth and channels), or an empty matrix.
    static cv::Mat LoadRawImage(const std::string& path);

    // Binarises (Otsu for threshold 0) and replaces contours by every outline.
    // The binary image goes to binary when given, whose buffer is reused
    // when it has the size, else to a buffer of its own.
    static void FindConture(const cv::Mat& image, int threshold, ContourList& contours, cv::Mat* binary = nullptr);
    static bool inRelativeTolerance(float reference, float value, float tolerance);
    // First contour whose minimum-area rectangle has the reference size in
    // either orientation; rect is written only on success, as OpenCV gives it.
    static bool FindCassette(const cv::Mat& image, int referenceHeight, int referenceWidth, cv::RotatedRect& rect,
                             float tolerance, cv::Mat* binary = nullptr);
    // crop becomes the view of the biggest contour's box; of equal areas the first wins.
    static bool findBiggestContour(const cv::Mat& image, cv::Mat& crop, cv::RotatedRect* rect = nullptr);
    static bool isRectangle(const Contour& contour);
    static std::vector<cv::RotatedRect> findRectangles(const cv::Mat& image);
    // Upright box spanning every edge of the smoothed, binarised image,
    // one background pixel wide on each side.
    static bool findAreaOfInterest(const cv::Mat& image, int kernelSize, cv::Rect& rect);
    // Hough gradient circles (x, y, radius) in OpenCV's order.
    static std::vector<cv::Vec3f> findCircles(const cv::Mat& image, int minDistance, int edgeThreshold,
                                              int accumulatorThreshold);

private:
    static float histogramSum(const cv::Mat& image, int binCount, int firstBin, int lastBin);
};

} // namespace KT7ImageProcessing

#endif // IMAGE_PROCESSING_H
