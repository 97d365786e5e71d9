/*
 * Implements the static ImageProcessing routines on OpenCV matrices: pixel statistics and
 * histogram tests, per-column lane curves, flat-field factors, filters and morphology, geometry
 * helpers, file loading and contour searches. The unnamed-namespace helpers hold the byte loops.
 * appendStandardDeviations sends 8-bit one-channel images through one pass of integer sums and
 * other types through cv::meanStdDev per line. countAtLeast counts first-channel pixels for the
 * saturation test. The contour searches all go through FindConture, which binarises (Otsu for
 * threshold 0) before cv::findContours. Per-thread scratch buffers in appendByteDeviations and
 * CalculateCurve are never shared between threads, and repeated calls reuse their storage.
 */
#include "imageanalysis/image_processing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>

#include <boost/format.hpp>
#include <boost/log/trivial.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace KT7ImageProcessing {

namespace {

// 1 - 0.9973 as the single-precision value the histogram tests have always
// compared with (not the float nearest to 0.0027).
const float kOutlierFraction = 0.0026999712f;

// True only when the matrix has data and at least one element; most public routines use it as
// their empty-input guard before touching pixels.
bool hasPixels(const cv::Mat& image)
{
    return !image.empty() && image.total() > 0;
}

// One pass of the operation with a kernelSize × kernelSize rectangle anchored at its centre;
// outside pixels take OpenCV's default morphology border value, so the image edge itself neither
// erodes nor dilates objects.
cv::Mat morphology(const cv::Mat& image, int operation, int kernelSize)
{
    cv::Mat result(image.size(), image.type());
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(kernelSize, kernelSize));
    cv::morphologyEx(image, result, operation, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
                     cv::morphologyDefaultBorderValue());
    return result;
}

// sqrt(E[x^2] - E[x]^2) of integer sums, as cv::meanStdDev computes it.
double deviationOfSums(std::uint64_t sum, std::uint64_t squares, int count)
{
    // Callers pass a line length that hasPixels has already made positive, so the division never
    // sees zero.
    const double scale = 1.0 / count;
    const double mean = static_cast<double>(sum) * scale;
    // Rounding can push E[x^2] - E[x]^2 slightly below zero for a flat line; the clamp keeps sqrt
    // from giving NaN. Example: pixels 1, 2, 3 give sum 6, squares 14, mean 2, variance 14/3 - 4 =
    // 0.667, deviation 0.816.
    return std::sqrt(std::max(static_cast<double>(squares) * scale - mean * mean, 0.0));
}

// One pass over an 8-bit image instead of one library call per line.
void appendByteDeviations(const cv::Mat& image, bool perRow, std::vector<double>& deviations)
{
    const int cols = image.cols;
    if (perRow) {
        for (int y = 0; y < image.rows; ++y) {
            const std::uint8_t* row = image.ptr<std::uint8_t>(y);
            std::uint64_t sum = 0;
            std::uint64_t squares = 0;
            for (int x = 0; x < cols; ++x) {
                sum += row[x];
                // A byte squared is at most 65025, so the 32-bit product cannot overflow before it
                // widens into the 64-bit total.
                squares += static_cast<std::uint32_t>(row[x]) * row[x];
            }
            deviations.push_back(deviationOfSums(sum, squares, cols));
        }
        return;
    }
    // Per-thread column totals; assign resets exactly cols entries to zero on each call, so
    // nothing from an earlier image leaks in.
    thread_local std::vector<std::uint64_t> sums;
    thread_local std::vector<std::uint64_t> squares;
    sums.assign(static_cast<size_t>(cols), 0);
    squares.assign(static_cast<size_t>(cols), 0);
    // Rows are walked in memory order and each pixel is added to its column's total, instead of
    // striding down one column at a time.
    for (int y = 0; y < image.rows; ++y) {
        const std::uint8_t* row = image.ptr<std::uint8_t>(y);
        for (int x = 0; x < cols; ++x) {
            sums[x] += row[x];
            squares[x] += static_cast<std::uint32_t>(row[x]) * row[x];
        }
    }
    for (int x = 0; x < cols; ++x)
        deviations.push_back(deviationOfSums(sums[x], squares[x], image.rows));
}

