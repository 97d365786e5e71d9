#ifndef KT7IMAGEPROCESSING_DMTXREGIONSEARCH_H
#define KT7IMAGEPROCESSING_DMTXREGIONSEARCH_H

#include <dmtx.h>

namespace DataMatrixLib {

// libdmtx's region search with a continue callback. The library's search
// keeps its place in the decoder between calls, so it runs in short time
// slices and the callback is asked between them: a stop ends a search
// within one slice.
class DmtxRegionSearch
{
public:
    using Callback = int (*)(void* user);

    // How long the library searches between two questions.
    static constexpr int SliceMs = 20;

    explicit DmtxRegionSearch(DmtxDecode* decoder);

    // The next region, or null when the callback answered 0, the search
    // is exhausted or the deadline (may be null) has passed. The caller
    // destroys the region.
    DmtxRegion* findNext(const DmtxTime* deadline, Callback callback, void* user);

private:
    DmtxDecode* m_decoder;
    bool m_exhausted = false;
};

} // namespace DataMatrixLib

#endif // KT7IMAGEPROCESSING_DMTXREGIONSEARCH_H
