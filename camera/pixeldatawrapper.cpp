/*
 * Releases a burst's frames when the wrapper is destroyed.
 */
#include "camera/pixeldatawrapper.h"

#include <cstdlib>

namespace KT7ImgProcWorkflow {

PixelDataWrapper::PixelDataWrapper(unsigned count)
    : m_count(count)
{
}

PixelDataWrapper::~PixelDataWrapper()
{
    if (!m_data)
        return;
    // Each record's pixels are freed first, then the record array.
    for (unsigned i = 0; i < m_count; ++i)
        std::free(m_data[i].data);
    std::free(m_data);
}

} // namespace KT7ImgProcWorkflow
