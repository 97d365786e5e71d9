/*
 * Lowers the soft file-size limit to allowedBytes for the object's lifetime, with SIGXFSZ ignored
 * so that an oversized write fails instead of ending the process. The destructor puts back the old
 * limit and the old handler.
 */
#include "tests/support/refusedwrites.h"

#include <csignal>

namespace KT7Test {

RefusedWrites::RefusedWrites(rlim_t allowedBytes)
    : m_previousLimit()
    , m_previousHandler(SIG_DFL)
    , m_valid(false)
{
    if (getrlimit(RLIMIT_FSIZE, &m_previousLimit) != 0)
        return;
    // A write past the limit fails with EFBIG instead of killing the process.
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit moves and the hard limit stays, so the old value can be restored later.
    rlimit none = m_previousLimit;
    none.rlim_cur = allowedBytes;
    m_valid = setrlimit(RLIMIT_FSIZE, &none) == 0;
    if (!m_valid)
        std::signal(SIGXFSZ, m_previousHandler);
}

RefusedWrites::~RefusedWrites()
{
    if (!m_valid)
        return;
    setrlimit(RLIMIT_FSIZE, &m_previousLimit);
    std::signal(SIGXFSZ, m_previousHandler);
}

bool RefusedWrites::isValid() const
{
    return m_valid;
}

} // namespace KT7Test