// Appends one deviation per row or column after whatever the vector already holds; an empty image
// appends nothing and returns false.
bool appendStandardDeviations(const cv::Mat& image, bool perRow, std::vector<double>& deviations)
{
    if (!hasPixels(image))
        return false;
    const int count = perRow ? image.rows : image.cols;
    deviations.reserve(deviations.size() + static_cast<size_t>(count));
    // Only 8-bit one-channel images take the integer path; every other type, multi-channel 8-bit
    // included, runs meanStdDev on a row or column view.
    if (image.type() == CV_8UC1) {
        appendByteDeviations(image, perRow, deviations);
        return true;
    }
    for (int i = 0; i < count; ++i) {
        cv::Scalar mean;
        cv::Scalar deviation;
        cv::meanStdDev(perRow ? image.row(i) : image.col(i), mean, deviation);
        // Only the first channel's deviation is kept.
        deviations.push_back(deviation[0]);
    }
    return true;
}

// For several channels the first channel of pixel x sits at element x * channels. The threshold is
// compared as int, so one above the type's maximum counts nothing.
template <typename Pixel>
size_t countAtLeast(const cv::Mat& image, int threshold)
{
    const int channels = image.channels();
    size_t count = 0;
    for (int y = 0; y < image.rows; ++y) {
        const Pixel* row = image.ptr<Pixel>(y);
        if (channels == 1) {
            for (int x = 0; x < image.cols; ++x)
                count += row[x] >= threshold ? 1 : 0;
        } else {
            for (int x = 0; x < image.cols; ++x)
                count += row[x * channels] >= threshold ? 1 : 0;
        }
    }
    return count;
}

// The pixels of an 8- or 16-bit image whose first channel is at threshold or above.
size_t countAtLeast(const cv::Mat& image, int threshold)
{
    // Any depth other than 8-bit unsigned is read as 16-bit; imageIsSaturated lets only CV_8U and
    // CV_16U reach this call.
    return image.depth() == CV_8U ? countAtLeast<std::uint8_t>(image, threshold)
                                  : countAtLeast<std::uint16_t>(image, threshold);
}

} // namespace

// cv::mean averages each channel; the means of the other channels are dropped.
double ImageProcessing::Mean(const cv::Mat& image)
{
    if (!hasPixels(image)) {
        BOOST_LOG_TRIVIAL(error) << "Mean: Image is empty!";
        return -1.0;
    }
    return cv::mean(image)[0];
}

// For the float depths the result is the largest finite value of the type.
double ImageProcessing::getMaxValueByBitDepth(const cv::Mat& image)
{
    switch (image.depth()) {
    case CV_8U: return std::numeric_limits<std::uint8_t>::max();
    case CV_8S: return std::numeric_limits<std::int8_t>::max();
    case CV_16U: return std::numeric_limits<std::uint16_t>::max();
    case CV_16S: return std::numeric_limits<std::int16_t>::max();
    case CV_32S: return std::numeric_limits<std::int32_t>::max();
    case CV_32F: return std::numeric_limits<float>::max();
    case CV_64F: return std::numeric_limits<double>::max();
    // Any depth not listed above lands here.
    default: throw std::runtime_error("Unknown bit depth!");
    }
}

// Counts first-channel pixels with values from firstBin to lastBin using binCount unit-wide bins
// over [0, binCount); values at binCount or above fall outside the range and are never counted.
// The loop also clips the bin range to [0, binCount).
float ImageProcessing::histogramSum(const cv::Mat& image, int binCount, int firstBin, int lastBin)
{
    const int channels[] = { 0 };
    const int histSize[] = { binCount };
    const float range[] = { 0.0f, static_cast<float>(binCount) };
    const float* ranges[] = { range };
    cv::Mat hist;
    // accumulate is false, so hist starts from zero on every call.
    cv::calcHist(&image, 1, channels, cv::Mat(), hist, 1, histSize, ranges, true, false);
    float sum = 0.0f;
    for (int bin = std::max(firstBin, 0); bin <= lastBin && bin < binCount; ++bin)
        sum += hist.at<float>(bin);
    return sum;
}

