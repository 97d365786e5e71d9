/*
 * Runs libdmtx's region search in time slices so that a callback can stop it between slices;
 * findNext sets a flag once the library has no more regions, and later calls then return null at
 * once.
 */
#include "imageanalysis/dmtxregionsearch.h"

namespace DataMatrixLib {

namespace {

bool earlier(const DmtxTime& left, const DmtxTime& right)
{
    return left.sec < right.sec || (left.sec == right.sec && left.usec < right.usec);
}

} // namespace

DmtxRegionSearch::DmtxRegionSearch(DmtxDecode* decoder)
    : m_decoder(decoder)
{
}

DmtxRegion* DmtxRegionSearch::findNext(const DmtxTime* deadline, Callback callback, void* user)
{
    while (!m_exhausted) {
        if (callback(user) == 0)
            return nullptr;
        if (deadline && dmtxTimeExceeded(*deadline))
            return nullptr;
        DmtxTime slice = dmtxTimeAdd(dmtxTimeNow(), SliceMs);
        // The slice never runs past the deadline: with 15 ms left, the slice ends at the deadline
        // instead of after 20 ms.
        if (deadline && earlier(*deadline, slice))
            slice = *deadline;
        DmtxRegion* region = dmtxRegionFindNext(m_decoder, &slice);
        if (region)
            return region;
        // No region and time left in the slice: the library has scanned
        // every location.
        if (!dmtxTimeExceeded(slice))
            m_exhausted = true;
    }
    return nullptr;
}

} // namespace DataMatrixLib
