#ifndef SIMULATION_CODESYMBOL_H
#define SIMULATION_CODESYMBOL_H

#include <string>

#include <opencv2/core.hpp>

namespace Simulation {

enum class CodeFormat { DataMatrix, QrCode };

// The module grid of a 2D code without quiet zone: one byte per module,
// 1 for dark. DataMatrix symbols are always square: zxing-cpp's writer picks
// a rectangular symbol for some texts (11 or 13 letters give 8 x 32), which
// the reader's candidate search never finds, so those come from libdmtx
// with a square size request.
class CodeSymbol
{
public:
    // Throws std::runtime_error when the text cannot be encoded.
    static CodeSymbol encode(const std::string& text, CodeFormat format);

    const cv::Mat& modules() const { return m_modules; }
    int rows() const { return m_modules.rows; }
    int cols() const { return m_modules.cols; }
    bool encodedByLibdmtx() const { return m_libdmtx; }

private:
    CodeSymbol(cv::Mat modules, bool libdmtx) : m_modules(std::move(modules)), m_libdmtx(libdmtx) {}
    static cv::Mat encodeWithZxing(const std::string& text, CodeFormat format);
    static cv::Mat encodeSquareDataMatrix(const std::string& text);

    cv::Mat m_modules;
    bool m_libdmtx = false;
};

} // namespace Simulation

#endif // SIMULATION_CODESYMBOL_H
