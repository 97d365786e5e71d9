/*
 * Keeps the given service collection pointer and never deletes it.
 */
#include "tests/support/stubcontext.h"

namespace KT7Test {

StubContext::StubContext(ServiceCollectionBase* services)
    : m_services(services)
{
}

} // namespace KT7Test
