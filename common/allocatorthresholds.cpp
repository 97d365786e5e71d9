#include "common/allocatorthresholds.h"

#include <malloc.h>

namespace Kt7Util {

namespace {

// Blocks up to this size come from the heap; it is the largest the allocator
// takes on a 64-bit system, so a smaller one is tried where it is refused.
constexpr int kLargestHeapBlock = 32 * 1024 * 1024;
constexpr int kSmallestHeapBlock = 512 * 1024;
// Free memory at the heap's top that stays: the large blocks of a run's
// result (images, their text, the result JSON), and no more, so that an idle
// program does not hold much beyond what it uses.
constexpr int kKeptAtTop = 32 * 1024 * 1024;

} // namespace

bool AllocatorThresholds::keepRunBuffers()
{
    // A value set here also ends the allocator's own moving of both
    // thresholds, which gives memory back whenever a run frees its blocks.
    bool mapped = false;
    for (int block = kLargestHeapBlock; block >= kSmallestHeapBlock && !mapped; block /= 2)
        mapped = mallopt(M_MMAP_THRESHOLD, block) == 1;
    const bool trimmed = mallopt(M_TRIM_THRESHOLD, kKeptAtTop) == 1;
    return mapped && trimmed;
}

} // namespace Kt7Util