bool ImageProcessing::imageIsDark(const cv::Mat& image, int darkThreshold)
{
    if (!hasPixels(image) || darkThreshold < 0)
        return false;
    // darkThreshold + 1 bins cover the values 0 to darkThreshold, and all of them are summed.
    // Example: a 100 × 100 image needs about 9900 pixels at or below the threshold.
    const float dark = histogramSum(image, darkThreshold + 1, 0, darkThreshold);
    return dark >= 0.99f * static_cast<float>(image.total());
}

bool ImageProcessing::imageHasSignal(const cv::Mat& image, int signalThreshold)
{
    if (!hasPixels(image) || signalThreshold <= 0)
        return false;
    // Bins 0 to signalThreshold - 1 count the pixels below the threshold. Example: a 1000 × 1000
    // image passes with up to about 2700 such pixels.
    const float below = histogramSum(image, signalThreshold + 1, 0, signalThreshold - 1);
    if (below <= kOutlierFraction * static_cast<float>(image.total()))
        return true;
    BOOST_LOG_TRIVIAL(debug) << below << " number of pixels have no signal, because value is below "
                             << signalThreshold;
    return false;
}

bool ImageProcessing::imageIsSaturated(const cv::Mat& image, int saturationValue)
{
    // Throws for a depth it does not know.
    getMaxValueByBitDepth(image);
    // Only 8 and 16 bits have a saturation value; a float image has none.
    if (image.depth() != CV_8U && image.depth() != CV_16U) {
        BOOST_LOG_TRIVIAL(error) << "imageIsSaturated: Unsupported image depth " << image.depth();
        return false;
    }
    if (!hasPixels(image))
        return false;
    // A negative saturation value is raised to 0, where every pixel counts as saturated.
    const float saturated = static_cast<float>(countAtLeast(image, std::max(saturationValue, 0)));
    // The bar sits one pixel above the outlier share, so a single hot pixel on a small image is
    // not saturation. Example: 100 × 100 gives 1 + 26.9997, so 28 pixels are needed.
    if (saturated >= 1.0f + kOutlierFraction * static_cast<float>(image.total())) {
        BOOST_LOG_TRIVIAL(debug) << saturated << " number of pixels are saturated!";
        return true;
    }
    return false;
}

bool ImageProcessing::getStandardDeviationPerRow(const cv::Mat& image, std::vector<double>& deviations)
{
    return appendStandardDeviations(image, true, deviations);
}

bool ImageProcessing::getStandardDeviationPerColumn(const cv::Mat& image, std::vector<double>& deviations)
{
    return appendStandardDeviations(image, false, deviations);
}

