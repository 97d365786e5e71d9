/*
 * Turns a text into its module grid, one byte per module with 1 for dark and no quiet zone. encode
 * always asks zxing-cpp's writer first. Only a DataMatrix that comes back non-square is encoded
 * again by libdmtx with a square size request, and the result records which encoder made it.
 * Failures of either encoder become std::runtime_error naming the text.
 */
#include "simulation/codesymbol.h"

#include <memory>
#include <stdexcept>
#include <vector>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <dmtx.h>

namespace Simulation {

CodeSymbol CodeSymbol::encode(const std::string& text, CodeFormat format)
{
    cv::Mat modules = encodeWithZxing(text, format);
    // The zxing grid is computed for every call and kept for QR codes and for square DataMatrix
    // symbols; only a rectangular DataMatrix, for example 8 x 32, is thrown away.
    if (format == CodeFormat::DataMatrix && modules.rows != modules.cols)
        return CodeSymbol(encodeSquareDataMatrix(text), true);
    return CodeSymbol(modules, false);
}

cv::Mat CodeSymbol::encodeWithZxing(const std::string& text, CodeFormat format)
{
    const ZXing::BarcodeFormat zxingFormat =
        format == CodeFormat::DataMatrix ? ZXing::BarcodeFormat::DataMatrix : ZXing::BarcodeFormat::QRCode;
    ZXing::BitMatrix bits;
    try {
        // Size 0 asks for one pixel per module; the quiet zone is drawn by the scene.
        bits = ZXing::MultiFormatWriter(zxingFormat).setMargin(0).encode(text, 0, 0);
    } catch (const std::exception& e) {
        // The library's message is appended, so the caller sees both the text and the reason.
        throw std::runtime_error(std::string("CodeSymbol: cannot encode \"") + text + "\": " + e.what());
    }
    cv::Mat modules(bits.height(), bits.width(), CV_8UC1);
    for (int y = 0; y < bits.height(); ++y) {
        for (int x = 0; x < bits.width(); ++x)
            modules.at<std::uint8_t>(y, x) = bits.get(x, y) ? 1 : 0;
    }
    return modules;
}

cv::Mat CodeSymbol::encodeSquareDataMatrix(const std::string& text)
{
    // dmtxEncodeDestroy takes a pointer to the pointer, so the deleter passes the address of its
    // own copy.
    std::unique_ptr<DmtxEncode, void (*)(DmtxEncode*)> encoder(dmtxEncodeCreate(), [](DmtxEncode* e) {
        dmtxEncodeDestroy(&e);
    });
    if (!encoder)
        throw std::runtime_error("CodeSymbol: libdmtx encoder not available");
    dmtxEncodeSetProp(encoder.get(), DmtxPropSizeRequest, DmtxSymbolSquareAuto);
    std::vector<unsigned char> bytes(text.begin(), text.end());
    if (dmtxEncodeDataMatrix(encoder.get(), static_cast<int>(bytes.size()), bytes.data()) != DmtxPass)
        throw std::runtime_error("CodeSymbol: libdmtx cannot encode \"" + text + "\"");

    // The encoder records the symbol size it chose in sizeIdx, and the row and column counts are
    // looked up from that index.
    const int sizeIdx = encoder->region.sizeIdx;
    const int rows = dmtxGetSymbolAttribute(DmtxSymAttribSymbolRows, sizeIdx);
    const int cols = dmtxGetSymbolAttribute(DmtxSymAttribSymbolCols, sizeIdx);
    cv::Mat modules(rows, cols, CV_8UC1);
    // libdmtx counts symbol rows from the bottom.
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            // Output row y reads libdmtx row rows - 1 - y; with 10 rows, the top row y = 0 reads
            // libdmtx row 9.
            const int status = dmtxSymbolModuleStatus(encoder->message, sizeIdx, rows - 1 - y, x);
            modules.at<std::uint8_t>(y, x) = (status & DmtxModuleOnRGB) ? 1 : 0;
        }
    }
    return modules;
}

} // namespace Simulation
