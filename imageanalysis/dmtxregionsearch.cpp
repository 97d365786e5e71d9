#include "imageanalysis/dmtxregionsearch.h"

namespace DataMatrixLib {

DmtxRegionSearch::DmtxRegionSearch(DmtxDecode* decoder)
    : m_decoder(decoder)
    , m_grid(decoder->grid)
{
}

DmtxRegion* DmtxRegionSearch::findNext(const DmtxTime* deadline, Callback callback, void* user)
{
    for (;;) {
        if (callback(user) == 0)
            return nullptr;
        DmtxPixelLoc location;
        const Location status = nextLocation(location);
        if (status == Location::End)
            return nullptr;
        if (status == Location::Good) {
            // The scan skips pixels an earlier region already claimed.
            DmtxRegion* region = dmtxRegionScanPixel(m_decoder, location.X, location.Y);
            if (region)
                return region;
        }
        if (deadline && dmtxTimeExceeded(*deadline))
            return nullptr;
    }
}

DmtxRegionSearch::Location DmtxRegionSearch::nextLocation(DmtxPixelLoc& location)
{
    const Location status = gridLocation(location);
    // The grid always points at the location after the one handed out.
    ++m_grid.pixelCount;
    return status;
}

void DmtxRegionSearch::startLevel()
{
    m_grid.jumpSize = m_grid.extent + 1;
    m_grid.pixelTotal = 2 * m_grid.extent - 1;
    m_grid.startPos = m_grid.extent / 2;
    m_grid.pixelCount = 0;
    m_grid.xCenter = m_grid.startPos;
    m_grid.yCenter = m_grid.startPos;
}

// Each level covers the grid with crosses of one size, a horizontal and a
// vertical line through each centre; the next level halves the cross size
// and quadruples their number, down to the smallest feature size.
DmtxRegionSearch::Location DmtxRegionSearch::gridLocation(DmtxPixelLoc& location)
{
    if (m_grid.pixelCount >= m_grid.pixelTotal) {
        m_grid.pixelCount = 0;
        m_grid.xCenter += m_grid.jumpSize;
    }
    if (m_grid.xCenter > m_grid.maxExtent) {
        m_grid.xCenter = m_grid.startPos;
        m_grid.yCenter += m_grid.jumpSize;
    }
    if (m_grid.yCenter > m_grid.maxExtent) {
        m_grid.total *= 4;
        m_grid.extent /= 2;
        startLevel();
    }
    if (m_grid.extent == 0 || m_grid.extent < m_grid.minExtent)
        return Location::End;

    DmtxPixelLoc loc;
    if (m_grid.pixelCount == m_grid.pixelTotal - 1) {
        loc.X = m_grid.xCenter;
        loc.Y = m_grid.yCenter;
    } else {
        // The horizontal line first, then the vertical, each from the
        // centre outwards to one side and back in from the other.
        const int half = m_grid.pixelTotal / 2;
        const int quarter = half / 2;
        const bool horizontal = m_grid.pixelCount < half;
        const int count = horizontal ? m_grid.pixelCount : m_grid.pixelCount - half;
        const int offset = count < quarter ? count - quarter : half - count;
        loc.X = m_grid.xCenter + (horizontal ? offset : 0);
        loc.Y = m_grid.yCenter + (horizontal ? 0 : offset);
    }
    loc.X += m_grid.xOffset;
    loc.Y += m_grid.yOffset;
    location = loc;
    if (loc.X < m_grid.xMin || loc.X > m_grid.xMax || loc.Y < m_grid.yMin || loc.Y > m_grid.yMax)
        return Location::Outside;
    return Location::Good;
}

} // namespace DataMatrixLib
