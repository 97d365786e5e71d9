#ifndef DATAMATRIXLIB_DATAMATRIXDECODER_H
#define DATAMATRIXLIB_DATAMATRIXDECODER_H

#include <functional>
#include <string>
#include <vector>

#include <dmtx.h>

namespace DataMatrixLib {

// Decodes every DataMatrix code of a pixel buffer with libdmtx. The region
// search asks the continue function before every scan location, so that a
// stop request ends a decode at once.
class DataMatrixDecoder
{
public:
    // An empty function never cancels.
    explicit DataMatrixDecoder(std::function<bool()> continueFunction);

    // Texts of the codes found, in the order the scan grid meets them, each
    // with every byte of the message (zero bytes included). pixels holds
    // height rows of width pixels in the given packing, without gaps; the
    // deadline bounds the whole call.
    std::vector<std::string> decode(unsigned char* pixels, int width, int height, DmtxPackOrder packOrder,
                                    int timeoutMs);

    // The callback of the region search: 1 to go on, 0 to stop.
    static int continueWithTaskCallback(void* decoder);

private:
    std::function<bool()> m_continueFunction;
};

} // namespace DataMatrixLib

#endif // DATAMATRIXLIB_DATAMATRIXDECODER_H
