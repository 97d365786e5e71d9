#ifndef KT7IMAGEPROCESSING_BARCODEREADER_H
#define KT7IMAGEPROCESSING_BARCODEREADER_H

#include <functional>
#include <string>
#include <vector>

#include <QString>
#include <opencv2/core.hpp>

#include "imageanalysis/findbarcode.h"

namespace KT7ImageProcessing {

// The optional length header in front of a code's text.
struct BarcodeHeader_s
{
    int headerLen = 0;
    int noOfCodes = 0;
    int dataLen = 0;
};

// The values the reader's caller takes from the barcode-capture settings.
struct BarcodeReaderOptions
{
    int stepThReadLower = 8;
    int stepThReadUpper = 8;
    BarcodeThresholdSteps findSteps;
    bool sharpen = false;
};

// Reads the DataMatrix codes of a gray image with zxing-cpp: asks the
// candidate search for square regions, turns each upright and binarizes it
// at thresholds moving away from Otsu's, at the module sizes given, until
// a code is read or the retries are used up.
class BarcodeReader
{
public:
    using Options = BarcodeReaderOptions;

    // Reads one binarized region. input lies in a buffer with border white
    // pixels around it (ImageWrapper::whiteBorderedBuffer); format is the
    // program's format number. True with the text as UTF-8.
    using Decoder =
        std::function<bool(const cv::Mat& input, int border, unsigned char format, std::string& text)>;

    // Without a decoder, zxing-cpp reads.
    explicit BarcodeReader(Options options = Options(), Decoder decoder = Decoder());

    // zxing-cpp over the bordered input, with the global-histogram binarizer.
    static bool zxingDecode(const cv::Mat& input, int border, unsigned char format, std::string& text);

    // At most this many candidates are read per outer cell size: the
    // largest and squarest; a cassette carries one or two codes.
    static constexpr size_t MaxCandidatesPerCellSize = 4;

    // Appends every text read to texts and returns, in the same order, the
    // enlarged square of each candidate read: the codes of the first outer
    // cell size that gives any. A candidate tried at one outer cell size is
    // not tried again at the next.
    std::vector<cv::RotatedRect> detectAndReadBarcodes(const cv::Mat& image, std::vector<QString>& texts,
                                                       unsigned char format, const std::vector<int>& cellSizes,
                                                       int thresholdRetries, int cellSizeToBeScaled,
                                                       int rescalingRetries, bool debug,
                                                       const std::function<bool()>& continueCallback) const;

    // One region at one module size; text holds what was read on success.
    bool ReadBarcode(const cv::Mat& region, const cv::RotatedRect& square, QString& text, unsigned char format,
                     int cellSize, int thresholdRetries, int cellSizeToBeScaled, int rescalingRetries, bool debug,
                     const std::function<bool()>& continueCallback) const;

    // Removes a valid header ("<len>;<codes>;<data len>;", hex) from the
    // front; false leaves the text whole.
    static bool stripHeader(QString& text, BarcodeHeader_s& header);

    // The candidates to read, in their search order: all of them when there
    // are few, otherwise the largest and squarest that no earlier cell size
    // tried.
    static std::vector<FindBarcode::Candidate> candidatesToRead(std::vector<FindBarcode::Candidate> candidates,
                                                                std::vector<cv::Rect>& tried);

private:
    Options m_options;
    Decoder m_decoder;
};

} // namespace KT7ImageProcessing

#endif // KT7IMAGEPROCESSING_BARCODEREADER_H