bool ImageProcessing::CalculateCurve(const cv::Mat& image, std::vector<double>& mean, std::vector<double>& median,
                                     std::vector<double>& minimum, std::vector<double>& maximum,
                                     std::vector<double>& sum)
{
    // Clearing comes first, so a rejected image leaves all five outputs empty.
    for (std::vector<double>* curve : { &mean, &median, &minimum, &maximum, &sum })
        curve->clear();
    if (image.type() != CV_8UC1) {
        BOOST_LOG_TRIVIAL(error) << "CalculateCurve: Unsupported image type " << image.type();
        return false;
    }
    const int rows = image.rows;
    const int cols = image.cols;
    // An empty matrix has type CV_8UC1, so it passes the type check and returns true with empty
    // outputs.
    if (rows == 0 || cols == 0)
        return true;

    for (std::vector<double>* curve : { &mean, &median, &minimum, &maximum, &sum })
        curve->reserve(static_cast<size_t>(cols));

    // Row by row into a 256-bin histogram per column, a tile of columns at a
    // time so that the tile's histograms stay in the first-level cache. They
    // are kept per thread and left all zero, so no call clears 256 bins per column.
    constexpr int kTile = 32;
    thread_local std::vector<std::int32_t> histograms(kTile * 256, 0);
    // For odd rows the median is the first value whose running count exceeds half. For even rows,
    // reaching exactly half at value v gives v + 0.5. Examples: 5, 7, 9 give 7; 10, 10, 11, 12
    // give 10.5.
    const int half = rows / 2;
    const bool even = rows % 2 == 0;
    for (int first = 0; first < cols; first += kTile) {
        // The last tile may be narrower. Example: 70 columns give tiles of 32, 32 and 6.
        const int width = std::min(kTile, cols - first);
        // Per-tile column totals and extremes; lows start at 255 and highs at 0, so each column's
        // first pixel sets both.
        std::int64_t sums[kTile] = {};
        std::uint8_t lows[kTile];
        std::uint8_t highs[kTile] = {};
        std::fill(lows, lows + kTile, 255);
        for (int y = 0; y < rows; ++y) {
            const std::uint8_t* row = image.ptr<std::uint8_t>(y) + first;
            for (int i = 0; i < width; ++i) {
                sums[i] += row[i];
                lows[i] = std::min(lows[i], row[i]);
                highs[i] = std::max(highs[i], row[i]);
            }
            for (int i = 0; i < width; ++i)
                ++histograms[static_cast<size_t>(i) * 256 + row[i]];
        }

        for (int i = 0; i < width; ++i) {
            std::int32_t* histogram = &histograms[static_cast<size_t>(i) * 256];
            double columnMedian = -1.0;
            int count = 0;
            // Only the occupied range lows to highs is scanned, and the scan stops once the median
            // is set, which always happens because the count reaches rows.
            for (int value = lows[i]; value <= highs[i] && columnMedian < 0.0; ++value) {
                count += histogram[value];
                if (even && count == half)
                    columnMedian = value + 0.5;
                else if (count > half)
                    columnMedian = value;
            }
            // Restores the all-zero state for the next tile or call; each counted value lies
            // between lows and highs, so this range covers every touched bin.
            std::fill(histogram + lows[i], histogram + highs[i] + 1, 0);
            mean.push_back(static_cast<double>(sums[i]) / rows);
            median.push_back(columnMedian);
            minimum.push_back(lows[i]);
            maximum.push_back(highs[i]);
            sum.push_back(static_cast<double>(sums[i]));
        }
    }
    return true;
}

cv::Mat ImageProcessing::calculateFlatfieldCorrectionMatrix(const cv::Mat& white)
{
    // Only the first channel's mean is used, and the factors are one float channel. Example: white
    // mean 200 gives 1.25 for a pixel of 160 and 0.8 for one of 250.
    const double whiteMean = cv::mean(white)[0];
    cv::Mat whiteFloat;
    white.convertTo(whiteFloat, CV_32F);
    cv::Mat factors(white.size(), CV_32F, cv::Scalar(whiteMean));
    cv::divide(factors, whiteFloat, factors, 1.0);
    // Division by a black pixel gives inf; such a pixel gets no correction signal at all.
    factors.setTo(0.0f, whiteFloat == 0.0f);
    return factors;
}

cv::Mat ImageProcessing::applyFlatfieldCorrection(const cv::Mat& image, const cv::Mat& matrix, int outputType)
{
    BOOST_LOG_TRIVIAL(debug) << "Applying flat-field correction...";
    cv::Mat imageFloat;
    // The float copy keeps the image's channel count, so a one-channel matrix from
    // calculateFlatfieldCorrectionMatrix fits only one-channel images.
    image.convertTo(imageFloat, CV_MAKETYPE(CV_32F, image.channels()));
    if (imageFloat.rows != matrix.rows || imageFloat.cols != matrix.cols)
        throw std::runtime_error("ImageProcessing::applyFlatfieldCorrection:: matrices don't have the same dimensions!");
    if (imageFloat.type() != matrix.type())
        throw std::runtime_error("ImageProcessing::applyFlatfieldCorrection:: matrices don't have the same type!");
    cv::Mat product;
    cv::multiply(imageFloat, matrix, product, 1.0);
    cv::Mat corrected;
    // convertTo saturates into the output type, so corrected values above its range are clipped.
    product.convertTo(corrected, outputType);
    BOOST_LOG_TRIVIAL(debug) << "Flat-field correction successfully applied";
    return corrected;
}

