/*
 * Finds and reads DataMatrix codes in a gray image. detectAndReadBarcodes walks the outer cell
 * sizes and asks FindBarcode for square candidates. It filters them through candidatesToRead
 * against the boxes already tried and hands each one to ReadBarcode at every cell size until one
 * reads. ReadBarcode turns the region upright, binarizes it at thresholds stepping out from
 * Otsu's, may shrink it to a smaller module, and passes it framed in white to the decoder chosen
 * at construction.
 */
#include "imageanalysis/barcodereader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <utility>

#include <QFile>
#include <QRegularExpression>

#include <boost/format.hpp>
#include <boost/log/trivial.hpp>
#include <opencv2/imgproc.hpp>

#include "imageanalysis/barcodeformats.h"
#include "imageanalysis/image_processing.h"
#include "imageanalysis/imagewrapper.h"

namespace KT7ImageProcessing {

namespace {

const QString BCHeaderPatSep = QStringLiteral(";");
// Anchored at the text's start: one or two hex digits, one hex digit, then one to three hex
// digits, each followed by the separator; "6;1;5;abcde" matches "6;1;5;".
const QRegularExpression BCHeaderPattern(QStringLiteral("^[0-9a-fA-F]{1,2}") + BCHeaderPatSep
                                         + QStringLiteral("[0-9a-fA-F]") + BCHeaderPatSep
                                         + QStringLiteral("[0-9a-fA-F]{1,3}") + BCHeaderPatSep);

// Debug records go to the working folder; one that cannot be written is skipped.
void appendDebugLine(const QString& fileName, const QString& line)
{
    QFile file(fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line.toUtf8());
}

// zxing needs about two modules of quiet zone.
int borderFor(int moduleSize)
{
    // Module 1 gives 2 pixels, module 6 gives 12.
    return std::max(2, 2 * moduleSize);
}

// A module of the settings, at least 1 and no larger than the region: the
// decoder's frame is allocated two modules wide around it.
int moduleWithin(const cv::Mat& region, std::int64_t moduleSize)
{
    // Clamped in 64 bits, so a module of 0 becomes 1, and 5000 on a 300 by 200 region becomes 300.
    return static_cast<int>(std::min<std::int64_t>(std::max<std::int64_t>(moduleSize, 1), std::max(region.rows, region.cols)));
}

} // namespace

BarcodeReader::BarcodeReader(Options options, Decoder decoder)
    : m_options(options)
    , m_decoder(decoder ? std::move(decoder) : Decoder(&BarcodeReader::zxingDecode))
{
}

bool BarcodeReader::zxingDecode(const cv::Mat& input, int border, unsigned char format, std::string& text)
{
    bool known = false;
    const ZXing::BarcodeFormats formats = BarcodeFormats::toZxing(format, known);
    return ImageWrapper::onWhiteBorder(input, border).decode(formats, text);
}

std::vector<cv::RotatedRect> BarcodeReader::detectAndReadBarcodes(
    const cv::Mat& image, std::vector<QString>& texts, unsigned char format, const std::vector<int>& cellSizes,
    int thresholdRetries, int cellSizeToBeScaled, int rescalingRetries, bool debug,
    const std::function<bool()>& continueCallback) const
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<cv::RotatedRect> found;
    const FindBarcode finder;
    // Bounding boxes of every candidate handed on to reading so far, kept across the outer cell
    // sizes so that candidatesToRead can drop repeats.
    std::vector<cv::Rect> tried;
    for (size_t outer = 0; outer < cellSizes.size(); ++outer) {
        // Codes read at an earlier cell size have already been returned, so a stop here returns an
        // empty list.
        if (!continueCallback())
            return found;
        const int cellSize = cellSizes[outer];
        if (outer > 0)
            BOOST_LOG_TRIVIAL(debug) << "Barcode not detected. Trying next cell size " << cellSize;
        const std::vector<FindBarcode::Candidate> candidates = candidatesToRead(
            finder.findPossibleBarcodeROIs(image, cellSize, continueCallback, 10, 6, 100, 1500, m_options.findSteps),
            tried);
        BOOST_LOG_TRIVIAL(debug) << candidates.size() << " possible barcodes detected.";

        for (const FindBarcode::Candidate& candidate : candidates) {
            const cv::RotatedRect& square = std::get<0>(candidate);
            // The found rectangle, not the enlarged one, sets the region and its rotation; the
            // enlarged one is what the caller gets back.
            const cv::Rect box = ImageProcessing::getValidBoundingRect(square, image);
            for (const int inner : cellSizes) {
                if (!continueCallback())
                    return found;
                BOOST_LOG_TRIVIAL(debug) << "Using cell size " << inner << "...";
                QString text;
                if (!ReadBarcode(image(box), square, text, format, inner, thresholdRetries, cellSizeToBeScaled,
                                 rescalingRetries, debug, continueCallback)) {
                    BOOST_LOG_TRIVIAL(debug) << "Could not read Barcode using next barcode cell size...";
                    continue;
                }
                BarcodeHeader_s header;
                // A text without a valid header is kept whole, and the parsed header is not passed
                // on to the caller.
                stripHeader(text, header);
                BOOST_LOG_TRIVIAL(debug) << "Barcode geometry " << " x=" << box.x << " y=" << box.y
                                         << " w=" << box.width << " h=" << box.height;
                BOOST_LOG_TRIVIAL(debug) << "Barcode successfully read " << " length=" << text.size() << " data:\n"
                                         << text.toStdString() << "\n";
                texts.push_back(text);
                found.push_back(std::get<1>(candidate));
                break;
            }
        }
        if (!found.empty()) {
            if (debug) {
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - start)
                                    .count();
                BOOST_LOG_TRIVIAL(info) << "detectAndReadBarcodes: Barcodes detected and read in " << ms << " ms";
                appendDebugLine(QStringLiteral("BarcodesSearchDuration.txt"),
                                QStringLiteral("Barcodes detected and read in %1 ms\n").arg(ms));
            }
            return found;
        }
    }
    BOOST_LOG_TRIVIAL(error) << "Could not read barcode!";
    return found;
}

