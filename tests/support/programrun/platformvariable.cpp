/*
 * Scoped change of KT7_PLATFORM: the constructor records whether it was set and its value, and the
 * destructor restores exactly that, keeping unset apart from set but empty.
 */
#include "tests/support/programrun/platformvariable.h"

#include <QtGlobal>

namespace KT7Test {

PlatformVariable::PlatformVariable(const QByteArray& value)
    : m_had(qEnvironmentVariableIsSet("KT7_PLATFORM"))
    , m_previous(qgetenv("KT7_PLATFORM"))
{
    if (value.isNull())
        qunsetenv("KT7_PLATFORM");
    else
        qputenv("KT7_PLATFORM", value);
}

PlatformVariable::~PlatformVariable()
{
    if (m_had)
        qputenv("KT7_PLATFORM", m_previous);
    else
        qunsetenv("KT7_PLATFORM");
}

} // namespace KT7Test