cv::Mat ImageProcessing::GaussianBlur2D(const cv::Mat& image, int kernelSize)
{
    cv::Mat result;
    // The kernel spans about ±3 sigma. Example: kernel 9 gives sigma 1.5. cv::GaussianBlur
    // requires an odd size.
    const double sigma = kernelSize / 6.0;
    cv::GaussianBlur(image, result, cv::Size(kernelSize, kernelSize), sigma, sigma);
    return result;
}

cv::Mat ImageProcessing::sharpenImage(const cv::Mat& image, double sigma, double amount)
{
    cv::Mat blurred;
    cv::GaussianBlur(image, blurred, cv::Size(0, 0), sigma, sigma);
    cv::Mat result;
    // Unsharp mask: (1 + amount)·image - amount·blurred adds amount times the detail the blur
    // removed. Example: amount 0.5, pixel 100 and blurred 80 give 150 - 40 = 110.
    cv::addWeighted(image, 1.0 + amount, blurred, -amount, 0.0, result);
    return result;
}

// Opening removes bright specks smaller than the kernel.
cv::Mat ImageProcessing::openOperationWithSquareKernel(const cv::Mat& image, int kernelSize)
{
    return morphology(image, cv::MORPH_OPEN, kernelSize);
}

// Closing fills dark gaps smaller than the kernel.
cv::Mat ImageProcessing::closeOperationWithSquareKernel(const cv::Mat& image, int kernelSize)
{
    return morphology(image, cv::MORPH_CLOSE, kernelSize);
}

cv::Mat ImageProcessing::rotateMat(const cv::Mat& image, double angle, const cv::Scalar& border)
{
    // The input header is returned as is, sharing its pixels. Rotated images keep their size, so
    // corners leave the frame and uncovered areas take border.
    if (std::abs(angle) < 0.001)
        return image;
    const cv::Point2f centre(image.cols * 0.5f, image.rows * 0.5f);
    const cv::Mat rotation = cv::getRotationMatrix2D(centre, angle, 1.0);
    cv::Mat rotated;
    cv::warpAffine(image, rotated, rotation, image.size(), cv::INTER_LANCZOS4, cv::BORDER_CONSTANT, border);
    return rotated;
}

cv::Mat ImageProcessing::cropSurroundingPixels(const cv::Mat& image, int margin)
{
    // The result shares pixels with image; margin must be from 0 to half the smaller dimension, or
    // the rectangle leaves the image.
    return image(cv::Rect(margin, margin, image.cols - 2 * margin, image.rows - 2 * margin));
}

cv::Rect ImageProcessing::getValidBoundingRect(const cv::RotatedRect& rotated, const cv::Mat& image)
{
    // Example: image 100 × 80 and box (-5, 10, 50, 90) become (0, 10, 50, 70): x is clamped
    // without shrinking the width, and the height is cut at the bottom edge.
    cv::Rect box = rotated.boundingRect();
    // A box wholly right of or below the image keeps a start inside it and
    // an empty size, so a view of it stays legal.
    box.x = std::min(std::max(box.x, 0), image.cols);
    box.y = std::min(std::max(box.y, 0), image.rows);
    if (box.x + box.width > image.cols) {
        const int width = image.cols - box.x;
        BOOST_LOG_TRIVIAL(debug) << "ImageProcessing: Cropping ROI width from " << box.width << " to " << width
                                 << ", because ROI is bigger than image!";
        box.width = width;
    }
    if (box.y + box.height > image.rows) {
        const int height = image.rows - box.y;
        BOOST_LOG_TRIVIAL(debug) << "ImageProcessing: Cropping ROI heigt from " << box.height << " to " << height
                                 << ", because ROI is bigger than image!";
        box.height = height;
    }
    return box;
}

cv::Mat ImageProcessing::LoadRawImage(const std::string& path)
{
    cv::Mat image = cv::imread(path, cv::IMREAD_ANYDEPTH | cv::IMREAD_ANYCOLOR);
    if (image.empty()) {
        BOOST_LOG_TRIVIAL(error) << "Could not open or find the image " << path;
        return cv::Mat();
    }
    return image;
}