std::vector<FindBarcode::Candidate> BarcodeReader::candidatesToRead(std::vector<FindBarcode::Candidate> candidates,
                                                                    std::vector<cv::Rect>& tried)
{
    // A candidate counts as tried when its box overlaps an earlier box by at least 80 percent of
    // the larger area. A 100 by 100 box shifted 5 pixels overlaps 9500, and 95000 >= 80000, so it
    // is dropped.
    const auto alreadyTried = [&tried](const FindBarcode::Candidate& candidate) {
        const cv::Rect box = std::get<0>(candidate).boundingRect();
        return std::any_of(tried.begin(), tried.end(), [&box](const cv::Rect& earlier) {
            // The same square found again at another cell size moves by a few pixels.
            return (box & earlier).area() * 10 >= std::max(box.area(), earlier.area()) * 8;
        });
    };
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(), alreadyTried), candidates.end());
    if (candidates.size() > MaxCandidatesPerCellSize) {
        const auto score = [](const FindBarcode::Candidate& candidate) {
            const cv::Size2f size = std::get<0>(candidate).size;
            const double longer = std::max(size.width, size.height);
            const double shorter = std::min(size.width, size.height);
            // Rewards a large shorter side, favouring big, square boxes: 100 by 100 scores 10000,
            // while 200 by 50 scores only 2500. A degenerate box scores 0.
            return longer > 0.0 ? shorter * shorter : 0.0;
        };
        std::vector<size_t> order(candidates.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Stable, so candidates of equal score keep their search order and the earlier ones
        // survive the cut.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t left, size_t right) { return score(candidates[left]) > score(candidates[right]); });
        order.resize(MaxCandidatesPerCellSize);
        // The kept ones are read in the order the search found them.
        std::sort(order.begin(), order.end());
        std::vector<FindBarcode::Candidate> kept;
        for (const size_t i : order)
            kept.push_back(candidates[i]);
        candidates.swap(kept);
    }
    // Only the kept candidates are recorded, so those cut here may still be read at a later cell
    // size.
    for (const FindBarcode::Candidate& candidate : candidates)
        tried.push_back(std::get<0>(candidate).boundingRect());
    return candidates;
}

