#ifndef DATAMATRIXLIB_DMTXREGIONSEARCH_H
#define DATAMATRIXLIB_DMTXREGIONSEARCH_H

#include <dmtx.h>

namespace DataMatrixLib {

// libdmtx's region search with a continue callback: the library's own
// search cannot be interrupted between scan locations. It walks the same
// scan grid as the library (coarse crosses first, then ever finer ones)
// from the decoder's grid and scans each location inside the image.
class DmtxRegionSearch
{
public:
    using Callback = int (*)(void* user);

    explicit DmtxRegionSearch(DmtxDecode* decoder);

    // The next region, or null when the callback answered 0, the grid is
    // exhausted or the deadline (may be null) has passed. The caller
    // destroys the region.
    DmtxRegion* findNext(const DmtxTime* deadline, Callback callback, void* user);

private:
    enum class Location { Good, Outside, End };

    Location nextLocation(DmtxPixelLoc& location);
    Location gridLocation(DmtxPixelLoc& location);
    void startLevel();

    DmtxDecode* m_decoder;
    DmtxScanGrid m_grid;
};

} // namespace DataMatrixLib

#endif // DATAMATRIXLIB_DMTXREGIONSEARCH_H