void ImageProcessing::FindConture(const cv::Mat& image, int threshold, ContourList& contours, cv::Mat* binary)
{
    if (!hasPixels(image)) {
        BOOST_LOG_TRIVIAL(error) << "Image is empty!";
        return;
    }
    cv::Mat own;
    // Writing into *binary lets the caller see the exact image the contours came from.
    cv::Mat& target = binary ? *binary : own;
    const int type = threshold != 0 ? cv::THRESH_BINARY : cv::THRESH_BINARY | cv::THRESH_OTSU;
    // Pixels above the used threshold become 255. With Otsu the chosen level is returned and
    // logged.
    const double used = cv::threshold(image, target, threshold, 255, type);
    BOOST_LOG_TRIVIAL(debug) << boost::format("Used threshold for finding contour: %1%") % used;
    // RETR_TREE keeps every outline, holes included, and the hierarchy is discarded.
    // CHAIN_APPROX_SIMPLE keeps only the end points of straight runs.
    cv::findContours(target, contours, cv::RETR_TREE, cv::CHAIN_APPROX_SIMPLE);
}

// Inclusive band reference ± reference·tolerance. Example: 200 with 0.1 accepts 180 to 220. A
// negative reference or tolerance makes the band empty.
bool ImageProcessing::inRelativeTolerance(float reference, float value, float tolerance)
{
    const float deviation = reference * tolerance;
    return reference - deviation <= value && value <= reference + deviation;
}

bool ImageProcessing::FindCassette(const cv::Mat& image, int referenceHeight, int referenceWidth,
                                   cv::RotatedRect& rect, float tolerance, cv::Mat* binary)
{
    if (!hasPixels(image)) {
        BOOST_LOG_TRIVIAL(error) << "FindCassette: Image is empty!";
        return false;
    }
    ContourList contours;
    FindConture(image, 0, contours, binary);
    BOOST_LOG_TRIVIAL(debug) << "FindCassette: Searching for cassette with the dimensions " << referenceWidth << " x "
                             << referenceHeight << "...";
    const float height = static_cast<float>(referenceHeight);
    const float width = static_cast<float>(referenceWidth);
    for (const Contour& contour : contours) {
        // Contours are tested in findContours order and the first match wins. Both orientations
        // are tried because minAreaRect does not fix which side it calls width.
        const cv::RotatedRect candidate = cv::minAreaRect(contour);
        const float w = candidate.size.width;
        const float h = candidate.size.height;
        const bool upright = inRelativeTolerance(height, h, tolerance) && inRelativeTolerance(width, w, tolerance);
        const bool turned = inRelativeTolerance(height, w, tolerance) && inRelativeTolerance(width, h, tolerance);
        if (upright || turned) {
            rect = candidate;
            BOOST_LOG_TRIVIAL(debug) << "FindCassette: Cassette found with the dimensions " << w << " x " << h;
            return true;
        }
        BOOST_LOG_TRIVIAL(debug) << "FindCassette: Rectangle " << w << " x " << h
                                 << " not fitting criteria for searched cassette";
    }
    return false;
}

bool ImageProcessing::findBiggestContour(const cv::Mat& image, cv::Mat& crop, cv::RotatedRect* rect)
{
    if (!hasPixels(image)) {
        BOOST_LOG_TRIVIAL(error) << "findBiggestContour: Image is empty!";
        return false;
    }
    ContourList contours;
    FindConture(image, 0, contours);
    if (contours.empty())
        return false;
    // Only a strictly larger area replaces best.
    cv::RotatedRect best(cv::Point2f(0.0f, 0.0f), cv::Size2f(0.0f, 0.0f), 0.0f);
    for (const Contour& contour : contours) {
        const cv::RotatedRect candidate = cv::minAreaRect(contour);
        if (candidate.size.area() > best.size.area())
            best = candidate;
    }
    // crop is a view into image, clipped to the image, while rect receives the unclipped rotated
    // rectangle.
    crop = image(getValidBoundingRect(best, image));
    if (rect)
        *rect = best;
    return true;
}