bool BarcodeReader::ReadBarcode(const cv::Mat& region, const cv::RotatedRect& square, QString& text,
                                unsigned char format, int cellSize, int thresholdRetries, int cellSizeToBeScaled,
                                int rescalingRetries, bool debug, const std::function<bool()>& continueCallback) const
{
    if (region.empty() || rescalingRetries < 0)
        return false;
    // Corners uncovered by the rotation are filled with gray 200, which turns white while the
    // threshold stays below 200.
    cv::Mat rotated = ImageProcessing::rotateMat(region, square.angle, cv::Scalar(200));
    if (m_options.sharpen)
        rotated = ImageProcessing::sharpenImage(rotated, 2.0, 1.0);
    cv::Mat binary;
    // Otsu's threshold is computed once, after any sharpening, and every threshold retry of every
    // scaling pass steps out from it.
    const double otsu = cv::threshold(rotated, binary, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    const int stepLower = m_options.stepThReadLower;
    const int stepUpper = m_options.stepThReadUpper;

    bool known = false;
    BarcodeFormats::toZxing(format, known);
    if (!known)
        BOOST_LOG_TRIVIAL(error) << "Unknown barcode type " << static_cast<char>(format);

    // Modules larger than cellSizeToBeScaled are shrunk; each scaling retry targets a module one
    // pixel larger than the last, starting at cellSizeToBeScaled.
    const bool scaled = cellSize > cellSizeToBeScaled;
    for (int scalingRetry = 0; scalingRetry <= rescalingRetries; ++scalingRetry) {
        if (!continueCallback())
            return false;
        if (thresholdRetries < 0)
            continue;
        // The decoder's input sits in a white frame: zxing needs a quiet zone.
        const int module = moduleWithin(rotated, scaled ? std::int64_t(cellSizeToBeScaled) + scalingRetry : cellSize);
        const int border = borderFor(module);
        cv::Size inputSize = rotated.size();
        if (scaled) {
            // With cellSize 12 and cellSizeToBeScaled 6, retry 0 uses module 6 and factor 0.5,
            // turning a 400 by 400 region into 200 by 200 with a 12 pixel border; retry 1 uses
            // module 7 and factor 7/12.
            const double factor = static_cast<double>(module) / cellSize;
            inputSize = cv::Size(std::max(1, static_cast<int>(std::lround(rotated.cols * factor))),
                                 std::max(1, static_cast<int>(std::lround(rotated.rows * factor))));
        }
        cv::Mat input;
        // buffer holds the framed pixels and stays alive for the whole pass; input is the interior
        // that the image is written into, with border white pixels around it.
        const cv::Mat buffer = ImageWrapper::whiteBorderedBuffer(inputSize, border, input);
        // Unscaled, the binarization is written straight into the frame.
        cv::Mat& target = scaled ? binary : input;

        double lower = otsu;
        double upper = otsu;
        for (int threshRetry = 0; threshRetry <= thresholdRetries; ++threshRetry) {
            if (!continueCallback())
                break;
            // A step is allowed only while the new threshold stays within 0 to 255; with lower at
            // 6 and a step of 8, lower cannot fall further.
            const bool canLower = stepLower <= lower;
            const bool canRaise = upper <= 255 - stepUpper;
            // Reaching both limits ends the whole read, including any scaling retries still left.
            if (!canLower && !canRaise) {
                BOOST_LOG_TRIVIAL(error) << "BarcodeReader::ReadBarcode  threshold settings "
                                         << " StepThreshLower=" << stepLower << " StepThreshUpper=" << stepUpper
                                         << " lowerThreshold=" << lower << " upperThreshold=" << upper;
                BOOST_LOG_TRIVIAL(error) << "BarcodeReader::ReadBarcode  threshold limits reached "
                                         << " scalingRetry=" << scalingRetry << " threshRetry=" << threshRetry
                                         << " changeL=" << canLower << " changeU=" << canRaise;
                return false;
            }
            // Retry 0 uses Otsu's value, odd retries raise the upper threshold and even ones drop
            // the lower: with Otsu 120 and steps of 8 the sequence runs 120, 128, 112, 136, 104.
            // When the direction due is blocked, nothing is rebinarized and the previous input is
            // decoded again.
            bool changed = threshRetry == 0;
            double threshold = otsu;
            if (threshRetry > 0 && threshRetry % 2 == 0 && canLower) {
                lower -= stepLower;
                threshold = lower;
                changed = true;
            } else if (threshRetry % 2 == 1 && canRaise) {
                upper += stepUpper;
                threshold = upper;
                changed = true;
            }
            if (changed) {
                // When unscaled, target is input, so cv::threshold writes into the frame's
                // interior. It does so in place only while the destination already has the
                // source's size and type.
                cv::threshold(rotated, target, threshold, 255, cv::THRESH_BINARY);
                if (scaled)
                    cv::resize(binary, input, input.size(), 0, 0, cv::INTER_AREA);
            }

            std::string decoded;
            if (m_decoder(input, border, format, decoded)) {
                text = QString::fromUtf8(decoded.data(), static_cast<int>(decoded.size()));
                BOOST_LOG_TRIVIAL(debug) << "Barcode found after " << threshRetry << " threshold retries and "
                                         << scalingRetry << " image scaling retries";
                if (debug)
                    appendDebugLine(QStringLiteral("BarcodeInterpretationRetries.txt"),
                                    QStringLiteral("Scaling Retry: %1; Treshold Retry: %2\n")
                                        .arg(scalingRetry)
                                        .arg(threshRetry));
                return true;
            }
            if (threshRetry == thresholdRetries && scalingRetry == rescalingRetries) {
                const cv::Rect box = square.boundingRect();
                BOOST_LOG_TRIVIAL(debug) << boost::format("Could not read barcode in position (%1%, %2%, %3%, %4%): "
                                                          "%5%")
                        % box.x % box.y % box.width % box.height % "no code found";
            }
        }
    }
    return false;
}

bool BarcodeReader::stripHeader(QString& text, BarcodeHeader_s& header)
{
    BOOST_LOG_TRIVIAL(debug) << "BarcodeReader::stripHeader  processing text " << text.toStdString()
                             << " length=" << text.size();
    const QRegularExpressionMatch match = BCHeaderPattern.match(text);
    if (!match.hasMatch()) {
        BOOST_LOG_TRIVIAL(debug) << "BarcodeReader::stripHeader  NO BARCODE HEADER";
        return false;
    }
    const QStringList parts = text.split(BCHeaderPatSep);
    header.headerLen = parts.value(0).toInt(nullptr, 16);
    header.noOfCodes = parts.value(1).toInt(nullptr, 16);
    header.dataLen = parts.value(2).toInt(nullptr, 16);
    const int matchedLength = match.capturedLength();
    // The stated header length must equal the matched length, separators included, and the two
    // lengths must cover the text exactly. "6;1;5;abcde" is valid (6 + 5 = 11); "5;1;5;abcde" is
    // not.
    const bool valid = header.headerLen == matchedLength && header.headerLen + header.dataLen == text.size();
    BOOST_LOG_TRIVIAL(debug) << "BarcodeReader::stripHeader  " << (valid ? "VALID" : "INVALID")
                             << " BARCODE HEADER " << " matchedLength=" << matchedLength
                             << " headerLen=" << header.headerLen << " dataLen=" << header.dataLen
                             << " length=" << text.size() << " noOfCodes=" << header.noOfCodes;
    if (!valid)
        return false;
    text.remove(0, header.headerLen);
    BOOST_LOG_TRIVIAL(debug) << "BarcodeReader::stripHeader  processed text " << " length=" << text.size()
                             << " data: \n"
                             << text.toStdString() << "\n";
    return true;
}

} // namespace KT7ImageProcessing
