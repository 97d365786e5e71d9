#ifndef KT7UTIL_ALLOCATORTHRESHOLDS_H
#define KT7UTIL_ALLOCATORTHRESHOLDS_H

namespace Kt7Util {

// The C library's allocator keeps the buffers of a measurement run (frames,
// images, the result JSON) for the next run instead of giving them back to
// the system after each one and faulting them in again: a run's large blocks
// come from the heap, and free memory at the heap's top is only given back
// beyond a run's worth. Set once, at the start of the process.
class AllocatorThresholds
{
public:
    // False when the allocator refused a value (it keeps its own then).
    static bool keepRunBuffers();
};

} // namespace Kt7Util

#endif // KT7UTIL_ALLOCATORTHRESHOLDS_H
