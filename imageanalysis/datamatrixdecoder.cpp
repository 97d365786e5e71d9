/*
 * Runs libdmtx over a caller's pixel buffer. decode wraps the pixels, drives DmtxRegionSearch
 * region by region, decodes each region and collects the texts. The stored continue function
 * reaches the search through the static callback, which gets the decoder as its user pointer.
 */
#include "imageanalysis/datamatrixdecoder.h"

#include <utility>

#include "imageanalysis/dmtxregionsearch.h"

namespace DataMatrixLib {

DataMatrixDecoder::DataMatrixDecoder(std::function<bool()> continueFunction)
    : m_continueFunction(std::move(continueFunction))
{
}

int DataMatrixDecoder::continueWithTaskCallback(void* decoder)
{
    // decoder must be the DataMatrixDecoder that passed itself to the search.
    const auto* self = static_cast<const DataMatrixDecoder*>(decoder);
    if (!self->m_continueFunction)
        return 1;
    return self->m_continueFunction() ? 1 : 0;
}

std::vector<std::string> DataMatrixDecoder::decode(unsigned char* pixels, int width, int height,
                                                   DmtxPackOrder packOrder, int timeoutMs)
{
    std::vector<std::string> texts;
    if (!pixels || width <= 0 || height <= 0)
        return texts;
    DmtxImage* image = dmtxImageCreate(pixels, width, height, packOrder);
    if (!image)
        return texts;
    DmtxDecode* decoder = dmtxDecodeCreate(image, 1);
    if (!decoder) {
        dmtxImageDestroy(&image);
        return texts;
    }

    // The deadline is fixed once, so timeoutMs bounds the whole scan rather than each region.
    const DmtxTime deadline = dmtxTimeAdd(dmtxTimeNow(), timeoutMs);
    DmtxRegionSearch search(decoder);
    for (;;) {
        DmtxRegion* region = search.findNext(&deadline, &DataMatrixDecoder::continueWithTaskCallback, this);
        if (!region)
            break;
        // A region found just before a stop request is not decoded.
        if (continueWithTaskCallback(this) == 0) {
            dmtxRegionDestroy(&region);
            break;
        }
        DmtxMessage* message = dmtxDecodeMatrixRegion(decoder, region, DmtxUndefined);
        if (message) {
            texts.emplace_back(reinterpret_cast<const char*>(message->output), message->outputIdx);
            dmtxMessageDestroy(&message);
        }
        // Each region is destroyed whether or not it decoded.
        dmtxRegionDestroy(&region);
    }
    // The decode is destroyed before the image it was created from.
    dmtxDecodeDestroy(&decoder);
    dmtxImageDestroy(&image);
    return texts;
}

} // namespace DataMatrixLib