bool ImageProcessing::isRectangle(const Contour& contour)
{
    if (contour.empty())
        return false;
    const double perimeter = cv::arcLength(contour, true);
    Contour corners;
    // The tolerance is 3 % of the perimeter. Example: perimeter 400 allows 12 pixels. Only the
    // corner count is checked, not angles or convexity.
    cv::approxPolyDP(contour, corners, 0.03 * perimeter, true);
    return corners.size() == 4;
}

std::vector<cv::RotatedRect> ImageProcessing::findRectangles(const cv::Mat& image)
{
    ContourList contours;
    // An empty image is handled inside FindConture, which logs and leaves contours empty, so no
    // rectangles result.
    FindConture(image, 0, contours);
    std::vector<cv::RotatedRect> rectangles;
    for (const Contour& contour : contours) {
        if (isRectangle(contour))
            rectangles.push_back(cv::minAreaRect(contour));
    }
    return rectangles;
}

bool ImageProcessing::findAreaOfInterest(const cv::Mat& image, int kernelSize, cv::Rect& rect)
{
    if (!hasPixels(image)) {
        BOOST_LOG_TRIVIAL(error) << "findAreaOfInterest: Image is empty!";
        return false;
    }
    cv::Mat binary;
    // Smoothing first keeps noise from adding edges; Otsu then chooses the level.
    cv::threshold(GaussianBlur2D(image, kernelSize), binary, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    const int cols = binary.cols;
    const int rows = binary.rows;

    // Horizontal edges: the first and the last change between neighbours of any row.
    int left = cols - 1;
    // left and right start past any edge, so a row without changes does not move them.
    int right = -1;
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* row = binary.ptr<std::uint8_t>(y);
        // x < left stops each row at the best left edge so far, so later rows can only move it
        // further left. Example: an object in columns 10 to 20 gives left 9 and right 21.
        for (int x = 0; x + 1 < cols && x < left; ++x) {
            if (row[x] != row[x + 1]) {
                left = x;
                break;
            }
        }
        // x > right likewise only lets later rows move the right edge outward.
        for (int x = cols - 1; x > 0 && x > right; --x) {
            if (row[x] != row[x - 1]) {
                right = x;
                break;
            }
        }
    }
    // Vertical edges: the first and the last pair of differing neighbour rows.
    const size_t rowBytes = static_cast<size_t>(cols);
    int top = rows - 1;
    int bottom = -1;
    // memcmp finds the first pair of neighbour rows that differ anywhere, without comparing pixel
    // by pixel.
    for (int y = 0; y + 1 < rows; ++y) {
        if (std::memcmp(binary.ptr(y), binary.ptr(y + 1), rowBytes) != 0) {
            top = y;
            break;
        }
    }
    for (int y = rows - 1; y > 0; --y) {
        if (std::memcmp(binary.ptr(y), binary.ptr(y - 1), rowBytes) != 0) {
            bottom = y;
            break;
        }
    }

    // With no change found the width or height is 0 and the result is false.
    rect.x = left;
    rect.width = right >= 0 ? right - left : 0;
    rect.y = top;
    rect.height = bottom >= 0 ? bottom - top : 0;
    return right >= 0 && bottom >= 0;
}

std::vector<cv::Vec3f> ImageProcessing::findCircles(const cv::Mat& image, int minDistance, int edgeThreshold,
                                                    int accumulatorThreshold)
{
    std::vector<cv::Vec3f> circles;
    if (!hasPixels(image)) {
        BOOST_LOG_TRIVIAL(error) << "findCircles: Image is empty!";
        return circles;
    }
    // dp 1 keeps the accumulator at image resolution. edgeThreshold is the upper Canny threshold
    // and accumulatorThreshold the vote count, and radius limits of 0 leave the radius unbounded.
    cv::HoughCircles(image, circles, cv::HOUGH_GRADIENT, 1, minDistance, edgeThreshold, accumulatorThreshold, 0, 0);
    return circles;
}

} // namespace KT7ImageProcessing
