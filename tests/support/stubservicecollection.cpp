/*
 * Keeps the given settings root, null allowed, and never deletes it.
 */
#include "tests/support/stubservicecollection.h"

namespace KT7Test {

StubServiceCollection::StubServiceCollection(KT7Settings* settings)
    : m_settings(settings)
{
}

} // namespace KT7Test
